#pragma once
// A route turns one kind of document into pictures in the job's destination.
//
// Contract of every route: it reads the job's inputs (DocumentPath,
// OutputFolder without its trailing '/', BaseName, FolderPerDocument), writes
// the pictures under the names of OutputPlacement.h, counts them into
// ImageCount and records their paths in WrittenFiles. It throws on any
// failure that must end the job on the error path; files it wrote before
// stay. It never writes outside the destination and the job's work folder.

#include <string>

#include "ConsoleRunner.h"
#include "ExtractionEngine.h"

namespace glimmer {

// What a route may use while it runs one job.
class JobContext {
public:
    JobContext(ExtractionJob& job, const EngineOptions& options) : job(job), options(options) {}
    ~JobContext();
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    // This job's own folder inside the work folder, made on first use;
    // removed after the job unless the job failed.
    const std::string& JobWorkFolder();
    // The engine's fixed pause (none on the command line).
    void Pause() const;
    // The runner of the converter tools: the engine's, or real processes.
    const ConsoleRunner& Runner() const;
    // Runs a tool; when it does not succeed, notes in the job what it said
    // (the first line of its message), so that a user learns why a document
    // gave nothing. The result is returned for routes that look at it.
    ConsoleResult RunTool(const ConsoleCommand& command);

    ExtractionJob& job;
    const EngineOptions& options;

private:
    std::string jobWorkFolder_;
};

class Route {
public:
    virtual ~Route() = default;
    virtual void Harvest(JobContext& context) const = 0;
};

}  // namespace glimmer
