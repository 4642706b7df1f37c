// Runs the built fb2toepub program on real FictionBook files and reads back
// the EPUB it writes.

#include "EpubInspector.h"
#include "TestSupport.h"

#include <SafeName.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fb2toepub::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kData = FB2_TEST_DATA_DIR;

// Binary mode keeps picture bytes unchanged. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

using RunResult = glimmer::test::ProgramRun;

// Every line of stderr is one message of the tool.
void ExpectMessageLines(const std::string& err) {
    for (const std::string& line : glimmer::test::Lines(err))
        EXPECT_EQ(line.rfind("fb2toepub: ", 0), 0u) << line;
    // A last line without its newline would mean a message was broken off.
    EXPECT_TRUE(err.empty() || err.back() == '\n') << err;
}

// Each test works in its own folder, with the fixture copied in.
class Fb2ToEpubTest : public ::testing::Test {
protected:

    // copy_file fails when the target exists, so a test can copy a given fixture only once. The
    // program then works on the copy, and its messages name a path below dir_.
    fs::path copyFixture(const std::string& name) {
        fs::copy_file(kData / name, dir_ / name);
        return dir_ / name;
    }

    // Tests start the program through here, so the form of its messages is checked on each run,
    // whatever else the test looks at.
    RunResult run(const std::vector<std::string>& arguments) {
        RunResult result = glimmer::test::RunProgram(FB2TOEPUB_PROGRAM, arguments);
        ExpectMessageLines(result.err);
        return result;
    }

    // Converts a fixture and checks the package; the contents for more checks.
    // exitCode 1: a damaged book of which what could be read is written.
    EpubContents convert(const std::string& fixture, std::string* err = nullptr,
                         int exitCode = 0) {
        // The output name is fixed, so a second conversion in one test would meet the first one's
        // file.
        const fs::path out = dir_ / "out.epub";
        const RunResult result = run({copyFixture(fixture).string(), out.string()});
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning contents cannot do.
        EXPECT_EQ(result.exitCode, exitCode) << result.err;
        if (err) *err = result.err;
        std::vector<std::string> problems;
        // Damaged books go through this too: what is written for them must still be a consistent
        // package. If no file was written, the inspector reports that and the contents are empty.
        EpubContents contents = InspectEpub(out.string(), problems);
        EXPECT_TRUE(problems.empty()) << Join(problems);
        return contents;
    }

    std::string picture(const std::string& name) { return ReadFile(kData / "pictures" / name); }

    // Must stay declared before dir_, whose initialiser calls temp_.path(); members are
    // initialised in order of declaration.
    glimmer::test::TempDir temp_;
    const fs::path dir_ = temp_.path();
};

// Looks up by resolved entry name, not by manifest id; null when the manifest does not list the
// entry.
const ManifestItem* ItemFor(const EpubContents& contents, const std::string& entry) {
    for (const ManifestItem& item : contents.manifest) {
        if (item.href == entry) return &item;
    }
    return nullptr;
}

TEST_F(Fb2ToEpubTest, KeepsJpegAndPngByteForByte) {
    std::string err;
    const EpubContents epub = convert("two-pictures.fb2", &err);
    // A sound book is converted in silence, so even a harmless warning fails here.
    EXPECT_EQ(err, "");

    const EpubEntryInfo* cover = epub.find("OEBPS/images/cover.jpg");
    const EpubEntryInfo* diagram = epub.find("OEBPS/images/diagram.png");  // id had no extension
    // Fatal, because the lines below dereference both pointers.
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(cover->bytes, picture("cover.jpg"));
    EXPECT_EQ(diagram->bytes, picture("diagram.png"));

    const ManifestItem* coverItem = ItemFor(epub, "OEBPS/images/cover.jpg");
    ASSERT_NE(coverItem, nullptr);
    EXPECT_EQ(coverItem->mediaType, "image/jpeg");
    // Compared whole, so the cover must carry this one property and no other.
    EXPECT_EQ(coverItem->properties, "cover-image");
    EXPECT_EQ(ItemFor(epub, "OEBPS/images/diagram.png")->mediaType, "image/png");

    // The body becomes one chapter per top-level section, and the note link
    // reaches into the notes body's chapter.
    const std::string first = epub.find("OEBPS/chapter-1.xhtml")->bytes;
    EXPECT_NE(first.find("<strong>strong</strong>"), std::string::npos) << first;
    EXPECT_NE(first.find("<a href=\"chapter-3.xhtml#n1\">[1]</a>"), std::string::npos) << first;
    EXPECT_NE(epub.find("OEBPS/chapter-2.xhtml")->bytes.find("<td colspan=\"2\">wide</td>"),
              std::string::npos);
    // The title is checked in its escaped form: a bare ampersand would make the package document
    // malformed.
    const std::string opf = epub.find(epub.opfPath)->bytes;
    EXPECT_NE(opf.find("<dc:title>Two Pictures &amp; a Note</dc:title>"), std::string::npos);
    EXPECT_NE(opf.find("<dc:creator>Ada Lane</dc:creator>"), std::string::npos);
}

TEST_F(Fb2ToEpubTest, ReadsWindows1251TextAndIds) {
    // The fixture is in a single-byte encoding, while the names and texts expected here are UTF-8.
    // Finding the pictures by name shows that ids are converted as well as the running text.
    const EpubContents epub = convert("cyrillic-1251.fb2");
    const EpubEntryInfo* cover = epub.find("OEBPS/images/обложка.jpg");
    const EpubEntryInfo* drawing = epub.find("OEBPS/images/рисунок.png");
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(cover->bytes, picture("cover.jpg"));
    EXPECT_EQ(drawing->bytes, picture("diagram.png"));
    EXPECT_NE(epub.find(epub.opfPath)->bytes.find("<dc:title>Книга с картинками</dc:title>"),
              std::string::npos);
    EXPECT_NE(epub.find("OEBPS/chapter-1.xhtml")->bytes.find("Съешь же ещё этих мягких"),
              std::string::npos);
}

TEST_F(Fb2ToEpubTest, HostileIdsStayInsideThePictureFolder) {
    const EpubContents epub = convert("hostile-ids.fb2");
    std::vector<std::string> pictures;
    std::set<std::string> lowerNames;
    // Checks each picture for a usable file name, for a name that is unique without regard to
    // case, and for the right bytes. The last shows that renaming has not mixed up pictures and
    // names.
    for (const EpubEntryInfo& entry : epub.entries) {
        if (entry.name.rfind("OEBPS/images/", 0) != 0) continue;
        const std::string name = entry.name.substr(std::string("OEBPS/images/").size());
        EXPECT_TRUE(glimmer::IsSafeFileName(name)) << entry.name;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // Names that differ only in case would overwrite each other when unpacked on a
        // case-insensitive file system. The insertion reports false for the second of such a pair.
        EXPECT_TRUE(lowerNames.insert(lower).second) << "two pictures named " << name;
        pictures.push_back(name);
        EXPECT_EQ(entry.bytes, picture(name == "no-type.gif" ? "small.gif" : "diagram.png"))
            << name;
    }
    // Goes over the whole archive with full paths, so chapters and package files are held to the
    // same rule as pictures.
    for (const EpubEntryInfo& entry : epub.entries)
        EXPECT_TRUE(glimmer::SafeRelativePath(entry.name).has_value()) << entry.name;
    // Twelve binaries, twelve pictures; the safe ones keep their ids.
    EXPECT_EQ(pictures.size(), 12u);
    for (const char* kept : {"dup.png", "no-type.gif"})
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), kept), pictures.end()) << kept;
}

TEST_F(Fb2ToEpubTest, LeavesOutAPictureThatIsNotBase64) {
    std::string err;
    // The inspection inside convert adds to this test: a page that still showed the left-out
    // picture, or a manifest item for it, would be reported as a problem.
    const EpubContents epub = convert("invalid-base64.fb2", &err, 1);
    EXPECT_EQ(glimmer::test::Lines(err).size(), 1u) << err;
    EXPECT_NE(err.find("\"bad\" is not valid base64; left out"), std::string::npos) << err;
    EXPECT_NE(epub.find("OEBPS/images/good.png"), nullptr);
    EXPECT_EQ(epub.find("OEBPS/images/bad.jpg"), nullptr);
}

// The id comes from the book: a line break in it must not break the message.
TEST_F(Fb2ToEpubTest, TheWarningOfAPictureWithATwoLineIdIsOneLine) {
    std::string err;
    const EpubContents epub = convert("bad-base64-two-line-id.fb2", &err, 1);
    // The whole of stderr is compared. The line break in the id appears as a question mark, and a
    // second line of any kind would fail the test.
    EXPECT_EQ(err,
              "fb2toepub: " + (dir_ / "bad-base64-two-line-id.fb2").string() +
                  ": picture \"first?second\" is not valid base64; left out\n");
    EXPECT_NE(epub.find("OEBPS/images/good.gif"), nullptr);
}

// One damaged book with what must be said and saved. The name ends up in the test's name, so it
// may hold only letters, digits and underscores.
struct DamagedCase {
    const char* name;
    const char* fixture;
    std::vector<std::string> messages;  // one line each, in this order
    std::vector<std::string> pictures;  // written
};

// Without this GoogleTest would print the raw bytes of the struct. It is found by
// argument-dependent lookup, so it must stay in the namespace of its type.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

// Only the parameter interface is added, since Fb2ToEpubTest already derives from Test;
// TestWithParam would bring in that base a second time.
class DamagedBookTest : public Fb2ToEpubTest, public ::testing::WithParamInterface<DamagedCase> {};

// A book damaged after some content: what came before is written, exit 1.
TEST_P(DamagedBookTest, WritesWhatCameBeforeTheDamage) {
    const DamagedCase& c = GetParam();
    std::string err;
    const EpubContents epub = convert(c.fixture, &err, 1);
    const std::vector<std::string> lines = glimmer::test::Lines(err);
    // Fatal, because the loop indexes messages by the line number of stderr.
    ASSERT_EQ(lines.size(), c.messages.size()) << err;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(c.messages[i]), std::string::npos) << lines[i];
    std::vector<std::string> pictures;
    for (const EpubEntryInfo& entry : epub.entries)
        if (entry.name.rfind("OEBPS/images/", 0) == 0) pictures.push_back(entry.name);
    // Compares the full list in archive order, so an extra picture, such as a half-decoded one,
    // fails as well as a missing one.
    EXPECT_EQ(pictures, c.pictures);
    // The text before the damage has to survive too, even in the case that expects no picture.
    const EpubEntryInfo* first = epub.find("OEBPS/chapter-1.xhtml");
    ASSERT_NE(first, nullptr);
}

// The truncated book gives two messages, first for the picture being read and then for the book.
// The lambda turns the case name into the test name, as in
// WritesWhatCameBeforeTheDamage/Truncated.
INSTANTIATE_TEST_SUITE_P(
    Fb2ToEpub, DamagedBookTest,
    ::testing::Values(
        DamagedCase{"Truncated",
                    "truncated.fb2",
                    {"picture \"diagram\" is cut off; left out",
                     "breaks off inside <binary>; what came before is written"},
                    {"OEBPS/images/cover.jpg"}},
        DamagedCase{"BadEncoding",
                    "bad-encoding.fb2",
                    {"bytes that are not in its declared encoding; what came before is written"},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fb2ToEpubTest, NeverLoadsAnExternalDtd) {
    const EpubContents epub = convert("external-dtd.fb2");
    // The start of this file serves as a marker that must not turn up in the package. It may not
    // be empty: an empty string is found in any entry, and the loop would fail for no reason.
    const std::string passwd = ReadFile("/etc/passwd").substr(0, 20);
    ASSERT_FALSE(passwd.empty());
    for (const EpubEntryInfo& entry : epub.entries)
        EXPECT_EQ(entry.bytes.find(passwd), std::string::npos) << entry.name;
}

struct RefusedCase {
    const char* name;
    const char* fixture;  // nullptr: a file that does not exist
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedInputTest : public Fb2ToEpubTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

// Every refusal exits 1 with its reason, and leaves nothing at OUT: not even
// the older file of that name, which would pass for this book's pictures.
TEST_P(RefusedInputTest, ExitsWithReasonAndNoOutput) {
    const RefusedCase& c = GetParam();
    const fs::path book = c.fixture ? copyFixture(c.fixture) : dir_ / "missing.fb2";
    const fs::path out = dir_ / "out.epub";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the program starts.
    std::ofstream(out) << "stale package of another book";

    const RunResult result = run({book.string(), out.string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("root:"), std::string::npos) << "read /etc/passwd: " << result.err;
    EXPECT_FALSE(fs::exists(out));
    // Only the copied book may remain: one file, or none where the book never existed. This also
    // catches temporary files under names the test does not know.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
    EXPECT_EQ(left.size(), c.fixture ? 1u : 0u) << "a temporary file was left behind";
}

// The cases run from a file that cannot be opened to books that are well on the way to being
// readable. The last two are refused for declaring an entity, and the message has to name it.
INSTANTIATE_TEST_SUITE_P(
    Fb2ToEpub, RefusedInputTest,
    ::testing::Values(
        RefusedCase{"Missing", nullptr, "cannot open: No such file or directory"},
        RefusedCase{"TextFile", "not-xml.fb2", "not an XML document"},
        RefusedCase{"OtherXml", "not-fictionbook.fb2", "not a FictionBook (its root element is <html>)"},
        RefusedCase{"NoBody", "no-body.fb2", "malformed FictionBook, it has no <body>"},
        RefusedCase{"ExternalEntity", "external-entity.fb2", "declares the entity \"secret\""},
        RefusedCase{"EntityBomb", "entity-bomb.fb2", "declares the entity \"lol0\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fb2ToEpubTest, UnwritableOutputFailsCleanly) {
    // The book itself is good, so only the output can be at fault. That has its own status, 4,
    // apart from the 1 of a bad book.
    const fs::path book = copyFixture("two-pictures.fb2");
    const RunResult result = run({book.string(), (dir_ / "no-such-folder" / "out.epub").string()});
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find("no-such-folder/out.epub"), std::string::npos) << result.err;
    // The missing parent folder must not be created along the way.
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(Fb2ToEpubTest, WrongArgumentCountShowsUsage) {
    // None, one and three arguments. The named files do not exist, yet the status is 2 and not the
    // 1 of a missing book, so the count is checked before a file is opened. The first element
    // spells out its type so that the type of the list can be deduced.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"one.fb2"}, {"a.fb2", "b.epub", "c"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.rfind("fb2toepub: usage: fb2toepub BOOK.fb2 OUT.epub", 0), 0u)
            << result.err;
        EXPECT_EQ(glimmer::test::Lines(result.err).size(), 1u) << result.err;
    }
}

}  // namespace
}  // namespace fb2toepub::testing
