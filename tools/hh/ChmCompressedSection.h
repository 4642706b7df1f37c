#pragma once
// The compressed section of a help file, checked before chmlib reads it.
//
// Most objects of a help file lie in one LZX-compressed stream, the
// section's Content object, cut into blocks of one uncompressed length. A
// reset table says where each block starts in the stream, and the control
// data gives the LZX window and how often the decoder starts afresh. chmlib
// takes all of these as they come: a window size of 0 or 1 divides by zero
// while it opens the file, a window it cannot decode leaves it without a
// decoder that it then resets, and blocks missing from a file cut off inside
// the stream come out as zeros without an error. So the numbers are checked
// here, and each object's blocks are found in the file before it is read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChmDirectory.h"

namespace glimmer::chm {

struct CompressedSection {
    std::uint64_t streamOffset = 0;  // where the stream starts in the file (may lie past its end)
    std::uint64_t blockLength = 0;   // uncompressed bytes of each block
    std::uint64_t uncompressedLength = 0;
    std::uint64_t compressedLength = 0;      // of the stream, at most the Content object
    std::vector<std::uint64_t> blockStarts;  // in the stream, one per block of the reset table
};

struct SectionCheck {
    // Nothing when the file has no compressed section (chmlib then reads no
    // compressed object) or when it is damaged.
    std::optional<CompressedSection> section;
    std::string damage;  // what is wrong, in a few words; empty when nothing is
};

// Reads the control data and reset table of the compressed section that the
// directory lists (looked up as chmlib looks: without regard to case) and
// checks every number chmlib will use.
SectionCheck CheckCompressedSection(const Directory& directory, std::uint64_t fileSize,
                                    const ReadBytes& read);

enum class ObjectPlace {
    InFile,        // every byte chmlib needs for it is in the file
    CutOff,        // the file ends before the bytes of the object (or of its blocks)
    OutOfSection,  // it does not lie inside its section at all
};

// Where one object lies, given chmlib's section number (0 stored, anything
// else compressed), its offset in the section and its length.
ObjectPlace PlaceObject(const Directory& directory, const std::optional<CompressedSection>& section,
                        std::uint64_t fileSize, int space, std::uint64_t offset,
                        std::uint64_t length);

}  // namespace glimmer::chm
