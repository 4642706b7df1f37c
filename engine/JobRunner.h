#pragma once
// Runs the jobs of a run through the engine, one after another or several
// at once. Every job is processed exactly once unless a stop is requested,
// after which no further job starts. All jobs share the run's output folders
// (PicturePlacement.h). Each worker uses the engine's ForOneWorker(), so its
// converters stay running between its jobs and end when the run ends.
//
// The jobs either sit in a list, whose results stay in the jobs in list
// order, or flow from a source one at a time, each handed to the caller
// when it is done and then let go, so that a run of a million documents
// holds only those in progress.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "ExtractionEngine.h"

namespace glimmer {

class RunOutput;

struct RunCallbacks {
    // How many jobs run at once (at least 1).
    int Parallel = 1;
    // Called before job `index` (1-based) of `count` starts, and after it is
    // done, on the thread that processes it.
    std::function<void(int index, int count)> JobStarting;
    std::function<void(int index)> JobFinished;
    // When it turns true, no further job starts.
    const std::atomic<bool>* StopRequested = nullptr;
};

// The jobs left unstarted by a stop keep an empty ResultMessage and end
// Stopped.
void RunJobs(JobList& jobs, const ExtractionEngine& engine, const RunCallbacks& callbacks = {});

// One job of a run that flows: its place in the whole list (from 1) and
// the job, which the runner lets go once the caller has seen it finished.
struct StreamedJob {
    std::size_t Index = 0;
    std::shared_ptr<ExtractionJob> Job;
};

// Where the jobs of a flowing run come from, in list order. Next is called
// by one worker at a time.
class JobSource {
public:
    virtual ~JobSource() = default;
    // The next job to process; nothing when the list is done.
    virtual std::optional<StreamedJob> Next() = 0;
    // At most how many jobs Next will still give (for the number of workers).
    virtual std::size_t MostLeft() const = 0;
};

struct StreamCallbacks {
    int Parallel = 1;
    // The most places between the oldest job in progress and the next one
    // handed out; 0 for no bound. A report printed in list order holds the
    // jobs done behind a slow one: this bounds what it holds.
    std::size_t MaxAhead = 0;
    // On the thread that processes the job, before it starts and once it is done.
    std::function<void(const StreamedJob&)> JobStarting;
    std::function<void(StreamedJob&)> JobFinished;
    // Asked before each job is handed out: true, and no further job starts.
    std::function<bool()> StopRequested;
};

// Returns the job taken from the source that a stop then kept from
// starting, if any: it is the next of the list after the jobs handed out.
std::optional<StreamedJob> RunJobStream(JobSource& source, RunOutput& run, const ExtractionEngine& engine,
                                        const StreamCallbacks& callbacks);

}  // namespace glimmer
