#pragma once
// The one table of document kinds Glimmerdoc reads, and the picture names it
// takes from them. Everything that lists the kinds (the engine's dispatch,
// the open dialogs, the batch list's extension test, the command line's
// folder search, the desktop entry, the README) is derived from this table.
//
// To add a kind: add its row to kDocumentKinds (DocumentKinds.cpp), and when
// no existing route reads it, write a route (engine/README.md says how).

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glimmer {

// The routes a kind can take (RouteTable.cpp maps each to its Route).
enum class RouteId {
    Container,
    Conversion,
    Flash,
    Help,
    Archive,  // RAR, 7z and tar comic books (ArchiveRoute)
    Pdf,      // PDF documents (PdfRoute)
    Rtf,      // Rich Text Format documents (RtfRoute)
};

// The converter tool of a kind that the container route cannot read as it is.
enum class ConverterId {
    None,
    Doc2x,
    Ppt2x,
    Fb2ToEpub,
    Xls2x,  // legacy Excel workbooks
};

struct DocumentKind {
    std::string_view name;                       // "Office Open XML", "Legacy Word", ...
    std::span<const std::string_view> suffixes;  // lower case, without the dot
    std::span<const std::string_view> mediaTypes;
    RouteId route;
    // With RouteId::Conversion: the tool, and the suffix of what it writes
    // (the container route reads that).
    ConverterId converter = ConverterId::None;
    std::string_view convertedSuffix;
    std::string_view whatIsTaken;  // for the README and --list-kinds
};

// Every kind, in the order of the batch list's extension list.
std::span<const DocumentKind> DocumentKindTable();

// The kind whose suffix is exactly the path's (after its last '.', any letter
// case); nothing for other suffixes and names without one.
const DocumentKind* KindForPath(std::string_view path);

// The batch list's extension list, one text (".doc .dot .ppt ..."), and the
// open dialogs' pattern ("*.doc;*.dot;..."), both derived from the table.
const std::string& SupportedExtensionList();
const std::string& SupportedDocumentsPattern();

// The wizard's caption under the document field: the window's old text, with
// the kinds added since before its closing "&". Its suffixes are those of the
// table (a test keeps them so); it lives here so that the test can reach it
// without Qt.
extern const std::string_view kSupportedFormatsCaption;

// The batch page's extension test: the last four characters of the
// lower-cased path occur anywhere in the extension list, so ".DOCX", "ages"
// (.pages) and even "weekly.wages" pass, ".txt" does not. Only the wizard's
// batch list uses it; the command line's folder search takes KindForPath.
bool PassesExtensionTest(const std::string& path);

// The container route's picture suffixes (.jpg jpeg .gif .png .tif tiff .wmf
// .emf .svg .bmp .pct), tested against the last four characters of a bare name.
bool IsContainerPictureName(const std::string& fileName);

// The compiled-help route's picture suffixes (the same without TIFF):
// IsHelpPictureName, in HelpPictureName.h, shared with hh.

// The media type of a picture by its suffix ("image/png"); "" when unknown.
std::string PictureMediaType(const std::string& fileName);

// True when a lower-cased archive directory holds one of the preview-folder
// words (thumbnail, thumbs, quicklook, previews).
bool IsPreviewFolder(const std::string& directory);

}  // namespace glimmer
