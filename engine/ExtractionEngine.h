#pragma once
// The engine entry: processes one extraction job from start to end.
//
// A job never throws out of here: whatever happens is recorded in the job
// (its Status and notes; on the error path also HasError, "A program error
// occurred..." and ErrorDetail) and the caller goes on with the next one. Jobs may be processed on several threads at once;
// each gets its own folder inside the work folder and its own archive reader.

#include <atomic>
#include <cstdint>
#include <optional>
#include <functional>
#include <memory>
#include <string>

#include "ExtractionJob.h"
#include "PictureFilter.h"

namespace glimmer {

class ConsoleRunner;
class OriginAttributes;
class RunOutput;

struct EngineOptions {
    // The process's private work folder (see PrivateWorkFolder); each job
    // makes its own folder inside it.
    std::string WorkFolder;
    // The application folder: the converter tools live in its subfolders.
    std::string AppFolder;
    // The pause at the start of every job and after each container
    // extraction: none in the programs; tests of the wizard set one to see
    // its pages between the steps.
    int PauseMilliseconds = 0;
    // Runs the converter tools; when null, a runner that starts processes.
    std::shared_ptr<const ConsoleRunner> Runner;
    // With the runner that starts processes: each worker of RunJobs keeps one
    // process of each converter that can serve running for its documents
    // (WorkerConsoleRunner.h) instead of starting one per document.
    bool KeepConvertersRunning = true;
    // Given "Password protected documents are not yet supported..." once
    // per document whose archive holds encrypted pictures. Called on the
    // thread that processes the job; it may block until the user has read it.
    std::function<void(const ExtractionJob& job, const std::string& message)> PasswordNotice;
    // When it turns true, the job in progress stops before its next picture
    // and ends Stopped; what was written stays.
    const std::atomic<bool>* StopRequested = nullptr;
    // The most a document may write: unset, 100 times the document's size
    // and at least 1 GiB; 0, no limit. A picture that would pass it is
    // removed and the document ends there (a small file that inflates to
    // gigabytes is no document).
    std::optional<std::uint64_t> MaxOutputBytes;
    // Documents embedded in a document (a spreadsheet in a report, a
    // presentation in a presentation) are opened for their pictures too.
    bool ReadEmbedded = true;
    // Which pictures are kept (all by default). A picture left out is
    // removed once complete and recorded in the job's LeftOut.
    PictureFilter Filter;
    // The run's kept pictures by content, for Filter.Dedup; the engine makes
    // it when unset, so that every job it processes shares it.
    std::shared_ptr<SeenPictures> Seen;
    // Look, do not write: the routes write into the job's work folder, each
    // picture is measured (its pixel size too) and removed, and the job
    // reports it under the name a real run gives it in its destination,
    // which is not made.
    bool ListOnly = false;
    // Reads and writes the pictures' origin attribute; when null, the files'
    // extended attributes (tests put a file system without them here).
    std::shared_ptr<const OriginAttributes> Origins;
};

class ExtractionEngine {
public:
    explicit ExtractionEngine(EngineOptions options);

    // Processes the job at jobs.CurrentJobIndex.
    void ProcessCurrentJob(JobList& jobs) const;
    // Processes one job: prepares it, takes the route of its kind (by its
    // suffix; unknown suffixes try the container route) and ends in the
    // finishing step or the error path.
    // Alone, the job is a run of its own: its document is the run's only
    // input document, and its folders are named apart from no other job's.
    void ProcessJob(ExtractionJob& job) const;
    // The job as one of a run, whose output folders and input documents
    // (RunOutput) all its jobs share.
    void ProcessJob(ExtractionJob& job, RunOutput& run) const;

    const EngineOptions& options() const { return options_; }

    // The engine for one worker thread of a run: the same options, with the
    // runner's runner for one worker (ConsoleRunner::ForOneWorker) where it
    // has one. To be used by that thread only; what it keeps running ends
    // when it goes.
    ExtractionEngine ForOneWorker() const;

private:
    EngineOptions options_;
};

}  // namespace glimmer
