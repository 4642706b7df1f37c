/*
 * Runs the built command-line program on sample, generated and oddly named documents, and checks
 * its exit status, its two output streams, its JSON report and the files it leaves. Tests start
 * from a temporary folder, pass an argument vector to RunCli or RunProgram, and compare the
 * returned text with a listing or the bytes of the output folder, so that report and disk must
 * agree. Two tests call glimmer::cli::RunCli inside the test process instead, because they need
 * its working folder or its streams. Exit status 0 means read in full, 1 that something was not, 2
 * a usage error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "CliProgram.h"
#include "CliRun.h"
#include "DocumentKinds.h"
#include "ExtractionJob.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::test::ListFolder;
using glimmer::test::TempDir;

using glimmer::test::ProgramRun;
using glimmer::test::RunCli;

// GoogleTest builds a new fixture object for each test, so a test may rename, damage or add files
// under "in" without another test seeing it.
class CliTest : public testing::Test {
protected:
    void SetUp() override {
        // With copy_options::none a target that already exists is an error, and this overload of
        // copy_file throws on errors, so a missing sample stops the test here instead of showing
        // up later as a wrong count.
        for (const char* name : {"field-report.docx", "travel-notes.odt", "story.epub", "harbour-comic.cbz"})
            fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / name, fs::path(dir / "in") / name,
                          fs::copy_options::none);
    }
    TempDir dir;
    // Members are initialised in the order they are declared, so this must stay below dir, whose
    // path it uses. It runs during construction, before SetUp, which needs the folder "in" to copy
    // into.
    bool made = fs::create_directories(dir / "in");
};

TEST_F(CliTest, ExtractsAFolderOfRealDocumentsWithLogLinesAndHeadline) {
    // Files below a folder count only by their exact suffix: these are no
    // documents (the last four letters of "weekly.wages" are those of .pages).
    for (const char* decoy : {"images", "weekly.wages", "notes.txt", "report.docx.bak"})
        glimmer::test::WriteFile(dir / ("in/" + std::string(decoy)), "not a document");
    // The folder itself is the input here, so the program has to choose the documents; the four
    // decoys written above must leave no trace in either stream.
    ProgramRun r = RunCli({"-o", dir / "out", dir / "in"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress bar and no message in a file";
    // The whole text is compared, so the order counts as well: the documents come by file name,
    // not in the order SetUp copied them. The headline adds up the lines, 2 + 3 + 2 + 1 = 8, and
    // the listing below must hold the same number of files.
    EXPECT_EQ(r.out,
              "[field-report.docx] 2 images extracted!\n"
              "[harbour-comic.cbz] 3 images extracted!\n"
              "[story.epub] 2 images extracted!\n"
              "[travel-notes.odt] 1 image extracted!\n"
              "8 images extracted from 4 documents!\n");
    EXPECT_EQ(ListFolder(dir / "out").size(), 8u);
    // Without -f a picture's name begins with the full file name of its document and a hyphen,
    // which keeps pictures of several documents apart in one folder.
    EXPECT_TRUE(fs::exists(dir / "out/harbour-comic.cbz-001-2.jpg"));
}

// A Keynote presentation is a kind of its own: a folder search finds it, as
// naming it did, and its previews are left out either way.
TEST_F(CliTest, AFolderSearchFindsAKeynotePresentation) {
    fs::create_directories(dir / "talks");
    fs::copy_file(GLIMMERDOC_TEST_DATA "/archive/wild/testKeynote2013.key", dir / "talks/deck.key");
    for (const std::string& input : {dir / "talks", dir / "talks/deck.key"}) {
        // Both passes write to the same folder. Emptying it first means the listing after the
        // second pass can only come from naming the file directly, not from the folder search
        // before it.
        fs::remove_all(dir / "out");
        ProgramRun r = RunCli({"-f", "-o", dir / "out", input});
        EXPECT_EQ(r.exitCode, 0) << input << ": " << r.err;
        // For a single document the headline leaves out the "from N documents" part. The exact
        // match also proves that the previews are not counted.
        EXPECT_EQ(r.out, "[deck.key] 2 images extracted!\n2 images extracted!\n") << input;
        EXPECT_EQ(ListFolder(dir / "out/deck"),
                  (std::vector<std::string>{"girl_and_snowcone-small-107.jpg", "happy_girls-small-105.jpg"}))
            << input;
    }
}

// Two workers run at once here, yet the report must list the documents in the order of the
// arguments; the indices 0 and 1 used below depend on that.
TEST_F(CliTest, JsonReportAndFolderPerDocument) {
    ProgramRun r = RunCli({"--json", "-f", "-j", "2", "-o", dir / "out", dir / "in/story.epub",
                           dir / "in/field-report.docx"});
    // An assertion that ends the test, since parsing the output of a failed run would only hide
    // the real error behind a JSON exception.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json report = nlohmann::json::parse(r.out);
    ASSERT_EQ(report["documents"].size(), 2u);
    EXPECT_EQ(report["documents"][0]["path"], dir / "in/story.epub") << "inputs keep their order";
    EXPECT_EQ(report["documents"][0]["base_name"], "story.epub");
    EXPECT_EQ(report["documents"][0]["image_count"], 2);
    // With -f the folder takes the document's name without its suffix and the picture needs no
    // prefix: field-report.docx gives field-report/image1.jpeg.
    EXPECT_EQ(report["documents"][1]["files"][0], dir / "out/field-report/image1.jpeg");
    EXPECT_EQ(report["schema"], 2);
    EXPECT_EQ(report["documents"][0]["status"], "ok");
    const auto& picture = report["documents"][1]["pictures"][0];
    EXPECT_EQ(picture["path"], dir / "out/field-report/image1.jpeg");
    // Comparing the whole object, not one field, makes an additional key in "source" fail the
    // test.
    EXPECT_EQ(picture["source"], nlohmann::json({{"entry", "word/media/image1.jpeg"}})) << "only the fields set";
    EXPECT_EQ(picture["bytes"], fs::file_size(dir / "out/field-report/image1.jpeg"));
    EXPECT_EQ(picture["media_type"], "image/jpeg");
    EXPECT_EQ(picture["parts"], nlohmann::json::array({"body"}));
    EXPECT_EQ(picture["used"], true);
    // The spine entry is compared as a whole array, so the picture must be tied to exactly one
    // section, at position 2.
    EXPECT_EQ(report["documents"][0]["pictures"][1]["spine"],
              nlohmann::json::parse(R"([{"position": 2, "href": "OEBPS/sections/section0002.xhtml"}])"));
    EXPECT_FALSE(picture.contains("slides")) << "what does not apply is left out";
    EXPECT_FALSE(report["documents"][1].contains("path_bytes")) << "UTF-8 paths need no bytes";
    EXPECT_EQ(report["totals"]["statuses"], nlohmann::json({{"ok", 2}}));
    EXPECT_EQ(report["missing"], nlohmann::json::array());
    // Two pictures from each of the two documents make 4; the totals below count documents that
    // went wrong, under a name of their own for each kind.
    EXPECT_EQ(report["totals"]["images"], 4);
    EXPECT_EQ(report["totals"]["not_read_in_full"], 0);
    EXPECT_EQ(report["totals"]["program_errors"], 0);
    EXPECT_FALSE(report["totals"].contains("errors")) << "named for what it counts";
    EXPECT_EQ(report["headline"], "4 images extracted from 2 documents!");
    for (const auto& doc : report["documents"])
        for (const auto& file : doc["files"]) EXPECT_TRUE(fs::exists(file.get<std::string>())) << file;
}

// A soft mask two PDF pictures share is written once: both records name
// its file, the mask's own record names none. An inline image has no
// object: its source is empty.
TEST_F(CliTest, JsonNamesTheMaskOfEachPdfPicture) {
    ProgramRun r = RunCli({"--json", "-f", "-o", dir / "out", GLIMMERDOC_TEST_DATA "/pdf/content.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    // Records are looked up by file name, so the checks do not depend on the order in which the
    // pictures are reported. One document in a folder of its own gives no two pictures the same
    // name.
    std::map<std::string, nlohmann::json> byName;
    for (const auto& picture : report["documents"][0]["pictures"])
        byName[fs::path(picture["path"].get<std::string>()).filename()] = picture;
    const std::string mask = dir / "out/content/page003-4-mask.png";
    // value() with a default turns an absent "mask" into an empty text, so a missing field shows
    // as an ordinary mismatch instead of an exception.
    EXPECT_EQ(byName["page003-4.png"].value("mask", ""), mask);
    EXPECT_EQ(byName["page003-5.png"].value("mask", ""), mask);
    EXPECT_FALSE(byName["page003-4-mask.png"].contains("mask"));
    EXPECT_FALSE(byName["page003-1.png"].contains("mask")) << "only where there is one";
    EXPECT_EQ(byName["page001-inline-2.png"]["source"], nlohmann::json::object());
    EXPECT_TRUE(fs::exists(mask));

    // Written once per run, the mask is the file of the same bytes written
    // before it; the records name that one, not the name left out.
    ProgramRun once = RunCli({"--json", "--dedup", "-f", "-o", dir / "once", GLIMMERDOC_TEST_DATA "/pdf/content.pdf"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    const nlohmann::json deduplicated = nlohmann::json::parse(once.out)["documents"][0];
    // The mask has the same bytes as page003-1.png, which is written earlier. Under --dedup the
    // mask's own file is therefore left out, and both pictures that use it must point to
    // page003-1.png.
    const std::string kept = dir / "once/content/page003-1.png";
    for (const auto& picture : deduplicated["pictures"]) {
        const std::string name = fs::path(picture["path"].get<std::string>()).filename();
        if (name == "page003-4.png" || name == "page003-5.png") {
            EXPECT_EQ(picture.value("mask", ""), kept) << name;
        }
    }
    // Exactly one file may be left out, so another picture dropped as a duplicate would fail here.
    // The entry names the file that was kept, and the check below makes sure the dropped name is
    // not on disk.
    ASSERT_EQ(deduplicated["left_out"].size(), 1u);
    EXPECT_EQ(deduplicated["left_out"][0]["duplicate_of"], kept);
    EXPECT_FALSE(fs::exists(dir / "once/content/page003-4-mask.png"));
}

TEST_F(CliTest, ExitStatusOneWhenADocumentFailsAndTheRunGoesOn) {
    // The output folder of the first document is a file: its job fails.
    glimmer::test::WriteFile(dir / "blocked", "x");
    fs::create_directories(dir / "second");
    fs::copy_file(dir / "in/story.epub", dir / "second/story.epub");
    ProgramRun r = RunCli({"-f", "-o", dir / "blocked", dir / "in/field-report.docx"});
    EXPECT_EQ(r.exitCode, 1);
    // The line says the status and why; the headline that not all was read.
    EXPECT_EQ(r.out, "[field-report.docx] failed: cannot create folder " + std::string(dir / "blocked") +
                         ": File exists\nA program error occurred... The document could not be read in full.\n");
    EXPECT_NE(r.err.find("field-report.docx"), std::string::npos) << r.err;

    // The same field-report.docx succeeds when its output folder can be created, which ties the
    // failure above to the blocked path and not to the document.
    ProgramRun two =
        RunCli({"-o", dir / "out", dir / "in/field-report.docx", dir / "second/story.epub"});
    EXPECT_EQ(two.exitCode, 0);
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndAClearMessage) {
    // Only a part of the message is compared, so the wording around it may change without touching
    // the table.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each row is refused for its own reason: nothing given, an unknown option, a path that does
    // not exist, a job count of 0, or a budget that is no count. The last number has twenty digits
    // and exceeds 18446744073709551615, the largest value of 64 bits, so it must be refused and
    // not wrapped round to some smaller budget.
    for (const Case& c : std::vector<Case>{{{}, "no document or folder given"},
                                           {{"--bogus", "x"}, "bogus"},
                                           {{dir / "nothing-here.docx"}, "no such file or folder"},
                                           {{"-j", "0", dir / "in"}, "jobs"},
                                           {{"--max-files", "-3", dir / "in"}, "'-3' is no count"},
                                           {{"--max-embedded", "1.5", dir / "in"}, "'1.5' is no count"},
                                           {{"--max-files", "99999999999999999999", dir / "in"}, "is no count"}}) {
        ProgramRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A usage error leaves standard output empty, so a script reading results from there gets
        // none; requested help, by contrast, is a result and is printed there.
        EXPECT_TRUE(r.out.empty());
    }
    ProgramRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--files-from"), std::string::npos);
    ProgramRun version = RunCli({"--version"});
    EXPECT_EQ(version.out, "glimmerdoc-cli 4.01\n");
}

TEST_F(CliTest, TheBudgetsOfADocumentAreNamedInTheHelpAndReachTheEngine) {
    ProgramRun help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--max-files N "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--max-embedded N "), std::string::npos) << help.out;

    // The document holds two pictures and may write one file, so image1.jpeg is kept and
    // image2.png is named as the one that met the limit. Work cut short by a budget counts as not
    // read in full, hence exit status 1.
    ProgramRun files = RunCli({"-o", dir / "files", dir / "in/field-report.docx", "--max-files", "1"});
    EXPECT_EQ(files.exitCode, 1);
    EXPECT_NE(files.out.find("[field-report.docx] partial: 1 image extracted; word/media/image2.png: the document's "
                             "budget of 1 files was reached"),
              std::string::npos)
        << files.out;
    // The exact listing shows that the refused picture leaves nothing behind, not even an
    // unfinished file.
    EXPECT_EQ(ListFolder(dir / "files"), std::vector<std::string>{"field-report.docx-image1.jpeg"});

    const std::string inner = glimmer::test::ReadFile(dir / "in/field-report.docx");
    // The sample document is packed twice into a container that has no pictures of its own, so the
    // number of files written tells how many embedded documents were opened: two for each.
    glimmer::test::WriteZip(dir / "two.docx", {{"word/embeddings/a.docx", inner, true}, {"word/embeddings/b.docx", inner, true}});
    ProgramRun embedded = RunCli({"-o", dir / "embedded", dir / "two.docx", "--max-embedded", "1"});
    EXPECT_EQ(embedded.exitCode, 1);
    EXPECT_NE(embedded.out.find("word/embeddings/b.docx: the document's budget of 1 embedded documents was reached"),
              std::string::npos)
        << embedded.out;
    EXPECT_EQ(ListFolder(dir / "embedded").size(), 2u) << "the pictures of a.docx only";
    // A budget of 0 lifts the limit: both embedded documents are read, 2 x 2 = 4 pictures, and the
    // exit status returns to 0.
    ProgramRun unbounded = RunCli({"-o", dir / "unbounded", dir / "two.docx", "--max-embedded", "0"});
    EXPECT_EQ(unbounded.exitCode, 0) << unbounded.out;
    EXPECT_EQ(ListFolder(dir / "unbounded").size(), 4u);
}

TEST_F(CliTest, APathLongerThanTheKernelTakesIsSaidSoNotCalledMissing) {
    // The file name alone has PATH_MAX letters, so the path is too long whatever the temporary
    // folder is called. No such file can be created, and the test does not need one.
    const std::string path = dir / (std::string(PATH_MAX, 'a') + ".docx");
    ProgramRun r = RunCli({"-o", dir / "out", path});
    // The path is treated as a document that could not be read, which gives 1. A path that is
    // merely missing, when it is the only one, gives 2.
    EXPECT_EQ(r.exitCode, 1);
    // The expected length is computed from the path because the length of the temporary folder's
    // name is part of it.
    EXPECT_NE(r.out.find("unreadable: the document's path is " + std::to_string(path.size()) +
                         " bytes long, longer than the system takes"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("no such file or folder"), std::string::npos) << r.err;
}

TEST_F(CliTest, HelpBeginsByNamingEveryKindOfTheTableInEightyColumns) {
    ProgramRun help = RunCli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::size_t usage = help.out.find("Usage:");
    ASSERT_NE(usage, std::string::npos) << help.out;
    // Only the text before "Usage:" is examined, so a kind that is mentioned just in the option
    // list further down does not count as named.
    std::string description = help.out.substr(0, usage);
    // size() counts bytes, and a character outside ASCII takes several, so this limit is at least
    // as strict as eighty columns.
    for (const std::string& line : glimmer::test::Lines(description))
        EXPECT_LE(line.size(), 80u) << line;
    // A name of several words may be wrapped over two lines. Joining the lines lets it be found,
    // and this has to come after the width check, which needs them separate.
    std::replace(description.begin(), description.end(), '\n', ' ');
    // Each name whole, as an item of the list: followed by its comma or the full stop.
    for (const glimmer::DocumentKind& kind : glimmer::DocumentKindTable()) {
        // Requiring the comma or full stop behind the name keeps a short name from being found as
        // the mere beginning of a longer one.
        const std::string name(kind.name);
        EXPECT_TRUE(description.find(name + ",") != std::string::npos ||
                    description.find(name + ".") != std::string::npos)
            << name << " is not named: " << description;
    }
}

TEST_F(CliTest, OddNamesAndPathListsFromStandardInput) {
    // A leading hyphen, quotes, a dollar sign, spaces and a letter outside ASCII are in one name.
    // The program is started without a shell, so "$HOME" has to arrive and be written as these
    // five characters.
    std::string odd = dir / "in/-x\" -o \"$HOME é.docx";
    fs::rename(dir / "in/field-report.docx", odd);
    // "--" ends the options, so what follows is taken as a document and not examined as a switch.
    ProgramRun r = RunCli({"-q", "-o", dir / "out", "--", odd});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << "quiet";
    EXPECT_EQ(ListFolder(dir / "out"),
              (std::vector<std::string>{"-x\" -o \"$HOME é.docx-image1.jpeg", "-x\" -o \"$HOME é.docx-image2.png"}));

    // The list has five lines: the odd path, an empty line, one of blanks with a CR, the story's
    // path ended by CR LF, and a single blank. The CR must be dropped from the story's path or the
    // file would not be found. Two documents with two pictures each give the 4 files counted
    // below.
    ProgramRun listed = RunCli({"--files-from", "-", "-o", dir / "listed"},
                               odd + "\n\n  \t\r\n" + (dir / "in/story.epub") + "\r\n \n");
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.err, "") << "blank lines name no missing file";
    EXPECT_EQ(ListFolder(dir / "listed").size(), 4u);
}

TEST_F(CliTest, DocumentsInTheirOwnFolderByDefault) {
    // The working folder belongs to the process, so the entry point is called directly here:
    // "in/story.epub" is then resolved against the folder set on this line.
    fs::current_path(dir.path());
    std::stringstream in, out, err;
    const char* argv[] = {"glimmerdoc-cli", "in/story.epub"};
    glimmer::cli::CliEnvironment env{in, out, err};
    // The qualified name is needed because plain RunCli means the test helper, which starts the
    // built program as a separate process.
    EXPECT_EQ(glimmer::cli::RunCli(2, argv, env), 0) << err.str();
    EXPECT_EQ(out.str(), "[story.epub] 2 images extracted!\n2 images extracted!\n");
    EXPECT_TRUE(fs::exists(dir / "in/story.epub-image0001.jpg")) << "a relative path still means its own folder";
}

// Every route through the real tools: compiled help, Flash, legacy Office and
// FictionBook documents, beside a ZIP container.
class ToolRoutesCli : public testing::TestWithParam<bool> {
protected:
    static std::string Data(const std::string& name) { return std::string(GLIMMERDOC_TEST_DATA) + "/" + name; }
    TempDir dir;
};

TEST_P(ToolRoutesCli, ExtractsEveryKindWithItsNames) {
    const bool folderPerDocument = GetParam();
    // --json is used for both parameter values, so the same report checks serve both layouts and
    // only the file paths differ.
    std::vector<std::string> args = {"--json", "-o", dir / "out"};
    if (folderPerDocument) args.push_back("-f");
    // The order of this list fixes the indices used below: 1 is DefineBitsLossless.swf, 7 is
    // lo-empty.doc and 8 is not-xml.fb2. A new document belongs at the end, with its count and
    // status added to both expected lists.
    for (const char* name : {"chm/manual.chm", "swf/DefineBitsLossless.swf", "swf/bitmapbuttons.swf",
                             "doc/lo-pictures.doc", "doc/lo-pictures.dot", "ppt/lo-pictures.pps",
                             "fb2/two-pictures.fb2", "doc/lo-empty.doc", "fb2/not-xml.fb2"})
        args.push_back(Data(name));
    ProgramRun r = RunCli(args);
    ASSERT_EQ(r.exitCode, 1) << "the damaged FictionBook was not read in full: " << r.err;
    nlohmann::json report = nlohmann::json::parse(r.out);
    // Counts and statuses are gathered first and compared as whole lists, so a failure prints the
    // results of all nine documents at once.
    std::vector<std::int64_t> counts;
    std::vector<std::string> statuses;
    for (const auto& doc : report["documents"]) {
        counts.push_back(doc["image_count"].get<std::int64_t>());
        statuses.push_back(doc["status"].get<std::string>());
    }
    EXPECT_EQ(counts, (std::vector<std::int64_t>{4, 1, 12, 4, 4, 4, 2, 0, 0}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"ok", "ok", "ok", "ok", "ok", "ok", "ok", "no-pictures", "damaged"}));
    EXPECT_EQ(report["documents"][1]["pictures"][0]["source"], nlohmann::json({{"object_id", 1}}));
    EXPECT_EQ(report["documents"][7]["message"], "No images to extract...") << "a converter that writes nothing";
    // Damage in the document is not an error of the program: the status says "damaged" and the
    // exit status is 1, but this flag stays false.
    EXPECT_EQ(report["documents"][8]["error"], false);
    // The damaged FictionBook gives no pictures, but the user learns why, on
    // standard error and in the report.
    ASSERT_EQ(report["documents"][8]["notes"].size(), 1u);
    EXPECT_NE(report["documents"][8]["notes"][0].get<std::string>().find("fb2toepub: "), std::string::npos);
    EXPECT_NE(r.err.find("not-xml.fb2: fb2toepub: "), std::string::npos) << r.err;

    // Where the formats keep pictures unchanged, the bytes are the ones put in.
    auto picture = [&](const std::string& document, const std::string& name) {
        std::string base = document.substr(0, document.rfind('.'));
        return folderPerDocument ? dir / ("out/" + base + "/" + name) : dir / ("out/" + document + "-" + name);
    };
    using glimmer::test::ReadFile;
    EXPECT_EQ(ReadFile(picture("manual.chm", "photo.jpg")), ReadFile(Data("chm/manual/photo.jpg")));
    EXPECT_EQ(ReadFile(picture("manual.chm", "logo.gif")), ReadFile(Data("chm/manual/images/logo.gif")));
    // Two pictures in different folders of the help file are both called logo.gif. The second is
    // written with "-2" before its suffix, and comparing the bytes shows which of them received
    // the number.
    EXPECT_EQ(ReadFile(picture("manual.chm", "logo-2.gif")), ReadFile(Data("chm/manual/images/icons/logo.gif")));
    EXPECT_FALSE(fs::exists(picture("manual.chm", "scan.tif"))) << "TIFF is not taken from help files";
    EXPECT_TRUE(fs::exists(picture("DefineBitsLossless.swf", "1.png")));
    EXPECT_TRUE(fs::exists(picture("bitmapbuttons.swf", "5.jpg")));
    EXPECT_EQ(ReadFile(picture("lo-pictures.doc", "image1.jpeg")), ReadFile(Data("doc/lo-photo.jpg")));
    EXPECT_EQ(ReadFile(picture("lo-pictures.pps", "image1.jpeg")), ReadFile(Data("doc/lo-photo.jpg")));
    EXPECT_EQ(ReadFile(picture("two-pictures.fb2", "cover.jpg")), ReadFile(Data("fb2/pictures/cover.jpg")));
    EXPECT_EQ(ReadFile(picture("two-pictures.fb2", "diagram.png")), ReadFile(Data("fb2/pictures/diagram.png")));
    for (const auto& doc : report["documents"])
        for (const auto& file : doc["files"]) EXPECT_TRUE(fs::exists(file.get<std::string>())) << file;
}

INSTANTIATE_TEST_SUITE_P(FolderPerDocument, ToolRoutesCli, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// The exit status tells whether every document was read in full.
struct ExitCase {
    // It becomes the last part of the test's name, so it must be unique among the cases and
    // consist of letters, digits or underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string> args;  // "@" stands for the fixture folder
    int exitStatus;
    std::string firstStatus;  // the first document's status in the report; "" when there is none
    std::string message;      // a part of standard error; "" when it must be empty
};
// GoogleTest finds this function through the namespace of ExitCase and uses it when it describes a
// parameter. Without it, the raw bytes of the structure would be printed.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class CliExitStatus : public testing::TestWithParam<ExitCase> {
protected:
    // Prepares one file for each way a document can end. Two of them hold plain text, and the
    // suffix makes the difference: under .docx the text is a damaged document, under .txt it is an
    // unsupported one.
    void SetUp() override {
        fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / "field-report.docx", dir / "ok.docx");
        glimmer::test::WriteZip(dir / "empty.docx", {{"word/document.xml", "<w:document/>"}});
        glimmer::test::WriteFile(dir / "damaged.docx", "a text file under a Word suffix");
        glimmer::test::WriteFile(dir / "notes.txt", "named directly, so taken as it is");
        fs::create_directories(dir / "a-folder");
    }
    // Puts the temporary folder in place of each "@", since its path is not known when the table
    // of cases is built. The search goes on behind the inserted path: with the folder "/tmp/x",
    // "@/ok.docx" becomes "/tmp/x/ok.docx" and the next search starts at 6. An "@" within the
    // folder's own path is thus never replaced again, which would go on without end.
    std::string Expand(std::string text) const {
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.str().size()))
            text.replace(at, 1, dir.str());
        return text;
    }
    std::vector<std::string> Arguments() const {
        const std::vector<std::string>& given = GetParam().args;
        std::vector<std::string> args = {"--json"};
        // The output folder is added only when the case names none, so that a case can pass its
        // own, as the one with the empty folder name does.
        if (std::find(given.begin(), given.end(), "-o") == given.end()) args.insert(args.end(), {"-o", dir / "out"});
        for (const std::string& arg : given) args.push_back(Expand(arg));
        return args;
    }
    TempDir dir;
};

TEST_P(CliExitStatus, TellsHowTheDocumentsEnded) {
    const ExitCase& c = GetParam();
    ProgramRun r = RunCli(Arguments());
    EXPECT_EQ(r.exitCode, c.exitStatus) << r.err;
    if (c.message.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(Expand(c.message)), std::string::npos) << r.err;
    if (c.firstStatus.empty()) {
        EXPECT_EQ(r.out, "") << "a usage error extracts nothing";
        // Besides printing no report, a usage error must be found before the output folder is
        // created.
        EXPECT_FALSE(fs::exists(dir / "out"));
    } else {
        nlohmann::json report = nlohmann::json::parse(r.out);
        EXPECT_EQ(report["documents"][0]["status"], c.firstStatus);
    }
}

// Missing paths end in two ways. With one readable document beside it, a missing path costs status
// 1 and the document is still extracted; with no path left to read, the run is a usage error with
// status 2 and no report.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliExitStatus,
    testing::Values(
        ExitCase{"Ok", {"@/ok.docx"}, 0, "ok", ""},
        ExitCase{"NoPictures", {"@/empty.docx"}, 0, "no-pictures", ""},
        ExitCase{"DamagedNotAZip", {"@/damaged.docx", "@/ok.docx"}, 1, "damaged", "@/damaged.docx: not a readable ZIP"},
        ExitCase{"UnsupportedNamedDirectly", {"@/notes.txt"}, 1, "unsupported", "@/notes.txt: "},
        ExitCase{"MissingAmongSeveral", {"@/ok.docx", "@/gone.docx"}, 1, "ok",
                 "glimmerdoc-cli: no such file or folder: @/gone.docx\n"},
        ExitCase{"EveryPathMissing", {"@/gone.docx", "@/gone.odt"}, 2, "", "no such file or folder: @/gone.odt"},
        ExitCase{"EmptyOutputFolder", {"-o", "", "@/ok.docx"}, 2, "", "the output folder (-o) is empty"},
        ExitCase{"FilesFromAFolder", {"--files-from", "@/a-folder"}, 2, "", "is a folder"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// Documents of one name sent to one output folder: each keeps its own
// pictures, under names decided by the input order alone.
class SameNameCli : public testing::TestWithParam<std::tuple<int, bool>> {
protected:
    void SetUp() override {
        for (const char* folder : {"a", "b", "c"}) {
            fs::create_directories(dir / folder);
            // File name and entry name are the same in the three folders and only the bytes
            // differ, made from the folder's name. A mix-up can therefore be seen in the contents
            // alone.
            glimmer::test::WriteZip(dir / (std::string(folder) + "/report.docx"),
                                    {{"word/media/image1.png", glimmer::test::PictureBytes(folder)}});
        }
    }
    TempDir dir;
};

TEST_P(SameNameCli, NeverMixThePicturesOfTwoDocuments) {
    const auto [jobs, folderPerDocument] = GetParam();
    std::vector<std::string> args = {"-j", std::to_string(jobs), "-o", dir / "out"};
    if (folderPerDocument) args.push_back("-f");
    for (const char* folder : {"a", "b", "c"}) args.push_back(dir / (std::string(folder) + "/report.docx"));
    ProgramRun r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Numbers are given in argument order and the lines are printed in that order too, also with
    // four workers, where a later document may finish first.
    EXPECT_EQ(r.out,
              "[report.docx] 1 image extracted!\n"
              "[report (2).docx] 1 image extracted!\n"
              "[report (3).docx] 1 image extracted!\n"
              "3 images extracted from 3 documents!\n");
    const std::vector<std::pair<std::string, std::string>> expected =
        folderPerDocument ? std::vector<std::pair<std::string, std::string>>{{"report/image1.png", "a"},
                                                                             {"report (2)/image1.png", "b"},
                                                                             {"report (3)/image1.png", "c"}}
                          : std::vector<std::pair<std::string, std::string>>{{"report.docx-image1.png", "a"},
                                                                             {"report (2).docx-image1.png", "b"},
                                                                             {"report (3).docx-image1.png", "c"}};
    std::vector<std::string> names;
    for (const auto& [name, seed] : expected) {
        names.push_back(name);
        EXPECT_EQ(glimmer::test::ReadFile(dir / ("out/" + name)), glimmer::test::PictureBytes(seed)) << name;
    }
    // The expected names stand in input order, which is not the sorted order: a space sorts before
    // both "." and "/", so "report (2)" comes ahead of the plain "report" in the listing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListFolder(dir / "out", true), names) << "nothing else written";

    // The same inputs are run again over the existing output. The second document must still be
    // called "report (2).docx", so the files from the first run do not move the numbering on.
    args.push_back("--json");
    ProgramRun json = RunCli(args);
    nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["documents"][1]["path"], dir / "b/report.docx");
    EXPECT_EQ(report["documents"][1]["base_name"], "report (2).docx") << "the report says which";
}

INSTANTIATE_TEST_SUITE_P(JobsAndFolders, SameNameCli, testing::Combine(testing::Values(1, 4), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             // Builds names such as Jobs1Prefixed and Jobs4FolderPerDocument for
                             // the four combinations, so that a failure names its setting.
                             return "Jobs" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "FolderPerDocument" : "Prefixed");
                         });

// Names made of dots name no folder: "...cbz" with a folder per document
// once wrote into the parent of -o, over a user's file of the same name,
// and ".notes" into -o itself. Now every picture stays below -o, in a
// folder of its own, beside the documents as well as in a chosen folder.
TEST(DotNamesCli, StayBelowTheOutputFolder) {
    TempDir dir;
    const std::string user = glimmer::test::PictureBytes("the user's own");
    fs::create_directories(dir / "in");
    for (const char* name : {"...cbz", "..docx", ".docx", ".notes"})
        glimmer::test::WriteZip(dir / (std::string("in/") + name), {{"IMG_0001.jpg", glimmer::test::PictureBytes(name)}});
    // These two files lie where the dots would lead. Beside the documents, ".." is this folder and
    // "." is "in"; with the output folder "in/out", ".." is "in". The archives' picture has the
    // same name, so writing through the dots would overwrite one of them.
    glimmer::test::WriteFile(dir / "IMG_0001.jpg", user);
    glimmer::test::WriteFile(dir / "in/IMG_0001.jpg", user);
    const std::vector<std::string> documents = {dir / "in/...cbz", dir / "in/..docx", dir / "in/.docx", dir / "in/.notes"};
    // The folder name is the file name without its suffix, with the dots at its start written as
    // %2E. "...cbz" leaves "..", which becomes %2E%2E, and "..docx" leaves "." for %2E. ".docx"
    // and ".notes" have nothing before their only dot, so the whole name is kept and gives %2Edocx
    // and %2Enotes.
    const std::vector<std::pair<std::string, std::string>> expected = {{"%2E%2E/IMG_0001.jpg", "...cbz"},
                                                                       {"%2E/IMG_0001.jpg", "..docx"},
                                                                       {"%2Edocx/IMG_0001.jpg", ".docx"},
                                                                       {"%2Enotes/IMG_0001.jpg", ".notes"}};
    for (const bool chosenFolder : {true, false}) {
        std::vector<std::string> args = {"-f"};
        if (chosenFolder) args.insert(args.end(), {"-o", dir / "in/out"});
        args.insert(args.end(), documents.begin(), documents.end());
        ProgramRun r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "[...cbz] 1 image extracted!\n[..docx] 1 image extracted!\n[.docx] 1 image extracted!\n"
                         "[.notes] 1 image extracted!\n4 images extracted from 4 documents!\n");
        const fs::path out = chosenFolder ? dir / "in/out" : dir / "in";
        for (const auto& [file, document] : expected)
            EXPECT_EQ(glimmer::test::ReadFile(out / file), glimmer::test::PictureBytes(document)) << file;
        EXPECT_EQ(glimmer::test::ReadFile(dir / "IMG_0001.jpg"), user);
        EXPECT_EQ(glimmer::test::ReadFile(dir / "in/IMG_0001.jpg"), user);
    }
    // Checked after both passes, so it also shows that the second, which writes beside the
    // documents, added nothing to the folder chosen in the first.
    EXPECT_EQ(ListFolder(dir / "in/out", true).size(), expected.size()) << "nothing else written";
}

// A name that is not UTF-8 stays findable through the report.
TEST_F(CliTest, JsonReportGivesTheBytesOfNamesThatAreNotUtf8) {
    // The byte 0xFF occurs nowhere in valid UTF-8. In a C++ literal a hexadecimal escape takes in
    // as many hex digits as follow it, so the dot behind it matters: a letter from a to f there
    // would become part of the escape.
    const std::string odd = dir / "in/caf\xff.epub";
    fs::rename(dir / "in/story.epub", odd);
    ProgramRun r = RunCli({"--json", "-o", dir / "out", odd, dir / "in/gone\xfe.docx"});
    EXPECT_EQ(r.exitCode, 1) << "a path named nothing";
    nlohmann::json report = nlohmann::json::parse(r.out);
    // Iterating as unsigned char keeps 0xff from being sign-extended and printed as ffffffff. The
    // buffer holds two digits and the terminating zero.
    auto hex = [](const std::string& bytes) {
        std::string text;
        char pair[3];
        for (unsigned char byte : bytes) {
            std::snprintf(pair, sizeof pair, "%02x", byte);
            text += pair;
        }
        return text;
    };
    // The reverse of hex: each pair of digits becomes one byte, "ff" giving 255. It allows the
    // test to open files by the names in the report, as a reader of the report would.
    auto unhex = [](const std::string& text) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        return bytes;
    };
    const auto& doc = report["documents"][0];
    EXPECT_EQ(doc["path"], dir / "in/caf\xEF\xBF\xBD.epub") << "the invalid byte replaced, as before";
    EXPECT_EQ(doc["path_bytes"], hex(odd));
    // The name caf\xff.epub byte by byte: 63 61 66, then ff, then 2e 65 70 75 62. It is written
    // out so that the expected value does not rest on the helper above.
    EXPECT_EQ(doc["base_name_bytes"], "636166ff2e65707562");
    // The output folder's path is plain UTF-8, so it gets no byte form; only names that lost
    // something in the text form do.
    EXPECT_FALSE(doc.contains("output_folder_bytes"));
    ASSERT_EQ(doc["pictures"].size(), 2u);
    for (const auto& picture : doc["pictures"])
        EXPECT_TRUE(fs::exists(unhex(picture["path_bytes"].get<std::string>()))) << picture;
    ASSERT_EQ(doc["files_bytes"].size(), 2u);
    EXPECT_EQ(unhex(doc["files_bytes"][1].get<std::string>()), dir / "out/caf\xff.epub-image0002.png");
    EXPECT_EQ(report["missing_bytes"], nlohmann::json::array({hex(dir / "in/gone\xfe.docx")}));
}

TEST_F(CliTest, VerboseListsEveryPictureWithItsSource) {
    const std::string flash = std::string(GLIMMERDOC_TEST_DATA) + "/swf/DefineBitsLossless.swf";
    ProgramRun r = RunCli({"-v", "-o", dir / "out", dir / "in/field-report.docx", flash});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Sizes are read from the written files, so the number in each line is checked against the
    // disk and not against a constant.
    auto size = [&](const std::string& name) { return std::to_string(fs::file_size(dir / ("out/" + name))); };
    // A picture from a ZIP container is listed with its entry and, in brackets, the part of the
    // document that uses it. The Flash picture has neither and is identified by its object number.
    EXPECT_EQ(r.out, "[field-report.docx] 2 images extracted!\n"
                     "  " + (dir / "out/field-report.docx-image1.jpeg") + " <- word/media/image1.jpeg [body] (" +
                         size("field-report.docx-image1.jpeg") + " bytes)\n"
                     "  " + (dir / "out/field-report.docx-image2.png") + " <- word/media/image2.png [body] (" +
                         size("field-report.docx-image2.png") + " bytes)\n"
                     "[DefineBitsLossless.swf] 1 image extracted!\n"
                     "  " + (dir / "out/DefineBitsLossless.swf-1.png") + " <- object 1 (" +
                         size("DefineBitsLossless.swf-1.png") + " bytes)\n"
                     "3 images extracted from 2 documents!\n");
}

// A second run of a document replaces its own pictures and says so; another
// document of the same file name keeps them and names its picture apart.
TEST_F(CliTest, RunningAgainReplacesOnlyTheSameDocumentsPictures) {
    const std::vector<std::string> first = {"-o", dir / "out", dir / "in/field-report.docx"};
    ASSERT_EQ(RunCli(first).exitCode, 0);
    std::vector<std::string> verbose = first;
    verbose.insert(verbose.begin(), "-v");
    ProgramRun again = RunCli(verbose);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("image1.jpeg [body] (" + std::to_string(fs::file_size(dir / "out/field-report.docx-image1.jpeg")) +
                             " bytes, replaced a file)\n"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(again.err, "");

    fs::create_directories(dir / "other");
    // The contents are not a real JPEG. The entry is extracted all the same, and the text makes it
    // easy to tell which document a file came from.
    glimmer::test::WriteZip(dir / "other/field-report.docx", {{"word/media/image1.jpeg", "another's picture"}});
    ProgramRun other = RunCli({"--json", "-o", dir / "out", dir / "other/field-report.docx"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    nlohmann::json report = nlohmann::json::parse(other.out);
    const nlohmann::json& picture = report["documents"][0]["pictures"][0];
    // The number goes before the suffix, so the file keeps its type. Nothing was overwritten,
    // which is why "replaced" is false although the wanted name was taken.
    EXPECT_EQ(picture["path"], dir / "out/field-report.docx-image1 (2).jpeg");
    EXPECT_EQ(picture["replaced"], false);
    EXPECT_EQ(report["documents"][0]["notes"],
              nlohmann::json::array({dir / "out/field-report.docx-image1.jpeg" + ": a picture of another document (file://" +
                                     dir / "in/field-report.docx" + ") is there and is kept; word/media/image1.jpeg "
                                     "is written as field-report.docx-image1 (2).jpeg"}));
    EXPECT_EQ(glimmer::test::ReadFile(dir / "out/field-report.docx-image1 (2).jpeg"), "another's picture");
    // Two pictures of the first document, written twice under the same names, and one of the other
    // document make three files.
    EXPECT_EQ(ListFolder(dir / "out").size(), 3u);
}

// Two processes at once into one folder, their documents of the same file
// names and distinct contents: each file holds its own document's bytes,
// and none is lost or taken by the other run.
TEST(TwoRunsCli, EachFileHoldsItsOwnDocumentsBytes) {
    TempDir dir;
    constexpr int kDocuments = 40;
    std::map<std::pair<std::string, std::string>, std::string> bytes;  // (document, entry) -> bytes
    std::vector<std::string> args[2];
    for (int run = 0; run < 2; ++run) {
        args[run] = {"--json", "-j", "4", "-o", dir / "out"};
        for (int i = 0; i < kDocuments; ++i) {
            // Makes the contents unique over both runs: document 7 of run 1 holds "first 1-7" and
            // "second 1-7". The file is called book.cbz in each case, so the 80 documents compete
            // for the same output names.
            const std::string tag = std::to_string(run) + "-" + std::to_string(i);
            const std::string path = dir / ("run" + std::to_string(run) + "/" + std::to_string(i) + "/book.cbz");
            fs::create_directories(fs::path(path).parent_path());
            glimmer::test::WriteZip(path, {{"1.png", "first " + tag}, {"2.png", "second " + tag}});
            bytes[{path, "1.png"}] = "first " + tag;
            bytes[{path, "2.png"}] = "second " + tag;
            args[run].push_back(path);
        }
    }
    ProgramRun outcomes[2];
    // RunCli returns only when its program has ended, so a second thread is needed to have both
    // running together. Each thread writes its own element of outcomes, and join() comes before
    // either is read.
    std::thread second([&] { outcomes[1] = RunCli(args[1]); });
    outcomes[0] = RunCli(args[0]);
    second.join();
    std::size_t reported = 0;
    for (const ProgramRun& outcome : outcomes) {
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const nlohmann::json report = nlohmann::json::parse(outcome.out);
        for (const nlohmann::json& document : report["documents"])
            for (const nlohmann::json& picture : document["pictures"]) {
                ++reported;
                // The expected bytes are found by the document and entry the record names, so it
                // does not matter which numbered name a picture was given. The parentheses around
                // the lookup keep the macro from splitting its argument at the comma inside the
                // braces.
                EXPECT_EQ(glimmer::test::ReadFile(picture["path"].get<std::string>()),
                          (bytes[{document["path"], picture["source"]["entry"]}]))
                    << picture["path"];
            }
    }
    // Two runs of 40 documents with two pictures each report 160. The folder must hold just as
    // many files: fewer would mean that two records share one file.
    EXPECT_EQ(reported, 4u * kDocuments);
    EXPECT_EQ(ListFolder(dir / "out").size(), reported) << "none lost, no temporary file left";
}

// A run holds open only the folders its workers write into: with a folder
// per document, many more documents than a process may open files (a
// desktop's soft limit is 1024) all get their folders and pictures.
TEST(ManyFoldersCli, MoreDocumentsThanOpenFilesWithAFolderEach) {
    TempDir dir;
    constexpr int kDocuments = 150;
    // The shell lowers its own limit to 64 open files and then replaces itself with the program,
    // which inherits the limit; the test process keeps its own. After the script, the first
    // argument becomes $0, here the program, and the rest become "$@", passed on unchanged. With
    // 150 documents, one descriptor kept per folder would exceed the limit.
    std::vector<std::string> args = {"-c", "ulimit -n 64 && exec \"$0\" \"$@\"", GLIMMERDOC_CLI, "-q", "-j", "4",
                                     "-f", "-o", dir / "out"};
    for (int i = 0; i < kDocuments; ++i) {
        const std::string path = dir / ("in/book" + std::to_string(i) + ".cbz");
        fs::create_directories(fs::path(path).parent_path());
        glimmer::test::WriteZip(path, {{"1.png", "picture " + std::to_string(i)}});
        args.push_back(path);
    }
    const ProgramRun run = glimmer::test::RunProgram("/bin/sh", args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ListFolder(dir / "out").size(), static_cast<std::size_t>(kDocuments));
    EXPECT_EQ(glimmer::test::ReadFile(dir / "out/book149/1.png"), "picture 149");
}

// The bar makes way for every line printed on its terminal and comes back
// after it; a stream that is not the terminal never sees it.
TEST_F(CliTest, ProgressBarMakesWayForEveryLine) {
    glimmer::test::WriteFile(dir / "in/damaged.docx", "not a ZIP archive");
    // These strings are kept in variables because argv stores bare pointers into them, which must
    // stay valid through the three runs below.
    const std::string damaged = dir / "in/damaged.docx";
    const std::string story = dir / "in/story.epub";
    const std::string output = dir / "out";
    // A single worker makes the order of lines and bar updates predictable, which the exact
    // comparisons below depend on. The damaged document comes first, so its message appears while
    // the bar still shows 0.
    const char* argv[] = {"glimmerdoc-cli", "-j", "1", "-o", output.c_str(), damaged.c_str(), story.c_str()};
    constexpr int argc = 7;

    // The same run without a terminal gives the lines themselves.
    std::stringstream in, plainOut, plainErr;
    ASSERT_EQ(glimmer::cli::RunCli(argc, argv, {in, plainOut, plainErr}), 1);
    ASSERT_NE(plainErr.str(), "");
    const std::vector<std::string> log = glimmer::test::Lines(plainOut.str());
    // One line for each document and then the headline; log[2] below is that headline.
    ASSERT_EQ(log.size(), 3u) << plainOut.str();

    // The bar is 30 cells wide and there are two documents, so each finished one fills 15: bar(1)
    // is 15 "#", 15 "." and "1/2 documents". Another number of documents would need another
    // factor.
    auto bar = [](int done) {
        return "\r[" + std::string(static_cast<std::size_t>(done * 15), '#') +
               std::string(static_cast<std::size_t>(30 - done * 15), '.') + "] " + std::to_string(done) +
               "/2 documents";
    };
    // A carriage return moves to the start of the line, and the escape sequence erases from there
    // to its end.
    const std::string clear = "\r\033[K";

    // Standard output and standard error on one terminal.
    std::stringstream terminal;
    glimmer::cli::CliEnvironment both{in, terminal, terminal, true, nullptr, true};
    EXPECT_EQ(glimmer::cli::RunCli(argc, argv, both), 1);
    // Each line of text is preceded by a clear and followed by the same bar again. The count moves
    // on before the document's own line is printed, so bar(1) is already there when log[0] comes.
    // The headline is last and no bar is drawn after it.
    EXPECT_EQ(terminal.str(), bar(0) + clear + plainErr.str() + bar(0) +          //
                                  bar(1) + clear + log[0] + "\n" + bar(1) +       //
                                  bar(2) + clear + log[1] + "\n" + bar(2) +       //
                                  clear + log[2] + "\n");

    // Standard output into a pipe: its lines need no room on the terminal.
    std::stringstream piped, err;
    glimmer::cli::CliEnvironment split{in, piped, err, true, nullptr, false};
    EXPECT_EQ(glimmer::cli::RunCli(argc, argv, split), 1);
    EXPECT_EQ(piped.str(), plainOut.str());
    // Only the message on standard error still needs room, so it alone is wrapped in a clear and a
    // redraw. The bar then moves on to 1 and 2 without interruption and is erased at the end.
    EXPECT_EQ(err.str(), bar(0) + clear + plainErr.str() + bar(0) + bar(1) + bar(2) + clear);
}

}  // namespace

namespace {

TEST(EmbeddedCli, EmbeddedDocumentsAreReadUnlessLeftOut) {
    const std::string report = std::string(GLIMMERDOC_TEST_DATA) + "/embedded/report-with-sheet.docx";
    TempDir dir;
    const ProgramRun with = RunCli({"-o", dir / "with", report});
    EXPECT_EQ(with.exitCode, 0) << with.err;
    // The picture inside the embedded workbook carries both names, that of the outer document and
    // that of the embedded one, so its origin can be read from the file name.
    EXPECT_EQ(ListFolder(dir / "with"),
              (std::vector<std::string>{"report-with-sheet.docx-image1.png", "report-with-sheet.docx-image2.emf",
                                        "report-with-sheet.docx-oleObject1.xlsx-image1.png"}));
    const ProgramRun without = RunCli({"-o", dir / "without", "--no-embedded", report});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    // Leaving out embedded documents removes that third file only; the document's own two pictures
    // keep the same names, and the run still counts as complete.
    EXPECT_EQ(ListFolder(dir / "without"),
              (std::vector<std::string>{"report-with-sheet.docx-image1.png", "report-with-sheet.docx-image2.emf"}));
}

}  // namespace
