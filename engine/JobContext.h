#pragma once
// What a route may use while it runs one job, and how the job's outcome is
// gathered: pictures written, pictures lost, troubles of the document. The
// engine turns that into the job's status and texts when the route is done.

#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include "AtomicFile.h"
#include "ConsoleRunner.h"
#include "DocumentKinds.h"
#include "EngineOptions.h"
#include "ExtractionJob.h"
#include "NameAllocator.h"
#include "ZipReader.h"

namespace glimmer {

class OutputFolder;
class RunOutput;

// Given once per job, the first time an entry of its document is password
// protected.
inline constexpr const char* kPasswordNotice = "Password protected documents are not yet supported...";

class JobContext {
public:
    // run: the run's output folders and input documents, shared by its jobs.
    JobContext(ExtractionJob& job, const EngineOptions& options, RunOutput& run);
    ~JobContext();
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    // Where the file the route reads came from.
    enum class Origin {
        Document,   // the document the user named
        Converted,  // a package one of our converters wrote
        Embedded,   // a part copied out of the document (or out of an embedded object)
    };
    // The file the route reads: the document, or what was made of it or
    // copied out of it for a while (ReadInstead).
    const std::string& InputPath() const { return inputPath_; }
    Origin InputOrigin() const { return inputOrigin_; }

    // While it lives, the routes read path, which came from origin, instead
    // of the input before it; that input is back when it goes, however the
    // reading ends.
    class [[nodiscard]] ReadingInstead {
    public:
        ~ReadingInstead() {
            context_.inputPath_ = std::move(savedPath_);
            context_.inputOrigin_ = savedOrigin_;
        }
        ReadingInstead(const ReadingInstead&) = delete;
        ReadingInstead& operator=(const ReadingInstead&) = delete;

    private:
        friend class JobContext;
        ReadingInstead(JobContext& context, std::string path, Origin origin)
            : context_(context), savedPath_(std::move(context.inputPath_)), savedOrigin_(context.inputOrigin_) {
            context.inputPath_ = std::move(path);
            context.inputOrigin_ = origin;
        }
        JobContext& context_;
        std::string savedPath_;
        Origin savedOrigin_;
    };
    ReadingInstead ReadInstead(std::string path, Origin origin) { return ReadingInstead(*this, std::move(path), origin); }
    // The document's kind by its suffix; null for suffixes the table lacks.
    const DocumentKind* Kind() const { return kind_; }

    // This job's own folder inside the work folder, made on first use;
    // removed after the job unless the job failed. Throws when the engine
    // has no work folder.
    const std::string& JobWorkFolder();
    // The runner of the converter tools: the engine's, or real processes.
    const ConsoleRunner& Runner() const;
    // The engine's fixed pause (none on the command line).
    void Pause() const;
    // True when the run is to stop: the route leaves the pictures not yet
    // begun, and the job ends Stopped.
    bool StopHere();

    // Runs one of our tools. Every line it wrote on standard error becomes a
    // note; the returned trouble is what its end says of the input (exit 1
    // or a death by signal: damaged; 3: encrypted; 2, 4 or no start:
    // failed), for the caller to pin on the document or on one picture.
    struct ToolRun {
        ConsoleResult result;
        std::optional<JobStatus> trouble;
    };
    ToolRun RunTool(const ConsoleCommand& command);

    // The destination folder, created (with its parents) on first use and
    // held open; the folder per document must be a real folder, not a link.
    // Throws when it cannot be made or is refused: that ends the job on the
    // error path. When only listing, a stand-in inside the job's work
    // folder: the real destination is not made.
    const std::string& Destination();
    // Where the next picture whose own name is ownName is written: the
    // naming of the job, a counter for a name the run took before, shortened
    // to what the file system takes. Written through an AtomicFile (or
    // PlaceFile), the picture is put in place by the run's rule
    // (PicturePlacement.h), which may give it another name.
    //
    // keptFolders (KeptFolders of the entry's directory, when KeepsFolders):
    // the folders below the destination the picture goes in, each made once
    // for the job with the run's rule for kept folders (RunOutput::OpenKept)
    // and entered without following a link; the picture keeps the job's
    // naming inside (its prefix, without a folder per document).
    FileTarget ClaimTarget(const std::string& ownName, const std::vector<std::string>& keptFolders = {});
    // True when the pictures of what is read now keep their entries'
    // folders: --keep-folders, a kind whose folders are its author's
    // (KeepsEntryFolders), and the document itself, not one embedded in it.
    bool KeepsFolders() const;
    // Moves a complete file that a tool wrote elsewhere (the work folder)
    // to a claimed target; sha256 is its digest as the tool reported it
    // ("" when it did not: the file is then read once for it). Throws
    // std::system_error when it cannot.
    void PlaceFile(const std::string& source, const FileTarget& target, const std::string& sha256 = "");

    // A picture complete at its target. The picture filter decides here
    // whether it is kept (a left-out picture is removed and recorded as
    // such); when only listing, the file lies in the stand-in destination
    // and is removed, and the job records the name it has in the real one.
    void RecordPicture(const FileTarget& target, PictureSource source, std::uint64_t bytes,
                       PictureProvenance provenance = {});

    // How many pictures the document holds, for the progress a front end
    // shows; a route that knows it before writing says so once. Embedded
    // documents' pictures come on top and do not change it.
    void ExpectPictures(std::uint64_t count);

    // The bounds of the next picture: what is left of the document's output
    // limit, and the stop.
    ExtractionBounds Bounds();
    std::uint64_t OutputLeft() const;
    // The picture would pass the output limit: it is lost, and nothing more
    // of this document is written (OutputLimitReached() from now on).
    void ReachOutputLimit(const std::string& picture);
    bool OutputLimitReached() const { return limitReached_; }
    // Bytes the route copied out of the document into the work folder (an
    // embedded document, a packaged file): they were written all the same,
    // so they count against the output limit.
    void CountWorkCopy(std::uint64_t bytes);
    // Before an embedded document is opened: false (with a note, once, and
    // the document partial) when the document's budget of embedded
    // documents is spent; nothing more embedded is opened then.
    bool MayOpenEmbedded(const std::string& partPath);
    // A picture that could not be read (Damaged) or written (Failed), or an
    // encrypted one (Encrypted); the note says which and why.
    void LosePicture(JobStatus why, const std::string& note);
    // The document as a whole could not be read as it should.
    void DocumentTrouble(JobStatus why, const std::string& note);
    // Encrypted content: the password notice, once per job.
    void NotePassword();
    void AddNote(const std::string& note);

    // While a document embedded in this one is read: the embedded part's
    // path (for the pictures' provenance and the notes) and the name it
    // gives its pictures' subfolder or name prefix. Inside one, a trouble of
    // the document is the loss of the embedded document's pictures: the
    // job's document is partial (unless the trouble is only an unsupported
    // kind), and notes begin with the chain of parts.
    void EnterEmbedded(const std::string& partPath, const std::string& placeName);
    void LeaveEmbedded();
    // The embedded parts being read, outermost first; empty for the job's document.
    const std::vector<std::string>& Inside() const { return inside_; }

    // Sets the status and the texts from what was gathered (the finishing step).
    void Finish();

    ExtractionJob& job;
    const EngineOptions& options;

private:
    std::string inputPath_;
    Origin inputOrigin_ = Origin::Document;
    const DocumentKind* kind_;
    std::string jobWorkFolder_;
    std::optional<std::string> destination_;
    std::string listedDestination_;  // when only listing: the real destination the stand-in maps to
    std::string ReportedPath(const std::string& path) const;
    RunOutput& run_;
    std::string originUrl_;                       // the document's, for the pictures' origin
    std::shared_ptr<OutputFolder> destinationFolder_;  // real, or when listing the real one read only
    std::map<std::string, std::shared_ptr<OutputFolder>> subfolders_;  // embedded parts', by path
    struct TargetFolder {
        std::shared_ptr<OutputFolder> folder;
        std::string path;      // where the picture is reported (the real folder)
        std::string standIn;   // when listing: where it is written
        std::string fileName;  // the name the job gives it
    };
    TargetFolder FolderFor(const std::string& ownName);
    TargetFolder KeptFolderFor(const std::string& fileName, const std::vector<std::string>& keptFolders);
    // The kept folders below the destination, by the document's names of
    // them: each made once per job, open only while the job writes there.
    struct KeptFolderNode {
        std::shared_ptr<OutputFolder> folder;
        std::string name;     // on disk
        std::string path;     // where its pictures are reported
        std::string standIn;  // when listing: where they are written
        std::map<std::string, std::unique_ptr<KeptFolderNode>> below;
    };
    KeptFolderNode keptRoot_;                 // the destination
    std::vector<KeptFolderNode*> keptOpen_;   // kept folders open now
    std::uint64_t keptFolderCount_ = 0;
    std::vector<std::string> inside_;         // embedded parts being read, outermost first
    std::vector<std::string> embeddedNames_;  // their subfolders or name prefixes
    std::optional<JobStatus> trouble_;  // the gravest trouble met
    int lostPictures_ = 0;
    bool passwordNoticeGiven_ = false;
    bool stopped_ = false;
    bool limitReached_ = false;
    std::uint64_t outputLimit_ = 0;  // 0: none
    std::uint64_t written_ = 0;
    std::uint64_t filesWritten_ = 0;     // pictures recorded, kept or left out
    std::uint64_t expectedPictures_ = 0;  // 0: not known
    std::uint64_t embeddedOpened_ = 0;
    bool embeddedBudgetSpent_ = false;
    // The notes said, by their text, so that each is said once without
    // comparing it with every earlier one; past the cap only their hashes
    // are kept, to count the distinct ones left unsaid.
    std::unordered_set<std::string> notes_;
    std::unordered_set<std::size_t> unsaidNotes_;
    // Lost before it was recorded: the file that would pass a budget.
    void RefusePicture(const FileTarget& target, const std::string& path, const std::string& note);
    void Trouble(JobStatus why);
    // The digests of pictures recorded, still being taken.
    struct PendingDigest {
        bool leftOut;       // in job.LeftOut, else in job.Pictures
        std::size_t index;
        std::shared_ptr<PendingSha256> digest;
    };
    std::vector<PendingDigest> pendingDigests_;
    void TakeDigests();
};

}  // namespace glimmer
