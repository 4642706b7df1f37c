// Resuming a run from its journal: a run killed with SIGKILL at a random
// document and then resumed gives the files and the records of a run that was
// never stopped, every document recorded once; after a complete run, a
// changed document is the only one done again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "CliProgram.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::test::ProgramRun;
using glimmer::test::RunCli;
using glimmer::test::TempDir;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Enough pictures that one document's record is longer than the smallest
// pipe buffer: a run whose output is not read cannot get more than a record
// ahead of its reader, so it cannot end before the test kills it.
constexpr int kPictures = 24;

// Documents in folders of ten, the first two names of every folder the same
// as in the others; word-processing documents and comic-book archives in
// turn. The seed makes the pictures' bytes (and their length) differ.
std::vector<std::string> MakeDocuments(const fs::path& root, int count,
                                       const std::string& seed = "") {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = root / ("f" + std::to_string(i / 10));
        fs::create_directories(folder);
        const bool docx = i % 2 == 0;
        const std::string stem =
            i % 10 < 2 ? "same" + std::to_string(i % 10) : "doc" + std::to_string(i);
        const fs::path path = folder / (stem + (docx ? ".docx" : ".cbz"));
        std::vector<glimmer::test::ZipEntry> entries;
        if (docx) entries.push_back({"word/document.xml", "<w:document/>"});
        for (int p = 1; p <= kPictures; ++p) {
            const std::string name =
                (docx ? "word/media/image" : "page") + std::to_string(p) + ".png";
            entries.push_back({name, glimmer::test::PictureBytes(seed + std::to_string(i) + "-" +
                                                                 std::to_string(p))});
        }
        glimmer::test::WriteZip(path, entries);
        paths.push_back(path.string());
    }
    return paths;
}

std::string WriteList(const TempDir& dir, const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += path + "\n";
    glimmer::test::WriteFile(dir / "list.txt", text);
    return dir / "list.txt";
}

// The records of a journal or a --json-lines output. A last line without its
// line end is one a kill cut short and is left out; any other line that is
// not JSON is a fault, or counted in unreadable when that is given.
std::vector<json> Records(const std::string& text, int* unreadable = nullptr) {
    return glimmer::test::JsonRecords(text, unreadable);
}

std::vector<json> OfKind(const std::vector<json>& records, const std::string& kind) {
    std::vector<json> found;
    for (const json& record : records)
        if (record.value("record", "") == kind) found.push_back(record);
    return found;
}

using glimmer::test::FilesBelow;

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

// The same files with the same bytes, the names listed when they differ.
void ExpectSameFiles(const fs::path& got, const fs::path& expected) {
    const auto gotFiles = FilesBelow(got), expectedFiles = FilesBelow(expected);
    ASSERT_EQ(Names(gotFiles), Names(expectedFiles));
    for (const auto& [name, bytes] : expectedFiles)
        EXPECT_TRUE(gotFiles.at(name) == bytes) << name << " differs";
}

// What a document record says of its outcome, with the pictures' paths made
// relative to the run's output folder, so that two runs into two folders
// compare.
json Outcome(const json& record, const fs::path& out) {
    json pictures = json::array();
    for (const json& picture : record.at("pictures")) {
        const fs::path path = picture.at("path").get<std::string>();
        pictures.push_back(
            {{"path", (path.is_absolute() ? path.lexically_relative(out) : path).string()},
             {"bytes", picture.at("bytes")},
             {"sha256", picture.at("sha256")}});
    }
    return {{"index", record.at("index")},
            {"status", record.at("status")},
            {"image_count", record.at("image_count")},
            {"pictures", pictures}};
}

std::size_t LineCount(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) return 0;
    const std::string text = glimmer::test::ReadFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

unsigned Seed() {
    // GLIMMERDOC_TEST_SEED repeats a run that failed.
    if (const char* given = std::getenv("GLIMMERDOC_TEST_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

// Runs the program with its output into a pipe the test reads a line at a
// time, and kills it with SIGKILL once the journal holds `lines` lines.
// Returns its exit status (128 + 9 when the kill ended it).
int RunAndKill(const std::vector<std::string>& args, const fs::path& journal, std::size_t lines,
               const std::string& err) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    ::fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
    std::vector<std::string> all{GLIMMERDOC_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(e, 2);
        ::execv(GLIMMERDOC_CLI, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char c = 0;
    while (LineCount(journal) < lines) {
        ssize_t n;
        while ((n = ::read(pipeFds[0], &c, 1)) == 1 && c != '\n') {
        }
        if (n != 1) break;  // the output ended: the run did
    }
    ::kill(pid, SIGKILL);
    ::close(pipeFds[0]);
    return glimmer::test::WaitForExit(pid, Clock::now() + std::chrono::seconds(60));
}

TEST(Resume, ARunKilledAtARandomDocumentAndResumedGivesTheFilesOfAWholeRun) {
    constexpr int kDocuments = 40;
    TempDir dir;
    const std::string list = WriteList(dir, MakeDocuments(dir.path() / "in", kDocuments));
    const std::string journal = dir / "journal", wholeJournal = dir / "whole-journal";
    const std::string out = dir / "out", whole = dir / "whole";

    const ProgramRun uninterrupted = RunCli(
        {"-j", "2", "--json-lines", "--journal", wholeJournal, "--files-from", list, "-o", whole});
    ASSERT_EQ(uninterrupted.exitCode, 0) << uninterrupted.err;

    const unsigned seed = Seed();
    std::mt19937 random(seed);
    const std::size_t lines = std::uniform_int_distribution<std::size_t>(1, kDocuments - 1)(random);
    std::printf(
        "seed %u (GLIMMERDOC_TEST_SEED=%u repeats it): killed once the journal holds %zu lines\n",
        seed, seed, lines);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", killed at " + std::to_string(lines) +
                 " journal lines");

    const int killed = RunAndKill(
        {"-j", "2", "--json-lines", "--journal", journal, "--files-from", list, "-o", out}, journal,
        lines, dir / "killed-err");
    ASSERT_EQ(killed, 128 + SIGKILL)
        << "the run ended before the kill: " << glimmer::test::ReadFile(dir / "killed-err");
    std::size_t ended = 0, recorded = 0;
    for (const json& record : OfKind(Records(glimmer::test::ReadFile(journal)), "document"))
        if (record.at("status") != "stopped") {
            ++ended;
            recorded += record.at("pictures").size();
        }
    ASSERT_LT(ended, static_cast<std::size_t>(kDocuments)) << "the journal ran ahead of the output";
    // Files of documents in progress, or done but not yet recorded: the
    // resumed run must write them again into the same names.
    std::printf("%zu documents ended; %zu files on disk beside the %zu pictures recorded\n", ended,
                FilesBelow(out).size() - recorded, recorded);

    const ProgramRun resumed = RunCli({"-j", "2", "--json-lines", "--journal", journal, "--resume",
                                       "--files-from", list, "-o", out});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    const std::vector<json> printed = Records(resumed.out);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back().value("record", ""), "totals") << resumed.out;
    EXPECT_EQ(printed.back().value("skipped", -1), static_cast<int>(ended)) << printed.back();
    EXPECT_EQ(OfKind(printed, "document").size(), kDocuments - ended)
        << "every document not skipped is done";

    ExpectSameFiles(out, whole);

    // The journal names every document once, as the uninterrupted run's does.
    std::map<std::string, json> expected, got;
    for (const json& record : OfKind(Records(glimmer::test::ReadFile(wholeJournal)), "document"))
        expected[record.at("path")] = Outcome(record, whole);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kDocuments));
    for (const json& record : OfKind(Records(glimmer::test::ReadFile(journal)), "document")) {
        const std::string path = record.at("path");
        EXPECT_TRUE(got.emplace(path, Outcome(record, out)).second) << path << " is recorded twice";
    }
    EXPECT_EQ(got, expected);
}

// After a complete run, one document changes; a resumed run does only it,
// into the names it had.
struct Change {
    const char* name;
    bool newBytes;  // else the same bytes under a new modification time
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

class ResumeAfterAChange : public testing::TestWithParam<Change> {};

TEST_P(ResumeAfterAChange, DoesOnlyTheChangedDocument) {
    constexpr int kDocuments = 12, kChanged = 5;  // 0-based
    TempDir dir;
    std::vector<std::string> paths = MakeDocuments(dir.path() / "in", kDocuments);
    const std::string list = WriteList(dir, paths);
    const std::string journal = dir / "journal", out = dir / "out";
    const std::vector<std::string> args = {
        "-j", "2", "--json-lines", "--journal", journal, "--files-from", list, "-o", out};
    const ProgramRun first = RunCli(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;

    const std::string changed = paths[kChanged];
    struct stat before {};
    ASSERT_EQ(::stat(changed.c_str(), &before), 0);
    if (GetParam().newBytes) {
        // The same document made again with other, longer pictures.
        const std::string keep = changed + ".keep";
        fs::rename(changed, keep);
        TempDir other;
        const std::string remade = MakeDocuments(other.path(), kDocuments, "changed-")[kChanged];
        fs::copy_file(remade, changed);
        fs::remove(keep);
    }
    const timespec times[2] = {{before.st_atim.tv_sec, 0}, {before.st_mtim.tv_sec + 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(changed.c_str(), &after), 0);

    std::vector<std::string> resumeArgs = args;
    resumeArgs.push_back("--resume");
    const ProgramRun resumed = RunCli(resumeArgs);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    const std::vector<json> printed = Records(resumed.out);
    const std::vector<json> documents = OfKind(printed, "document");
    ASSERT_EQ(documents.size(), 1u) << resumed.out;
    EXPECT_EQ(documents[0].at("path"), changed);
    EXPECT_EQ(documents[0].at("index"), kChanged + 1);
    EXPECT_EQ(documents[0].at("size"), after.st_size);
    EXPECT_EQ(documents[0].at("mtime_ns"),
              static_cast<long long>(after.st_mtim.tv_sec) * 1000000000LL + after.st_mtim.tv_nsec);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back().value("record", ""), "totals");
    EXPECT_EQ(printed.back().value("skipped", -1), kDocuments - 1) << printed.back();

    // The pictures are those of the documents as they are now, in the names
    // of the first run: no copy beside the old ones.
    const ProgramRun fresh = RunCli({"-j", "2", "--files-from", list, "-o", dir / "fresh"});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    ExpectSameFiles(out, dir / "fresh");
}

INSTANTIATE_TEST_SUITE_P(Changes, ResumeAfterAChange,
                         testing::Values(Change{"NewBytes", true},
                                         Change{"NewModificationTime", false}),
                         [](const testing::TestParamInfo<Change>& info) {
                             return std::string(info.param.name);
                         });

// A crash while a record was written leaves half a line: the resumed run
// passes over it, does that document again, and starts its own records on a
// line of their own, so that the next resume reads them all.
TEST(Resume, ALineCutByACrashIsPassedOverAndItsDocumentDoneAgain) {
    constexpr int kDocuments = 6;
    TempDir dir;
    const std::string list = WriteList(dir, MakeDocuments(dir.path() / "in", kDocuments));
    const std::string journal = dir / "journal";
    const std::vector<std::string> args = {"-j",    "1",        "--json-lines", "--journal",
                                           journal, "--resume", "--files-from", list,
                                           "-o",    dir / "out"};
    const ProgramRun first = RunCli(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string text = glimmer::test::ReadFile(journal);
    ASSERT_GT(text.size(), 2u);
    const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    const std::string cutPath = json::parse(text.substr(lastLine)).at("path");
    glimmer::test::WriteFile(journal, text.substr(0, lastLine + (text.size() - lastLine) / 2));

    const ProgramRun resumed = RunCli(args);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("passed over"), std::string::npos) << resumed.err;
    const std::vector<json> printed = Records(resumed.out);
    const std::vector<json> documents = OfKind(printed, "document");
    ASSERT_EQ(documents.size(), 1u) << resumed.out;
    EXPECT_EQ(documents[0].at("path"), cutPath);
    EXPECT_EQ(printed.back().value("skipped", -1), kDocuments - 1);

    int unreadable = 0;
    const std::vector<json> records = Records(glimmer::test::ReadFile(journal), &unreadable);
    EXPECT_EQ(unreadable, 1) << "only the cut line is no record";
    EXPECT_EQ(OfKind(records, "run").size(), 2u) << "the second run's record is a line of its own";
    const ProgramRun again = RunCli(args);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(OfKind(Records(again.out), "document").size(), 0u) << again.out;
    EXPECT_EQ(Records(again.out).back().value("skipped", -1), kDocuments);
    EXPECT_EQ(FilesBelow(dir / "out").size(), static_cast<std::size_t>(kDocuments * kPictures));
}

TEST(Resume, WithoutAJournalIsAUsageError) {
    TempDir dir;
    const std::string document = MakeDocuments(dir.path() / "in", 1)[0];
    const ProgramRun run = RunCli({"--resume", "-o", dir / "out", document});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("--journal"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << "nothing is written";
}

}  // namespace
