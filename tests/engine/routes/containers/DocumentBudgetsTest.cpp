// Hostile documents against the budgets every document runs under: files,
// empty files against the output limit, notes, embedded documents, the bytes
// copied into the work folder, a path the kernel does not take. Each input is
// made here; each case runs in a child process so that its own time and peak
// memory are measured, and the bounds are stated beside the case.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "JobContext.h"
#include "PicturePlacement.h"
#include "TestSupport.h"

using namespace glimmer;
using test::ZipEntry;

namespace {

// What a child's run told: its status, its notes, its pictures, and what it cost.
struct Outcome {
    int status = -1;
    std::int64_t pictures = -1;
    std::vector<std::string> notes;
    double seconds = 0;
    long peakKiB = 0;
};

bool HasNoteWith(const Outcome& run, const std::string& text) {
    return std::any_of(run.notes.begin(), run.notes.end(),
                       [&](const std::string& note) { return note.find(text) != std::string::npos; });
}

// Runs the document in a child process, which writes what its job ended
// with to a file; the child's peak resident size comes from getrusage.
// fileSizeLimit: when set, no file the child writes may grow past it (a
// work folder that takes no more).
Outcome RunInChild(const EngineOptions& options, const std::string& document, const std::string& out,
                   const std::string& report, rlim_t fileSizeLimit = 0) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (fileSizeLimit != 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit {fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ExtractionJob job = test::RunDocument(ExtractionEngine(options), document, out, "doc", 0);
        std::ofstream file(report, std::ios::binary);
        file << static_cast<int>(job.Status) << '\n' << job.ImageCount << '\n';
        for (const std::string& note : job.Notes) file << note << '\n';
        file.close();
        ::_exit(file ? 0 : 1);
    }
    Outcome run;
    int wstatus = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &wstatus, 0, &usage) != child || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
        ADD_FAILURE() << "the child run of " << document << " did not end well";
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    std::ifstream file(report, std::ios::binary);
    std::string line;
    std::getline(file, line);
    run.status = std::stoi(line);
    std::getline(file, line);
    run.pictures = std::stoll(line);
    while (std::getline(file, line)) run.notes.push_back(line);
    return run;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

class DocumentBudgetsTest : public testing::Test {
protected:
    std::string Zip(const std::string& name, const std::vector<ZipEntry>& entries) {
        test::WriteZip(dir / name, entries);
        return dir / name;
    }
    // A Word document with a picture of its own and copies of inner in its
    // embeddings folder.
    std::string WordWith(const std::string& name, const std::string& inner, int copies) {
        std::vector<ZipEntry> entries{{"word/media/image.png", test::PictureBytes(name)}};
        for (int i = 0; i < copies; ++i)
            entries.push_back({"word/embeddings/e" + std::to_string(i) + ".docx", inner, true});
        return Zip(name, entries);
    }
    // A tree of Word documents copies wide at every level, levels deep
    // below the outer one.
    std::string Tree(int copies, int levels) {
        std::string inner = test::ReadFile(WordWith("leaf.docx", "", 0));
        for (int level = 1; level < levels; ++level) inner = test::ReadFile(WordWith("level.docx", inner, copies));
        return WordWith("tree.docx", inner, copies);
    }

    test::TempDir dir;
    test::TempDir work;
    EngineOptions options = test::TestOptions(work.str(), "");
};

TEST_F(DocumentBudgetsTest, HostileDocumentsEndWithTheirStatusAndNoteWithinTheirBounds) {
    const std::vector<ZipEntry> noEntries;
    auto empties = [](int count) {
        std::vector<ZipEntry> entries;
        for (int i = 0; i < count; ++i) entries.push_back({"p" + std::to_string(i) + ".png", ""});
        return entries;
    };
    std::vector<ZipEntry> locked;
    for (int i = 0; i < 3000; ++i) locked.push_back({"l" + std::to_string(i) + ".png", "x", false, true});
    locked.push_back({"own.png", test::PictureBytes("own")});
    const std::string big = RandomBytes(60000, 1);  // does not pack smaller
    const std::string inner = test::ReadFile(Zip("in.xlsx", {{"xl/media/image1.png", big, true}}));
    const std::string cut = inner.substr(0, inner.size() / 2);

    struct Case {
        const char* what;
        std::string document;
        std::function<void(EngineOptions&)> set;
        JobStatus status;
        std::int64_t pictures;
        std::string note;
        double seconds;  // the most the run may take
        long peakMiB;    // the most resident memory the child may reach above a sound document's run
        rlim_t fileSizeLimit = 0;
    };
    const std::vector<Case> cases{
        {"empty files count as a block each against the output limit", Zip("empty.cbz", empties(10)),
         [](EngineOptions& o) { o.MaxOutputBytes = 3 * 4096 + 100; }, JobStatus::Partial, 3,
         "p3.png: the document's output limit of 12388 bytes was reached; it and the rest of the document are left out",
         10, 64},
        {"the files budget ends the document", Zip("many.cbz", empties(2000)),
         [](EngineOptions& o) { o.MaxFilesPerDocument = 500; }, JobStatus::Partial, 500,
         "p500.png: the document's budget of 500 files was reached; it and the rest of the document are left out", 20,
         64},
        {"notes past the cap are summed up", Zip("locked.cbz", locked), [](EngineOptions&) {}, JobStatus::Partial, 1,
         "and 2000 more notes", 20, 64},
        {"the embedded documents budget stops a tree of copies", Tree(8, 4), [](EngineOptions&) {},
         JobStatus::Partial, 1001, "the document's budget of 1000 embedded documents was reached", 60, 128},
        {"a work copy counts against the output limit",
         Zip("copied.docx", {{"word/media/image1.png", test::PictureBytes("own")}, {"word/embeddings/in.xlsx", inner, true}}),
         [&](EngineOptions& o) { o.MaxOutputBytes = inner.size() + big.size() - 100; }, JobStatus::Partial, 1,
         "word/embeddings/in.xlsx: xl/media/image1.png: the document's output limit", 10, 64},
        {"an embedded document past the output limit leaves its parent partial",
         Zip("past.docx", {{"word/media/image1.png", test::PictureBytes("own")}, {"word/embeddings/in.xlsx", inner, true}}),
         [](EngineOptions& o) { o.MaxOutputBytes = 30000; }, JobStatus::Partial, 1,
         "word/embeddings/in.xlsx: an embedded document larger than what is left of the output limit", 10, 64},
        {"a damaged embedded document leaves its parent partial",
         Zip("cut.docx", {{"word/media/image1.png", test::PictureBytes("own")}, {"word/embeddings/cut.xlsx", cut, true}}),
         [](EngineOptions&) {}, JobStatus::Partial, 1, "word/embeddings/cut.xlsx", 10, 64},
        {"an embedded document the work folder cannot take leaves its parent partial",
         Zip("full.docx", {{"word/media/image1.png", test::PictureBytes("own")}, {"word/embeddings/in.xlsx", inner, true}}),
         [](EngineOptions&) {}, JobStatus::Partial, 1,
         "word/embeddings/in.xlsx: the embedded document could not be copied out", 10, 64, 30000},
        {"a path longer than the kernel takes", "/" + std::string(PATH_MAX, 'a') + ".cbz", [](EngineOptions&) {},
         JobStatus::Unreadable, 0, "longer than the system takes", 10, 64},
    };
    // What a run of a sound document of one picture reaches: the process as
    // it is (and a sanitizer's own memory), not the document.
    const Outcome sound = RunInChild(options, Zip("sound.cbz", {{"page.png", test::PictureBytes("page")}}),
                                     dir / "sound", dir / "report");
    ASSERT_EQ(sound.status, static_cast<int>(JobStatus::Ok));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineOptions set = options;
        c.set(set);
        const std::string out = dir / ("out" + std::to_string(++n));
        const Outcome run = RunInChild(set, c.document, out, dir / "report", c.fileSizeLimit);
        EXPECT_EQ(run.status, static_cast<int>(c.status));
        EXPECT_EQ(run.pictures, c.pictures);
        EXPECT_TRUE(HasNoteWith(run, c.note)) << (run.notes.empty() ? "(no notes)" : run.notes.back());
        EXPECT_LT(run.seconds, c.seconds);
        EXPECT_LT(run.peakKiB - sound.peakKiB, c.peakMiB * 1024) << run.peakKiB << " KiB against " << sound.peakKiB;
        // Nothing but the pictures counted is left in the output.
        if (c.pictures > 0) {
            EXPECT_EQ(static_cast<std::int64_t>(test::ListFolder(out, true).size()), c.pictures);
        }
    }
}

TEST_F(DocumentBudgetsTest, NotesAreSaidOnceInOrderAndTheCapSumsUpOnlyDistinctOnes) {
    // A note said again, inside the cap or past it, is not said twice nor counted.
    EngineOptions capped = options;
    capped.MaxNotesPerDocument = 4;
    ExtractionJob job = BuildSingleDocumentJobList(dir / "some.cbz", dir / "out", "some", 0).jobs().front();
    RunOutput output(std::vector<ExtractionJob>{job});
    {
        JobContext context(job, capped, output);
        for (const char* note : {"b", "a", "b", "c", "a", "d", "e", "c", "f", "e", "f"}) context.AddNote(note);
        context.EnterEmbedded("word/embeddings/x.docx", "x.docx");
        context.AddNote("a");
        context.LeaveEmbedded();
        context.Finish();
    }
    EXPECT_EQ(job.Notes, (std::vector<std::string>{"b", "a", "c", "d", "and 3 more notes"}));

    // Many distinct notes, uncapped and capped: each is not compared with
    // every earlier one (320,000 of them once took over a minute).
    for (const std::uint64_t cap : {std::uint64_t{0}, std::uint64_t{1000}}) {
        EngineOptions set = options;
        set.MaxNotesPerDocument = cap;
        ExtractionJob many = BuildSingleDocumentJobList(dir / "many.cbz", dir / "out", "many", 0).jobs().front();
        const auto start = std::chrono::steady_clock::now();
        {
            JobContext context(many, set, output);
            for (int i = 0; i < 320000; ++i) context.AddNote("n" + std::to_string(i) + ".png: encrypted; left out");
            for (int i = 0; i < 320000; i += 7) context.AddNote("n" + std::to_string(i) + ".png: encrypted; left out");
            context.Finish();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0) << "cap " << cap;  // once over a minute
        if (cap == 0) {
            EXPECT_EQ(many.Notes.size(), 320000u);
            EXPECT_EQ(many.Notes.back(), "n319999.png: encrypted; left out");
        } else {
            ASSERT_EQ(many.Notes.size(), 1001u);
            EXPECT_EQ(many.Notes[999], "n999.png: encrypted; left out");
            EXPECT_EQ(many.Notes.back(), "and 319000 more notes");
        }
    }
}

TEST_F(DocumentBudgetsTest, AStopDuringAnEmbeddedTreeEndsTheRunWithinASecond) {
    const std::string tree = Tree(8, 4);
    std::atomic<bool> stop{false};
    EngineOptions unbounded = options;
    unbounded.MaxEmbeddedDocuments = 0;
    unbounded.StopRequested = &stop;
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stoppedAt = std::chrono::steady_clock::now();
        stop = true;
    });
    const ExtractionJob job = test::RunDocument(ExtractionEngine(unbounded), tree, dir / "out", "s");
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_EQ(job.Status, JobStatus::Stopped);
    EXPECT_LT(std::chrono::duration<double>(ended - stoppedAt).count(), 1.0);
    EXPECT_GT(job.ImageCount, 0) << "the tree was still being read when the stop came";
}

}  // namespace
