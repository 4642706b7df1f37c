// A batch whose workers keep their converters running gives, job for job,
// what one converter process per document gives: the same statuses, notes
// and pictures; a document that crashes its worker's converter is reported
// as before and the worker's next document still converts; and no converter
// outlives the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "JobRunner.h"
#include "TestSupport.h"

using namespace glimmer;
namespace fs = std::filesystem;

namespace {

// What a job ended with, pictures by name and content.
struct Outcome {
    JobStatus status;
    std::vector<std::string> notes;
    std::vector<std::pair<std::string, std::string>> pictures;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << JobStatusName(o.status) << ", " << o.pictures.size() << " pictures, notes "
        << testing::PrintToString(o.notes);
}

// The processes this one started that still run (zombies too: nobody reaped them).
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid()) children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

std::vector<Outcome> RunBatch(const std::vector<std::string>& documents,
                              const std::string& appFolder, bool keepRunning, int parallel,
                              const fs::path& folder) {
    // The same folders for both ways, so that the notes name the same paths.
    const fs::path work = folder / "work";
    const fs::path out = folder / "out";
    fs::remove_all(work);
    fs::remove_all(out);
    fs::create_directories(work);
    std::vector<ExtractionJob> jobs;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        ExtractionJob job;
        job.DocumentPath = documents[i];
        job.OutputFolder = (out / std::to_string(i)).string();
        job.BaseName = fs::path(documents[i]).stem().string();
        jobs.push_back(job);
    }
    JobList list(std::move(jobs));
    EngineOptions options = test::TestOptions(work.string(), appFolder);
    options.KeepConvertersRunning = keepRunning;
    ExtractionEngine engine(options);
    RunCallbacks callbacks;
    callbacks.Parallel = parallel;
    RunJobs(list, engine, callbacks);
    std::vector<Outcome> outcomes;
    for (const ExtractionJob& job : list.jobs()) {
        Outcome outcome{job.Status, job.Notes, {}};
        for (const WrittenPicture& picture : job.Pictures)
            outcome.pictures.emplace_back(fs::path(picture.Path).filename().string(),
                                          test::ReadFile(picture.Path));
        outcomes.push_back(outcome);
    }
    return outcomes;
}

}  // namespace

TEST(KeptConverters, ABatchGivesWhatOneProcessPerDocumentGives) {
    const std::string data = GLIMMERDOC_TEST_DATA;
    test::TempDir folder;
    test::WriteFile(folder.path() / "plain.doc", "no compound file\n");
    // Every converter, twice each, with damaged and foreign documents between.
    const std::vector<std::string> documents = {
        data + "/doc/lo-pictures.doc", data + "/ppt/lo-pictures.ppt",
        data + "/xls/lo-pictures.xls", data + "/fb2/two-pictures.fb2",
        folder / "plain.doc",          data + "/doc/FloatingPictures.doc",
        data + "/fb2/truncated.fb2",   data + "/ppt/pictures.ppt",
        data + "/xls/lo-pictures.xlt", data + "/doc/vector_image.doc",
        data + "/fb2/not-xml.fb2",     data + "/doc/lo-pictures.doc",
    };
    for (int parallel : {1, 2}) {
        SCOPED_TRACE("workers: " + std::to_string(parallel));
        const std::vector<Outcome> kept =
            RunBatch(documents, GLIMMERDOC_APP_DIR, true, parallel, folder.path());
        EXPECT_EQ(Children(), std::vector<pid_t>{}) << "the converters end with the run";
        const std::vector<Outcome> oneShot =
            RunBatch(documents, GLIMMERDOC_APP_DIR, false, parallel, folder.path());
        ASSERT_EQ(kept.size(), documents.size());
        for (std::size_t i = 0; i < documents.size(); ++i)
            EXPECT_EQ(kept[i], oneShot[i]) << documents[i];
        EXPECT_FALSE(kept[0].pictures.empty()) << "the batch converts";
        EXPECT_EQ(kept[4].status, JobStatus::Damaged) << "not every document converts";
    }
}

TEST(KeptConverters, ADocumentThatCrashesTheConverterIsReportedAsBeforeAndTheNextStillConverts) {
    // A stand-in doc2x that crashes on what a document's first line tells it to.
    test::TempDir folder;
    const fs::path app = folder.path() / "app";
    fs::create_directories(app / "b2x");
    fs::create_symlink(CONVERTER_PROBE_PATH, app / "b2x" / "doc2x");
    const std::string package =
        test::ReadFile(std::string(GLIMMERDOC_SAMPLES) + "/field-report.docx");
    test::WriteFile(folder.path() / "good.doc", "copy\n" + package);
    test::WriteFile(folder.path() / "crash.doc", "crash a warning before the crash\n");
    const std::vector<std::string> documents = {folder / "good.doc", folder / "crash.doc",
                                                folder / "good.doc", folder / "crash.doc",
                                                folder / "good.doc"};

    const std::vector<Outcome> kept = RunBatch(documents, app.string(), true, 1, folder.path());
    const std::vector<Outcome> oneShot = RunBatch(documents, app.string(), false, 1, folder.path());
    for (std::size_t i = 0; i < documents.size(); ++i) EXPECT_EQ(kept[i], oneShot[i]) << i;
    EXPECT_EQ(kept[1].status, JobStatus::Damaged);
    EXPECT_EQ(kept[1].notes,
              (std::vector<std::string>{
                  "doc2x: a warning before the crash",
                  "doc2x: " + (app / "b2x" / "doc2x").string() + " was ended by signal 11"}));
    EXPECT_FALSE(kept[2].pictures.empty()) << "the document after the crash converts";
    EXPECT_EQ(kept[2].pictures, kept[0].pictures);

    // The stand-in names the process that converts; the worker's documents
    // share one only when it is kept running.
    test::WriteFile(folder.path() / "pid.doc", "pid\n");
    const std::vector<std::string> twice = {folder / "pid.doc", folder / "pid.doc"};
    const std::vector<Outcome> keptPids = RunBatch(twice, app.string(), true, 1, folder.path());
    const std::vector<Outcome> oneShotPids = RunBatch(twice, app.string(), false, 1, folder.path());
    EXPECT_EQ(keptPids[0].notes, keptPids[1].notes);
    EXPECT_NE(oneShotPids[0].notes, oneShotPids[1].notes);
}
