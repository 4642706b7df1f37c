#include "PictureEntry.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "ArchiveReader.h"
#include "DocumentKinds.h"
#include "FileSignature.h"
#include "OutputPlacement.h"
#include "SafeName.h"
#include "ZipReader.h"

namespace glimmer {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The rendering of the first page that the authoring program stores for
// file managers, not a picture of the document: an Office package's (and a
// Visio drawing's, and an XPS document's saved by Office)
// docProps/thumbnail.*, an XPS document's Metadata/..._Thumbnail.*.
bool IsPackagePreview(const std::string& directory, const std::string& fileName) {
    const std::string folder = Lower(directory);
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = Lower(std::string_view(fileName).substr(0, dot == std::string::npos ? fileName.size() : dot));
    if (folder == "docprops" && stem == "thumbnail") return true;
    const std::size_t slash = folder.rfind('/');
    const std::string_view last = std::string_view(folder).substr(slash == std::string::npos ? 0 : slash + 1);
    return last == "metadata" && stem.size() > 10 && stem.compare(stem.size() - 10, 10, "_thumbnail") == 0;
}

// What a Mac's archiver stores beside each file: its resource fork and
// attributes as an AppleDouble file "._name", under "__MACOSX/".
bool IsAppleDouble(const std::string& directory, const std::string& fileName) {
    if (fileName.rfind("._", 0) == 0) return true;
    const std::string folder = "/" + directory + "/";
    return folder.find("/__MACOSX/") != std::string::npos;
}

// The suffixes of parts that hold no picture, whatever their bytes: markup,
// package and page parts, style sheets, scripts, text and fonts. These make
// up nearly all the entries of a large package, so most entries are judged
// without being opened.
bool PlainlyNoPicture(const std::string& fileName) {
    static constexpr std::string_view kSuffixes[] = {
        // markup and package parts (OPC, EPUB, XPS, OpenDocument)
        "xml", "rels", "html", "htm", "xhtml", "xht", "opf", "ncx", "smil", "xsl", "xslt", "dtd", "vml",
        "psmdcp", "fdseq", "fdoc", "fpage", "dict", "struct", "frag", "xaml", "rdf", "plist",
        // style sheets, scripts, text
        "css", "js", "json", "txt", "md", "nfo", "sfv", "ini", "log", "csv",
        // fonts
        "ttf", "otf", "ttc", "woff", "woff2", "eot", "odttf", "fntdata", "pfb", "pfm", "afm"};
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string suffix = Lower(std::string_view(fileName).substr(dot + 1));
    for (std::string_view s : kSuffixes)
        if (suffix == s) return true;
    return false;
}

// A name's part before its last dot, lower-cased.
std::string LowerBase(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    return Lower(std::string_view(fileName).substr(0, dot == std::string::npos ? fileName.size() : dot));
}

bool AllOf(std::string_view text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// iWork names each file of Data/ by its own name and a number that is the
// file's id in the document: "photo-12". The stem, or "" for another name.
std::string_view NumberedStem(std::string_view base) {
    const std::size_t dash = base.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || !AllOf(base.substr(dash + 1), IsDigit)) return {};
    return base.substr(0, dash);
}

// "mt-" and a UUID (8-4-4-4-12 hexadecimal digits), lower-cased.
bool IsMasterThumbnailStem(std::string_view stem) {
    if (stem.size() != 3 + 36 || !stem.starts_with("mt-")) return false;
    const std::string_view uuid = stem.substr(3);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? uuid[i] != '-' : !IsHexDigit(uuid[i])) return false;
    }
    return true;
}

bool IsDataFolder(const std::string& lowerDirectory) { return lowerDirectory == "data"; }

// The shortest picture we recognise: a JXL codestream's two bytes of mark
// and a few of its size header.
constexpr std::uint64_t kShortestPicture = 8;

}  // namespace

PackagePreviews::PackagePreviews(const std::vector<ZipEntryInfo>& entries) {
    for (const ZipEntryInfo& entry : entries) {
        const std::string folder = Lower(entry.directory);
        const std::string name = Lower(entry.fileName);
        if ((folder == "index" || folder.starts_with("index/")) && name.ends_with(".iwa")) iWork_ = true;
        if (folder.empty() && name == "index.zip") iWork_ = true;
        if (IsDataFolder(folder) && IsContainerPictureName(entry.fileName)) {
            const std::string base = LowerBase(entry.fileName);
            const std::string_view stem = NumberedStem(base);
            if (!stem.empty()) dataStems_.emplace_back(stem);
        }
    }
    std::sort(dataStems_.begin(), dataStems_.end());
}

bool PackagePreviews::Holds(const std::string& directory, const std::string& fileName) const {
    if (!iWork_) return false;
    const std::string folder = Lower(directory);
    const std::string base = LowerBase(fileName);
    if (folder.empty()) return base == "preview" || base.starts_with("preview-");
    if (!IsDataFolder(folder)) return false;
    const std::string_view stem = NumberedStem(base);
    if (stem.empty()) return false;
    if (stem.size() > 2 && stem.starts_with("st") && AllOf(stem.substr(2), IsDigit)) return true;
    if (IsMasterThumbnailStem(stem)) return true;
    constexpr std::string_view kSmall = "-small";
    if (!stem.ends_with(kSmall) || stem.size() == kSmall.size()) return false;
    return std::binary_search(dataStems_.begin(), dataStems_.end(), stem.substr(0, stem.size() - kSmall.size()));
}

bool IsPictureEntry(const std::string& directory, const std::string& fileName, const PackagePreviews& previews) {
    return IsContainerPictureName(fileName) && !IsPreviewFolder(directory) && !IsPackagePreview(directory, fileName) &&
           !previews.Holds(directory, fileName) && !IsAppleDouble(directory, fileName) && IsSafeFileName(fileName);
}

std::optional<std::string> PictureEntryName(const std::string& directory, const std::string& fileName,
                                            std::uint64_t size, const EntryHead& head,
                                            const PackagePreviews& previews) {
    if (IsPictureEntry(directory, fileName, previews)) return fileName;
    if (IsContainerPictureName(fileName) || IsPreviewFolder(directory) || IsPackagePreview(directory, fileName) ||
        previews.Holds(directory, fileName) || IsAppleDouble(directory, fileName) || PlainlyNoPicture(fileName) ||
        size < kShortestPicture)
        return std::nullopt;
    std::string_view suffix;
    try {
        suffix = PictureSuffixOf(head());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (suffix.empty()) return std::nullopt;
    std::string name = fileName + "." + std::string(suffix);
    if (!IsSafeFileName(name)) return std::nullopt;
    return name;
}

void TakePictureEntry(JobContext& context, const std::string& path, const std::string& directory,
                      const std::string& fileName, const WriteEntry& write, const PictureProvenance& provenance) {
    // The entry's own folders, when they are kept.
    std::vector<std::string> folders;
    if (context.KeepsFolders() && !directory.empty()) folders = KeptFolders(directory);
    // The destination that cannot be made ends the job, as it always did; a
    // kept folder that cannot be made loses only the pictures meant for it.
    std::optional<FileTarget> claimed;
    if (folders.empty())
        claimed.emplace(context.ClaimTarget(fileName));
    else
        context.Destination();
    try {
        if (!claimed) claimed.emplace(context.ClaimTarget(fileName, folders));
        const FileTarget& target = *claimed;
        if (const std::optional<std::uint64_t> bytes = write(target)) {
            context.RecordPicture(target, PictureSource{path, std::nullopt, std::nullopt}, *bytes,
                                  provenance);
        } else {
            context.NotePassword();
            context.LosePicture(JobStatus::Encrypted, path + ": encrypted; left out");
        }
    } catch (const ExtractionCut& e) {
        if (e.why() == ExtractionCut::Why::OutputLimit)
            context.ReachOutputLimit(path);
        else
            context.StopHere();
    } catch (const ZipEntryDamaged& e) {
        context.LosePicture(JobStatus::Damaged, std::string(e.what()) + "; left out");
    } catch (const ArchiveEntryDamaged& e) {
        // Nothing past a fatal error can be read; the archive's next header says so.
        context.LosePicture(JobStatus::Damaged, std::string(e.what()) + "; left out");
    } catch (const std::system_error& e) {
        context.LosePicture(JobStatus::Failed, std::string(e.what()) + "; " + path + " left out");
    }
}

}  // namespace glimmer
