#include "SwfPictures.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "LittleEndian.h"

#include "JpegJoin.h"
#include "LosslessPng.h"
#include "MovieStream.h"
#include "TagReader.h"

namespace glimmer::swf {

namespace {

enum TagCode : std::uint16_t {
    kDefineBits = 6,
    kJpegTables = 8,
    kDefineBitsLossless = 20,
    kDefineBitsJpeg2 = 21,
    kDefineBitsJpeg3 = 35,
    kDefineBitsLossless2 = 36,
    kDefineBitsJpeg4 = 90,
};

bool IsPictureTag(std::uint16_t code) {
    return code == kDefineBits || code == kDefineBitsLossless || code == kDefineBitsJpeg2 ||
           code == kDefineBitsJpeg3 || code == kDefineBitsLossless2 || code == kDefineBitsJpeg4;
}

// Where the image data starts in the body of a JPEG-family tag, after the
// character id and, for JPEG3/4, the alpha offset (and JPEG4's deblocking).
std::size_t ImageDataOffset(std::uint16_t code) {
    switch (code) {
        case kDefineBitsJpeg3:
            return 6;
        case kDefineBitsJpeg4:
            return 8;
        default:
            return 2;
    }
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::optional<PictureKind> KindOfImageData(std::span<const std::uint8_t> data) {
    if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0)
        return PictureKind::Png;
    if (data.size() >= 2 && data[0] == 0xFF && (data[1] == 0xD8 || data[1] == 0xD9))
        return PictureKind::Jpeg;
    return std::nullopt;
}

// The kind of a picture tag from the first bytes of its body (at most 16).
std::optional<PictureKind> KindOfTag(std::uint16_t code, std::span<const std::uint8_t> head) {
    if (code == kDefineBits) return PictureKind::Jpeg;
    if (code == kDefineBitsLossless || code == kDefineBitsLossless2) return PictureKind::Png;
    std::size_t offset = ImageDataOffset(code);
    if (head.size() <= offset) return std::nullopt;
    return KindOfImageData(head.subspan(offset));
}

// The image bytes of a JPEG-family body: behind the header fields, and for
// JPEG3/4 up to the alpha data.
std::span<const std::uint8_t> ImageData(std::uint16_t code, std::span<const std::uint8_t> body) {
    std::size_t offset = ImageDataOffset(code);
    if (body.size() < offset) throw SwfError("the picture tag is too short");
    std::size_t end = body.size();
    if (code == kDefineBitsJpeg3 || code == kDefineBitsJpeg4) {
        std::uint32_t alphaOffset = ReadLe32(body.data() + 2);
        if (alphaOffset > body.size() - offset)
            throw SwfError("the picture tag's alpha offset lies beyond its end");
        end = offset + alphaOffset;
    }
    return body.subspan(offset, end - offset);
}

std::string IdRanges(std::vector<std::uint16_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::string text;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(ids[i]);
        if (j > i) text += "-" + std::to_string(ids[j]);
        i = j + 1;
    }
    return text;
}

std::string KindName(PictureKind kind) { return kind == PictureKind::Png ? "PNG" : "JPEG"; }

}  // namespace

PictureListing ListCompletePictures(ByteSource& file) {
    MovieStream movie(file);
    PictureListing listing;
    // An object counts once the reader has gone past the end of its body:
    // then all of it is in the movie.
    std::optional<PictureObject> pending;
    try {
        TagReader tags(movie);
        TagHeader tag;
        for (;;) {
            tags.skipRestOfBody();
            if (pending) listing.pictures.push_back(*pending);
            pending.reset();
            if (!tags.next(tag)) break;
            if (!IsPictureTag(tag.code)) continue;
            std::uint8_t head[16];
            std::size_t n = tags.readBody(head, sizeof head);
            if (n < 2) continue;  // no room for a character id: not an object
            auto kind = KindOfTag(tag.code, std::span<const std::uint8_t>(head, n));
            if (!kind) continue;
            pending = PictureObject{ReadLe16(head), tag.code, *kind};
        }
    } catch (const SwfError& e) {
        listing.damage = e.what();
    }
    return listing;
}

std::vector<PictureObject> ListPictures(ByteSource& file) {
    PictureListing listing = ListCompletePictures(file);
    if (!listing.damage.empty()) throw SwfError(listing.damage);
    return std::move(listing.pictures);
}

std::string FormatListing(const std::vector<PictureObject>& pictures) {
    std::string listing;
    for (PictureKind kind : {PictureKind::Jpeg, PictureKind::Png}) {
        std::vector<std::uint16_t> ids;
        for (const auto& p : pictures)
            if (p.kind == kind) ids.push_back(p.id);
        if (ids.empty()) continue;
        listing += std::string(" [") + (kind == PictureKind::Png ? "-p" : "-j") + "] " +
                   std::to_string(ids.size()) + " " + KindName(kind) + "s: ID(s) " + IdRanges(ids) +
                   "\r\n";
    }
    return listing;
}

void ExtractPicture(ByteSource& file, std::uint16_t id, PictureKind kind, ByteSink& out) {
    MovieStream movie(file);
    TagReader tags(movie);
    std::vector<std::uint8_t> jpegTables;
    bool tablesSeen = false;
    TagHeader tag;
    while (tags.next(tag)) {
        if (tag.code == kJpegTables && !tablesSeen) {
            jpegTables = tags.readRestOfBody();
            tablesSeen = true;
            continue;
        }
        if (!IsPictureTag(tag.code)) continue;
        std::uint8_t idBytes[2];
        if (tags.readBody(idBytes, 2) < 2) continue;
        if (ReadLe16(idBytes) != id) continue;

        std::vector<std::uint8_t> body(idBytes, idBytes + 2);
        std::vector<std::uint8_t> rest = tags.readRestOfBody();
        body.insert(body.end(), rest.begin(), rest.end());
        rest = {};
        std::span<const std::uint8_t> whole(body);

        auto actual = KindOfTag(tag.code, whole.first(std::min<std::size_t>(whole.size(), 16)));
        if (!actual)
            throw SwfError("object " + std::to_string(id) +
                           " holds image data that is neither JPEG nor PNG");
        if (*actual != kind)
            throw SwfError("object " + std::to_string(id) + " is a " + KindName(*actual) +
                           " picture, not a " + KindName(kind) + " picture");

        if (tag.code == kDefineBitsLossless || tag.code == kDefineBitsLossless2) {
            WriteLosslessAsPng(whole, tag.code == kDefineBitsLossless2, out);
            return;
        }
        std::span<const std::uint8_t> data = ImageData(tag.code, whole);
        if (kind == PictureKind::Png) {
            out.write(data.data(), data.size());
            return;
        }
        std::vector<std::uint8_t> jpeg;
        if (tag.code == kDefineBits) {
            jpeg = jpegTables;
            jpeg.insert(jpeg.end(), data.begin(), data.end());
            data = jpeg;
        }
        std::vector<std::uint8_t> joined = JoinJpegStreams(data);
        out.write(joined.data(), joined.size());
        return;
    }
    throw SwfError("the movie has no picture object with id " + std::to_string(id));
}

}  // namespace glimmer::swf
