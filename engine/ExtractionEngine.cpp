#include "ExtractionEngine.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>

#include "ConsoleRunner.h"
#include "ConverterCommandLines.h"
#include "FileSignature.h"
#include "JobContext.h"
#include "OutputPlacement.h"
#include "PicturePlacement.h"
#include "Route.h"
#include "RouteTable.h"
#include "SeenPictures.h"

namespace glimmer {

namespace {

// What one opening of the document tells: why it cannot be read at all (no
// permission, vanished, a folder), or "" when it can, and then what its
// first bytes say it is.
struct FirstLook {
    std::string unreadable;
    FileSignature signature = FileSignature::Unknown;
};

FirstLook LookAtDocument(const std::string& path) {
    // The routes and the converters open the document by its path, so a
    // path the kernel does not take cannot be read by any of them: said as
    // such, not as a file that is not there.
    if (path.size() >= PATH_MAX)
        return {"the document's path is " + std::to_string(path.size()) + " bytes long, longer than the system takes (" +
                std::to_string(PATH_MAX - 1) + "); move it to a folder with a shorter path"};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENAMETOOLONG)
            return {"a name in the document's path is longer than the file system takes; nothing was read"};
        return {std::string("cannot open the document: ") + std::strerror(errno)};
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    FirstLook look;
    if (!regular) {
        look.unreadable = "not a document file";
    } else {
        look.signature = ReadFileSignature(fd);
    }
    ::close(fd);
    return look;
}

// The kernel reads a path only up to its first NUL, so a path holding one
// names another file than the job's: the document, or a folder above the
// output (a list read by lines from find -print0 gives such paths). Such a
// job ends at once, before anything is opened or written.
bool RefusedForNul(ExtractionJob& job) {
    if (job.DocumentPath.find('\0') != std::string::npos) {
        job.Status = JobStatus::Unreadable;
        AddNote(job, "the document's path holds a NUL character, which no file name can hold; nothing was read");
        FinishJob(job);
        return true;
    }
    if (job.OutputFolder.find('\0') != std::string::npos) {
        FailJob(job, "the output folder's path holds a NUL character, which no folder name can hold; nothing was written");
        return true;
    }
    return false;
}

}  // namespace

ExtractionEngine::ExtractionEngine(EngineOptions options) : options_(std::move(options)) {
    // libxml2 sets itself up on first use, and two workers reading their
    // first XML part at once would both do it (one set of its tables lost).
    // The engine is made before its workers start, so it is done here once;
    // later calls return at once.
    xmlInitParser();
    if (!options_.Runner) {
        ConsoleLimits limits;
        limits.stop = options_.StopRequested;
        std::vector<std::string> serving;
        if (options_.KeepConvertersRunning && !options_.AppFolder.empty())
            serving = ServingConverterPrograms(options_.AppFolder);
        options_.Runner = std::make_shared<ProcessConsoleRunner>(limits, std::move(serving));
    }
    if (options_.Filter.Dedup && !options_.Seen) options_.Seen = std::make_shared<SeenPictures>();
}

ExtractionEngine ExtractionEngine::ForOneWorker() const {
    EngineOptions options = options_;
    if (std::unique_ptr<ConsoleRunner> runner = options_.Runner->ForOneWorker()) options.Runner = std::move(runner);
    return ExtractionEngine(std::move(options));
}

void ExtractionEngine::ProcessJob(ExtractionJob& job) const {
    RunOutput run(std::vector<ExtractionJob>{job}, options_.Origins);
    ProcessJob(job, run);
}

void ExtractionEngine::ProcessJob(ExtractionJob& job, RunOutput& run) const {
    job.ImageCount = 0;
    job.Pictures.clear();
    job.WrittenFiles.clear();
    job.LeftOut.clear();
    job.PasswordRequested = false;
    job.HasError = false;
    job.ErrorDetail.clear();
    job.Notes.clear();
    job.ResultMessage.clear();
    if (RefusedForNul(job)) return;
    if (!job.OutputFolder.empty() && job.OutputFolder.back() == '/') job.OutputFolder.pop_back();
    JobContext context(job, options_, run);
    try {
        context.Pause();
        const FirstLook look = LookAtDocument(job.DocumentPath);
        if (!look.unreadable.empty()) {
            context.DocumentTrouble(JobStatus::Unreadable, look.unreadable);
        } else {
            const RouteChoice choice = RouteFor(context.Kind(), look.signature);
            if (!choice.note.empty()) context.AddNote(std::string(choice.note));
            choice.route.Harvest(context);
        }
        context.Finish();
    } catch (const std::exception& e) {
        FailJob(job, e.what());
    } catch (...) {
        FailJob(job, "unknown failure");
    }
}

}  // namespace glimmer
