#pragma once
// Writing the minimal Office Open XML package that carries the pictures.
//
// The package holds its content types, its relationships, a main part that
// shows every picture once (a paragraph per picture in a word-processing
// document or template, a slide per picture in a presentation, a sheet whose
// drawing holds every picture in a workbook), and the pictures as
// word/media/imageN.ext, ppt/media/imageN.ext or xl/media/imageN.ext,
// numbered from 1 in the order given.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OfficeArt.h"
#include "PictureReader.h"

namespace b2x {

enum class PackageKind { WordDocument, WordTemplate, Presentation, Workbook };

// The kind of package a file name asks for, by its suffix (.docx, .dotx,
// .pptx, .xlsx, in any letter case); nullopt for any other name.
std::optional<PackageKind> packageKindFor(const std::filesystem::path& path);

// One picture as the package's XML parts refer to it.
struct PackagePicture {
    std::string fileName;     // "image3.png"
    std::string extension;    // "png"
    std::string contentType;  // "image/png"
    Extent extent;
};

// One XML part of the package: its name in the archive and its text.
struct PackagePart {
    std::string name;
    std::string text;
};

// The XML parts of a package of that kind holding those pictures (the
// pictures themselves are not among them). Pure, for tests.
std::vector<PackagePart> packageXmlParts(PackageKind kind,
                                         const std::vector<PackagePicture>& pictures);

// The folder of the pictures in the archive: "word/media/", "ppt/media/" or "xl/media/".
std::string mediaFolder(PackageKind kind);

// Writes the package at path, the pictures streamed from their documents
// while the archive is written. The archive goes to a temporary file beside
// path that is renamed at the end, so path shows either the whole package or
// nothing new. The files in embedded (compound files, each an embedded
// object of the document) follow as word/embeddings/oleObjectN.bin (or the
// ppt/ or xl/ folder), numbered from 1, copied through unchanged. Throws a
// ConversionError: Damaged when a picture cannot be read, WriteFailed when
// the archive cannot be written or an embedded file read.
void writePackage(const std::filesystem::path& path, PackageKind kind,
                  const std::vector<BlipRef>& pictures,
                  const std::vector<std::filesystem::path>& embedded = {});

}  // namespace b2x
