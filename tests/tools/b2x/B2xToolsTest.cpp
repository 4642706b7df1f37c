// doc2x and ppt2x as programs: real documents in, packages out, and clean
// failures on damaged and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "CompoundFile.h"
#include "TestSupport.h"

namespace b2x::test {
namespace {

namespace fs = std::filesystem;

// Keeps the archive's order, which the tests rely on when they compare pictures by index. The
// substring matches word/media/ and ppt/media/ alike.
std::vector<ZipEntry> media(const std::vector<ZipEntry>& entries) {
    std::vector<ZipEntry> out;
    for (const ZipEntry& e : entries)
        if (e.name.find("/media/") != std::string::npos) out.push_back(e);
    return out;
}

// Returns the first entry of that exact name, or null. The pointer leads into entries, so the
// vector has to outlive it; pass a named vector, not a temporary.
const ZipEntry* find(const std::vector<ZipEntry>& entries, const std::string& name) {
    for (const ZipEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// ---- Published documents against their inventory ----

struct ExpectedPicture {
    // The name inside the media folder; the test puts word/media/ or ppt/media/ in front of it.
    std::string entry;
    // How many leading bytes the hash leaves out. With 22, hashing starts at byte 22; with 0 it
    // covers the whole entry.
    std::size_t prefix = 0;
    std::string sha256;
};

// One document with the pictures its package must hold, in the order of the media entries.
struct PublishedCase {
    std::string kind;  // "doc" or "ppt"
    std::string file;
    std::vector<ExpectedPicture> pictures;
};

// Reads one inventory per kind, with one picture per line in four fields separated by whitespace:
// document, entry, prefix and hash. Empty lines and lines starting with '#' are skipped. An
// inventory that cannot be opened adds no cases.
std::vector<PublishedCase> publishedCases() {
    std::vector<PublishedCase> cases;
    for (const char* kind : {"doc", "ppt"}) {
        std::ifstream in(dataPath(std::string(kind) + "/expected-pictures.txt"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string file;
            ExpectedPicture p;
            fields >> file >> p.entry >> p.prefix >> p.sha256;
            // Only the last case is compared, so the lines of one document must stand together.
            // Split up, they would become two cases of the same name, each expecting just part of
            // the pictures.
            if (cases.empty() || cases.back().file != file) cases.push_back({kind, file, {}});
            cases.back().pictures.push_back(p);
        }
    }
    return cases;
}

// GoogleTest finds this overload through the argument's namespace and prints the document's name
// for the parameter instead of a dump of its bytes.
void PrintTo(const PublishedCase& c, std::ostream* os) { *os << c.file; }

class PublishedDocumentTest : public ::testing::TestWithParam<PublishedCase> {};

// Converts a document and holds the package against its inventory: the number of pictures, their
// names and order, and the hash of each one behind its prefix. Standard error must stay empty, so
// even a warning fails the case.
TEST_P(PublishedDocumentTest, EveryStoredPictureOnceByteForByte) {
    const PublishedCase& c = GetParam();
    TempDir out;
    const bool word = c.kind == "doc";
    const fs::path package = out.path() / (word ? "converted.docx" : "converted.pptx");
    const RunResult r =
        (word ? doc2x : ppt2x)({dataPath(c.kind + "/" + c.file).string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The package is read once, at once: no entry is worth deflating, and
    // each is read back through its CRC.
    const auto entries = readZip(package);
    for (const ZipEntry& e : entries) EXPECT_TRUE(e.stored) << e.name << " is compressed";
    const auto pictures = media(entries);
    // Has to be fatal, because the loop uses the same index for both lists.
    ASSERT_EQ(pictures.size(), c.pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const ExpectedPicture& want = c.pictures[i];
        EXPECT_EQ(pictures[i].name, (word ? "word/media/" : "ppt/media/") + want.entry);
        // Also fatal: the sizes are unsigned, so subtracting a longer prefix would wrap around and
        // the hash would read far past the entry.
        ASSERT_GE(pictures[i].bytes.size(), want.prefix);
        // The prefix lies outside the hash, so these branches check what they can of it: "BM" for
        // a .bmp, four fixed bytes for a prefix of 22, and zeros throughout for a .pct. The order
        // matters, since a .bmp is judged by its name whatever its prefix. Prefixes of other
        // entries are not looked at.
        if (want.entry.ends_with(".bmp")) {
            EXPECT_EQ(pictures[i].text().substr(0, 2), "BM");
        } else if (want.prefix == 22) {
            EXPECT_EQ(pictures[i].text().substr(0, 4), "\xD7\xCD\xC6\x9A");
        } else if (want.entry.ends_with(".pct")) {
            EXPECT_EQ(pictures[i].text().substr(0, want.prefix), std::string(want.prefix, '\0'));
        }
        EXPECT_EQ(
            sha256(pictures[i].bytes.data() + want.prefix, pictures[i].bytes.size() - want.prefix),
            want.sha256)
            << pictures[i].name;
    }
    // ListFolder includes hidden entries, so a leftover with a leading dot would show as well.
    EXPECT_EQ(ListFolder(out.path()), std::vector<std::string>{package.filename().string()})
        << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Published, PublishedDocumentTest, ::testing::ValuesIn(publishedCases()),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, and the names in a suite must differ. "a-b.doc" becomes
                             // "a_b_doc", so two files that differ only in punctuation would
                             // clash.
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// ---- Documents LibreOffice saved from pictures we put in ----

struct SavedCase {
    std::string name;
    // Path below the data folder; a leading "doc/" selects doc2x, anything else ppt2x.
    std::string input;
    std::string output;
    std::vector<std::string>
        order;  // source picture of each media entry; "gif" for the GIF LibreOffice stores as PNG
    // An entry that must exist in the package; the presentations name a slide here, not
    // presentation.xml.
    std::string mainPart;
    // Part of the content type that [Content_Types].xml must mention. It tells a document from a
    // template: "document.main" for the .docx and "template.main" for the .dotx.
    std::string mainType;
};

void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }

class LibreOfficeSavedTest : public ::testing::TestWithParam<SavedCase> {};

// Compares each media entry with the file it was made from, byte for byte, so a picture that was
// re-encoded on the way fails even if it looks the same.
TEST_P(LibreOfficeSavedTest, PicturesComeOutAsTheyWentInEachOnce) {
    const SavedCase& c = GetParam();
    TempDir out;
    const fs::path package = out.path() / c.output;
    const bool word = c.input.starts_with("doc/");
    const RunResult r =
        (word ? doc2x : ppt2x)({dataPath(c.input).string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto entries = readZip(package);
    const auto pictures = media(entries);
    // kDocumentOrder has four names for five placements, because the photo appears twice and is
    // expected once. The check is fatal, as the loop indexes c.order.
    ASSERT_EQ(pictures.size(), c.order.size()) << "the photo is used twice but stored once";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (c.order[i] == "gif") {
            // The binary formats keep no GIF: LibreOffice stores it as a PNG.
            EXPECT_EQ(pictures[i].text().substr(0, 4), "\x89PNG") << pictures[i].name;
            EXPECT_TRUE(pictures[i].name.ends_with(".png")) << pictures[i].name;
            continue;
        }
        // The source pictures lie under doc/ for the presentation cases too.
        const auto source = readFile(dataPath("doc/" + c.order[i]));
        EXPECT_EQ(pictures[i].bytes, source) << pictures[i].name << " differs from " << c.order[i];
        // The package spells the extension .jpeg, so a .jpg source is mapped first; others keep
        // theirs, as lo-chart.wmf must end in .wmf.
        EXPECT_TRUE(pictures[i].name.ends_with(fs::path(c.order[i]).extension().string() == ".jpg"
                                                   ? std::string(".jpeg")
                                                   : fs::path(c.order[i]).extension().string()))
            << pictures[i].name;
    }
    const ZipEntry* types = find(entries, "[Content_Types].xml");
    ASSERT_NE(types, nullptr);
    EXPECT_NE(types->text().find(c.mainType), std::string::npos) << types->text();
    ASSERT_NE(find(entries, c.mainPart), nullptr);
}

// The order in which the pictures stand in the documents: the photo inline, the
// diagram inline, the icon floating, the chart inline, then the photo floating again.
const std::vector<std::string> kDocumentOrder = {"lo-photo.jpg", "lo-diagram.png", "gif",
                                                 "lo-chart.wmf"};

// A .dot must become a template package, while a .pps is expected with the same .pptx name and
// main type as a .ppt. The four inputs share one picture order.
INSTANTIATE_TEST_SUITE_P(
    Saved, LibreOfficeSavedTest,
    ::testing::Values(SavedCase{"Doc", "doc/lo-pictures.doc", "a.docx", kDocumentOrder,
                                "word/document.xml", "wordprocessingml.document.main"},
                      SavedCase{"Dot", "doc/lo-pictures.dot", "a.dotx", kDocumentOrder,
                                "word/document.xml", "wordprocessingml.template.main"},
                      SavedCase{"Ppt", "ppt/lo-pictures.ppt", "a.pptx", kDocumentOrder,
                                "ppt/slides/slide3.xml", "presentation.main"},
                      SavedCase{"Pps", "ppt/lo-pictures.pps", "a.pptx", kDocumentOrder,
                                "ppt/slides/slide3.xml", "presentation.main"}),
    [](const auto& info) { return info.param.name; });

// Having no pictures is not a failure: the exit status is 0 and the package still has its main
// part and relationships. Damaged input that yields no picture is treated differently, with status
// 1 and no package.
TEST(Doc2x, DocumentWithoutPicturesGivesAPackageWithoutMedia) {
    TempDir out;
    const fs::path package = out.path() / "empty.docx";
    const RunResult r = doc2x({dataPath("doc/lo-empty.doc").string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto entries = readZip(package);
    EXPECT_TRUE(media(entries).empty());
    EXPECT_NE(find(entries, "word/document.xml"), nullptr);
    EXPECT_NE(find(entries, "_rels/.rels"), nullptr);
}

TEST(Doc2x, ReplacesAnOlderOutputOfTheSameName) {
    TempDir out;
    const fs::path package = out.path() / "glimmerdoc_tmp.docx";
    // These three bytes are no ZIP archive, so the picture counted below can only come from a
    // newly written package.
    writeFile(package, {'o', 'l', 'd'});
    const RunResult r = doc2x({dataPath("doc/vector_image.doc").string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(media(readZip(package)).size(), 1u);
}

// ---- Damaged and hostile input ----

using Bytes = std::vector<std::uint8_t>;

// The offset of the only occurrence of pattern in bytes (the tests patch
// known structures of known files; a second hit would make the patch unsafe).
std::size_t findOnce(const Bytes& bytes, const Bytes& pattern) {
    auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (it == bytes.end()) throw std::runtime_error("pattern not found");
    // Starting one byte after the first hit also catches a second one that overlaps it. Either
    // throw fails the calling test before anything is patched in the wrong place.
    if (std::search(it + 1, bytes.end(), pattern.begin(), pattern.end()) != bytes.end())
        throw std::runtime_error("pattern found twice");
    return static_cast<std::size_t>(it - bytes.begin());
}

// Writes v with the lowest byte first: 0x7FFFFF00 becomes 00 FF FF 7F. There is no bounds check,
// so at + 4 must not exceed the size of b.
void put32At(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes textFile() {
    const std::string text = "Dear reader,\nthis is a plain text file with a .doc name.\n";
    return Bytes(text.begin(), text.end());
}

// Keeps the first third, so the file still begins like a compound file but the sectors behind the
// cut are gone. The case list expects the same "not a compound file" message as for plain text.
Bytes truncatedCompoundFile() {
    Bytes b = readFile(dataPath("doc/lo-pictures.doc"));
    b.resize(b.size() / 3);
    return b;
}

// pictures.ppt: the first JPEG BLIP's length made to point far past the Pictures stream.
Bytes blipLengthPastStream() {
    Bytes b = readFile(dataPath("ppt/pictures.ppt"));
    // The pattern is the whole eight-byte record header. Its last four bytes, E5 2E 00 00, are the
    // length 12005, which is why the patch goes to at + 4.
    const std::size_t at = findOnce(b, {0xA0, 0x46, 0x1D, 0xF0, 0xE5, 0x2E, 0x00, 0x00});
    put32At(b, at + 4, 0x7FFFFF00);
    return b;
}

// 64132.doc: the blip store entry of its first floating JPEG (id 5833b2f7...)
// pointed past the end of the WordDocument stream.
Bytes fbsePastWordDocument() {
    Bytes b = readFile(dataPath("doc/64132.doc"));
    const Bytes entry = {0x05, 0x05, 0x58, 0x33, 0xb2, 0xf7, 0xfa, 0xe4, 0x2b,
                         0x54, 0x6e, 0xd5, 0x1f, 0x79, 0x72, 0xdd, 0x28, 0x45};
    const std::size_t at = findOnce(b, entry);
    // Adds up to 28 bytes from the start of the entry: the two leading 05 bytes, the 16-byte id,
    // then fields of 2, 4 and 4 bytes.
    const std::size_t foDelay = at + 2 + 16 + 2 + 4 + 4;
    // Confirms that the low half of the old offset is 0x1C38 before overwriting it, so a changed
    // sample file raises an error instead of being patched at the wrong field.
    if (b[foDelay] != 0x38 || b[foDelay + 1] != 0x1C)
        throw std::runtime_error("unexpected foDelay");
    put32At(b, foDelay, 0x00F00000);
    return b;
}

// lo-pictures.doc with the encryption flag of its file information block set.
Bytes encryptedWordDocument() {
    Bytes b = readFile(dataPath("doc/lo-pictures.doc"));
    const std::size_t at = findOnce(b, {0xEC, 0xA5, 0x01, 0x01});  // LibreOffice writes nFib 0x0101
    // The flags are a 16-bit little-endian field at offset 10, so the bit 0x0100 lies in the byte
    // at offset 11. OR leaves the other flags as they were.
    b[at + 11] |= 0x01;                                            // flags 0x0100
    return b;
}

// lo-pictures.doc claiming the information block version of Word 95.
Bytes word95Document() {
    Bytes b = readFile(dataPath("doc/lo-pictures.doc"));
    const std::size_t at = findOnce(b, {0xEC, 0xA5, 0x01, 0x01});
    // The version is stored with its low byte first, so 01 01 turns into 68 00, which reads as
    // 0x0068.
    b[at + 2] = 0x68;
    b[at + 3] = 0x00;
    return b;
}

// pictures.ppt with the Current User token of an encrypted presentation.
Bytes encryptedPresentation() {
    Bytes b = readFile(dataPath("ppt/pictures.ppt"));
    const std::size_t at = findOnce(b, {0x5F, 0xC0, 0x91, 0xE3});
    // Replaces the whole four-byte token; in the file the new value reads DF C4 D1 F3.
    put32At(b, at, 0xF3D1C4DF);
    return b;
}

// pictures.ppt with its WMF's compressed data made uninflatable (a zlib
// header that is none) and its EMF's compression byte made unknown.
Bytes damagedMetafiles() {
    Bytes b = readFile(dataPath("ppt/pictures.ppt"));
    // Record header, 16-byte id, then the metafile header whose last byte is the compression.
    const std::size_t wmf = findOnce(b, {0x60, 0x21, 0x1B, 0xF0});
    // Counted from the record header, the compression byte is at 8 + 16 + 32 = 56 and the data
    // starts at 58, with 0x78 as its first byte. Checking both first makes sure that the two zeros
    // written below hit the zlib header and nothing else.
    if (b[wmf + 8 + 16 + 32] != 0x00 || b[wmf + 8 + 16 + 34] != 0x78)
        throw std::runtime_error("unexpected WMF");
    b[wmf + 8 + 16 + 34] = 0x00;
    b[wmf + 8 + 16 + 35] = 0x00;
    const std::size_t emf = findOnce(b, {0x40, 0x3D, 0x1A, 0xF0});
    // Value 7 comes back in the warning that SalvageTest expects, "unknown metafile compression
    // 7".
    b[emf + 8 + 16 + 32] = 0x07;
    return b;
}

// A compound file holding an Office Open XML package protected by a password
// (Office 2007 and later): "EncryptionInfo" and "EncryptedPackage" streams.
Bytes encryptedOoxml(const fs::path& folder) {
    const fs::path path = folder / "encrypted-ooxml.bin";
    // Filler is enough: the cases expect "encrypted" and status 3 although neither stream holds
    // real encryption data.
    const std::vector<std::uint8_t> bytes(600, 'x');
    writeCompoundFile(path, {{"EncryptionInfo", bytes}, {"EncryptedPackage", bytes}});
    Bytes b = readFile(path);
    // The file is only a way to get the bytes, since writeCompoundFile writes to a path. It must
    // not stay behind in the shared temporary folder.
    fs::remove(path);
    return b;
}

// Every line of a tool's stderr is one message starting with its name.
void expectMessageLines(const std::string& err, const std::string& tool) {
    for (const std::string& line : glimmer::test::Lines(err))
        EXPECT_EQ(line.rfind(tool + ": ", 0), 0u) << line;
    // Lines() also returns a last line that lacks its line end, so the missing '\n' has to be
    // checked separately. Empty output passes both checks.
    EXPECT_TRUE(err.empty() || err.back() == '\n') << err;
}

// One unusable input with the failure it must cause; word selects both the tool and the extension
// of the input file.
struct HostileCase {
    const char* name;
    bool word;
    // Called inside the test, so an exception while patching a sample fails that one case and not
    // the registration of the suite.
    std::function<Bytes()> make;
    int exitCode;
    // Text that must occur somewhere on stderr; it need not be a whole line.
    std::string message;
    std::size_t lines = 1;  // of stderr
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInputTest : public ::testing::TestWithParam<HostileCase> {};

// Runs the tool over an output that already exists. Whatever the reason for the failure, the old
// output must be gone afterwards, the message must name the input, and each line must start with
// the tool's name.
TEST_P(HostileInputTest, ClearMessageNoOutputNoLeftovers) {
    const HostileCase& c = GetParam();
    TempDir folder;
    const fs::path input = folder.path() / (c.word ? "input.doc" : "input.ppt");
    writeFile(input, c.make());
    // An output of an earlier run must not pass for this document's conversion.
    const fs::path output = folder.path() / "glimmerdoc_tmp.docx";
    writeFile(output, {'o', 'l', 'd'});
    // ppt2x gets the .docx output name here too and still has to report on the document, so that
    // name must not be rejected as wrong usage.
    const RunResult r = (c.word ? doc2x : ppt2x)({input.string(), "-o", output.string()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(input.string()), std::string::npos) << "names the document: " << r.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n')), c.lines)
        << r.err;
    expectMessageLines(r.err, c.word ? "doc2x" : "ppt2x");
    // A single name proves two things: the old output was deleted and no temporary file stayed.
    EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{input.filename().string()});
}

// The exit statuses separate the causes: 1 for damaged input or the wrong kind of document, 3 for
// encrypted and 5 for Word 6.0/95. Callers can tell them apart without reading the message.
INSTANTIATE_TEST_SUITE_P(
    Damaged, HostileInputTest,
    ::testing::Values(
        HostileCase{"TextFileNamedDoc", true, textFile, 1, "not a compound file"},
        HostileCase{"EmptyFile", false, [] { return Bytes{}; }, 1, "not a compound file"},
        HostileCase{"TruncatedCompoundFile", true, truncatedCompoundFile, 1, "not a compound file"},
        // The first picture is damaged and nothing behind it can be told: no picture, no package.
        HostileCase{"BlipLengthPastPicturesStream", false, blipLengthPastStream, 1,
                    "points past the end of Pictures", 2},
        HostileCase{"EncryptedWordDocument", true, encryptedWordDocument, 3, "encrypted"},
        HostileCase{"EncryptedPresentation", false, encryptedPresentation, 3, "encrypted"},
        HostileCase{"EncryptedOoxmlToDoc2x", true,
                    [] { return encryptedOoxml(fs::temp_directory_path()); }, 3, "encrypted"},
        HostileCase{"EncryptedOoxmlToPpt2x", false,
                    [] { return encryptedOoxml(fs::temp_directory_path()); }, 3, "encrypted"},
        HostileCase{"Word95Document", true, word95Document, 5, "Word 6.0/95"},
        HostileCase{"PresentationGivenToDoc2x", true,
                    [] { return readFile(dataPath("ppt/pictures.ppt")); }, 1,
                    "not a Word document (it is a PowerPoint document)"},
        HostileCase{"WordDocumentGivenToPpt2x", false,
                    [] { return readFile(dataPath("doc/vector_image.doc")); }, 1,
                    "not a PowerPoint document (it is a Word document)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged picture is left out with a warning line; the package holds the
// others, and the exit status says the document was damaged.
struct SalvageCase {
    const char* name;
    bool word;
    std::function<Bytes()> make;
    // Compared as a whole list, so the names, the order and the number of entries all count.
    std::vector<std::string> pictures;  // the media entries written
    std::vector<std::string> warnings;  // one line each, in this order
};

void PrintTo(const SalvageCase& c, std::ostream* os) { *os << c.name; }

class SalvageTest : public ::testing::TestWithParam<SalvageCase> {};

// Status 1 comes with a package here, whereas in HostileInputTest it comes without one. The status
// alone therefore does not say whether an output exists.
TEST_P(SalvageTest, WritesTheReadablePicturesAndExitsOne) {
    const SalvageCase& c = GetParam();
    TempDir folder;
    const fs::path input = folder.path() / (c.word ? "input.doc" : "input.ppt");
    writeFile(input, c.make());
    const fs::path output = folder.path() / (c.word ? "out.docx" : "out.pptx");
    const RunResult r = (c.word ? doc2x : ppt2x)({input.string(), "-o", output.string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    expectMessageLines(r.err, c.word ? "doc2x" : "ppt2x");
    const std::vector<std::string> lines = glimmer::test::Lines(r.err);
    // One warning per line, matched by position; fatal, because the loop uses the index for
    // c.warnings too.
    ASSERT_EQ(lines.size(), c.warnings.size()) << r.err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(c.warnings[i]), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("left out"), std::string::npos) << lines[i];
    }
    // Stops before readZip is handed a file that was never written.
    ASSERT_TRUE(fs::exists(output)) << r.err;
    std::vector<std::string> names;
    for (const ZipEntry& e : media(readZip(output))) names.push_back(e.name);
    EXPECT_EQ(names, c.pictures);
}

// The presentation has five pictures, of which the two metafiles are damaged. The three that
// remain are numbered 1 to 3 without a gap, so an entry's number is not its position in the
// source.
INSTANTIATE_TEST_SUITE_P(
    Damaged, SalvageTest,
    ::testing::Values(
        SalvageCase{"DamagedMetafilesInPresentation",
                    false,
                    damagedMetafiles,
                    {"ppt/media/image1.jpeg", "ppt/media/image2.png", "ppt/media/image3.pct"},
                    {"unknown metafile compression 7", "cannot be inflated"}},
        SalvageCase{"FbseOutsideWordDocument",
                    true,
                    fbsePastWordDocument,
                    {"word/media/image1.png", "word/media/image2.jpeg", "word/media/image3.jpeg"},
                    {"outside the WordDocument stream"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Embedded objects ----

// The names of the package's entries under */embeddings/.
std::vector<std::string> embeddings(const std::vector<ZipEntry>& entries) {
    // Returns names only; a test that needs the contents looks the entry up with find().
    std::vector<std::string> out;
    for (const ZipEntry& e : entries)
        if (e.name.find("/embeddings/") != std::string::npos) out.push_back(e.name);
    return out;
}

// Goes through both tools: doc2x takes the object out of the report, and ppt2x must then read it
// as a presentation. The pictures tell the levels apart, blue.png in the report and red.png in the
// deck.
TEST(Doc2x, EmbeddedPresentationBecomesACompoundFilePpt2xReads) {
    // LibreOffice saved the presentation object as a PowerPoint 97-2003
    // storage under ObjectPool; copied out, it is a presentation of its own.
    TempDir folder;
    // A separate output folder, so that the listing below can hold nothing but the package and any
    // leftovers of doc2x.
    TempDir outputFolder;
    const fs::path package = outputFolder.path() / "report.docx";
    // doc2x copies the objects through a folder of its own beside the package.
    const RunResult r =
        doc2x({dataPath("embedded/report-with-deck.doc").string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ListFolder(outputFolder.path()), std::vector<std::string>{"report.docx"})
        << "the temporary folder is removed";
    EXPECT_EQ(r.err, "");
    const auto entries = readZip(package);
    // Fatal, because the entry is looked up again below and dereferenced without a null check.
    ASSERT_EQ(embeddings(entries), std::vector<std::string>{"word/embeddings/oleObject1.bin"});
    EXPECT_NE(find(entries, "[Content_Types].xml")->text().find("Extension=\"bin\""),
              std::string::npos);
    const ZipEntry* text = find(entries, "word/media/image1.png");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->bytes, readFile(dataPath("embedded/blue.png")));

    // The name ends in .bin, so ppt2x has to recognise the presentation by its contents.
    const fs::path object = folder.path() / "object.bin";
    writeFile(object, find(entries, "word/embeddings/oleObject1.bin")->bytes);
    const fs::path slides = folder.path() / "object.pptx";
    const RunResult p = ppt2x({object.string(), "-o", slides.string()});
    ASSERT_EQ(p.exitCode, 0) << p.err;
    const auto inner = media(readZip(slides));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].bytes, readFile(dataPath("embedded/red.png")));
}

TEST(Doc2x, DamagedEmbeddedObjectIsAWarningAndThePicturesAreKept) {
    Bytes b = readFile(dataPath("embedded/report-with-deck.doc"));
    // The object's "PowerPoint Document" directory entry gets a first
    // sector far past the end of the file.
    const std::string name = "PowerPoint Document";
    Bytes utf16;
    // Directory entries store names as UTF-16 with the low byte first; for these ASCII letters
    // that means a zero after each one.
    for (char c : name) utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
    // A directory entry is 128 bytes long and starts with its name; the number of its first sector
    // is at offset 116. The stream thus still exists by name, but its data cannot be reached.
    put32At(b, findOnce(b, utf16) + 116, 0x00FFFFF0);
    TempDir folder;
    const fs::path input = folder.path() / "bad.doc";
    writeFile(input, b);
    const fs::path package = folder.path() / "bad.docx";
    const RunResult r = doc2x({input.string(), "-o", package.string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::vector<std::string> lines = glimmer::test::Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find("embedded object ObjectPool/_"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("PowerPoint Document; left out"), std::string::npos) << lines[0];
    const auto entries = readZip(package);
    EXPECT_TRUE(embeddings(entries).empty());
    // Losing the object sets status 1 but costs neither of the two pictures.
    EXPECT_EQ(media(entries).size(), 2u);
}

// The reverse of the Doc2x test: the deck shows red.png, and the report inside it must yield
// blue.png when doc2x reads the extracted object.
TEST(Ppt2x, EmbeddedDocumentBecomesACompoundFileDoc2xReads) {
    // LibreOffice stored the text object deflated in an ExOleObjStg record
    // of the "PowerPoint Document" stream, as a Word 97-2003 document.
    TempDir folder;
    TempDir outputFolder;
    const fs::path package = outputFolder.path() / "deck.pptx";
    const RunResult r =
        ppt2x({dataPath("embedded/deck-with-report.ppt").string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ListFolder(outputFolder.path()), std::vector<std::string>{"deck.pptx"})
        << "the temporary folder is removed";
    const auto entries = readZip(package);
    ASSERT_EQ(embeddings(entries), std::vector<std::string>{"ppt/embeddings/oleObject1.bin"});
    // Guards the access to the first entry on the next line.
    ASSERT_FALSE(media(entries).empty());
    EXPECT_EQ(media(entries)[0].bytes, readFile(dataPath("embedded/red.png")));

    const fs::path object = folder.path() / "object.bin";
    writeFile(object, find(entries, "ppt/embeddings/oleObject1.bin")->bytes);
    auto file = CompoundFile::open(object);
    // The literal is split after "\x01" because C is a hexadecimal digit: in one piece the escape
    // would take it in and the name would be wrong.
    for (const char* name : {"WordDocument", "1Table", "Data", "\x01" "CompObj"})
        EXPECT_NE(file->stream(name), nullptr) << name;
    const fs::path text = folder.path() / "object.docx";
    const RunResult d = doc2x({object.string(), "-o", text.string()});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const auto inner = media(readZip(text));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].bytes, readFile(dataPath("embedded/blue.png")));
}

TEST(Ppt2x, PresentationWithAnObjectAndNoPicturesStillGetsItsPackage) {
    Bytes b = readFile(dataPath("embedded/deck-with-report.ppt"));
    // The "Pictures" stream renamed out of sight.
    const std::string name = "Pictures";
    Bytes utf16;
    for (char c : name) utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
    // Each letter takes two bytes, so offset 2 is the 'i' and the name becomes "Poctures". Its
    // length is unchanged, which keeps the rest of the directory entry valid.
    b[findOnce(b, utf16) + 2] = 'o';
    TempDir folder;
    const fs::path input = folder.path() / "objects-only.ppt";
    writeFile(input, b);
    const fs::path package = folder.path() / "objects-only.pptx";
    const RunResult r = ppt2x({input.string(), "-o", package.string()});
    // A presentation without a Pictures stream is not damaged, so the status stays 0.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto entries = readZip(package);
    EXPECT_TRUE(media(entries).empty());
    EXPECT_EQ(embeddings(entries), std::vector<std::string>{"ppt/embeddings/oleObject1.bin"});
}

// deck-with-report.ppt's object record: its header (instance 1, deflated;
// 1580 bytes), then the size it inflates to (9728), then the zlib stream.
std::size_t objectRecord(const Bytes& b) {
    // The last four bytes, 2C 06 00 00, are the length 1580, and 11 10 is the record type 0x1011.
    // From the returned offset the inflated size is at +8 and the zlib stream at +12.
    return findOnce(b, {0x10, 0x00, 0x11, 0x10, 0x2C, 0x06, 0x00, 0x00});
}

struct DamagedObjectCase {
    const char* name;
    // Edits the bytes in place; each case gets a freshly read copy of the same presentation.
    std::function<void(Bytes&)> damage;
    std::string warning;
};

void PrintTo(const DamagedObjectCase& c, std::ostream* os) { *os << c.name; }

class DamagedPowerPointObjectTest : public ::testing::TestWithParam<DamagedObjectCase> {};

// Breaks the object in one place and expects one warning, a package without embeddings, both
// pictures kept and status 1.
TEST_P(DamagedPowerPointObjectTest, IsOneWarningLineAndThePicturesAreKept) {
    const DamagedObjectCase& c = GetParam();
    Bytes b = readFile(dataPath("embedded/deck-with-report.ppt"));
    c.damage(b);
    TempDir folder;
    const fs::path input = folder.path() / "bad.ppt";
    writeFile(input, b);
    const fs::path package = folder.path() / "bad.pptx";
    const RunResult r = ppt2x({input.string(), "-o", package.string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    expectMessageLines(r.err, "ppt2x");
    const std::vector<std::string> lines = glimmer::test::Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(c.warning), std::string::npos) << lines[0];
    // The reason comes first and the consequence last, so the line must end with these words.
    EXPECT_TRUE(lines[0].ends_with("; left out")) << lines[0];
    const auto entries = readZip(package);
    EXPECT_TRUE(embeddings(entries).empty());
    ASSERT_EQ(media(entries).size(), 2u);
    EXPECT_EQ(media(entries)[0].bytes, readFile(dataPath("embedded/red.png")));
    // The list is sorted, and "bad.ppt" comes before "bad.pptx"; a temporary folder left beside
    // the package would be a third name.
    EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"bad.ppt", "bad.pptx"}));
}

// The declared size is set one below and one above the real 9728, so both directions must be
// noticed at a difference of a single byte. Writing 0x12 at +2 turns the record type 0x1011 into
// 0x1012. The last case overwrites the four bytes after the Current User token, and then no object
// can be looked up, yet the pictures must still come out.
INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedPowerPointObjectTest,
    ::testing::Values(
        DamagedObjectCase{"ZlibHeaderBroken",
                          [](Bytes& b) {
                              // 8 bytes of record header and 4 of inflated size come before the
                              // zlib stream.
                              const std::size_t zlib = objectRecord(b) + 12;
                              b[zlib] = 0x00;
                              b[zlib + 1] = 0x00;
                          },
                          "embedded object 1 (persist id 6): the compressed object cannot be inflated"},
        DamagedObjectCase{"DeclaredSizeTooSmall",
                          [](Bytes& b) { put32At(b, objectRecord(b) + 8, 9727); },
                          "inflates to more than the 9727 bytes it declares"},
        DamagedObjectCase{"DeclaredSizeTooLarge",
                          [](Bytes& b) { put32At(b, objectRecord(b) + 8, 9729); },
                          "inflates to 9728 bytes, not the 9729 it declares"},
        DamagedObjectCase{"ObjectRecordOfAnotherType",
                          [](Bytes& b) { b[objectRecord(b) + 2] = 0x12; },
                          "an object storage of persist id 6 expected"},
        DamagedObjectCase{"CurrentUserPointsNowhere",
                          [](Bytes& b) { put32At(b, findOnce(b, {0x5F, 0xC0, 0x91, 0xE3}) + 4, 0x7FFFFFF0); },
                          "the embedded objects cannot be found: an edit record expected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Doc2x, MissingDocumentAndUnwritableOutputFailClearly) {
    TempDir folder;
    RunResult r = doc2x({(folder.path() / "missing.doc").string(), "-o", (folder.path() / "out.docx").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.doc"), std::string::npos) << r.err;

    // The parent folder does not exist and must not be created: the run ends with status 4, and
    // the listing afterwards is empty. That listing also covers the first run, which had no input.
    r = doc2x({dataPath("doc/vector_image.doc").string(), "-o",
               (folder.path() / "no-such-folder" / "out.docx").string()});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_TRUE(ListFolder(folder.path()).empty());

    // An .odp output counts as wrong usage, with status 2 and a single line that still starts with
    // the tool's name.
    r = ppt2x({dataPath("ppt/pictures.ppt").string(), "-o", (folder.path() / "out.odp").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: ppt2x"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    expectMessageLines(r.err, "ppt2x");
}

// ---- The packages open in an office suite ----

TEST(Packages, LibreOfficeOpensThem) {
    const char* path = std::getenv("PATH");
    bool found = false;
    // PATH may be unset, and a string must not be built from a null pointer; the empty text then
    // simply gives no folders.
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && fs::exists(fs::path(dir) / "soffice")) found = true;
    if (!found)
        GTEST_SKIP()
            << "soffice is not installed; the check that LibreOffice opens the packages needs it";

    TempDir folder;
    ASSERT_EQ(
        doc2x({dataPath("doc/lo-pictures.doc").string(), "-o", (folder.path() / "word.docx").string()})
            .exitCode,
        0);
    ASSERT_EQ(
        ppt2x({dataPath("ppt/pictures.ppt").string(), "-o", (folder.path() / "slides.pptx").string()})
            .exitCode,
        0);
    ASSERT_EQ(doc2x({dataPath("doc/lo-empty.doc").string(), "-o", (folder.path() / "empty.docx").string()})
                  .exitCode,
              0);
    // Its own profile, so that it neither meets another running instance nor the user's settings.
    const RunResult r = run(
        "/usr/bin/env", {"soffice", "-env:UserInstallation=file://" + (folder.path() / "profile").string(),
                         "--headless", "--convert-to", "pdf", "--outdir", (folder.path() / "pdf").string(),
                         (folder.path() / "word.docx").string(), (folder.path() / "slides.pptx").string(),
                         (folder.path() / "empty.docx").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each PDF is checked by itself, as the exit status does not say which of the three documents
    // were converted.
    for (const char* pdf : {"word.pdf", "slides.pdf", "empty.pdf"}) {
        const fs::path p = folder.path() / "pdf" / pdf;
        ASSERT_TRUE(fs::exists(p)) << pdf << " not written: " << r.err;
        // An empty file compares 0 with '%' and fails, instead of reading a byte that is not
        // there.
        EXPECT_EQ(readFile(p).size() > 0 ? readFile(p)[0] : 0, '%') << pdf;
    }
    // Five pictures on five pages of the presentation.
    const auto slides = readFile(folder.path() / "pdf" / "slides.pdf");
    const std::string text(slides.begin(), slides.end());
    std::size_t pages = 0;
    // "/Type/Page" also matches the start of "/Type/Pages", the nodes of the page tree, so those
    // hits are left out by comparing 11 characters. The search finds page objects only where they
    // are uncompressed and written without a space between the two names.
    for (std::size_t at = text.find("/Type/Page"); at != std::string::npos;
         at = text.find("/Type/Page", at + 1))
        if (text.compare(at, 11, "/Type/Pages") != 0) ++pages;
    EXPECT_EQ(pages, 5u);
}

}  // namespace
}  // namespace b2x::test
