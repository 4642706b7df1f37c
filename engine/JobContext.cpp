#include "JobContext.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "FileDescriptor.h"
#include "OriginAttribute.h"
#include "OutputPlacement.h"
#include "PathHelpers.h"
#include "PicturePlacement.h"
#include "PictureDimensions.h"
#include "ToolExitCodes.h"
#include "WorkFolder.h"

namespace glimmer {

namespace {

// How grave a trouble is when a document gave nothing: what the user can do
// something about first (the output, the file's permissions, a password).
int Gravity(JobStatus status) {
    // The remaining statuses share 0, so each one listed here outranks them. A damaged picture (2)
    // followed by an encrypted one (3) ends the job as Encrypted if no picture was kept.
    switch (status) {
        case JobStatus::Failed: return 5;
        case JobStatus::Unreadable: return 4;
        case JobStatus::Encrypted: return 3;
        case JobStatus::Damaged: return 2;
        case JobStatus::Unsupported: return 1;
        default: return 0;
    }
}

std::string ToolName(const std::string& program) {
    return std::filesystem::path(program).filename().string();
}

// "tool: message", unless the tool named itself already.
std::string ToolNote(const std::string& tool, const std::string& line) {
    // Searching backwards from position 0 can match only at the very start, so the tool's name
    // further on in the line does not count as a prefix.
    return line.rfind(tool + ":", 0) == 0 ? line : tool + ": " + line;
}

// What an empty file costs against the output limit: the block it takes
// on disk, so that a million empty entries cannot pass as nothing written.
constexpr std::uint64_t kEmptyFileBytes = 4096;

// How a note names a picture: by where it was in the document.
std::string PictureName(const PictureSource& source) {
    std::string text = SourceText(source);
    return text.empty() ? "the picture" : text;
}

}  // namespace

JobContext::JobContext(ExtractionJob& job, const EngineOptions& options, RunOutput& run)
    : job(job), options(options), inputPath_(job.DocumentPath), kind_(KindForPath(job.DocumentPath)), run_(run),
      originUrl_(run.DocumentUrl(job.DocumentPath)) {
    if (options.MaxOutputBytes) {
        outputLimit_ = *options.MaxOutputBytes;
    } else {
        struct stat st {};
        const std::uint64_t size = ::stat(job.DocumentPath.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        constexpr std::uint64_t kGiB = 1ull << 30;
        outputLimit_ = size > UINT64_MAX / 100 ? UINT64_MAX : std::max(size * 100, kGiB);
    }
}

JobContext::~JobContext() {
    // A job that ended on its error path reports its pictures all the same.
    TakeDigests();
    // A failed job keeps what it left behind for inspection; the whole work
    // folder goes when the process ends anyway.
    if (!jobWorkFolder_.empty() && !job.HasError) {
        std::error_code ec;
        std::filesystem::remove_all(jobWorkFolder_, ec);
    }
}

const std::string& JobContext::JobWorkFolder() {
    if (jobWorkFolder_.empty()) {
        // An empty work folder would put the job's folder in the root.
        if (options.WorkFolder.empty())
            throw std::runtime_error("no work folder for temporary files");
        jobWorkFolder_ = MakePrivateFolder(options.WorkFolder, "job-");
    }
    return jobWorkFolder_;
}

const ConsoleRunner& JobContext::Runner() const { return *options.Runner; }

void JobContext::Pause() const {
    if (options.PauseMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options.PauseMilliseconds));
}

void JobContext::ExpectPictures(std::uint64_t count) {
    if (inside_.empty() && expectedPictures_ == 0) expectedPictures_ = count;
}

bool JobContext::StopHere() {
    // The stop is latched: Finish looks at stopped_, not at the flag, so a stop raised after the
    // route's last check does not change the job's status.
    if (options.StopRequested && options.StopRequested->load()) stopped_ = true;
    return stopped_;
}

JobContext::ToolRun JobContext::RunTool(const ConsoleCommand& command) {
    ToolRun run{Runner().Run(command), std::nullopt};
    const std::string tool = ToolName(command.program);
    std::size_t start = 0;
    const std::string& said = run.result.furtherText;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        std::string line = said.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) AddNote(ToolNote(tool, line));
        start = end + 1;
    }
    switch (run.result.end) {
        case ConsoleEnd::Exited:
            switch (run.result.status) {
                case tool::kExitDone: break;
                case tool::kExitEncrypted: run.trouble = JobStatus::Encrypted; break;
                case tool::kExitUsage:
                case tool::kExitCannotWrite: run.trouble = JobStatus::Failed; break;
                default: run.trouble = JobStatus::Damaged; break;
            }
            if (run.trouble && said.find_first_not_of(" \t\r\n") == std::string::npos)
                AddNote(tool + ": ended with status " + std::to_string(run.result.status));
            break;
        case ConsoleEnd::CannotStart:
            run.trouble = JobStatus::Failed;
            AddNote(ToolNote(tool, run.result.errorText));
            break;
        case ConsoleEnd::Stopped:
            // The run is being stopped: not the document's fault.
            stopped_ = true;
            break;
        case ConsoleEnd::TimedOut:
        case ConsoleEnd::Signalled:
            // A tool that crashes or loops on a file has met a file it
            // cannot read; what it wrote before stays usable.
            run.trouble = JobStatus::Damaged;
            AddNote(ToolNote(tool, run.result.errorText));
            break;
    }
    return run;
}

const std::string& JobContext::Destination() {
    if (!destination_) {
        const std::string folder = DestinationFolder(job);
        // What the job makes below the folder the user named: its folder per
        // document, one name of its own (never "." or "..", never a '/').
        const std::vector<std::string> parts = job.FolderPerDocument == 1
                                                   ? std::vector<std::string>{DocumentFolderName(job.BaseName, job.DocumentPath)}
                                                   : std::vector<std::string>();
        std::string path = job.OutputFolder;
        if (options.ListOnly) {
            std::shared_ptr<OutputFolder> listed = run_.Listed(path, nullptr, "");
            for (const std::string& part : parts) {
                path = JoinPath(path, part);
                listed = run_.Listed(path, listed.get(), part);
            }
            destinationFolder_ = std::move(listed);
            listedDestination_ = folder;
            const std::string standIn = JobWorkFolder() + "/listing";
            CreateFolderTree(standIn);
            destination_ = standIn;
        } else {
            std::shared_ptr<OutputFolder> opened = run_.OpenNamed(path);
            for (const std::string& part : parts) {
                path = JoinPath(path, part);
                opened = run_.OpenBelow(*opened, part, path);
            }
            destinationFolder_ = std::move(opened);
            destination_ = folder;
        }
    }
    return *destination_;
}

JobContext::TargetFolder JobContext::FolderFor(const std::string& ownName) {
    const std::string& destination = Destination();
    const std::string& reported = options.ListOnly ? listedDestination_ : destination;
    if (embeddedNames_.empty())
        return TargetFolder{destinationFolder_, reported, destination, ImageFileName(job, ownName)};
    const PictureTarget target = EmbeddedPictureTarget(job, reported, embeddedNames_, ownName);
    TargetFolder where{destinationFolder_, reported, destination, target.FileName};
    if (target.Folder == reported) return where;
    // The embedded parts' subfolders, each entered from its parent.
    for (const std::string& name : embeddedNames_) {
        where.path = JoinPath(where.path, name);
        where.standIn = JoinPath(where.standIn, name);
        std::shared_ptr<OutputFolder>& known = subfolders_[where.path];
        if (!known)
            known = options.ListOnly ? run_.Listed(where.path, where.folder.get(), name)
                                     : run_.OpenBelow(*where.folder, name, where.path);
        where.folder = known;
    }
    if (options.ListOnly) CreateFolderTree(where.standIn);
    return where;
}

namespace {

// The most folders a document keeps: a small archive could otherwise name a
// folder of its own for each of a million entries.
constexpr std::uint64_t kMaxKeptFolders = 10000;

}  // namespace

bool JobContext::KeepsFolders() const {
    return options.KeepFolders && inside_.empty() && inputOrigin_ == Origin::Document && KeepsEntryFolders(kind_);
}

JobContext::TargetFolder JobContext::KeptFolderFor(const std::string& fileName,
                                                  const std::vector<std::string>& keptFolders) {
    const std::string& destination = Destination();
    if (!keptRoot_.folder) {
        keptRoot_.folder = destinationFolder_;
        keptRoot_.path = options.ListOnly ? listedDestination_ : destination;
        keptRoot_.standIn = destination;
    }
    KeptFolderNode* node = &keptRoot_;
    std::vector<KeptFolderNode*> chain;
    for (const std::string& name : keptFolders) {
        std::unique_ptr<KeptFolderNode>& child = node->below[name];
        if (!child) {
            if (keptFolderCount_ >= kMaxKeptFolders) {
                node->below.erase(name);
                AddNote("the document keeps more than " + std::to_string(kMaxKeptFolders) +
                        " folders; the pictures of the others are written in the deepest of their folders kept");
                break;
            }
            RunOutput::KeptFolder opened = run_.OpenKept(*node->folder, name, node->path, options.ListOnly);
            for (const std::string& passed : opened.passedBy)
                AddNote(passed + "; the folder " + name + " is made as " + opened.name);
            child = std::make_unique<KeptFolderNode>();
            child->folder = std::move(opened.folder);
            child->name = std::move(opened.name);
            child->path = JoinPath(node->path, child->name);
            child->standIn = JoinPath(node->standIn, child->name);
            ++keptFolderCount_;
            keptOpen_.push_back(child.get());
        } else if (!child->folder->IsOpen()) {
            run_.Reopen(*node->folder, *child->folder, child->name, child->path);
            keptOpen_.push_back(child.get());
        }
        node = child.get();
        chain.push_back(node);
    }
    // Only the folders of this picture stay open.
    for (KeptFolderNode* open : keptOpen_)
        if (std::find(chain.begin(), chain.end(), open) == chain.end()) open->folder->Close();
    keptOpen_ = std::move(chain);
    if (options.ListOnly) CreateFolderTree(node->standIn);
    return TargetFolder{node->folder, node->path, node->standIn, fileName};
}

FileTarget JobContext::ClaimTarget(const std::string& ownName, const std::vector<std::string>& keptFolders) {
    TargetFolder where = keptFolders.empty() || !embeddedNames_.empty()
                             ? FolderFor(ownName)
                             : KeptFolderFor(ImageFileName(job, ownName), keptFolders);
    const std::string claimed = where.folder->Claim(where.fileName);
    std::string name = claimed;
    if (!options.ListOnly) {
        auto slot = std::make_shared<PlacedPicture>(run_, where.folder, where.path, name, originUrl_);
        return FileTarget(where.folder->fd(), JoinPath(where.path, name), std::move(slot));
    }
    // A listing gives the names a real run would: the real destination's
    // files are judged as the run would judge them, read only.
    std::vector<KeptFile> kept;
    bool replaced = false;
    for (;;) {
        const ExistingFile existing = run_.Judge(where.folder->fd(), name, originUrl_);
        if (existing.verdict == ExistingFile::Verdict::Free) break;
        if (existing.verdict == ExistingFile::Verdict::Replace) {
            replaced = true;
            break;
        }
        const std::string next = where.folder->ClaimNumbered(claimed);
        kept.push_back(KeptFile{JoinPath(where.path, name), existing.why, next});
        name = next;
    }
    const std::string standIn = JoinPath(where.standIn, name);
    return FileTarget(-1, standIn, std::make_shared<ListedPicture>(standIn, replaced, std::move(kept)));
}

void JobContext::PlaceFile(const std::string& source, const FileTarget& target, const std::string& sha256) {
    if (target.placer) {
        if (!sha256.empty()) {
            target.placer->SetSha256(sha256);
        } else {
            // The tool that wrote it did not say: the bytes are read once
            // here, before anything is placed.
            FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            if (!file.valid()) throw std::system_error(errno, std::generic_category(), "cannot read " + source);
            target.placer->SetSha256(Sha256OfDescriptor(file.get()));
        }
    }
    MoveFileTo(source, target);
}

void JobContext::EnterEmbedded(const std::string& partPath, const std::string& placeName) {
    // Both stacks must grow and shrink together. Without the matching LeaveEmbedded, later
    // pictures and notes would still be put down to this part.
    inside_.push_back(partPath);
    embeddedNames_.push_back(placeName);
}

void JobContext::LeaveEmbedded() {
    // Needs an earlier EnterEmbedded: pop_back on an empty vector is undefined.
    inside_.pop_back();
    embeddedNames_.pop_back();
}

void JobContext::RefusePicture(const FileTarget& target, const std::string& path, const std::string& note) {
    std::error_code ec;
    if (const auto* slot = dynamic_cast<const PictureSlot*>(target.placer.get()))
        slot->Remove(ec);
    else
        std::filesystem::remove(path, ec);
    limitReached_ = true;
    LosePicture(JobStatus::Damaged, note);
    if (ec && !options.ListOnly) AddNote(ReportedPath(path) + ": could not be removed: " + ec.message());
}

void JobContext::RecordPicture(const FileTarget& target, PictureSource source, std::uint64_t bytes,
                               PictureProvenance provenance) {
    std::string path = target.path.string();
    bool replaced = false;
    const auto* slot = dynamic_cast<const PictureSlot*>(target.placer.get());
    if (slot && !slot->PlacedPath().empty()) path = slot->PlacedPath();
    // The file is complete at its place; one past a budget goes again, and
    // the document ends there.
    const std::uint64_t charge = bytes == 0 ? kEmptyFileBytes : bytes;
    if (options.MaxFilesPerDocument != 0 && filesWritten_ >= options.MaxFilesPerDocument) {
        RefusePicture(target, path,
                      PictureName(source) + ": the document's budget of " + std::to_string(options.MaxFilesPerDocument) +
                          " files was reached; it and the rest of the document are left out");
        return;
    }
    if (charge > OutputLeft()) {
        RefusePicture(target, path,
                      PictureName(source) + ": the document's output limit of " + std::to_string(outputLimit_) +
                          " bytes was reached; it and the rest of the document are left out");
        return;
    }
    ++filesWritten_;
    if (slot) {
        replaced = slot->Replaced();
        for (const KeptFile& kept : slot->Kept()) AddNote(KeptFileNote(kept, PictureName(source)));
    }
    WrittenPicture picture;
    picture.Path = ReportedPath(path);
    picture.Replaced = replaced;
    picture.Source = std::move(source);
    picture.Bytes = bytes;
    // Taken on a helper thread while the route goes on: known at the end
    // of the job, or now when the filter must compare it.
    std::shared_ptr<PendingSha256> digest = target.placer ? target.placer->PendingDigest() : nullptr;
    if (digest && options.Filter.Dedup) {
        picture.Sha256 = digest->get();
        digest.reset();
    }
    picture.Provenance = std::move(provenance);
    if (!inside_.empty()) picture.Provenance.Inside = inside_;
    picture.MediaType = PictureMediaType(path);
    // Read only when wanted: a plain run costs nothing more.
    if (options.ListOnly || options.Filter.NeedsPixelSize()) picture.Pixels = ReadPixelSizeOfFile(path);
    // Whatever is left out was written all the same: it counts against the
    // limit, and a listing stops where a real run would.
    written_ += charge;
    if (options.PictureWritten) options.PictureWritten(job, PictureProgress{filesWritten_, expectedPictures_, written_});
    FilterVerdict verdict = JudgePicture(options.Filter, picture, options.Seen.get());
    if (options.ListOnly || verdict.LeaveOut) {
        std::error_code ec;
        if (slot)
            slot->Remove(ec);
        else
            std::filesystem::remove(path, ec);
        if (ec && !options.ListOnly) AddNote(picture.Path + ": left out, but could not be removed: " + ec.message());
    }
    if (verdict.LeaveOut) {
        job.LeftOut.push_back(LeftOutPicture{std::move(picture), *verdict.LeaveOut, std::move(verdict.DuplicateOf)});
        if (digest) pendingDigests_.push_back(PendingDigest{true, job.LeftOut.size() - 1, std::move(digest)});
        return;
    }
    if (digest) pendingDigests_.push_back(PendingDigest{false, job.Pictures.size(), std::move(digest)});
    job.WrittenFiles.push_back(picture.Path);
    job.Pictures.push_back(std::move(picture));
    ++job.ImageCount;
}

std::string JobContext::ReportedPath(const std::string& path) const {
    if (!options.ListOnly || !destination_) return path;
    const std::string& standIn = *destination_;
    if (path.size() <= standIn.size() || path.compare(0, standIn.size(), standIn) != 0 || path[standIn.size()] != '/')
        return path;
    // JoinPath's rule: an empty destination is the root.
    return listedDestination_ + path.substr(standIn.size());
}

std::uint64_t JobContext::OutputLeft() const {
    if (outputLimit_ == 0) return UINT64_MAX;
    // RecordPicture adds sizes without checking them, so written_ can pass the limit; the
    // comparison then gives 0 where the unsigned subtraction would wrap to a huge number.
    return written_ >= outputLimit_ ? 0 : outputLimit_ - written_;
}

ExtractionBounds JobContext::Bounds() { return ExtractionBounds{OutputLeft(), options.StopRequested}; }

void JobContext::ReachOutputLimit(const std::string& picture) {
    // This only raises a flag; the route has to ask OutputLimitReached() and leave its loop.
    // Counted as Damaged, the loss makes the job Partial if pictures were kept before.
    limitReached_ = true;
    LosePicture(JobStatus::Damaged, picture + ": the document's output limit of " + std::to_string(outputLimit_) +
                                        " bytes was reached; it and the rest of the document are left out");
}

void JobContext::CountWorkCopy(std::uint64_t bytes) {
    written_ = bytes > UINT64_MAX - written_ ? UINT64_MAX : written_ + bytes;
}

bool JobContext::MayOpenEmbedded(const std::string& partPath) {
    if (embeddedBudgetSpent_) return false;
    if (options.MaxEmbeddedDocuments == 0 || embeddedOpened_ < options.MaxEmbeddedDocuments) {
        ++embeddedOpened_;
        return true;
    }
    embeddedBudgetSpent_ = true;
    LosePicture(JobStatus::Damaged, partPath + ": the document's budget of " +
                                        std::to_string(options.MaxEmbeddedDocuments) +
                                        " embedded documents was reached; it and the rest are not opened");
    return false;
}

void JobContext::Trouble(JobStatus why) {
    if (!trouble_ || Gravity(why) > Gravity(*trouble_)) trouble_ = why;
}

void JobContext::LosePicture(JobStatus why, const std::string& note) {
    ++lostPictures_;
    // Unlike DocumentTrouble, this counts inside an embedded document too, so one picture lost
    // there is enough to turn an Ok job into Partial.
    Trouble(why);
    AddNote(note);
}

void JobContext::DocumentTrouble(JobStatus why, const std::string& note) {
    if (!inside_.empty()) {
        // An embedded document that cannot be read loses its own pictures:
        // the job's document was not read in full. An embedded kind we do
        // not read is no loss we could have avoided.
        if (why != JobStatus::Unsupported) {
            ++lostPictures_;
            Trouble(why == JobStatus::Encrypted || why == JobStatus::Failed ? why : JobStatus::Damaged);
        }
        AddNote(note.empty() ? std::string("cannot be read; its pictures are left out") : note);
        return;
    }
    Trouble(why);
    if (why == JobStatus::Encrypted) NotePassword();
    if (!note.empty()) AddNote(note);
}

void JobContext::NotePassword() {
    job.PasswordRequested = true;
    if (passwordNoticeGiven_) return;
    passwordNoticeGiven_ = true;
    if (options.PasswordNotice) options.PasswordNotice(job, kPasswordNotice);
}

void JobContext::AddNote(const std::string& note) {
    std::string text;
    if (!inside_.empty()) {
        for (const std::string& part : inside_) text += part + " > ";
        text.resize(text.size() - 3);
        text += ": ";
    }
    text += note;
    const std::uint64_t cap = options.MaxNotesPerDocument;
    if (notes_.count(text)) return;
    if (cap == 0 || notes_.size() < cap) {
        job.Notes.push_back(text);
        notes_.insert(std::move(text));
        return;
    }
    unsaidNotes_.insert(std::hash<std::string>{}(text));
}

void JobContext::TakeDigests() {
    for (const PendingDigest& pending : pendingDigests_) {
        WrittenPicture& picture = pending.leftOut ? job.LeftOut.at(pending.index).Picture : job.Pictures.at(pending.index);
        picture.Sha256 = pending.digest->get();
    }
    pendingDigests_.clear();
}

void JobContext::Finish() {
    TakeDigests();
    if (stopped_) {
        job.Status = JobStatus::Stopped;
    } else if (!trouble_) {
        job.Status = job.ImageCount > 0 ? JobStatus::Ok : JobStatus::NoPictures;
    } else if (job.ImageCount > 0) {
        job.Status = JobStatus::Partial;
    } else {
        job.Status = *trouble_;
    }
    // The notes past the cap, summed up last (after the failure's own note
    // was taken as its detail).
    const auto sumUpUnsaid = [this] {
        if (!unsaidNotes_.empty()) job.Notes.push_back("and " + std::to_string(unsaidNotes_.size()) + " more notes");
    };
    if (job.Status == JobStatus::Failed) {
        // Nothing could be written: saying "No images to extract..." would
        // pass a failure off as an empty document.
        FailJob(job, job.Notes.empty() ? "the pictures could not be written" : job.Notes.back());
        sumUpUnsaid();
        return;
    }
    sumUpUnsaid();
    FinishJob(job);
}

}  // namespace glimmer
