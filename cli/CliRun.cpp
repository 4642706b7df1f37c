#include "CliRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

#include "AppFolder.h"
#include "CliOptions.h"
#include "DeadRunCleanup.h"
#include "DocumentGathering.h"
#include "ExtractionEngine.h"
#include "JobRunner.h"
#include "JsonReport.h"
#include "KindListing.h"
#include "OrderedLog.h"
#include "PathHelpers.h"
#include "PictureListing.h"
#include "ProgressBar.h"
#include "RunSummary.h"
#include "ShownName.h"
#include "WorkFolder.h"

namespace glimmer::cli {

namespace {

// The paths of the command line and of --files-from, in that order; nothing
// when the list cannot be read (after a message on err).
std::optional<std::vector<std::string>> CollectPaths(const CliOptions& options,
                                                     const CliEnvironment& env) {
    std::vector<std::string> paths = options.paths;
    if (options.filesFrom.empty()) return paths;
    const std::string listName = ShownName(options.filesFrom, env.errIsTerminal);
    PathList more;
    if (options.filesFrom == "-") {
        more = ReadPathList(env.in, options.nullSeparated);
    } else {
        // An ifstream opens a folder without complaint and then reads nothing,
        // which would look like an empty list.
        if (FolderExists(options.filesFrom)) {
            env.err
                << "glimmerdoc-cli: the path list " << listName
                << " is a folder; --files-from reads a file of paths, one a line (name the folder "
                   "itself as a PATH to search it)\n";
            return std::nullopt;
        }
        std::ifstream list(options.filesFrom);
        if (!list) {
            env.err << "glimmerdoc-cli: cannot read the path list " << listName << '\n';
            return std::nullopt;
        }
        more = ReadPathList(list, options.nullSeparated);
    }
    if (more.badLine > 0) {
        // Checked before anything is done: a NUL would cut the path short,
        // and the shorter path may be the document itself.
        const unsigned char c = more.badCharacter;
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x", c);
        env.err << "glimmerdoc-cli: " << (options.filesFrom == "-" ? std::string("standard input") : listName)
                << ": line " << more.badLine << " holds "
                << (c == 0 ? std::string("a NUL character") : "a control character (" + std::string(code) + ")")
                << ", which a list of one path a line cannot carry; give a NUL-separated list (find "
                   "-print0) with -0\n";
        return std::nullopt;
    }
    paths.insert(paths.end(), more.paths.begin(), more.paths.end());
    return paths;
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    return ec ? folder : absolute;
}

// What standard error says about a document that did not end cleanly or has
// notes: every note, the failure's detail, and the status when nothing else
// says why the run will end with 1.
std::string DocumentTroubleText(const ExtractionJob& job, bool onTerminal) {
    std::string text;
    const std::string prefix = "glimmerdoc-cli: " + ShownName(job.DocumentPath, onTerminal) + ": ";
    // Notes name entries of the document, which its maker chose.
    for (const std::string& note : job.Notes) text += prefix + ShownName(note, onTerminal) + '\n';
    if (job.HasError) text += prefix + ShownName(job.ErrorDetail, onTerminal) + '\n';
    if (text.empty() && !IsCleanStatus(job.Status))
        text += prefix + std::string(JobStatusName(job.Status)) + '\n';
    return text;
}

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

    std::optional<std::vector<std::string>> paths = CollectPaths(options, env);
    if (!paths) return kExitUsage;
    GatheredDocuments gathered = GatherDocuments(*paths);
    // A path that names nothing is reported and skipped; the others are
    // still worth doing, and the exit status tells that something was amiss.
    for (const std::string& path : gathered.missing)
        env.err << "glimmerdoc-cli: no such file or folder: " << ShownName(path, env.errIsTerminal) << '\n';
    if (gathered.documents.empty()) {
        // Nothing at all can be done: that is the command line's fault.
        if (gathered.missing.size() < paths->size() || paths->empty())
            env.err << "glimmerdoc-cli: no supported document found\n";
        return kExitUsage;
    }

    const std::string outputFolder =
        options.outputFolder.empty() ? std::string() : AbsoluteFolder(options.outputFolder);
    JobList jobs = BuildBatchJobList(gathered.documents, outputFolder.empty() ? 0 : 1, outputFolder,
                                     options.folderPerDocument ? 1 : 0);
    // What killed runs left where this one writes goes first; a listing
    // writes nothing and removes nothing.
    if (!options.list) RemoveDeadRunLeftovers(jobs);

    std::unique_ptr<PrivateWorkFolder> workFolder;
    try {
        workFolder = std::make_unique<PrivateWorkFolder>();
    } catch (const std::exception& e) {
        env.err << "glimmerdoc-cli: " << e.what() << '\n';
        return kExitDocumentFailed;
    }

    const bool textOutput = !options.quiet && !options.json;
    ProgressBar printer(env.out, env.err, jobs.Count(), env.errIsTerminal && !options.quiet,
                        env.outIsTerminal);
    OrderedLog log(printer, jobs, options.verbose, options.list, env.outIsTerminal);

    EngineOptions engineOptions;
    engineOptions.WorkFolder = workFolder->path();
    engineOptions.AppFolder = ApplicationFolder();
    engineOptions.PauseMilliseconds = 0;
    engineOptions.StopRequested = env.stopRequested;
    engineOptions.MaxOutputBytes = options.maxOutput;
    engineOptions.Filter = options.filter;
    engineOptions.ListOnly = options.list;
    engineOptions.ReadEmbedded = !options.noEmbedded;
    engineOptions.PasswordNotice = [&](const ExtractionJob& job, const std::string& message) {
        if (!options.quiet)
            printer.Print(ProgressBar::Stream::Err,
                          "glimmerdoc-cli: " + ShownName(job.DocumentPath, env.errIsTerminal) + ": " + message +
                              '\n');
    };
    ExtractionEngine engine(engineOptions);

    RunCallbacks callbacks;
    callbacks.Parallel = options.jobs;
    callbacks.StopRequested = env.stopRequested;
    callbacks.JobFinished = [&](int index) {
        ExtractionJob& job = jobs.at(index);
        // The engine's words say what was written; a listing wrote nothing.
        if (options.list && !job.HasError) job.ResultMessage = ListedResultText(job.ImageCount);
        if (!options.quiet)
            if (std::string trouble = DocumentTroubleText(job, env.errIsTerminal); !trouble.empty())
                printer.Print(ProgressBar::Stream::Err, trouble);
        printer.Advance();
        if (textOutput) log.Finished(index);
    };
    printer.Start();
    RunJobs(jobs, engine, callbacks);
    printer.Finish();

    const bool stopped = env.stopRequested && env.stopRequested->load();
    RunSummary summary = SummarizeRun(jobs, true);
    if (options.list) summary.Headline = ListedHeadline(jobs);
    if (options.json) {
        env.out << BuildJsonReport(jobs, summary, gathered.missing, options.list)
                       .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << '\n';
    } else if (textOutput) {
        env.out << summary.Headline << '\n' << LeftOutSummaryLine(jobs);
    }
    if (stopped) {
        // What was complete stays; the report above says which documents
        // ended "stopped".
        const auto done = std::count_if(jobs.jobs().begin(), jobs.jobs().end(), [](const ExtractionJob& job) {
            return job.Status != JobStatus::Stopped;
        });
        env.err << "glimmerdoc-cli: stopped; " << done << " of " << jobs.Count() << " documents done\n";
        return env.outputClosed && env.outputClosed->load() ? kExitBrokenPipe : kExitInterrupted;
    }
    // The reader went away after the last document: the report is cut short.
    if (env.outputClosed && env.outputClosed->load()) return kExitBrokenPipe;
    const bool allClean =
        std::all_of(jobs.jobs().begin(), jobs.jobs().end(),
                    [](const ExtractionJob& job) { return IsCleanStatus(job.Status); });
    return allClean && gathered.missing.empty() ? kExitSuccess : kExitDocumentFailed;
}

}  // namespace glimmer::cli
