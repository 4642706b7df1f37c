/*
 * Holds the table of supported document kinds and the name tests around it. A path is matched by
 * its lower-cased last suffix, and the row found tells which route harvests the document and, for
 * conversions, which converter runs and what package suffix it produces. The extension list and
 * the dialog pattern are joined from the same rows on first use, while the caption is spelled out
 * by hand and must be kept in step. Separate small tables decide, by name alone, which archive
 * entries are pictures, which folders hold previews and which media type a picture has.
 */
#include "DocumentKinds.h"

#include <array>

#include "PathHelpers.h"

namespace glimmer {

namespace {

// The rows' suffix lists, in the order in which the batch list's extension
// list and the open dialogs' pattern have always named them.
constexpr std::string_view kLegacyWordSuffixes[] = {"doc"};
// Apart from "doc" because a row has one package suffix: templates are converted to "dotx",
// documents to "docx".
constexpr std::string_view kLegacyWordTemplateSuffixes[] = {"dot"};
constexpr std::string_view kLegacyPowerPointSuffixes[] = {"ppt", "pot", "pps"};
constexpr std::string_view kOfficeOpenXmlSuffixes[] = {
    "docm", "docx", "dotm", "dotx", "potm", "potx", "pptm", "pptx",
    "ppsm", "ppsx", "sldm", "xlsm", "xlsx", "xltm", "xltx"};
constexpr std::string_view kOpenDocumentSuffixes[] = {"odt", "odp", "ods", "ott",
                                                      "odg", "ots", "otp", "otg"};
// "template" has no counterpart in kIWorkTypes, so a row's suffixes and types cannot be paired by
// position.
constexpr std::string_view kIWorkSuffixes[] = {"pages", "numbers", "template"};
constexpr std::string_view kStarOfficeSuffixes[] = {"sxw", "stw", "sxc", "stc", "sxi", "sti"};
constexpr std::string_view kEpubSuffixes[] = {"epub"};
constexpr std::string_view kComicSuffixes[] = {"cbz"};
constexpr std::string_view kFictionBookSuffixes[] = {"fb2"};
constexpr std::string_view kXpsSuffixes[] = {"xps", "oxps", "dwfx"};
constexpr std::string_view kHelpSuffixes[] = {"chm"};
constexpr std::string_view kFlashSuffixes[] = {"swf"};
constexpr std::string_view kPdfSuffixes[] = {"pdf"};
constexpr std::string_view kRtfSuffixes[] = {"rtf"};
// Apart from "cbz", which takes the container route: these are not ZIP files by suffix and go to
// the archive route.
constexpr std::string_view kComicArchiveSuffixes[] = {"cbr", "cb7", "cbt"};
constexpr std::string_view kVisioSuffixes[] = {"vsdx", "vsdm", "vstx", "vstm", "vssx", "vssm"};
constexpr std::string_view kExcelBinarySuffixes[] = {"xlsb"};
constexpr std::string_view kLegacyExcelSuffixes[] = {"xls", "xlt"};
// Same route as the iWork row, but a row of its own at the table's end, so "key" comes last in the
// joined lists.
constexpr std::string_view kKeynoteSuffixes[] = {"key"};

constexpr std::string_view kLegacyWordTypes[] = {"application/msword"};
constexpr std::string_view kLegacyWordTemplateTypes[] = {"application/msword-template"};
// One type stands for all three suffixes of its row; the Legacy Excel row likewise has one type
// for two.
constexpr std::string_view kLegacyPowerPointTypes[] = {"application/vnd.ms-powerpoint"};
constexpr std::string_view kOfficeOpenXmlTypes[] = {
    "application/vnd.ms-word.document.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.ms-word.template.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
    "application/vnd.ms-powerpoint.template.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.presentationml.template",
    "application/vnd.ms-powerpoint.presentation.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.ms-powerpoint.slideshow.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
    "application/vnd.ms-powerpoint.slide.macroEnabled.12",
    "application/vnd.ms-excel.sheet.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.ms-excel.template.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template"};
constexpr std::string_view kOpenDocumentTypes[] = {
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.text-template",
    "application/vnd.oasis.opendocument.graphics",
    "application/vnd.oasis.opendocument.spreadsheet-template",
    "application/vnd.oasis.opendocument.presentation-template",
    "application/vnd.oasis.opendocument.graphics-template"};
constexpr std::string_view kIWorkTypes[] = {"application/vnd.apple.pages",
                                            "application/vnd.apple.numbers"};
constexpr std::string_view kStarOfficeTypes[] = {
    "application/vnd.sun.xml.writer",  "application/vnd.sun.xml.writer.template",
    "application/vnd.sun.xml.calc",    "application/vnd.sun.xml.calc.template",
    "application/vnd.sun.xml.impress", "application/vnd.sun.xml.impress.template"};
constexpr std::string_view kEpubTypes[] = {"application/epub+zip"};
constexpr std::string_view kComicTypes[] = {"application/vnd.comicbook+zip"};
constexpr std::string_view kFictionBookTypes[] = {"application/x-fictionbook+xml"};
constexpr std::string_view kXpsTypes[] = {"application/vnd.ms-xpsdocument", "application/oxps",
                                          "model/vnd.dwfx+xps"};
constexpr std::string_view kHelpTypes[] = {"application/vnd.ms-htmlhelp"};
constexpr std::string_view kFlashTypes[] = {"application/vnd.adobe.flash.movie"};
constexpr std::string_view kPdfTypes[] = {"application/pdf"};
// text/rtf is only an alias of it in the MIME database: no file is typed so.
constexpr std::string_view kRtfTypes[] = {"application/rtf"};
constexpr std::string_view kComicArchiveTypes[] = {"application/vnd.comicbook-rar", "application/x-cb7",
                                                  "application/x-cbt"};
constexpr std::string_view kVisioTypes[] = {"application/vnd.ms-visio.drawing.main+xml",
                                            "application/vnd.ms-visio.drawing.macroEnabled.main+xml",
                                            "application/vnd.ms-visio.template.main+xml",
                                            "application/vnd.ms-visio.template.macroEnabled.main+xml",
                                            "application/vnd.ms-visio.stencil.main+xml",
                                            "application/vnd.ms-visio.stencil.macroEnabled.main+xml"};
constexpr std::string_view kExcelBinaryTypes[] = {"application/vnd.ms-excel.sheet.binary.macroEnabled.12"};
constexpr std::string_view kLegacyExcelTypes[] = {"application/vnd.ms-excel"};
constexpr std::string_view kKeynoteTypes[] = {"application/vnd.apple.keynote"};

constexpr std::string_view kZipPictures =
    "every entry of the ZIP container with a picture suffix: jpg, jpeg, gif, png, tif, tiff, wmf, "
    "emf, svg, bmp, pct, webp, avif, jxl, heic, heif, jp2, j2k, and every other entry whose first bytes "
    "are one of these formats (one without a picture suffix is written with it appended)";

// Each row gives name, suffixes, media types, route, converter, package suffix and description.
// Suffixes must be lower case and without a dot, because KindForPath compares them with
// lower-cased text after the dot. Only conversion rows name a converter and a package suffix; the
// others have None and "". Row order matters: it sets the order of the joined lists, and
// descriptions such as "the same" lean on earlier rows. No suffix stands in two rows, and a
// repeated one would always find the earlier row.
const DocumentKind kKinds[] = {
    {"Legacy Word", kLegacyWordSuffixes, kLegacyWordTypes, RouteId::Conversion, ConverterId::Doc2x,
     "docx", "the stored pictures (JPEG, PNG, TIFF, BMP, EMF, WMF), through our converter b2x/doc2x"},
    {"Legacy Word template", kLegacyWordTemplateSuffixes, kLegacyWordTemplateTypes,
     RouteId::Conversion, ConverterId::Doc2x, "dotx", "the same as Legacy Word"},
    {"Legacy PowerPoint", kLegacyPowerPointSuffixes, kLegacyPowerPointTypes, RouteId::Conversion,
     ConverterId::Ppt2x, "pptx", "the stored pictures, through our converter b2x/ppt2x"},
    {"Office Open XML", kOfficeOpenXmlSuffixes, kOfficeOpenXmlTypes, RouteId::Container,
     ConverterId::None, "", kZipPictures},
    {"OpenDocument", kOpenDocumentSuffixes, kOpenDocumentTypes, RouteId::Container,
     ConverterId::None, "", "the same, e.g. the Pictures/ folder; the Thumbnails/ preview is skipped"},
    {"iWork", kIWorkSuffixes, kIWorkTypes, RouteId::Container, ConverterId::None, "",
     "the same; previews are skipped: QuickLook/, the preview*.jpg at the package's root, and in Data/ the "
     "thumbnails of slides and master slides and the -small- copy of a picture that is there in full"},
    {"StarOffice", kStarOfficeSuffixes, kStarOfficeTypes, RouteId::Container, ConverterId::None, "",
     "the same"},
    {"EPUB", kEpubSuffixes, kEpubTypes, RouteId::Container, ConverterId::None, "",
     "the same (the book's images)"},
    {"Comic-book archive", kComicSuffixes, kComicTypes, RouteId::Container, ConverterId::None, "",
     "the same (the pages)"},
    {"FictionBook", kFictionBookSuffixes, kFictionBookTypes, RouteId::Conversion,
     ConverterId::Fb2ToEpub, "epub", "the embedded pictures, through our converter fb2/fb2toepub"},
    {"XPS, OXPS, DWFx", kXpsSuffixes, kXpsTypes, RouteId::Container, ConverterId::None, "",
     "the same as Office Open XML (the page resources)"},
    {"Compiled HTML help", kHelpSuffixes, kHelpTypes, RouteId::Help, ConverterId::None, "",
     "the picture files of the help (jpg, jpeg, gif, png, wmf, emf, svg, bmp), unpacked by our "
     "chm/hh"},
    {"Flash movie", kFlashSuffixes, kFlashTypes, RouteId::Flash, ConverterId::None, "",
     "the JPEG and PNG picture objects, named by object id, through our SWFTools/swfextract"},
    {"PDF", kPdfSuffixes, kPdfTypes, RouteId::Pdf, ConverterId::None, "",
     "every image a page uses, once, named by its first page (page003-1.jpg), also those drawn "
     "through forms (with or without resources of their own), patterns, soft-mask groups and Type3 "
     "glyphs; inline images as page003-inline-1.png: JPEG, JPEG 2000 and fax pictures as stored "
     "(fax in TIFF), JBIG2 decoded to 1-bit PNG, the others as lossless PNG or TIFF, soft masks "
     "beside them; through qpdf and libjbig2dec"},
    {"Rich Text Format", kRtfSuffixes, kRtfTypes, RouteId::Rtf, ConverterId::None, "",
     "every picture (PNG, JPEG, EMF, WMF, BMP, PICT) as stored, named by its place in the document "
     "(image1.png); copies kept only for older readers are skipped"},
    {"Comic-book archive (RAR, 7z, tar)", kComicArchiveSuffixes, kComicArchiveTypes, RouteId::Archive,
     ConverterId::None, "",
     "the same as Comic-book archive, through libarchive; a book is read by what it is, not by its suffix"},
    {"Visio drawing", kVisioSuffixes, kVisioTypes, RouteId::Container, ConverterId::None, "",
     "the same as Office Open XML (the drawing's visio/media/ pictures)"},
    {"Excel binary workbook", kExcelBinarySuffixes, kExcelBinaryTypes, RouteId::Container,
     ConverterId::None, "", "the same as Office Open XML"},
    {"Legacy Excel", kLegacyExcelSuffixes, kLegacyExcelTypes, RouteId::Conversion, ConverterId::Xls2x,
     "xlsx", "the stored pictures, through our converter b2x/xls2x"},
    {"Keynote", kKeynoteSuffixes, kKeynoteTypes, RouteId::Container, ConverterId::None, "",
     "the same as iWork (the presentation's Data/ pictures)"},
};

// .pct: Macintosh PICT, which legacy PowerPoint and Word files store and
// our converters write as such.
// webp, avif, jxl, heic, heif: the pictures of recent comics and e-books.
// jp2, j2k: JPEG 2000, as a file and as a bare codestream.
constexpr std::array<std::string_view, 18> kContainerPictureSuffixes = {
    ".jpg", "jpeg", ".gif", ".png", ".tif", "tiff", ".wmf", ".emf", ".svg", ".bmp", ".pct",
    "webp", "avif", ".jxl", "heic", "heif", ".jp2", ".j2k"};
// Matched as parts of a lower-cased folder path, so they must be lower case. "thumbnail" also
// covers "Thumbnails", but "thumbs" needs its own entry because it does not contain "thumbnail".
constexpr std::array<std::string_view, 4> kPreviewWords = {"thumbnail", "thumbs", "quicklook",
                                                           "previews"};

// Compares whole values exactly, so the caller lower-cases first. The size N is deduced, so a
// table can grow without a change here.
template <std::size_t N>
bool OneOf(const std::string& value, const std::array<std::string_view, N>& table) {
    for (std::string_view s : table)
        if (value == s) return true;
    return false;
}

}  // namespace

// The window's old caption up to "swf, cbz", then the kinds added since, in
// the table's order.
const std::string_view kSupportedFormatsCaption =
    "supported file formats: doc, ppt, pps, docx, pptx, dot, pot, docm, dotm, dotx, potm, potx, "
    "pptm, ppsm, ppsx, xps, oxps, sldm, xlsm, xlsx, xltm, xltx, odt, odp, ods, ott, odg, ots, otp, "
    "otg, pages, numbers, template, sxw, stw, dwfx, sxc, stc, sxi, sti, epub, fb2, chm, swf, cbz, "
    "pdf, rtf, cbr, cb7, cbt, vsdx, vsdm, vstx, vstm, vssx, vssm, xlsb, xls, xlt & key.";

// A view of the static table: nothing is copied, and the rows stay valid for the whole run.
std::span<const DocumentKind> DocumentKindTable() { return kKinds; }

// Finds the row for a path, or null when the file name has no dot or its suffix is in no row.
// "/in/Report.DOCX" gives the name "Report.DOCX", then the suffix "docx", then the Office Open XML
// row. The pointer leads into the static table, so callers may keep it and must not free it.
const DocumentKind* KindForPath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    // The folders are cut off before the dot is sought; otherwise "/my.pdf/readme" would yield the
    // suffix "pdf/readme" instead of counting as a name without one.
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    // Only the last suffix counts, so "a.pdf.doc" is a Word document. A name ending in a dot gives
    // an empty suffix, which no row has, while ".doc" alone still gives "doc".
    const std::string suffix = LowerAscii(name.substr(dot + 1));
    for (const DocumentKind& kind : kKinds)
        for (std::string_view s : kind.suffixes)
            if (s == suffix) return &kind;
    return nullptr;
}

namespace {

// Every suffix of the table in order, each behind its prefix, joined.
std::string JoinedSuffixes(std::string_view prefix, char separator) {
    std::string text;
    for (const DocumentKind& kind : kKinds)
        for (std::string_view s : kind.suffixes) {
            // Text is empty only before the first suffix, so separators stand between suffixes and
            // never at either end.
            if (!text.empty()) text += separator;
            text += prefix;
            text += s;
        }
    return text;
}

}  // namespace

// Gives ".doc .dot .ppt .pot" and so on. It is built once, at the first call, and later calls
// return the same string; a new table row appears here without further work.
const std::string& SupportedExtensionList() {
    static const std::string list = JoinedSuffixes(".", ' ');
    return list;
}

// The same suffixes as file patterns: "*.doc;*.dot;*.ppt" and so on, also built once.
const std::string& SupportedDocumentsPattern() {
    static const std::string pattern = JoinedSuffixes("*.", ';');
    return pattern;
}

// A looser test than KindForPath: it looks for the name's last four characters anywhere in the
// joined list. "a.doc" is found as ".doc", "a.docx" as "docx" within ".docx", and "a.pages" as
// "ages" within ".pages". The dot is not required for longer suffixes, so "mydocx" passes although
// KindForPath returns null for it; callers must still handle a null row.
bool PassesExtensionTest(const std::string& path) {
    return SupportedExtensionList().find(LastFourLower(path)) != std::string::npos;
}

// Each table entry is four characters long to suit this comparison: three-letter suffixes carry
// their dot and four-letter ones do not. "A.JPG" is compared as ".jpg" and "a.jpeg" as "jpeg". An
// entry of any other length could not match a four-character ending.
bool IsContainerPictureName(const std::string& fileName) {
    return OneOf(LastFourLower(fileName), kContainerPictureSuffixes);
}

// Maps a picture's file name to its media type by the text after the last dot, in any letter case:
// "scan.TIFF" gives "image/tiff". A suffix not listed gives "", so callers must be ready for an
// empty type.
std::string PictureMediaType(const std::string& fileName) {
    // Suffixes here have no dot, unlike the three-letter ones in kContainerPictureSuffixes. Both
    // tables cover the same 18 suffixes; one added only there would be extracted but have no media
    // type.
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"png", "image/png"},  {"tif", "image/tiff"},  {"tiff", "image/tiff"},
        {"wmf", "image/wmf"},  {"emf", "image/emf"},   {"svg", "image/svg+xml"},
        {"bmp", "image/bmp"},  {"pct", "image/x-pict"}, {"jp2", "image/jp2"}, {"j2k", "image/jp2"},
        {"webp", "image/webp"}, {"avif", "image/avif"}, {"jxl", "image/jxl"},
        {"heic", "image/heic"}, {"heif", "image/heif"}};
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) {
        // "jpeg" catches names that end in it without a dot too.
        return LastFourLower(fileName) == "jpeg" ? "image/jpeg" : "";
    }
    const std::string suffix = LowerAscii(std::string_view(fileName).substr(dot + 1));
    for (const auto& [s, type] : kTypes)
        if (s == suffix) return std::string(type);
    // Agrees with IsContainerPictureName, which looks at the last four characters only:
    // "page.1jpeg" has the unlisted suffix "1jpeg" but still counts as a JPEG picture.
    if (LastFourLower(fileName) == "jpeg") return "image/jpeg";
    return "";
}

// Looks for the words anywhere in the folder path and in any letter case, so "docs/Thumbnails/"
// and a deeper folder below it both match. An empty path, as for an entry at the archive's root,
// contains no word and is not a preview folder.
bool IsPreviewFolder(const std::string& directory) {
    const std::string lower = LowerAscii(directory);
    for (std::string_view word : kPreviewWords)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace glimmer
