// hh on a help file compiled with chmcmd from tests/data/chm/manual, on two
// published help files, and on copies of the first with object names patched
// to hostile ones.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "ChmDecompiler.h"
#include "ConsoleRunner.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using glimmer::chm::ClassifyObjectName;
using glimmer::chm::DecompileChm;
using glimmer::chm::ObjectNameKind;
using namespace glimmer::test;

namespace {

const fs::path kData = GLIMMERDOC_TEST_DATA;
const fs::path kManual = kData / "chm/manual.chm";
const fs::path kProject = kData / "chm/manual";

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
    for (const Case& c : {Case{"NotAHelpFile", "<html>no help file</html>"}, Case{"Empty", ""},
                          Case{"HeaderOnly", manual.substr(0, 120)}}) {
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
