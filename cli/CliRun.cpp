#include "CliRun.h"

#include <fstream>
#include <set>
#include <mutex>

#include "AppFolder.h"
#include "CliOptions.h"
#include "DocumentGathering.h"
#include "ExtractionEngine.h"
#include "JobRunner.h"
#include "JsonReport.h"
#include "KindListing.h"
#include "ProgressBar.h"
#include "RunSummary.h"
#include "WorkFolder.h"

namespace glimmer::cli {

namespace {

// Prints the log lines in the order of the inputs while jobs finish in any order.
class OrderedLog {
public:
    OrderedLog(std::ostream& out, const JobList& jobs, bool enabled) : out_(out), jobs_(jobs), enabled_(enabled) {}
    void Finished(int index) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.insert(index);
        while (done_.count(next_)) {
            const ExtractionJob& job = jobs_.at(next_);
            if (enabled_) out_ << '[' << job.BaseName << "] " << job.ResultMessage << '\n' << std::flush;
            done_.erase(next_);
            ++next_;
        }
    }

private:
    std::ostream& out_;
    const JobList& jobs_;
    bool enabled_;
    std::mutex mutex_;
    std::set<int> done_;  // finished jobs not printed yet
    int next_ = 1;
};

}  // namespace

int RunCli(int argc, const char* const* argv, const CliEnvironment& env) {
    ParseResult parsed = ParseCommandLine(argc, argv, env.out, env.err);
    if (!parsed.options) return parsed.exitStatus;
    const CliOptions& options = *parsed.options;
    if (options.listKinds) {
        if (options.json)
            PrintKindsJson(env.out);
        else
            PrintKinds(env.out);
        return kExitSuccess;
    }

    std::vector<std::string> paths = options.paths;
    if (!options.filesFrom.empty()) {
        if (options.filesFrom == "-") {
            auto more = ReadPathList(env.in);
            paths.insert(paths.end(), more.begin(), more.end());
        } else {
            std::ifstream list(options.filesFrom);
            if (!list) {
                env.err << "glimmerdoc-cli: cannot read the path list " << options.filesFrom << '\n';
                return kExitUsage;
            }
            auto more = ReadPathList(list);
            paths.insert(paths.end(), more.begin(), more.end());
        }
    }
    GatheredDocuments gathered = GatherDocuments(paths);
    if (!gathered.missing.empty()) {
        for (const std::string& path : gathered.missing)
            env.err << "glimmerdoc-cli: no such file or folder: " << path << '\n';
        return kExitUsage;
    }
    if (gathered.documents.empty()) {
        env.err << "glimmerdoc-cli: no supported document found\n";
        return kExitUsage;
    }

    std::string outputFolder = options.outputFolder;
    if (!outputFolder.empty()) {
        std::error_code ec;
        outputFolder = std::filesystem::absolute(outputFolder, ec).lexically_normal().string();
        if (ec) outputFolder = options.outputFolder;
    }
    JobList jobs = BuildBatchJobList(gathered.documents, outputFolder.empty() ? 0 : 1, outputFolder,
                                     options.folderPerDocument ? 1 : 0);

    std::unique_ptr<PrivateWorkFolder> workFolder;
    try {
        workFolder = std::make_unique<PrivateWorkFolder>();
    } catch (const std::exception& e) {
        env.err << "glimmerdoc-cli: " << e.what() << '\n';
        return kExitDocumentFailed;
    }

    std::mutex errMutex;
    EngineOptions engineOptions;
    engineOptions.WorkFolder = workFolder->path();
    engineOptions.AppFolder = ApplicationFolder();
    engineOptions.PauseMilliseconds = 0;
    engineOptions.StopRequested = env.stopRequested;
    engineOptions.PasswordNotice = [&](const ExtractionJob& job, const std::string& message) {
        std::lock_guard<std::mutex> lock(errMutex);
        if (!options.quiet) env.err << "glimmerdoc-cli: " << job.BaseName << ": " << message << '\n';
    };
    ExtractionEngine engine(engineOptions);

    bool textOutput = !options.quiet && !options.json;
    ProgressBar progress(env.err, jobs.Count(), env.errIsTerminal && !options.quiet);
    OrderedLog log(env.out, jobs, textOutput);
    RunCallbacks callbacks;
    callbacks.Parallel = options.jobs;
    callbacks.StopRequested = env.stopRequested;
    callbacks.JobFinished = [&](int index) {
        const ExtractionJob& job = jobs.at(index);
        if ((job.HasError || !job.Notes.empty()) && !options.quiet) {
            std::lock_guard<std::mutex> lock(errMutex);
            progress.Finish();
            const std::string& document = job.DocumentPath;
            for (const std::string& note : job.Notes) env.err << "glimmerdoc-cli: " << document << ": " << note << '\n';
            if (job.HasError) env.err << "glimmerdoc-cli: " << document << ": " << job.ErrorDetail << '\n';
        }
        log.Finished(index);
        progress.Advance();
    };
    RunJobs(jobs, engine, callbacks);
    progress.Finish();

    if (env.stopRequested && env.stopRequested->load()) {
        env.err << "glimmerdoc-cli: interrupted\n";
        return kExitInterrupted;
    }

    RunSummary summary = SummarizeRun(jobs, true);
    if (options.json) {
        env.out << BuildJsonReport(jobs, summary)
                       .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << '\n';
    } else if (textOutput) {
        env.out << summary.Headline << '\n';
    }
    return summary.ErrorCount > 0 ? kExitDocumentFailed : kExitSuccess;
}

}  // namespace glimmer::cli
