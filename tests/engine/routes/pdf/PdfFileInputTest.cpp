// The PDF route's block-reading input against qpdf's own file input: the
// same calls on the same file give the same bytes, positions and last
// offsets, across block edges, the end of the file and qpdf's line search.
#include <gtest/gtest.h>

#include <cstdio>
#include <qpdf/FileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "PdfFileInput.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

// Bytes with line ends, runs of them and long stretches without any.
std::string Content(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        const unsigned r = random() % 1000;
        c = r < 3 ? '\r' : r < 6 ? '\n' : static_cast<char>('a' + r % 26);
    }
    bytes.replace(100000, 300000, std::string(300000, 'x'));  // longer than a block, no line end
    return bytes;
}

struct Pair {
    explicit Pair(const std::string& path) : ours(path), theirs(path.c_str()) {}
    PdfFileInput ours;
    FileInputSource theirs;

    void Same(const std::string& step) {
        ASSERT_EQ(ours.tell(), theirs.tell()) << step;
        ASSERT_EQ(ours.getLastOffset(), theirs.getLastOffset()) << step;
    }
    void Read(std::size_t length, const std::string& step) {
        std::string a(length, '\0'), b(length, '\0');
        const std::size_t gotA = ours.read(a.data(), length);
        const std::size_t gotB = theirs.read(b.data(), length);
        ASSERT_EQ(gotA, gotB) << step;
        ASSERT_EQ(a.substr(0, gotA), b.substr(0, gotB)) << step;
        Same(step);
    }
};

TEST(PdfFileInputTest, ReadsAsQpdfsFileInputOverARandomWalk) {
    test::TempDir dir;
    const std::string path = dir / "walk.pdf";
    const std::size_t size = 3 * PdfFileInput::kMaxBlock + 12345;
    test::WriteFile(path, Content(size, 7));
    Pair pair(path);
    std::mt19937 random(11);
    const std::size_t lengths[] = {0,
                                   1,
                                   2,
                                   128,
                                   4096,
                                   10240,
                                   PdfFileInput::kMinBlock,
                                   PdfFileInput::kMaxBlock - 1,
                                   PdfFileInput::kMaxBlock + 7};
    for (int i = 0; i < 4000; ++i) {
        const std::string step = "step " + std::to_string(i);
        switch (random() % 7) {
            case 0: {
                const auto to = static_cast<qpdf_offset_t>(random() % (size + 100));
                pair.ours.seek(to, SEEK_SET);
                pair.theirs.seek(to, SEEK_SET);
                break;
            }
            case 1: {
                const auto back = -static_cast<qpdf_offset_t>(random() % 5000);
                pair.ours.seek(back, SEEK_END);
                pair.theirs.seek(back, SEEK_END);
                break;
            }
            case 2: {
                const qpdf_offset_t by = static_cast<qpdf_offset_t>(random() % 20000) - 10000;
                if (pair.theirs.tell() + by < 0) break;
                pair.ours.seek(by, SEEK_CUR);
                pair.theirs.seek(by, SEEK_CUR);
                break;
            }
            case 3: {
                // What qpdf's tokenizer does: a character read, then put back.
                char a = 0, b = 0;
                const std::size_t got = pair.ours.read(&a, 1);
                ASSERT_EQ(got, pair.theirs.read(&b, 1)) << step;
                ASSERT_EQ(a, b) << step;
                if (got == 1) {
                    pair.ours.unreadCh(a);
                    pair.theirs.unreadCh(b);
                }
                break;
            }
            case 4:
                ASSERT_EQ(pair.ours.findAndSkipNextEOL(), pair.theirs.findAndSkipNextEOL()) << step;
                break;
            case 5:
                pair.ours.rewind();
                pair.theirs.rewind();
                break;
            default:
                pair.Read(lengths[random() % std::size(lengths)], step);
                break;
        }
        pair.Same(step);
        if (HasFatalFailure()) return;
    }
}

TEST(PdfFileInputTest, TheEndOfTheFileAndSeeksOutsideIt) {
    test::TempDir dir;
    const std::string path = dir / "end.pdf";
    test::WriteFile(path, "line one\r\n\r\nline two\nno end");
    Pair pair(path);
    // Past the end: nothing read, the position back at the end.
    pair.ours.seek(100, SEEK_SET);
    pair.theirs.seek(100, SEEK_SET);
    pair.Read(10, "past the end");
    // A read that reaches the end stops there.
    pair.ours.seek(-3, SEEK_END);
    pair.theirs.seek(-3, SEEK_END);
    pair.Read(10, "across the end");
    // Line search from the start, past a run of line ends, and at the last line.
    pair.ours.rewind();
    pair.theirs.rewind();
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(pair.ours.findAndSkipNextEOL(), pair.theirs.findAndSkipNextEOL()) << "line " << i;
        pair.Same("line " + std::to_string(i));
    }
    EXPECT_EQ(pair.ours.readLine(100), pair.theirs.readLine(100));
    EXPECT_THROW(pair.ours.seek(-1, SEEK_SET), std::runtime_error);
    EXPECT_THROW(pair.ours.seek(-100, SEEK_END), std::runtime_error);
}

TEST(PdfFileInputTest, AFailedReadIsQpdfsSystemError) {
    // A folder opens for reading, and every read of it fails.
    test::TempDir dir;
    PdfFileInput input(dir.str());
    char byte = 0;
    try {
        input.read(&byte, 1);
        FAIL() << "a read of a folder succeeded";
    } catch (const QPDFExc& e) {
        EXPECT_EQ(e.getErrorCode(), qpdf_e_system);
    }
    EXPECT_THROW(PdfFileInput(dir / "missing.pdf"), std::system_error);
}

}  // namespace
