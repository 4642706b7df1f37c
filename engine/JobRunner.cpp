#include "JobRunner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "PicturePlacement.h"

namespace glimmer {

namespace {

bool Stopped(const std::function<bool()>& stop) { return stop && stop(); }

// Hands out the source's jobs to the workers, keeping the window of
// MaxAhead.
class Dispatcher {
public:
    Dispatcher(JobSource& source, const StreamCallbacks& callbacks) : source_(source), callbacks_(callbacks) {}

    // The job taken from the source and not handed out.
    std::optional<StreamedJob> Left() { return std::move(ahead_); }

    std::optional<StreamedJob> Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (Stopped(callbacks_.StopRequested)) return std::nullopt;
        if (!ahead_) ahead_ = source_.Next();
        if (!ahead_) return std::nullopt;
        if (callbacks_.MaxAhead > 0)
            windowMoved_.wait(lock, [&] {
                return inFlight_.empty() || ahead_->Index - *inFlight_.begin() < callbacks_.MaxAhead;
            });
        // A stop while waiting: nothing more starts.
        if (Stopped(callbacks_.StopRequested)) return std::nullopt;
        StreamedJob job = std::move(*ahead_);
        ahead_.reset();
        inFlight_.insert(job.Index);
        return job;
    }

    void Done(std::size_t index) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inFlight_.erase(index);
        }
        windowMoved_.notify_all();
    }

private:
    JobSource& source_;
    const StreamCallbacks& callbacks_;
    std::mutex mutex_;
    std::condition_variable windowMoved_;
    std::optional<StreamedJob> ahead_;
    std::set<std::size_t> inFlight_;
};

void Work(Dispatcher& dispatcher, RunOutput& run, const ExtractionEngine& engine, const StreamCallbacks& callbacks) {
    // Each worker has its own engine, whose converters stay running between
    // its documents and end with it.
    const ExtractionEngine worker = engine.ForOneWorker();
    while (std::optional<StreamedJob> job = dispatcher.Take()) {
        if (callbacks.JobStarting) callbacks.JobStarting(*job);
        worker.ProcessJob(*job->Job, run);
        if (callbacks.JobFinished) callbacks.JobFinished(*job);
        const std::size_t index = job->Index;
        job.reset();
        dispatcher.Done(index);
    }
}

// A list's jobs as a source; the jobs stay in the list.
class ListSource : public JobSource {
public:
    explicit ListSource(JobList& jobs) : jobs_(jobs) {}
    std::optional<StreamedJob> Next() override {
        if (next_ > static_cast<std::size_t>(jobs_.Count())) return std::nullopt;
        const std::size_t index = next_++;
        // Not owned: the list keeps the job.
        return StreamedJob{index, std::shared_ptr<ExtractionJob>(std::shared_ptr<void>(), &jobs_.at(static_cast<int>(index)))};
    }
    std::size_t MostLeft() const override { return static_cast<std::size_t>(jobs_.Count()) + 1 - next_; }

private:
    JobList& jobs_;
    std::size_t next_ = 1;
};

}  // namespace

std::optional<StreamedJob> RunJobStream(JobSource& source, RunOutput& run, const ExtractionEngine& engine,
                                        const StreamCallbacks& callbacks) {
    Dispatcher dispatcher(source, callbacks);
    const std::size_t parallel =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(callbacks.Parallel, 1)), 1,
                                std::max<std::size_t>(source.MostLeft(), 1));
    if (parallel == 1) {
        Work(dispatcher, run, engine, callbacks);
        return dispatcher.Left();
    }
    std::vector<std::thread> workers;
    workers.reserve(parallel);
    for (std::size_t w = 0; w < parallel; ++w)
        workers.emplace_back([&] { Work(dispatcher, run, engine, callbacks); });
    for (std::thread& worker : workers) worker.join();
    return dispatcher.Left();
}

void RunJobs(JobList& jobs, const ExtractionEngine& engine, const RunCallbacks& callbacks) {
    // One set of output folders for the whole run, whatever the workers:
    // no two documents take one name, and no input document is replaced.
    RunOutput run(jobs.jobs(), engine.options().Origins);
    ListSource source(jobs);
    StreamCallbacks stream;
    stream.Parallel = callbacks.Parallel;
    if (const std::atomic<bool>* stop = callbacks.StopRequested) stream.StopRequested = [stop] { return stop->load(); };
    const int count = jobs.Count();
    std::vector<char> started(static_cast<std::size_t>(count) + 1, 0);
    stream.JobStarting = [&](const StreamedJob& job) {
        started[job.Index] = 1;
        if (callbacks.JobStarting) callbacks.JobStarting(static_cast<int>(job.Index), count);
    };
    if (callbacks.JobFinished)
        stream.JobFinished = [&](StreamedJob& job) { callbacks.JobFinished(static_cast<int>(job.Index)); };
    RunJobStream(source, run, engine, stream);
    // Jobs a stop kept from starting say so.
    for (int index = 1; index <= count; ++index)
        if (!started[static_cast<std::size_t>(index)]) jobs.at(index).Status = JobStatus::Stopped;
}

}  // namespace glimmer
