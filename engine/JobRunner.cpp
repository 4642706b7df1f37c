#include "JobRunner.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace glimmer {

namespace {

bool Stopped(const RunCallbacks& callbacks) {
    return callbacks.StopRequested && callbacks.StopRequested->load();
}

void RunOne(JobList& jobs, int index, const ExtractionEngine& engine, const RunCallbacks& callbacks) {
    if (callbacks.JobStarting) callbacks.JobStarting(index, jobs.Count());
    engine.ProcessJob(jobs.at(index));
    if (callbacks.JobFinished) callbacks.JobFinished(index);
}

}  // namespace

void RunJobs(JobList& jobs, const ExtractionEngine& engine, const RunCallbacks& callbacks) {
    const int count = jobs.Count();
    const int parallel = std::clamp(callbacks.Parallel, 1, std::max(count, 1));
    if (parallel == 1) {
        for (int index = 1; index <= count && !Stopped(callbacks); ++index) {
            jobs.CurrentJobIndex = index;
            RunOne(jobs, index, engine, callbacks);
        }
        return;
    }
    std::atomic<int> next{1};
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(parallel));
    for (int w = 0; w < parallel; ++w) {
        workers.emplace_back([&] {
            for (;;) {
                if (Stopped(callbacks)) return;
                int index = next.fetch_add(1);
                if (index > count) return;
                RunOne(jobs, index, engine, callbacks);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
}

}  // namespace glimmer
