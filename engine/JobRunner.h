#pragma once
// Runs the jobs of a list through the engine, one after another or several
// at once. Every job is processed exactly once unless a stop is requested,
// after which no further job starts (the jobs left keep an empty
// ResultMessage). Results stay in the jobs, in list order. All jobs share
// the run's output folders (PicturePlacement.h). Each worker uses
// the engine's ForOneWorker(), so its converters stay running between its
// jobs and end when the run ends.

#include <atomic>
#include <functional>

#include "ExtractionEngine.h"

namespace glimmer {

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

void RunJobs(JobList& jobs, const ExtractionEngine& engine, const RunCallbacks& callbacks = {});

}  // namespace glimmer
