#include "SwfPictures.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "JpegJoin.h"
#include "LittleEndian.h"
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

namespace {

// Copies go in pieces of this size: large enough to keep calls few, small
// enough to keep memory flat. One buffer serves a whole walk (a movie may hold
// 65,536 objects), made on first use and never cleared, as it is always
// written before it is read.
class CopyBuffer {
  public:
    static constexpr std::size_t kSize = 1 << 16;
    std::uint8_t* get() {
        if (!data_) data_ = std::make_unique_for_overwrite<std::uint8_t[]>(kSize);
        return data_.get();
    }

  private:
    std::unique_ptr<std::uint8_t[]> data_;
};

// The movie's JPEGTables, for the DefineBits tags that follow. Real tables
// are a few hundred bytes; a hostile movie may claim gigabytes, so beyond a
// megabyte they wait in an unnamed temporary file instead of memory.
class JpegTables {
  public:
    void read(TagReader& tags, CopyBuffer& copy) {
        std::uint8_t* buffer = copy.get();
        for (;;) {
            std::size_t n = tags.readBody(buffer, CopyBuffer::kSize);
            if (n == 0) break;
            if (!spill_ && memory_.size() + n > kInMemory) {
                spill_.reset(std::tmpfile());
                if (!spill_) ThrowErrno("cannot keep the JPEG tables in a temporary file");
                Put(memory_.data(), memory_.size());
                memory_ = {};
            }
            if (spill_) {
                Put(buffer, n);
            } else {
                memory_.insert(memory_.end(), buffer, buffer + n);
            }
        }
    }

    void writeTo(ByteSink& out, CopyBuffer& copy) {
        if (!spill_) {
            out.write(memory_.data(), memory_.size());
            return;
        }
        std::rewind(spill_.get());
        std::uint8_t* buffer = copy.get();
        while (std::size_t n = std::fread(buffer, 1, CopyBuffer::kSize, spill_.get()))
            out.write(buffer, n);
        if (std::ferror(spill_.get()))
            ThrowErrno("cannot read the JPEG tables back from their temporary file");
    }

  private:
    static constexpr std::size_t kInMemory = 1 << 20;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    [[noreturn]] static void ThrowErrno(const char* what) {
        throw std::system_error(errno, std::generic_category(), what);
    }
    void Put(const std::uint8_t* data, std::size_t size) {
        if (size > 0 && std::fwrite(data, 1, size, spill_.get()) != size)
            ThrowErrno("cannot keep the JPEG tables in a temporary file");
    }

    std::vector<std::uint8_t> memory_;
    std::unique_ptr<std::FILE, FileCloser> spill_;
};

// Part of the current tag body as a byte source: the bytes of its head the
// walk has read already, then the rest from the movie, never more than limit.
class TagBodySource : public ByteSource {
  public:
    TagBodySource(std::span<const std::uint8_t> head, TagReader& tags, std::uint64_t limit)
        : head_(head), tags_(tags), limit_(limit) {}

    std::size_t read(void* buffer, std::size_t size) override {
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, limit_));
        if (size == 0) return 0;
        std::size_t n;
        if (!head_.empty()) {
            n = std::min(size, head_.size());
            std::memcpy(buffer, head_.data(), n);
            head_ = head_.subspan(n);
        } else {
            n = tags_.readBody(buffer, size);
        }
        limit_ -= n;
        return n;
    }

  private:
    std::span<const std::uint8_t> head_;
    TagReader& tags_;
    std::uint64_t limit_;
};

void Copy(ByteSource& from, ByteSink& to, CopyBuffer& copy) {
    std::uint8_t* buffer = copy.get();
    while (std::size_t n = from.read(buffer, CopyBuffer::kSize)) to.write(buffer, n);
}

// Writes the picture of the current tag, whose kind was checked, from its
// first bytes (head) and the rest of its body.
void WriteObject(const TagHeader& tag, std::span<const std::uint8_t> head, PictureKind kind,
                 TagReader& tags, JpegTables& tables, CopyBuffer& buffer, ByteSink& out) {
    if (tag.code == kDefineBitsLossless || tag.code == kDefineBitsLossless2) {
        TagBodySource body(head, tags, tag.length);
        WriteLosslessAsPng(body, tag.code == kDefineBitsLossless2, out);
        return;
    }
    // The image data lies behind the header fields, and for JPEG3/4 ends
    // where the alpha data begins.
    const std::size_t offset = ImageDataOffset(tag.code);
    if (tag.length < offset || head.size() < offset)
        throw PictureError("the picture tag is too short");
    std::uint64_t length = tag.length - offset;
    if (tag.code == kDefineBitsJpeg3 || tag.code == kDefineBitsJpeg4) {
        std::uint32_t alphaOffset = ReadLe32(head.data() + 2);
        if (alphaOffset > length)
            throw PictureError("the picture tag's alpha offset lies beyond its end");
        length = alphaOffset;
    }
    TagBodySource data(head.subspan(offset), tags, length);
    if (kind == PictureKind::Png) {
        Copy(data, out, buffer);
        return;
    }
    JpegJoiner joiner(out);
    if (tag.code == kDefineBits) tables.writeTo(joiner, buffer);
    Copy(data, joiner, buffer);
    joiner.finish();
}

// The ids asked for, and which of them the walk has met.
class IdSet {
  public:
    explicit IdSet(const std::vector<std::uint16_t>& ids) : asked_(65536, false) {
        for (std::uint16_t id : ids) {
            if (!asked_[id]) order_.push_back(id);
            asked_[id] = true;
        }
        open_ = order_.size();
    }
    bool asked(std::uint16_t id) const { return asked_[id]; }
    void met(std::uint16_t id) {
        asked_[id] = false;
        --open_;
    }
    bool allMet() const { return open_ == 0; }
    // The ids not met, in the order given.
    std::vector<std::uint16_t> unmet() const {
        std::vector<std::uint16_t> ids;
        for (std::uint16_t id : order_)
            if (asked_[id]) ids.push_back(id);
        return ids;
    }

  private:
    std::vector<bool> asked_;
    std::vector<std::uint16_t> order_;
    std::size_t open_ = 0;
};

std::string ObjectName(std::uint16_t id) { return "object " + std::to_string(id); }

}  // namespace

std::string ExtractPictures(ByteSource& file, const PictureSelection& selection,
                            PictureTargets& targets) {
    MovieStream movie(file);
    const bool all = selection.ids.empty();
    IdSet asked(selection.ids);
    std::vector<bool> defined(65536, false);
    JpegTables tables;
    bool tablesSeen = false;
    CopyBuffer buffer;
    std::string damage;
    try {
        TagReader tags(movie);
        TagHeader tag;
        while ((all || !asked.allMet()) && tags.next(tag)) {
            if (tag.code == kJpegTables && !tablesSeen) {
                tablesSeen = true;
                if (selection.kind == PictureKind::Jpeg) tables.read(tags, buffer);
                continue;
            }
            if (!IsPictureTag(tag.code)) continue;
            std::uint8_t headBytes[16];
            const std::size_t n = tags.readBody(headBytes, sizeof headBytes);
            if (n < 2) continue;  // no room for a character id: not an object
            const std::span<const std::uint8_t> head(headBytes, n);
            const std::uint16_t id = ReadLe16(headBytes);
            if (defined[id]) continue;
            defined[id] = true;
            const auto kind = KindOfTag(tag.code, head);
            if (all) {
                if (kind != selection.kind) continue;
            } else {
                if (!asked.asked(id)) continue;
                asked.met(id);
                if (!kind) {
                    targets.leftOut(
                        id, ObjectName(id) + " holds image data that is neither JPEG nor PNG");
                    continue;
                }
                if (*kind != selection.kind) {
                    targets.leftOut(id, ObjectName(id) + " is a " + KindName(*kind) +
                                            " picture, not a " + KindName(selection.kind) +
                                            " picture");
                    continue;
                }
            }
            ByteSink& sink = targets.begin(id);
            try {
                WriteObject(tag, head, selection.kind, tags, tables, buffer, sink);
                // Only an object whose whole tag is in the movie counts, as
                // in the listing.
                tags.skipRestOfBody();
            } catch (const PictureError& e) {
                targets.dropped(id);
                targets.leftOut(id, ObjectName(id) + ": " + e.what());
                continue;
            } catch (const SwfError& e) {
                targets.dropped(id);
                targets.leftOut(id, ObjectName(id) + " is cut off (" + e.what() + ")");
                throw;
            }
            targets.written(id);
        }
    } catch (const SwfError& e) {
        damage = e.what();
    }
    for (std::uint16_t id : asked.unmet()) {
        targets.leftOut(id, damage.empty()
                                ? "the movie has no picture object with id " + std::to_string(id)
                                : "no picture object with id " + std::to_string(id) +
                                      " lies before the damage (" + damage + ")");
    }
    return damage;
}

void ExtractPicture(ByteSource& file, std::uint16_t id, PictureKind kind, ByteSink& out) {
    struct Single : PictureTargets {
        explicit Single(ByteSink& sink) : sink(sink) {}
        ByteSink& begin(std::uint16_t) override { return sink; }
        void written(std::uint16_t) override { done = true; }
        void dropped(std::uint16_t) override {}
        void leftOut(std::uint16_t, const std::string& why) override { problem = why; }
        ByteSink& sink;
        bool done = false;
        std::string problem;
    } single(out);
    const std::string damage = ExtractPictures(file, PictureSelection{kind, {id}}, single);
    if (single.done) return;
    throw SwfError(single.problem.empty() ? damage : single.problem);
}

}  // namespace glimmer::swf
