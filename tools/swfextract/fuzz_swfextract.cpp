// Feeds arbitrary bytes to the movie reader: the listing, the extraction of
// every object the listing found into memory, one object at a time and in one
// streaming pass per kind (which must agree), and the JPEG join, streamed in
// pieces, against a one-shot marker walk written separately here.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "ByteStreams.h"
#include "JpegJoin.h"
#include "SwfPictures.h"

using namespace glimmer::swf;

namespace {

// The join as one walk over the whole data: the ranges to drop.
std::vector<std::pair<std::size_t, std::size_t>> ReferenceDrops(std::span<const std::uint8_t> j) {
    auto standalone = [](std::uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD8); };
    std::vector<std::pair<std::size_t, std::size_t>> drops;
    const std::size_t size = j.size();
    std::size_t p = 0;
    while (p + 1 < size) {
        if (j[p] != 0xFF) break;
        std::size_t q = p + 1;
        while (q < size && j[q] == 0xFF) ++q;
        if (q >= size) break;
        const std::uint8_t marker = j[q];
        if (marker == 0xD9) {
            if (q + 2 < size && j[q + 1] == 0xFF && j[q + 2] == 0xD8) {
                drops.emplace_back(p, q + 3);
                p = q + 3;
                continue;
            }
            break;
        }
        if (standalone(marker)) {
            p = q + 1;
            continue;
        }
        if (q + 2 >= size) break;
        std::size_t length = (static_cast<std::size_t>(j[q + 1]) << 8) | j[q + 2];
        if (length < 2) break;
        p = q + 1 + length;
        if (marker == 0xDA) {
            while (p + 1 < size) {
                if (j[p] == 0xFF) {
                    std::uint8_t next = j[p + 1];
                    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                        p += 2;
                        continue;
                    }
                    if (next != 0xFF) break;
                }
                ++p;
            }
        }
    }
    return drops;
}

void CheckJoin(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> expected;
    std::size_t from = 0;
    for (auto [begin, end] : ReferenceDrops(data)) {
        expected.insert(expected.end(), data.begin() + from, data.begin() + begin);
        from = end;
    }
    expected.insert(expected.end(), data.begin() + from, data.end());

    // Pieces of 1 to 16 bytes, their sizes taken from the data itself.
    MemorySink sink;
    JpegJoiner joiner(sink);
    for (std::size_t p = 0; p < data.size();) {
        std::size_t piece = std::min<std::size_t>(1 + data[p] % 16, data.size() - p);
        joiner.write(data.data() + p, piece);
        p += piece;
    }
    joiner.finish();
    if (sink.bytes != expected || JoinJpegStreams(data) != expected) __builtin_trap();
}

struct MemoryTargets : PictureTargets {
    ByteSink& begin(std::uint16_t) override {
        current = {};
        return current;
    }
    void written(std::uint16_t id) override {
        if (!objects.emplace(id, std::move(current.bytes)).second) __builtin_trap();  // twice
    }
    void dropped(std::uint16_t) override { current = {}; }
    void leftOut(std::uint16_t, const std::string&) override {}
    MemorySink current;
    std::map<std::uint16_t, std::vector<std::uint8_t>> objects;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckJoin(std::span<const std::uint8_t>(data, size));

    PictureListing listing;
    try {
        MemorySource source(data, size);
        listing = ListCompletePictures(source);
    } catch (const SwfError&) {
        return 0;
    }
    (void)FormatListing(listing.pictures);

    for (PictureKind kind : {PictureKind::Jpeg, PictureKind::Png}) {
        MemoryTargets batch;
        MemorySource source(data, size);
        (void)ExtractPictures(source, PictureSelection{kind, {}}, batch);
        // Every object the pass wrote is what the single form writes.
        for (const auto& [id, bytes] : batch.objects) {
            MemorySource again(data, size);
            MemorySink sink;
            try {
                ExtractPicture(again, id, kind, sink);
            } catch (const SwfError&) {
                __builtin_trap();
            }
            if (sink.bytes != bytes) __builtin_trap();
        }
        // A list: the ids listed, one that may be missing, and a repeat.
        std::vector<std::uint16_t> ids;
        for (const auto& picture : listing.pictures) ids.push_back(picture.id);
        ids.push_back(static_cast<std::uint16_t>(size));
        if (!ids.empty()) ids.push_back(ids.front());
        MemoryTargets listed;
        MemorySource third(data, size);
        (void)ExtractPictures(third, PictureSelection{kind, ids}, listed);
    }
    return 0;
}
