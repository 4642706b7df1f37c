#pragma once
// The engine entry: processes one extraction job from start to end.
//
// A job never throws out of here: whatever happens is recorded in the job
// (its Status and notes; on the error path also HasError, "A program error
// occurred..." and ErrorDetail) and the caller goes on with the next one. Jobs may be processed on several threads at once;
// each gets its own folder inside the work folder and its own archive reader.

#include "EngineOptions.h"
#include "ExtractionJob.h"

namespace glimmer {

class RunOutput;

class ExtractionEngine {
public:
    explicit ExtractionEngine(EngineOptions options);

    // Processes one job: prepares it, takes the route that the route table
    // picks by its kind and its first bytes (RouteTable.h) and ends in the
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
