#include "JobRunner.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "PicturePlacement.h"

namespace glimmer {

namespace {

bool Stopped(const RunCallbacks& callbacks) {
    return callbacks.StopRequested && callbacks.StopRequested->load();
}

void RunOne(JobList& jobs, int index, const ExtractionEngine& engine, RunOutput& run,
            const RunCallbacks& callbacks) {
    if (callbacks.JobStarting) callbacks.JobStarting(index, jobs.Count());
    engine.ProcessJob(jobs.at(index), run);
    if (callbacks.JobFinished) callbacks.JobFinished(index);
}

// Jobs a stop kept from starting say so.
void MarkUnstarted(JobList& jobs, const std::vector<char>& started) {
    for (int index = 1; index <= jobs.Count(); ++index)
        if (!started[static_cast<std::size_t>(index - 1)]) jobs.at(index).Status = JobStatus::Stopped;
}

}  // namespace

void RunJobs(JobList& jobs, const ExtractionEngine& engine, const RunCallbacks& callbacks) {
    const int count = jobs.Count();
    // One set of output folders for the whole run, whatever the workers:
    // no two documents take one name, and no input document is replaced.
    RunOutput run(jobs.jobs(), engine.options().Origins);
    std::vector<char> started(static_cast<std::size_t>(count), 0);
    const int parallel = std::clamp(callbacks.Parallel, 1, std::max(count, 1));
    if (parallel == 1) {
        // Each worker has its own engine, whose converters stay running
        // between its documents and end with it.
        const ExtractionEngine worker = engine.ForOneWorker();
        for (int index = 1; index <= count && !Stopped(callbacks); ++index) {
            started[static_cast<std::size_t>(index - 1)] = 1;
            RunOne(jobs, index, worker, run, callbacks);
        }
        MarkUnstarted(jobs, started);
        return;
    }
    std::atomic<int> next{1};
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(parallel));
    for (int w = 0; w < parallel; ++w) {
        workers.emplace_back([&] {
            const ExtractionEngine worker = engine.ForOneWorker();
            for (;;) {
                if (Stopped(callbacks)) return;
                int index = next.fetch_add(1);
                if (index > count) return;
                started[static_cast<std::size_t>(index - 1)] = 1;
                RunOne(jobs, index, worker, run, callbacks);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    MarkUnstarted(jobs, started);
}

}  // namespace glimmer
