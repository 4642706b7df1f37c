#pragma once
// Writing the minimal Office Open XML package that carries the pictures.
//
// The package holds its content types, its relationships, a main part that
// shows every picture once (a paragraph per picture in a word-processing
// document or template, a slide per picture in a presentation, a sheet whose
// drawing holds every picture in a workbook), and the pictures as
// word/media/imageN.ext, ppt/media/imageN.ext or xl/media/imageN.ext,
// numbered from 1 in the order given.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ConvertedPackage.h"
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

// The stories of a Word document that the package tells apart, each a part
// of its own in the package (the body is the main part).
enum class WordStory { Body, Header, Footer, Footnotes, Endnotes, Comments };
constexpr std::size_t kWordStories = 6;

// Where the document shows its pictures, as the converter read it from the
// document; each number is an index into the pictures written. Given, the
// package relates each picture from the parts that show it and carries a
// custom property (kPlacesProperty) saying that its parts tell where the
// document shows its pictures; a picture in no list below is related from
// nothing, which says that nothing in the document uses it. Without it, each
// picture gets a slide or paragraph of its own, which says nothing true.
struct PicturePlaces {
    // A presentation: per slide, in presentation order, the pictures it shows.
    std::vector<std::vector<std::size_t>> slides;
    // A Word document: the pictures of each story, by WordStory.
    std::array<std::vector<std::size_t>, kWordStories> stories;
    // Used by the document but in none of those places (a slide master, a
    // notes page, a text box of a header): related from the slide master, or
    // from a Word document's glossary, which is in no story.
    std::vector<std::size_t> elsewhere;
};

// The custom property (a true boolean) of a package whose relationships tell
// where the converted document shows its pictures, which the engine reads.
using glimmer::kPlacesProperty;

// The XML parts of a package of that kind holding those pictures (the
// pictures themselves are not among them). Pure, for tests.
std::vector<PackagePart> packageXmlParts(PackageKind kind,
                                         const std::vector<PackagePicture>& pictures,
                                         const PicturePlaces* places = nullptr);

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
                  const std::vector<std::filesystem::path>& embedded = {},
                  const PicturePlaces* places = nullptr);

}  // namespace b2x
