#include "ExtractionEngine.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "ConverterCommandLines.h"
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

const ConsoleRunner& JobContext::Runner() const {
    static const ProcessConsoleRunner processes;
    return options.Runner ? *options.Runner : processes;
}

ConsoleResult JobContext::RunTool(const ConsoleCommand& command) {
    ConsoleResult result = Runner().Run(command);
    if (result.status != 0) {
        std::string said = !result.errorText.empty() ? result.errorText : result.furtherText;
        said = said.substr(0, said.find('\n'));
        if (said.empty()) said = "ended with status " + std::to_string(result.status);
        const std::string tool = std::filesystem::path(command.program).filename().string();
        // Our tools begin their messages with their own name already.
        AddNote(job, said.rfind(tool + ":", 0) == 0 ? said : tool + ": " + said);
    }
    return result;
}

void JobContext::Pause() const {
    if (options.PauseMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options.PauseMilliseconds));
}

namespace {

ConsoleCommand ConverterCommand(const Conversion& conversion, const std::string& appFolder,
                                const std::string& document, const std::string& converted) {
    switch (conversion.converter) {
        case Converter::Doc2x: return Doc2xCommand(appFolder, document, converted);
        case Converter::Ppt2x: return Ppt2xCommand(appFolder, document, converted);
        case Converter::Fb2ToEpub: return Fb2ToEpubCommand(appFolder, document, converted);
    }
    return {};
}

}  // namespace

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
        job.Notes.clear();
        if (!job.OutputFolder.empty() && job.OutputFolder.back() == '/') job.OutputFolder.pop_back();
        context.Pause();

        const std::string suffix = LastFourLower(job.DocumentPath);
        std::string converted;
        if (std::optional<Conversion> conversion = ConversionForSuffix(suffix)) {
            // The converter's own result is not looked at: when it wrote
            // nothing, the container route finds no archive and the job ends
            // with no images, like any document without pictures.
            converted = context.JobWorkFolder() + "/" + conversion->convertedName;
            context.RunTool(ConverterCommand(*conversion, context.options.AppFolder, job.DocumentPath, converted));
            job.DocumentPath = converted;
        }
        const Route& route = RouteForSuffix(suffix);
        route.Harvest(context);
        if (IsContainerRoute(route) && !converted.empty()) {
            std::error_code ignored;
            std::filesystem::remove(converted, ignored);
        }
        FinishJob(job);
    } catch (const std::exception& e) {
        FailJob(job, e.what());
    } catch (...) {
        FailJob(job, "unknown failure");
    }
}

}  // namespace glimmer
