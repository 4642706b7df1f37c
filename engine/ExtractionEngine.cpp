#include "ExtractionEngine.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "OutputPlacement.h"
#include "PathHelpers.h"
#include "Route.h"
#include "RouteTable.h"
#include "WorkFolder.h"

namespace glimmer {

JobContext::~JobContext() {
    // A failed job keeps what it left behind for inspection; the whole work
    // folder goes when the process ends anyway.
    if (!jobWorkFolder_.empty() && !job.HasError) {
        std::error_code ec;
        std::filesystem::remove_all(jobWorkFolder_, ec);
    }
}

const std::string& JobContext::JobWorkFolder() {
    if (jobWorkFolder_.empty()) jobWorkFolder_ = MakePrivateFolder(options.WorkFolder, "job-");
    return jobWorkFolder_;
}

void JobContext::Pause() const {
    if (options.PauseMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options.PauseMilliseconds));
}

ExtractionEngine::ExtractionEngine(EngineOptions options) : options_(std::move(options)) {}

void ExtractionEngine::ProcessCurrentJob(JobList& jobs) const {
    ProcessJob(jobs.at(jobs.CurrentJobIndex));
}

void ExtractionEngine::ProcessJob(ExtractionJob& job) const {
    JobContext context(job, options_);
    try {
        job.ImageCount = 0;
        job.WrittenFiles.clear();
        job.PasswordRequested = false;
        job.ErrorDetail.clear();
        if (!job.OutputFolder.empty() && job.OutputFolder.back() == '/') job.OutputFolder.pop_back();
        context.Pause();

        const std::string suffix = LastFourLower(job.DocumentPath);
        const Route& route = RouteForSuffix(suffix);
        route.Harvest(context);
        FinishJob(job);
    } catch (const std::exception& e) {
        FailJob(job, e.what());
    } catch (...) {
        FailJob(job, "unknown failure");
    }
}

}  // namespace glimmer
