#include "FileSignature.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace glimmer {

namespace {

bool StartsWith(std::string_view head, std::string_view mark) { return head.substr(0, mark.size()) == mark; }

std::uint32_t Le16(std::string_view h, std::size_t at) {
    return static_cast<unsigned char>(h[at]) | (static_cast<unsigned char>(h[at + 1]) << 8);
}
std::uint32_t Le32(std::string_view h, std::size_t at) {
    return Le16(h, at) | (Le16(h, at + 2) << 16);
}
std::uint32_t Be32(std::string_view h, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(h[at + i]);
    return v;
}

// An ISO-BMFF file's first box is its file type: a major brand and a list
// of compatible ones. AVIF and the HEIF family share the container and are
// told apart by their brands; AVIF wins where a file names both (a HEIF
// structure whose pictures are AV1).
std::string_view IsoMediaSuffix(std::string_view head) {
    using namespace std::string_view_literals;
    if (head.size() < 16 || head.substr(4, 4) != "ftyp"sv) return {};
    const std::uint32_t boxSize = Be32(head, 0);
    if (boxSize < 16 || boxSize % 4 != 0) return {};
    const std::size_t end = std::min<std::size_t>(boxSize, head.size());
    auto names = [&](std::initializer_list<std::string_view> brands) {
        for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4)  // the minor version is no brand
            for (std::string_view b : brands)
                if (head.substr(at, 4) == b) return true;
        return false;
    };
    if (names({"avif"sv, "avis"sv})) return "avif";
    if (names({"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv})) return "heic";
    if (names({"mif1"sv, "msf1"sv})) return "heif";
    return {};
}

// An SVG file: an <svg> root element, after an optional byte order mark,
// XML declaration, processing instructions, comments and document type.
bool IsSvg(std::string_view head) {
    using namespace std::string_view_literals;
    if (StartsWith(head, "\xEF\xBB\xBF"sv)) head.remove_prefix(3);
    for (;;) {
        const std::size_t start = head.find_first_not_of(" \t\r\n"sv);
        if (start == std::string_view::npos) return false;
        head.remove_prefix(start);
        std::string_view close;
        if (StartsWith(head, "<?"sv))
            close = "?>"sv;
        else if (StartsWith(head, "<!--"sv))
            close = "-->"sv;
        else if (StartsWith(head, "<!DOCTYPE"sv) || StartsWith(head, "<!doctype"sv))
            close = head.find('[') < head.find('>') ? "]>"sv : ">"sv;
        else
            break;
        const std::size_t end = head.find(close, 2);
        if (end == std::string_view::npos) return false;
        head.remove_prefix(end + close.size());
    }
    const std::size_t name = StartsWith(head, "<svg:svg"sv) ? 8 : StartsWith(head, "<svg"sv) ? 4 : 0;
    if (name == 0 || head.size() <= name) return false;
    return std::string_view(" \t\r\n>/"sv).find(head[name]) != std::string_view::npos;
}

}  // namespace

FileSignature FileSignatureOf(std::string_view head) {
    using namespace std::string_view_literals;
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return FileSignature::CompoundFile;
    // A local file header, or the end record of an empty archive.
    if (StartsWith(head, "PK\x03\x04"sv) || StartsWith(head, "PK\x05\x06"sv)) return FileSignature::Zip;
    // RAR 1.5 to 4 ends its mark with 0, RAR 5 with 1 and 0.
    if (StartsWith(head, "Rar!\x1A\x07\x00"sv) || StartsWith(head, "Rar!\x1A\x07\x01\x00"sv))
        return FileSignature::Rar;
    if (StartsWith(head, "7z\xBC\xAF\x27\x1C"sv)) return FileSignature::SevenZip;
    // POSIX ("ustar\0") and GNU ("ustar  ") headers both begin so.
    if (head.size() >= kFileSignatureBytes && head.substr(257, 5) == "ustar") return FileSignature::Tar;
    return FileSignature::Unknown;
}

FileSignature ReadFileSignature(int fd) {
    char head[kFileSignatureBytes] = {};
    std::size_t n = 0;
    while (n < sizeof head) {
        const ssize_t got = ::pread(fd, head + n, sizeof head - n, static_cast<off_t>(n));
        if (got <= 0) break;
        n += static_cast<std::size_t>(got);
    }
    return FileSignatureOf(std::string_view(head, n));
}

FileSignature ReadFileSignature(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileSignature::Unknown;
    const FileSignature signature = ReadFileSignature(fd);
    ::close(fd);
    return signature;
}

std::string_view PictureSuffixOf(std::string_view head) {
    using namespace std::string_view_literals;
    if (StartsWith(head, "\xFF\xD8\xFF"sv)) return "jpg";
    if (StartsWith(head, "\x89PNG\r\n\x1A\n"sv)) return "png";
    if (StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv)) return "gif";
    // Classic and BigTIFF, either byte order.
    if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv) || StartsWith(head, "II+\0"sv) ||
        StartsWith(head, "MM\0+"sv))
        return "tif";
    // "BM" alone is too weak a mark: its reserved words are zero and its
    // info header has one of the sizes the versions of the format define.
    if (StartsWith(head, "BM"sv) && head.size() >= 18 && Le32(head, 6) == 0) {
        const std::uint32_t info = Le32(head, 14);
        if (info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 ||
            info == 124)
            return "bmp";
    }
    if (head.size() >= 16 && StartsWith(head, "RIFF"sv) && head.substr(8, 7) == "WEBPVP8"sv) return "webp";
    if (StartsWith(head, "\0\0\0\x0CJXL \r\n\x87\n"sv) || StartsWith(head, "\xFF\x0A"sv)) return "jxl";
    if (StartsWith(head, "\0\0\0\x0CjP  \r\n\x87\n"sv)) return "jp2";
    // A codestream begins with its start marker and the image size marker.
    if (StartsWith(head, "\xFF\x4F\xFF\x51"sv)) return "j2k";
    if (const std::string_view iso = IsoMediaSuffix(head); !iso.empty()) return iso;
    // EMF: its first record is the header (type 1), which carries " EMF" at 40.
    if (head.size() >= 44 && Le32(head, 0) == 1 && head.substr(40, 4) == " EMF"sv) return "emf";
    // WMF: the placeable header's key, or a bare metafile header (in memory
    // or on disk, nine words long, version 1 or 3).
    if (StartsWith(head, "\xD7\xCD\xC6\x9A"sv)) return "wmf";
    if (head.size() >= 18 && (Le16(head, 0) == 1 || Le16(head, 0) == 2) && Le16(head, 2) == 9 &&
        (Le16(head, 4) == 0x0100 || Le16(head, 4) == 0x0300))
        return "wmf";
    if (IsSvg(head)) return "svg";
    return {};
}

bool IsPictureArchiveSignature(FileSignature signature) {
    return signature == FileSignature::Rar || signature == FileSignature::SevenZip ||
           signature == FileSignature::Tar;
}

}  // namespace glimmer
