#pragma once
// Writes one picture of an RTF document as a file of its kind: the bytes the
// document stores, with the header a file of that kind needs and RTF leaves
// out in front.
//
// - PNG, JPEG, EMF: the stored bytes alone.
// - Windows metafile (\wmetafileN): the 22-byte placeable header first, its
//   frame from \picwgoal/\pichgoal (twips, 1440 a inch) or else \picw/\pich
//   (hundredths of a millimetre for the scalable mapping modes 7 and 8, else
//   pixels at 96 a inch), halved until it fits the header's 16-bit fields;
//   a metafile that has the header already is written as stored.
// - Device-independent bitmap (\dibitmap): the 14-byte bitmap file header
//   first, its pixel offset from the stored info header and colour table.
// - Device-dependent bitmap (\wbitmap): RTF stores only the rows of pixels,
//   whose colours the device that made them defined. Monochrome rows (black
//   and white by definition) and 24- or 32-bit rows (colours of their own)
//   are written with a file and info header made from \picw, \pich and
//   \wbmwidthbytes, rows top down, each padded to four bytes as a bitmap
//   file needs; other depths have no colours without their device and are
//   refused as unsupported.
// - Macintosh PICT (\macpict): the 512 empty bytes that begin a PICT file.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ExtractionBounds.h"
#include "RtfPictureReader.h"

namespace glimmer {

// Where the file goes: appended in order; Patch rewrites bytes written
// before (the bitmap header's sizes, known at the end).
class PictureOutput {
public:
    virtual ~PictureOutput() = default;
    virtual void Append(const void* data, std::size_t size) = 0;
    virtual void Patch(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

// The picture cannot be written: its data are damaged, or its kind is one
// Glimmerdoc does not write (unsupported()).
class RtfPictureRefused : public std::runtime_error {
public:
    RtfPictureRefused(const std::string& why, bool unsupported) : std::runtime_error(why), unsupported_(unsupported) {}
    bool unsupported() const { return unsupported_; }

private:
    bool unsupported_;
};

// "png", "jpg", "emf", "wmf", "bmp", "pct"; "" for an unknown kind.
std::string_view RtfPictureSuffix(RtfPictureKind kind);

// Throws RtfPictureRefused (unsupported) for a picture of a kind that is
// not written, before anything is read or a name is claimed.
void CheckRtfPictureKind(const RtfPicture& picture);

// Reads the current picture's data from reader and writes the file to out.
// Returns the bytes written. Throws RtfPictureRefused, ExtractionCut when the
// bounds end it (checked between chunks), std::system_error from out or the
// source. Whatever it throws, out holds no usable picture.
std::uint64_t WriteRtfPicture(RtfPictureReader& reader, const RtfPicture& picture, PictureOutput& out,
                              const ExtractionBounds& bounds);

}  // namespace glimmer
