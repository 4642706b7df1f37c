// The pread input against libgsf's own stdio input over a real compound
// file, and what it does when the file changes under it.

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "../../support/TestSupport.h"
#include "ByteSource.h"
#include "CompoundFile.h"
#include "PreadGsfInput.h"

namespace glimmer {
namespace {

const std::filesystem::path kDocument = std::filesystem::path(ARCHIVES_TEST_DATA) / "ppt/bug56240.ppt";

struct Unref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
using Input = std::unique_ptr<GsfInput, Unref>;

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Input openPread(const std::filesystem::path& path) {
    GError* error = nullptr;
    Input input(OpenPreadGsfInput(path, &error));
    if (error) g_error_free(error);
    return input;
}

Input openStdio(const std::filesystem::path& path) {
    return Input(gsf_input_stdio_new(path.c_str(), nullptr));
}

// Seeks both inputs to offset and reads n bytes, into a buffer or (buffered
// false) into the input's own; the two must agree on failure and bytes.
void expectSameRead(GsfInput* ours, GsfInput* theirs, gsf_off_t offset, std::size_t n, bool buffered) {
    SCOPED_TRACE("offset " + std::to_string(offset) + ", " + std::to_string(n) + " bytes" +
                 (buffered ? "" : ", no buffer"));
    ASSERT_EQ(gsf_input_seek(ours, offset, G_SEEK_SET), gsf_input_seek(theirs, offset, G_SEEK_SET));
    std::vector<guint8> a(n + 1), b(n + 1);
    const guint8* got = gsf_input_read(ours, n, buffered ? a.data() : nullptr);
    const guint8* want = gsf_input_read(theirs, n, buffered ? b.data() : nullptr);
    ASSERT_EQ(got == nullptr, want == nullptr);
    if (got) {
        EXPECT_EQ(std::vector<guint8>(got, got + n), std::vector<guint8>(want, want + n));
    }
    EXPECT_EQ(gsf_input_tell(ours), gsf_input_tell(theirs));
}

TEST(PreadGsfInput, ReadsWhatTheStdioInputReads) {
    gsf_init();
    Input ours = openPread(kDocument);
    Input theirs = openStdio(kDocument);
    ASSERT_TRUE(ours && theirs);
    const gsf_off_t size = gsf_input_size(theirs.get());
    ASSERT_EQ(gsf_input_size(ours.get()), size);
    ASSERT_GT(size, 5 * 65536);
    const gsf_off_t block = 65536;
    struct Case {
        gsf_off_t offset;
        std::size_t n;
    };
    const Case cases[] = {
        {0, 512},
        {block - 1, 2},               // across one block edge
        {block - 100, 200000},        // a large read, straight from the file
        {2 * block - 10, 65536 + 20}, // across two edges, under the large size
        {3 * block, 65536},           // exactly one block
        {size - 1, 1},                // the last byte
        {size - 4000, 4000},          // up to the end
        {size - 10, 11},              // one past the end: refused
        {size, 0},                    // nothing, at the end
        {size - 10, 0},
        {0, static_cast<std::size_t>(size)},  // the whole file
    };
    for (bool buffered : {true, false})
        for (const Case& c : cases) expectSameRead(ours.get(), theirs.get(), c.offset, c.n, buffered);
    // Seeking past either end is refused and leaves the position as it was.
    for (gsf_off_t to : {size + 1, gsf_off_t{-1}}) {
        EXPECT_TRUE(gsf_input_seek(ours.get(), to, G_SEEK_SET));
        EXPECT_EQ(gsf_input_tell(ours.get()), size);
    }

    // Random seeks of every kind and reads of sector sizes and others, and a
    // duplicate read in turn, so the two share and replace cached blocks.
    Input dup(gsf_input_dup(ours.get(), nullptr));
    ASSERT_TRUE(dup);
    EXPECT_EQ(gsf_input_tell(dup.get()), gsf_input_tell(ours.get()));
    std::mt19937 random(28);
    const std::size_t sizes[] = {1, 8, 512, 4096, 4097, 70000, 140000};
    for (int i = 0; i < 2000; ++i) {
        GsfInput* mine = (i % 3 == 0) ? dup.get() : ours.get();
        const std::size_t n = sizes[random() % std::size(sizes)];
        const auto offset = static_cast<gsf_off_t>(random() % static_cast<std::uint32_t>(size));
        const GSeekType whence = static_cast<GSeekType>(random() % 3);
        auto base = [&](GsfInput* input) {
            return whence == G_SEEK_SET ? 0 : whence == G_SEEK_CUR ? gsf_input_tell(input) : size;
        };
        ASSERT_FALSE(gsf_input_seek(mine, offset - base(mine), whence));
        ASSERT_FALSE(gsf_input_seek(theirs.get(), offset - base(theirs.get()), whence));
        ASSERT_EQ(gsf_input_tell(mine), offset);
        ASSERT_NO_FATAL_FAILURE(expectSameRead(mine, theirs.get(), offset, n, i % 2 == 0));
    }
}

TEST(PreadGsfInput, StreamsReadAsFromMemory) {
    // Every top-level stream of the document read through the file input
    // holds the bytes the same document gives when read from memory.
    const std::vector<std::uint8_t> bytes = fileBytes(kDocument);
    auto fromFile = CompoundFile::open(kDocument);
    auto fromMemory = CompoundFile::openMemory(bytes.data(), bytes.size());
    int streams = 0;
    for (const char* name : {"PowerPoint Document", "Text_Content", "Current User", "Header"}) {
        ByteSource* a = fromFile->stream(name);
        ByteSource* b = fromMemory->stream(name);
        ASSERT_EQ(a == nullptr, b == nullptr) << name;
        if (!a) continue;
        ++streams;
        ASSERT_EQ(a->size(), b->size()) << name;
        std::vector<std::uint8_t> x(a->size()), y(b->size());
        ASSERT_TRUE(a->readAt(0, x.data(), x.size()));
        ASSERT_TRUE(b->readAt(0, y.data(), y.size()));
        EXPECT_EQ(x, y) << name;
    }
    EXPECT_EQ(streams, 4);
}

TEST(PreadGsfInput, AFileThatShrinksGivesReadErrors) {
    test::TempDir dir;
    const std::filesystem::path copy = dir.path() / "shrinks.ppt";
    std::filesystem::copy_file(kDocument, copy);
    const auto size = static_cast<gsf_off_t>(std::filesystem::file_size(copy));

    Input input = openPread(copy);
    ASSERT_TRUE(input);
    auto file = CompoundFile::open(copy);
    ByteSource* document = file->stream("PowerPoint Document");
    ASSERT_TRUE(document);
    std::filesystem::resize_file(copy, static_cast<std::uintmax_t>(size / 2));

    guint8 buffer[8192];
    // What the file still holds reads as before; what it lost is an error.
    ASSERT_FALSE(gsf_input_seek(input.get(), 100, G_SEEK_SET));
    EXPECT_TRUE(gsf_input_read(input.get(), 4096, buffer));
    for (gsf_off_t at : {size - 4096, size / 2 - 2048}) {
        ASSERT_FALSE(gsf_input_seek(input.get(), at, G_SEEK_SET));
        EXPECT_EQ(gsf_input_read(input.get(), 4096, buffer), nullptr) << at;
        EXPECT_EQ(gsf_input_read(input.get(), 4096, nullptr), nullptr) << at;
        EXPECT_EQ(gsf_input_tell(input.get()), at);
    }
    // The document's streams say so too, rather than giving stale or zero bytes.
    std::vector<std::uint8_t> all(document->size());
    EXPECT_FALSE(document->readAt(0, all.data(), all.size()));
}

TEST(PreadGsfInput, SaysWhyAFileCannotBeOpened) {
    test::TempDir dir;
    const std::filesystem::path missing = dir.path() / "missing.doc";
    GError* ours = nullptr;
    GError* theirs = nullptr;
    EXPECT_EQ(OpenPreadGsfInput(missing, &ours), nullptr);
    EXPECT_EQ(gsf_input_stdio_new(missing.c_str(), &theirs), nullptr);
    ASSERT_TRUE(ours && theirs);
    EXPECT_STREQ(ours->message, theirs->message);
    g_error_free(ours);
    g_error_free(theirs);
}

}  // namespace
}  // namespace glimmer
