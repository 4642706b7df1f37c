// hh on a help file compiled with chmcmd from tests/data/chm/manual, on one
// whose directory spans several listing chunks, on two published help files,
// on copies of the first with object names patched to hostile ones, and its
// directory reader on small hand-made directories.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "ChmDecompiler.h"
#include "ChmDirectory.h"
#include "ConsoleRunner.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using glimmer::chm::ClassifyObjectName;
using glimmer::chm::DecompileChm;
using glimmer::chm::Directory;
using glimmer::chm::ObjectNameKind;
using glimmer::chm::ReadDirectory;
using namespace glimmer::test;

namespace {

const fs::path kData = GLIMMERDOC_TEST_DATA;
const fs::path kManual = kData / "chm/manual.chm";
const fs::path kProject = kData / "chm/manual";
const fs::path kListing = kData / "chm/listing.chm";

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text += "0123456789abcdef"[digest[i] >> 4];
        text += "0123456789abcdef"[digest[i] & 15];
    }
    return text;
}

// The manual's own files, as the help project holds them.
const std::vector<std::string> kManualContent = {"chapter/page2.htm",  "images/icons/logo.gif",
                                                 "images/icons/x.png", "images/logo.gif",
                                                 "index.hhk",          "index.htm",
                                                 "photo.jpg",          "scan.tif",
                                                 "style.css",          "toc.hhc"};

// A copy of the manual with one object name replaced by another of the same length.
std::string PatchedManual(const std::string& from, const std::string& to) {
    EXPECT_EQ(from.size(), to.size());
    std::string chm = ReadFile(kManual);
    std::size_t at = chm.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) chm.replace(at, from.size(), to);
    return chm;
}

// The objects of listing.chm (see make-listing-chm.sh) with their content;
// chmcmd adds its _#_README_#_, which is not checked for content. chmlib
// looks names up without regard to case, so a lookup of same.txt gives
// Same.txt: the two show that each object comes from its own entry.
std::vector<std::pair<std::string, std::string>> ListingObjects() {
    std::vector<std::pair<std::string, std::string>> objects = {{"Same.txt", "upper\n"},
                                                                {"same.txt", "lower\n"}};
    for (int i = 0; i < 120; ++i) {
        char number[4];
        std::snprintf(number, sizeof number, "%03d", i);
        objects.emplace_back("folder" + std::to_string(i % 4) +
                                 "/a-tiny-object-with-a-long-name-that-fills-the-listing-" +
                                 number + ".txt",
                             std::string("object ") + number + "\n");
    }
    return objects;
}

std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

std::string Le32(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

std::string Le64(std::uint64_t value) {
    return Le32(static_cast<std::uint32_t>(value)) + Le32(static_cast<std::uint32_t>(value >> 32));
}

// Where the directory header of a help file starts.
std::size_t DirectoryAt(const std::string& chm) {
    return static_cast<std::size_t>(Le32At(chm, 0x48));
}

// Every object of the listing fixture is in dest with its content, and nothing else.
void ExpectEveryListingObject(const fs::path& dest, const std::string& label) {
    std::vector<std::string> expected = {"_#_README_#_"};
    for (const auto& [name, content] : ListingObjects()) {
        expected.push_back(name);
        EXPECT_EQ(ReadFile(dest / name), content) << label << " " << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dest, true), expected) << label;
}

struct Outcome {
    glimmer::chm::DecompileResult result;
    std::string messages;
};

Outcome Decompile(const fs::path& chm, const fs::path& dest) {
    std::ostringstream err;
    auto result = DecompileChm(chm, dest, err);
    return {result, err.str()};
}

}  // namespace

TEST(Hh, WritesEveryContentObjectOfTheManualInItsFolders) {
    TempDir dir;
    const fs::path dest = dir.path() / "glmrtmp";
    Outcome o = Decompile(kManual, dest);
    ASSERT_TRUE(o.result.ok()) << o.messages;
    EXPECT_EQ(o.messages, "");
    std::vector<std::string> files = ListFolder(dest, true);
    for (const std::string& name : kManualContent) {
        ASSERT_NE(std::find(files.begin(), files.end(), name), files.end()) << name << " missing";
        EXPECT_EQ(ReadFile(dest / name), ReadFile(kProject / name)) << name;
    }
    // Nothing internal ('#', '$', "::" names) and no temporary file is left.
    for (const std::string& name : files) {
        EXPECT_EQ(
            name.find('#') == 0 || name.find('$') == 0 || name.find("::") != std::string::npos,
            false)
            << name;
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
    EXPECT_NE(ReadFile(dest / "images/logo.gif"), ReadFile(dest / "images/icons/logo.gif"))
        << "two pictures of one name stay apart";
}

struct PublishedPicture {
    const char* file;
    const char* name;
    const char* sha256;
};

TEST(Hh, PublishedHelpFilesGiveTheirStoredPictures) {
    const std::vector<PublishedPicture> pictures = {
        {"testChm.chm", "bkarrow.gif",
         "5a53864803ea0473621d73344c435fbdc1b6aad2eb35ef259ee6b6773346eb7a"},
        {"testChm.chm", "bmpbutton.bmp",
         "a496e70867edef7c9c08788eb38e78533fba1f9939676b600f05a59a2c51f7dd"},
        {"testChm.chm", "bmpbutton.GIF",
         "db45c8f86cfbcb8663703dd7c0dc45e0b6e66739a3886992c63f5f969062f438"},
        {"testChm.chm", "cd.ico",
         "9a48f512b13b75b9e622907266b098245065537ff6ca0a1d59143ba3eb45bf7d"},
        {"testChm.chm", "splash.gif",
         "8d6261538f564e269f7c9a33f63e7e5d013e1de0f99ffaadd83cadf5f3111da4"},
        {"testChm.chm", "splash.jpg",
         "d9b340d6eb8d4b477be7a5ae508e7d09551b6f488729006cbaffc91230daa881"},
        {"testChm.chm", "winhelp_window.gif",
         "f753ca0febe629c8175120ef456511deda17d8d3abc6553b335037f53ac4d294"},
        {"testChm3.chm", "images/ch01dia1.png",
         "cffbe5942f45561567b92899d61a3ee8251384667454a8eb9d7bf0cd54b9a5ad"},
        {"testChm3.chm", "images/ch04dia3.png",
         "258d1fd04ea2d2ec9ed6943130d802ffa28bffb066a9fba3ca78ea593fa7e4d3"},
        {"testChm3.chm", "images/ch08dia2.png",
         "da286b9a8cd3224226d28b9662904ef2c362cf56dbec23a2f119e96e9fd36daf"},
        {"testChm3.chm", "svn_bck.png",
         "067a233530c77d0709eb3ff3b9d293510a04ed6f734b5cb26e1f7e63e28da377"},
    };
    // Picture counts of the published description (27 and 15).
    const std::vector<std::pair<std::string, int>> counts = {{"testChm.chm", 27},
                                                             {"testChm3.chm", 15}};
    TempDir dir;
    for (const auto& [file, count] : counts) {
        Outcome o = Decompile(kData / "chm" / file, dir.path() / file);
        ASSERT_TRUE(o.result.ok()) << file << ": " << o.messages;
        int pictures = 0;
        for (const std::string& name : ListFolder(dir.path() / file, true)) {
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const char* suffix : {".gif", ".jpg", ".png", ".bmp", ".ico"})
                if (lower.ends_with(suffix)) ++pictures;
        }
        EXPECT_EQ(pictures, count) << file;
    }
    for (const auto& p : pictures)
        EXPECT_EQ(Sha256Hex(ReadFile(dir.path() / p.file / p.name)), p.sha256)
            << p.file << " " << p.name;
}

TEST(Hh, NamesThatWouldLeaveTheFolderAreRefused) {
    // Same-length replacements of "/images/logo.gif" in the directory.
    struct Case {
        const char* name;
        std::string to;
    };
    for (const Case& c :
         {Case{"ParentFolder", "/../../xlogo.gif"}, Case{"Absolute", "//tmp/xxlogo.gif"},
          Case{"DotDotInside", "/images/../../xx"}}) {
        TempDir dir;
        const fs::path dest = dir.path() / "out";
        WriteFile(dir.path() / "help.chm", PatchedManual("/images/logo.gif", c.to));
        Outcome o = Decompile(dir.path() / "help.chm", dest);
        EXPECT_TRUE(o.result.opened) << c.name;
        EXPECT_EQ(o.result.refused, 1) << c.name << ": " << o.messages;
        EXPECT_NE(o.messages.find(c.to), std::string::npos) << c.name << ": " << o.messages;
        EXPECT_FALSE(o.result.ok());
        EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"help.chm", "out"})) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/xxlogo.gif"));
        // The other objects are still written.
        EXPECT_EQ(ReadFile(dest / "images/icons/x.png"), ReadFile(kProject / "images/icons/x.png"));
    }
}

TEST(Hh, ExistingLinksAreNeverFollowed) {
    TempDir dir;
    const fs::path dest = dir.path() / "out";
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(dest);
    fs::create_directories(elsewhere);
    WriteFile(elsewhere / "index.htm", "not to be replaced");
    // A link where a folder of the help file goes, and one where a file goes.
    fs::create_directory_symlink(elsewhere, dest / "images");
    fs::create_symlink(elsewhere / "index.htm", dest / "index.htm");

    Outcome o = Decompile(kManual, dest);
    EXPECT_EQ(o.result.refused, 4) << o.messages;  // three pictures below images/, and index.htm
    EXPECT_EQ(ListFolder(elsewhere), std::vector<std::string>{"index.htm"});
    EXPECT_EQ(ReadFile(elsewhere / "index.htm"), "not to be replaced");
    EXPECT_TRUE(fs::is_symlink(dest / "index.htm"));
    EXPECT_EQ(ReadFile(dest / "photo.jpg"), ReadFile(kProject / "photo.jpg"));

    // A destination that is itself a link is refused whole.
    fs::create_directory_symlink(elsewhere, dir.path() / "linked");
    Outcome whole = Decompile(kManual, dir.path() / "linked");
    EXPECT_FALSE(whole.result.opened);
    EXPECT_NE(whole.messages.find("link"), std::string::npos) << whole.messages;
    EXPECT_EQ(ListFolder(elsewhere), std::vector<std::string>{"index.htm"});
}

TEST(Hh, UnreadableHelpFilesFailWithAMessage) {
    TempDir dir;
    std::string manual = ReadFile(kManual);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A chunk size of almost 4 GiB in the directory header: chmlib would
    // allocate that much before checking anything, so the file is refused
    // before chmlib sees it.
    std::string hugeChunks = manual;
    std::uint64_t directoryAt = 0;
    for (int i = 7; i >= 0; --i) directoryAt = directoryAt << 8 | static_cast<unsigned char>(manual[0x48 + i]);
    for (int i = 0; i < 4; ++i) hugeChunks[directoryAt + 0x10 + i] = static_cast<char>(i == 0 ? 0x00 : 0xFF);
    for (const Case& c : {Case{"NotAHelpFile", "<html>no help file</html>"}, Case{"Empty", ""},
                          Case{"HeaderOnly", manual.substr(0, 120)}, Case{"HugeChunkSize", hugeChunks}}) {
        WriteFile(dir.path() / "bad.chm", c.bytes);
        Outcome o = Decompile(dir.path() / "bad.chm", dir.path() / "out");
        EXPECT_FALSE(o.result.opened) << c.name;
        EXPECT_NE(o.messages, "") << c.name;
        EXPECT_FALSE(fs::exists(dir.path() / "out")) << c.name;
    }
    Outcome missing = Decompile(dir.path() / "missing.chm", dir.path() / "out");
    EXPECT_FALSE(missing.result.opened);
    EXPECT_NE(missing.messages.find("missing.chm"), std::string::npos);
}

TEST(Hh, ObjectNamesAreSorted) {
    struct Case {
        const char* name;
        ObjectNameKind kind;
        const char* path;
    };
    for (const Case& c :
         {Case{"/index.htm", ObjectNameKind::Content, "index.htm"},
          Case{"/images/a b.gif", ObjectNameKind::Content, "images/a b.gif"},
          Case{"/a//b.gif", ObjectNameKind::Content, "a/b.gif"},
          Case{"/_#_README_#_", ObjectNameKind::Content, "_#_README_#_"},
          Case{"/#SYSTEM", ObjectNameKind::Internal, ""},
          Case{"/$FIftiMain", ObjectNameKind::Internal, ""},
          Case{"::DataSpace/NameList", ObjectNameKind::Internal, ""},
          Case{"/images/", ObjectNameKind::Folder, ""}, Case{"/", ObjectNameKind::Folder, ""},
          Case{"/../x.gif", ObjectNameKind::Unsafe, ""},
          Case{"//etc/passwd", ObjectNameKind::Unsafe, ""},
          Case{"/a/./b", ObjectNameKind::Unsafe, ""}, Case{"", ObjectNameKind::Unsafe, ""}}) {
        auto classified = ClassifyObjectName(c.name);
        EXPECT_EQ(classified.kind, c.kind) << c.name;
        EXPECT_EQ(classified.relativePath, c.path) << c.name;
    }
}

TEST(Hh, TheBuiltProgramTakesTheEnginesCommandLine) {
    TempDir dir;
    glimmer::ProcessConsoleRunner runner;
    const fs::path dest = dir.path() / "glmrtmp";
    glimmer::ConsoleResult r =
        runner.Run(HH_PATH, {"-decompile", dest.string() + "/", kManual.string()}, dir.str());
    EXPECT_EQ(r.status, 0) << r.errorText << r.furtherText;
    EXPECT_EQ(ReadFile(dest / "images/icons/x.png"), ReadFile(kProject / "images/icons/x.png"));

    glimmer::ConsoleResult usage = runner.Run(HH_PATH, {"-decompile", dest.string()}, dir.str());
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.furtherText.find("usage"), std::string::npos);

    WriteFile(dir.path() / "bad.chm", "nothing");
    glimmer::ConsoleResult bad =
        runner.Run(HH_PATH, {"-decompile", dir / "x/", dir / "bad.chm"}, dir.str());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.furtherText, "");
}

// Every line hh writes to stderr is one message starting with "hh: ".
void ExpectMessageLines(const std::string& err) {
    for (const std::string& line : Lines(err)) EXPECT_EQ(line.rfind("hh: ", 0), 0u) << line;
    EXPECT_TRUE(err.empty() || err.back() == '\n') << err;
}

TEST(Hh, ObjectsWhoseNamesBeginWithADotAreWrittenLikeAnyOther) {
    TempDir dir;
    const fs::path dest = dir.path() / "out";
    WriteFile(dir.path() / "help.chm", PatchedManual("/images/logo.gif", "/images/.ogo.gif"));
    const ProgramRun r = RunProgram(HH_PATH, {"-decompile", dest.string(), dir / "help.chm"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dest / "images/.ogo.gif"), ReadFile(kProject / "images/logo.gif"));
    EXPECT_FALSE(fs::exists(dest / "images/logo.gif"));
}

// -pictures (the help route's command line) writes only the objects whose
// names are pictures; the others are passed over unread, so a hostile name of
// a page is not even reported, while one of a picture is refused as ever.
TEST(Hh, PicturesOnlyWritesThePicturesAndPassesOverTheRest) {
    const std::vector<std::string> pictures = {"images/icons/logo.gif", "images/icons/x.png",
                                               "images/logo.gif", "photo.jpg"};
    struct Case {
        const char* name;
        std::string from, to;  // the object name patched, of the same length
        int exitCode;
        std::vector<std::string> written;
        const char* message;  // nullptr: none
    };
    for (const Case& c : {
             Case{"TheManual", "", "", 0, pictures, nullptr},
             Case{"HostilePageName", "/style.css", "/../yl.css", 0, pictures, nullptr},
             Case{"HostilePictureName", "/photo.jpg", "/../ph.jpg", 1,
                  {"images/icons/logo.gif", "images/icons/x.png", "images/logo.gif"}, "hh: refused /../ph.jpg"},
         }) {
        TempDir dir;
        const fs::path chm = dir.path() / "help.chm";
        WriteFile(chm, c.from.empty() ? ReadFile(kManual) : PatchedManual(c.from, c.to));
        const fs::path dest = dir.path() / "glmrtmp";
        const ProgramRun r = RunProgram(HH_PATH, {"-decompile", "-pictures", dest.string() + "/", chm.string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ(ListFolder(dest, true), c.written) << c.name;
        for (const std::string& name : c.written)
            EXPECT_EQ(ReadFile(dest / name), ReadFile(kProject / name)) << c.name << " " << name;
        // Standard output lists what was written, as sha256sum checks it.
        EXPECT_EQ(Lines(r.out).size(), c.written.size()) << c.name << ": " << r.out;
        WriteFile(dir.path() / "written.sha256", r.out);
        const ProgramRun check = RunProgram("/bin/sh", {"-c", "cd \"$1\" && sha256sum --strict -c \"$2\"", "sh",
                                                        dest.string(), dir / "written.sha256"});
        EXPECT_EQ(check.exitCode, 0) << c.name << ": " << check.out << check.err;
        if (c.message)
            EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.name << ": " << r.err;
        else
            EXPECT_EQ(r.err, "") << c.name;
    }
    // The same hostile page name without -pictures is refused: the option is
    // what passes it over.
    TempDir dir;
    WriteFile(dir.path() / "help.chm", PatchedManual("/style.css", "/../yl.css"));
    const ProgramRun all = RunProgram(HH_PATH, {"-decompile", (dir.path() / "all").string(), dir / "help.chm"});
    EXPECT_EQ(all.exitCode, 1) << all.err;
    EXPECT_NE(all.err.find("refused /../yl.css"), std::string::npos) << all.err;
}

// A help file cut off inside its compressed content: chmlib inflates the
// blocks missing from the file to zeros without a word, so each object whose
// blocks lie beyond the end is left out with a line, and every object that is
// written is the same as from the whole file. testChm.chm has twelve blocks;
// six tenths of it end inside the eighth.
TEST(Hh, ACutOffHelpFileLeavesOutTheObjectsWhoseBlocksAreMissing) {
    TempDir dir;
    const fs::path published = kData / "chm/testChm.chm";
    Outcome whole = Decompile(published, dir.path() / "whole");
    ASSERT_TRUE(whole.result.ok()) << whole.messages;
    const std::vector<std::string> wholeFiles = ListFolder(dir.path() / "whole", true);

    const std::string chm = ReadFile(published);
    const fs::path cut = dir.path() / "cut.chm";
    WriteFile(cut, chm.substr(0, chm.size() * 6 / 10));
    const fs::path dest = dir.path() / "out";
    const ProgramRun r = RunProgram(HH_PATH, {"-decompile", dest.string(), cut.string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string prefix = "hh: " + cut.string() + ": /";
    const std::string suffix = ": cut off; left out";
    std::vector<std::string> leftOut;
    for (const std::string& line : Lines(r.err)) {
        ASSERT_TRUE(line.starts_with(prefix) && line.ends_with(suffix)) << line;
        leftOut.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
    int written = 0;
    for (const std::string& name : wholeFiles) {
        if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end()) {
            EXPECT_FALSE(fs::exists(dest / name)) << name;
        } else {
            EXPECT_EQ(ReadFile(dest / name), ReadFile(dir.path() / "whole" / name)) << name;
            ++written;
        }
    }
    EXPECT_GT(written, 0) << r.err;
    EXPECT_GT(leftOut.size(), 0u);
    EXPECT_EQ(written + leftOut.size(), wholeFiles.size()) << r.err;
    EXPECT_EQ(ListFolder(dest, true).size(), static_cast<std::size_t>(written));
}

namespace {

void PatchLe(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i) & 0xFF);
}

constexpr const char* kResetTable =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
    "InstanceData/ResetTable";

// Where an object of section 0 of a help file starts in the file.
std::size_t StoredObjectAt(const std::string& name, const fs::path& chm = kManual) {
    std::optional<Directory> listed = ReadDirectory(chm);
    EXPECT_TRUE(listed);
    if (!listed) return 0;
    for (const auto& entry : listed->entries)
        if (entry.name == name) return listed->contentOffset + entry.offset;
    ADD_FAILURE() << name << " not listed";
    return 0;
}

}  // namespace

// One changed header field each; chmlib would divide by zero, reset a
// decoder it never made, or read beyond its buffers for several of them
// (the two fixtures are single changed bytes of manual.chm that did). Each
// file is refused whole before chmlib sees it, with one line.
TEST(Hh, HeadersThatWouldMisleadChmlibAreRefused) {
    const std::string manual = ReadFile(kManual);
    const std::size_t directory = DirectoryAt(manual);
    const std::size_t control = StoredObjectAt("::DataSpace/Storage/MSCompressed/ControlData");
    const std::size_t reset = StoredObjectAt(kResetTable);
    ASSERT_EQ(manual.substr(control + 4, 4), "LZXC");
    // The numbers after a name in the directory: section, offset, length.
    auto afterName = [&](const std::string& name) {
        const std::size_t at = manual.find(name);
        EXPECT_NE(at, std::string::npos) << name;
        return at == std::string::npos ? 0 : at + name.size();
    };
    const std::size_t controlNumbers = afterName("MSCompressed/ControlData");
    const std::size_t resetNumbers = afterName("InstanceData/ResetTable");
    ASSERT_EQ(manual.at(controlNumbers + 3), '\x1C');  // 28 bytes, one byte long
    ASSERT_EQ(manual.at(resetNumbers), '\x00');       // section 0
    struct Case {
        const char* name;
        std::size_t at;  // where the field starts; 0 for a fixture
        std::uint64_t value;
        int size;
        const char* what;
        const char* fixture = nullptr;
        const fs::path* patched = &kManual;
    };
    // testChm.chm has twelve blocks; the second byte of the start of block 6
    // from 0x10 to 0x80 makes block 5 61058 bytes long, and chmlib reads it
    // into a buffer of 38912 (this change corrupted its heap).
    const fs::path published = kData / "chm/testChm.chm";
    const std::size_t publishedReset = StoredObjectAt(kResetTable, published);
    const std::uint64_t block6 = 0x18048;
    const std::vector<Case> cases = {
        {"WindowSizeZero", 0, 0, 0, "the compression window is 0 bytes",
         "manual-window-size-zero.chm"},
        {"ControlVersion1", 0, 0, 0, "the compression window is 2 bytes",
         "manual-control-version-1.chm"},
        {"WindowNotAPowerOfTwo", control + 16, 3, 4, "the compression window is 98304 bytes"},
        {"WindowTooLarge", control + 16, 128, 4, "the compression window is 4194304 bytes"},
        {"ControlVersion3", control + 8, 3, 4, "the compression control data has version 3"},
        {"NoLzxcSignature", control + 4, 0x4358585A, 4,
         "the compression control data has no LZXC signature"},
        {"NoWindowsPerReset", control + 20, 0, 4,
         "the compression resets every 65536 bytes in 0 windows"},
        {"ResetIntervalZero", control + 12, 0, 4,
         "the compression resets every 0 bytes in 1 windows"},
        {"ResetTableVersion", reset, 3, 4, "the reset table has version 3"},
        {"ResetEntriesOfFourBytes", reset + 8, 4, 4, "the reset table's entries are 4 bytes"},
        {"BlockLengthZero", reset + 32, 0, 8, "the reset table's blocks are 0 bytes"},
        {"BlocksLargerThanTheWindow", reset + 32, 0x20000, 8,
         "the reset table's blocks are 131072 bytes"},
        {"NoBlocks", reset + 4, 0, 4, "the reset table lists 0 blocks for 1"},
        {"MoreBlocksThanTheTableHolds", reset + 4, 100, 4,
         "the reset table's 100 entries lie outside it"},
        {"StreamLongerThanItsObject", reset + 24, 0xFFFFFF, 8,
         "the compressed stream is longer than its object"},
        {"BlockBeyondTheStream", reset + 40 + 8, 9999, 8,
         "block 1 of the reset table lies out of order"},
        {"BlockLargerThanChmlibsBuffer", publishedReset + 40 + 6 * 8, block6, 8,
         "block 5 of the reset table is 61058 bytes compressed", nullptr, &published},
        {"ControlDataOfOneByte", controlNumbers + 3, 1, 1,
         "the compression control data is cut short"},
        // chmlib reads a table outside section 0 as compressed before it has
        // read the block length, and divides by 0.
        {"ResetTableInSection2", resetNumbers, 2, 1,
         "the compressed section's tables lie in section 2"},
        {"FileHeaderVersion4", 4, 4, 4, "the file header has version 4"},
        {"ContentBeyondTheEnd", 0x58, 1u << 20, 8, "the content lies beyond the end of the file"},
        {"ChunkSizeZero", directory + 0x10, 0, 4, "the directory's chunk size is 0"},
        {"IndexDepthZero", directory + 0x18, 0, 4, "the directory's index depth is 0"},
        {"IndexRootBeyondTheChunks", directory + 0x1C, 5, 4,
         "the directory's index root is chunk 5 of 1"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path chm = dir.path() / (std::string(c.name) + ".chm");
        if (c.fixture) {
            fs::copy_file(kData / "chm" / c.fixture, chm);
        } else {
            std::string bytes = ReadFile(*c.patched);
            PatchLe(bytes, c.at, c.value, c.size);
            WriteFile(chm, bytes);
        }
        const fs::path dest = dir.path() / "out";
        const ProgramRun r = RunProgram(HH_PATH, {"-decompile", dest.string(), chm.string()});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "hh: " + chm.string() + ": damaged help file: " + c.what + "\n") << c.name;
        EXPECT_FALSE(fs::exists(dest)) << c.name;
    }
}

// The exit status of every situation (ToolExitCodes.h), as the engine sees it.
TEST(Hh, ExitStatusFollowsTheToolContract) {
    TempDir dir;
    WriteFile(dir.path() / "file", "a file where a folder should be");
    WriteFile(dir.path() / "bad.chm", "nothing");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    for (const Case& c : {
             Case{"Done", {"-decompile", dir / "ok", kManual.string()}, 0, nullptr},
             Case{"Usage", {"-decompile", dir / "x"}, 2, "hh: usage: hh -decompile [-pictures] DEST FILE.chm"},
             Case{"PicturesWithoutTheFile", {"-decompile", "-pictures", dir / "x"}, 2, "hh: usage:"},
             Case{"PicturesInTheWrongPlace", {"-decompile", dir / "x", kManual.string(), "-pictures"}, 2,
                  "hh: usage:"},
             Case{"PicturesDone", {"-decompile", "-pictures", dir / "p", kManual.string()}, 0, nullptr},
             Case{"NotAHelpFile", {"-decompile", dir / "x", dir / "bad.chm"}, 1,
                  "is not a readable compiled help file"},
             Case{"MissingHelpFile", {"-decompile", dir / "x", dir / "missing.chm"}, 1,
                  "cannot open"},
             Case{"DestinationUnderAFile", {"-decompile", dir / "file/out", kManual.string()}, 4,
                  "cannot create"},
         }) {
        const ProgramRun r = RunProgram(HH_PATH, c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        ExpectMessageLines(r.err);
        if (c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
            EXPECT_EQ(Lines(r.err).size(), 1u) << c.name << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.name;
        }
    }
}

TEST(Hh, EveryObjectOfAListingOfSeveralChunksComesOut) {
    const std::string chm = ReadFile(kListing);
    // The fixture shows the fault: its directory header names chunk 1 as the
    // first listing chunk while chunk 0 is one too.
    const std::size_t directory = DirectoryAt(chm);
    const std::size_t chunks = directory + Le32At(chm, directory + 0x08);
    ASSERT_EQ(Le32At(chm, directory + 0x20), 1u);
    ASSERT_EQ(chm.substr(chunks, 4), "PMGL");
    std::optional<Directory> listed = ReadDirectory(kListing);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->listingChunks, 3);
    EXPECT_EQ(listed->problems, std::vector<std::string>{});

    TempDir dir;
    Outcome o = Decompile(kListing, dir.path() / "out");
    EXPECT_TRUE(o.result.ok()) << o.messages;
    EXPECT_EQ(o.messages, "");
    EXPECT_EQ(o.result.written, 123);
    ExpectEveryListingObject(dir.path() / "out", "listing.chm");
}

TEST(Hh, ADamagedListingChunkIsReportedAndTheOthersStillComeOut) {
    // The first entry of chunk 1 claims a name longer than the chunk.
    std::string chm = ReadFile(kListing);
    const std::size_t directory = DirectoryAt(chm);
    const std::size_t chunkSize = Le32At(chm, directory + 0x10);
    const std::size_t chunk1 = directory + Le32At(chm, directory + 0x08) + chunkSize;
    ASSERT_EQ(chm.substr(chunk1, 4), "PMGL");
    chm.replace(chunk1 + 20, 2, "\xFF\x7F");
    TempDir dir;
    WriteFile(dir.path() / "damaged.chm", chm);
    Outcome o = Decompile(dir.path() / "damaged.chm", dir.path() / "out");
    EXPECT_TRUE(o.result.opened);
    EXPECT_FALSE(o.result.ok());
    EXPECT_NE(o.messages.find("listing chunk 1 is damaged"), std::string::npos) << o.messages;
    // Chunks 0 and 2 are still read: their first and last objects come out.
    const auto objects = ListingObjects();
    const auto& first = objects.at(2);  // folder0/...-000.txt
    EXPECT_EQ(ReadFile(dir.path() / "out" / first.first), first.second);
    EXPECT_EQ(ReadFile(dir.path() / "out" / objects.back().first), objects.back().second);
    EXPECT_LT(ListFolder(dir.path() / "out", true).size(), objects.size());
}

namespace {

// The directory's variable-length number.
std::string Number(std::uint64_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return bytes;
}

std::string Entry(const std::string& name, std::uint64_t section = 0, std::uint64_t offset = 0,
                  std::uint64_t length = 0) {
    return Number(name.size()) + name + Number(section) + Number(offset) + Number(length);
}

constexpr std::uint32_t kChunk = 128;

// A listing chunk holding body; the free area is the rest unless given.
std::string Listing(const std::string& body, std::optional<std::uint32_t> freeSpace = {}) {
    std::string chunk = "PMGL" + Le32(freeSpace.value_or(kChunk - 20 - body.size())) + Le32(0) +
                        Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + body;
    chunk.resize(kChunk, '\0');
    return chunk;
}

std::string IndexChunk(const std::string& body) {
    std::string chunk = "PMGI" + Le32(kChunk - 8 - body.size()) + body;
    chunk.resize(kChunk, '\0');
    return chunk;
}

// A version 3 file header, a directory header, then the chunks.
std::string HelpFile(const std::vector<std::string>& chunks,
                     std::optional<std::uint32_t> chunkCount = {},  // when not the real one
                     std::uint32_t chunkSize = kChunk, const std::string& fileSignature = "ITSF",
                     const std::string& directorySignature = "ITSP") {
    std::string body;
    for (const std::string& chunk : chunks) body += chunk;
    const std::uint64_t directoryLength = 0x54 + body.size();
    std::string file = fileSignature + Le32(3) + Le32(0x60) + Le32(1) + Le32(0) + Le32(0x409) +
                       std::string(32, '\0') + Le64(0x60) + Le64(0) + Le64(0x60) +
                       Le64(directoryLength) + Le64(0x60 + directoryLength);
    const std::uint32_t count = chunkCount.value_or(static_cast<std::uint32_t>(chunks.size()));
    file += directorySignature + Le32(1) + Le32(0x54) + Le32(10) + Le32(chunkSize) + Le32(2) +
            Le32(1) + Le32(0xFFFFFFFF) + Le32(1) + Le32(count - 1) + Le32(0xFFFFFFFF) +
            Le32(count) + Le32(0x409) + std::string(16, '\0') + Le32(0x54) + std::string(12, '\0');
    return file + body;
}

std::optional<Directory> ReadHandMade(const std::string& bytes, std::string* damage = nullptr) {
    return ReadDirectory(
        bytes.size(),
        [&](std::uint64_t offset, std::size_t size, unsigned char* out) {
            if (offset > bytes.size() || bytes.size() - offset < size) return false;
            std::memcpy(out, bytes.data() + offset, size);
            return true;
        },
        damage);
}

}  // namespace

TEST(Hh, TheDirectoryReaderChecksEveryLengthAndCount) {
    const std::string a = Entry("/a.htm", 1, 10, 20);
    const std::string b = Entry("/b.gif", 0, 300, 7);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;     // listed, in order
        std::vector<std::string> problems;  // as reported
    };
    const std::vector<Case> cases = {
        {"EveryListingChunkInOrder",
         HelpFile({Listing(Entry("/") + a), Listing(b), IndexChunk(Number(1) + "/" + Number(0))}),
         {"/", "/a.htm", "/b.gif"},
         {}},
        {"ANameListedTwiceOnce", HelpFile({Listing(a + b), Listing(a)}), {"/a.htm", "/b.gif"}, {}},
        {"UnknownChunkSkipped", HelpFile({std::string(kChunk, 'x'), Listing(a)}), {"/a.htm"}, {}},
        {"NameLongerThanTheUsedPart",
         HelpFile({Listing(a + Number(200) + "/c"), Listing(b)}),
         {"/a.htm", "/b.gif"},
         {"listing chunk 0 is damaged"}},
        {"NumberCutByTheFreeArea",  // inside the two bytes of b's offset
         HelpFile({Listing(a + b, kChunk - 20 - a.size() - 9), Listing(Entry("/c"))}),
         {"/a.htm", "/c"},
         {"listing chunk 0 is damaged"}},
        {"NumberOverSixtyFourBits",
         HelpFile({Listing(a + Number(2) + "/c" + std::string(10, '\xFF') + "\x01" + Number(0) +
                           Number(0)),
                   Listing(b)}),
         {"/a.htm", "/b.gif"},
         {"listing chunk 0 is damaged"}},
        {"FreeAreaLargerThanTheChunk",
         HelpFile({Listing(a, kChunk), Listing(b)}),
         {"/b.gif"},
         {"listing chunk 0 is damaged"}},
        {"MoreChunksCountedThanStored",
         HelpFile({Listing(a), Listing(b)}, 5),
         {"/a.htm", "/b.gif"},
         {"the directory ends at chunk 2 of 5"}},
    };
    for (const Case& c : cases) {
        std::optional<Directory> listed = ReadHandMade(c.bytes);
        ASSERT_TRUE(listed) << c.name;
        std::vector<std::string> names;
        for (const auto& entry : listed->entries) names.push_back(entry.name);
        EXPECT_EQ(names, c.names) << c.name;
        EXPECT_EQ(listed->problems, c.problems) << c.name;
    }
    // The numbers of an entry are decoded, several bytes long ones too.
    std::optional<Directory> listed =
        ReadHandMade(HelpFile({Listing(Entry("/big.bin", 1, 0x12345678, 1ull << 40))}));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->entries.size(), 1u);
    EXPECT_EQ(listed->entries[0].section, 1u);
    EXPECT_EQ(listed->entries[0].offset, 0x12345678u);
    EXPECT_EQ(listed->entries[0].length, 1ull << 40);

    // Headers that cannot be read give nothing.
    const std::string good = HelpFile({Listing(a)});
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::string>>{
             {"NotAHelpFile", HelpFile({Listing(a)}, {}, kChunk, "ITSX")},
             {"NoDirectoryHeader", HelpFile({Listing(a)}, {}, kChunk, "ITSF", "ITSQ")},
             {"ChunkSizeZero", HelpFile({Listing(a)}, {}, 0)},
             {"ChunkSizeHuge", HelpFile({Listing(a)}, {}, 0x7FFFFFFF)},
             {"CutInTheFileHeader", good.substr(0, 0x50)},
             {"CutInTheDirectoryHeader", good.substr(0, 0x60 + 0x20)}})
        EXPECT_FALSE(ReadHandMade(bytes)) << name;
    ASSERT_TRUE(ReadHandMade(good));

    // With no listing chunk among the counted ones, chmlib walks the links
    // from the first listing chunk (chunk 1 here, past the count); a chunk
    // linking to itself would keep it walking for ever.
    std::string linked = Listing(a);
    linked.replace(16, 4, Le32(1));
    std::string damage;
    EXPECT_FALSE(ReadHandMade(HelpFile({IndexChunk(""), linked}, 1), &damage));
    EXPECT_EQ(damage, "the directory's listing chunks link in a circle");
    std::optional<Directory> unlinked = ReadHandMade(HelpFile({IndexChunk(""), Listing(a)}, 1));
    ASSERT_TRUE(unlinked);
    EXPECT_EQ(unlinked->listingChunks, 0);
}
