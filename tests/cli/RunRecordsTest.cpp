// The reports of a run that flows: --json-lines records, the parts of a list
// (--shard) and what -q still says.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "CliProgram.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::test::ProgramRun;
using glimmer::test::RunCli;
using glimmer::test::TempDir;
using nlohmann::json;

// No counter is passed here. The journal test below calls JsonRecords itself, because it expects
// one unreadable line.
std::vector<json> Records(const std::string& out) { return glimmer::test::JsonRecords(out); }

using glimmer::test::FilesBelow;

// SetUp runs anew for each test in a fresh folder. It leaves nine documents, four kinds in two
// folders plus the broken one, and a list file that names them all.
class RunRecords : public testing::Test {
protected:
    void SetUp() override {
        // Real documents of four kinds, twice over in two folders (the
        // second of each name is named apart), and one that is no ZIP.
        for (const char* folder : {"in/a", "in/b"}) {
            fs::create_directories(dir / folder);
            for (const char* name : {"field-report.docx", "travel-notes.odt", "story.epub", "harbour-comic.cbz"})
                fs::copy_file(fs::path(GLIMMERDOC_SAMPLES) / name, fs::path(dir / folder) / name);
        }
        // The extension gets the file taken up as a document, and its content then fails as an
        // archive.
        glimmer::test::WriteFile(dir / "in/a/broken.docx", "no ZIP archive at all");
        std::string list;
        // The iterator's order is unspecified, so no test may assume which document has which
        // place. Each reads the place from the record's index instead.
        for (const auto& entry : fs::recursive_directory_iterator(dir / "in"))
            if (entry.is_regular_file()) list += entry.path().string() + "\n";
        // The list is written once and lies outside "in", so it does not name itself and all runs
        // of a test see the same order.
        glimmer::test::WriteFile(dir / "list", list);
    }
    TempDir dir;
};

TEST_F(RunRecords, JsonLinesGiveTheRunEachDocumentOnceAndTheTotals) {
    // With three workers the records may come in any order, so they are matched by index with the
    // report of a run with one worker.
    ProgramRun lines = RunCli({"--json-lines", "-j", "3", "-o", dir / "lines", "--files-from", dir / "list"});
    EXPECT_EQ(lines.exitCode, 1) << "broken.docx is damaged";
    ProgramRun whole = RunCli({"--json", "-j", "1", "-o", dir / "whole", "--files-from", dir / "list"});
    const json report = json::parse(whole.out);
    const std::vector<json> records = Records(lines.out);
    // Nine documents between the run record and the totals record.
    ASSERT_EQ(records.size(), 9u + 2u) << lines.out;
    EXPECT_EQ(records.front()["record"], "run");
    EXPECT_EQ(records.front()["schema"], report["schema"]);
    EXPECT_EQ(records.front()["documents"], 9);
    EXPECT_EQ(records.front()["options"]["output"], std::string(dir / "lines"));
    EXPECT_EQ(records.back()["record"], "totals");
    // Each document once, at its place of the list, as --json gives it.
    std::set<int> places;
    // Skips the first and the last record. Writing i + 1 < size() avoids subtracting from an
    // unsigned size.
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        json record = records[i];
        ASSERT_EQ(record["record"], "document");
        const int index = record["index"];
        EXPECT_TRUE(places.insert(index).second) << "twice: " << index;
        EXPECT_EQ(record["size"], fs::file_size(record["path"].get<std::string>()));
        EXPECT_TRUE(record["mtime_ns"].is_number_integer());
        // The index counts from 1 and the report's array from 0, so index 9 is element 8.
        json expected = report["documents"][static_cast<std::size_t>(index - 1)];
        // These keys exist only in the line records; without them the two forms must be equal.
        for (const char* key : {"record", "index", "size", "mtime_ns"}) record.erase(key);
        // The two runs wrote into different folders.
        std::string text = record.dump();
        // The folder is replaced in the dumped text, so every path is reached wherever it stands
        // in the record. The loop ends because the new path does not contain the old one.
        for (std::size_t at; (at = text.find(std::string(dir / "lines"))) != std::string::npos;)
            text.replace(at, std::string(dir / "lines").size(), std::string(dir / "whole"));
        EXPECT_EQ(json::parse(text), expected) << "place " << index;
    }
    EXPECT_EQ(places.size(), 9u);
    json totals = records.back();
    totals.erase("record");
    // The totals record also carries what --json keeps at its top level, so both keys are added
    // before comparing.
    json expectedTotals = report["totals"];
    expectedTotals["missing"] = report["missing"];
    expectedTotals["headline"] = report["headline"];
    EXPECT_EQ(totals, expectedTotals);
    EXPECT_EQ(totals["not_read_in_full"], 1);
    EXPECT_EQ(totals["statuses"], json({{"ok", 8}, {"damaged", 1}}));
    EXPECT_EQ(totals["headline"], "16 images extracted from 8 documents! 1 of 9 documents could not be read in full.");
}

TEST_F(RunRecords, ShardsIntoOneFolderWriteWhatOneRunWrites) {
    // The measure for the shards: one run over the whole list. Its exit code is not checked, since
    // broken.docx is among the documents.
    ProgramRun one = RunCli({"-q", "-o", dir / "one", "--files-from", dir / "list"});
    std::set<int> places;
    for (int shard = 0; shard < 3; ++shard) {
        ProgramRun part = RunCli({"--json-lines", "--shard", std::to_string(shard) + "/3", "-o", dir / "parts",
                                  "--files-from", dir / "list"});
        for (const json& record : Records(part.out))
            if (record["record"] == "document") {
                const int index = record["index"];
                // Shards count from 0 and deal out the places in turn: index 5 gives (5 - 1) % 3 =
                // 1 and belongs to shard 1.
                EXPECT_EQ((index - 1) % 3, shard) << index;
                // The set lives across all three runs, so a place done by two shards fails here,
                // and the size check after the loop finds one that none did.
                EXPECT_TRUE(places.insert(index).second) << index;
            }
    }
    EXPECT_EQ(places.size(), 9u);
    const auto files = FilesBelow(dir / "one");
    EXPECT_EQ(files.size(), 16u);
    // The maps hold names and contents, so both must agree.
    EXPECT_EQ(FilesBelow(dir / "parts"), files);
    // The two files named story.epub may fall to different shards. The "(2)" must therefore come
    // from the whole list, not from what one shard has processed.
    EXPECT_TRUE(files.count("story (2).epub-image0001.jpg")) << "the second story.epub named apart in both";
}

TEST_F(RunRecords, ADocumentNamedAgainIsDoneOnce) {
    // By a folder and by the list, and spelled another way.
    ProgramRun r = RunCli({"--json-lines", "-o", dir / "out", dir / "in/a", dir / "in/b/../a/story.epub",
                           "--files-from", dir / "list"});
    const std::vector<json> records = Records(r.out);
    ASSERT_FALSE(records.empty());
    // The folder gives 5 documents, the other spelling 1 and the list 9. These 15 mentions name 9
    // files.
    EXPECT_EQ(records.front()["documents"], 9);
    EXPECT_EQ(records.back()["documents"], 9);
}

TEST_F(RunRecords, QuietStillSaysEachDocumentNotReadInFull) {
    ProgramRun r = RunCli({"-q", "-o", dir / "out", "--files-from", dir / "list"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // Compared in full, so the error output may hold nothing about the eight documents that were
    // read.
    EXPECT_EQ(r.err, "glimmerdoc-cli: " + std::string(dir / "in/a/broken.docx") +
                         ": damaged: not a readable ZIP archive (Not a zip archive)\n");
    // Without -q the log line says the same.
    ProgramRun loud = RunCli({"-o", dir / "loud", dir / "in/a/broken.docx"});
    EXPECT_EQ(loud.out, "[broken.docx] damaged: not a readable ZIP archive (Not a zip archive)\n"
                        "No images to extract... The document could not be read in full.\n");
}

TEST_F(RunRecords, AJournalLineCutByACrashIsPassedOver) {
    ASSERT_EQ(RunCli({"-q", "-o", dir / "out", "--journal", dir / "journal", dir / "in/a/story.epub",
                      dir / "in/a/harbour-comic.cbz"})
                  .exitCode,
              0);
    // A record cut short, as a power cut leaves it.
    std::string journal = glimmer::test::ReadFile(dir / "journal");
    // The added text stops inside a key and has no line end, so whatever is written next must
    // first end that line.
    glimmer::test::WriteFile(dir / "journal", journal + R"({"record":"document","index":2,"pa)");
    ProgramRun resumed = RunCli({"-o", dir / "out", "--journal", dir / "journal", "--resume", dir / "in/a/story.epub",
                                 dir / "in/a/harbour-comic.cbz", dir / "in/b/story.epub"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("holds 1 line(s) that are no record"), std::string::npos) << resumed.err;
    // The first story.epub is skipped but still takes its name, so the new one is named "story
    // (2).epub" as in a full run.
    EXPECT_EQ(resumed.out, "[story (2).epub] 2 images extracted!\n"
                           "2 images extracted! 2 documents skipped: the journal says they ended.\n");
    // The next run's records start lines of their own.
    int unreadable = 0;
    const std::vector<json> records = glimmer::test::JsonRecords(glimmer::test::ReadFile(dir / "journal"), &unreadable);
    const auto documents = std::count_if(records.begin(), records.end(),
                                         [](const json& record) { return record["record"] == "document"; });
    // The cut line stays in the journal and must remain the only unreadable one. A record joined
    // to it would be lost along with it.
    EXPECT_EQ(unreadable, 1);
    // Two documents from the first run and one from the resumed run; the skipped ones are not
    // recorded again.
    EXPECT_EQ(documents, 3);
    // With every document done, there is nothing to look for.
    ProgramRun again = RunCli({"-o", dir / "out", "--journal", dir / "journal", "--resume", dir / "in/a/story.epub",
                               dir / "in/a/harbour-comic.cbz", dir / "in/b/story.epub"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "No document was left to do. 3 documents skipped: the journal says they ended.\n");
}

TEST(RunRecordsUsage, PathsThatNameNothingAreSaidOnce) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    glimmer::test::WriteFile(dir / "list", std::string(dir / "gone.odt") + "\n");
    // Only missing paths: each is said, and nothing more.
    ProgramRun gone = RunCli({dir / "gone.docx", "--files-from", dir / "list"});
    // Missing paths alone end with 2, and the exact comparison below shows that no usage hint
    // follows. The path on the command line is named before the one from the list.
    EXPECT_EQ(gone.exitCode, 2);
    EXPECT_EQ(gone.err, "glimmerdoc-cli: no such file or folder: " + std::string(dir / "gone.docx") +
                            "\nglimmerdoc-cli: no such file or folder: " + std::string(dir / "gone.odt") + "\n");
    // A folder without documents is no mistake of a path: the run says what it found.
    ProgramRun empty = RunCli({dir / "empty", dir / "gone.docx"});
    // The folder exists, so the search takes place and its empty result is reported after the
    // missing path.
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(empty.err, "glimmerdoc-cli: no such file or folder: " + std::string(dir / "gone.docx") +
                             "\nglimmerdoc-cli: no supported document found\n");
}

TEST(RunRecordsUsage, WrongPartsAndFormsAreUsageErrors) {
    TempDir dir;
    // The file exists, so the exit code 2 cannot come from a missing path, which gives the same
    // code.
    glimmer::test::WriteFile(dir / "a.docx", "x");
    // Shards count from 0, so 3/3 is one past the last and 1/0 has no parts at all. The long
    // number does not fit in 64 bits. The first and last cases are pairs of options that exclude
    // each other.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--json", "--json-lines"},
                                               {"--shard", "3/3"},
                                               {"--shard", "1/0"},
                                               {"--shard", "a/2"},
                                               {"--shard", "2"},
                                               {"--shard", "-1/3"},
                                               {"--shard", "1/99999999999999999999"},
                                               {"--list", "--manifest", dir / "sums"}}) {
        std::vector<std::string> all = args;
        all.push_back(dir / "a.docx");
        const ProgramRun r = RunCli(all);
        EXPECT_EQ(r.exitCode, 2) << args.back() << ": " << r.err;
        // The hint is what tells a usage error from the other endings with code 2.
        EXPECT_NE(r.err.find("Try 'glimmerdoc-cli --help'"), std::string::npos) << r.err;
    }
}

}  // namespace
