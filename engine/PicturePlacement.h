#pragma once
// How the pictures of a run reach the disk, shared by all its jobs and
// workers.
//
// Every output folder has one name allocator for the whole run (the folder
// itself is open only while a job writes there), so two documents of the run
// never take the same name, whatever order their workers go in. Below the folder the user
// named (which may be a link: it is the user's choice) every folder is made
// and entered relative to its parent without following links, and a picture
// is moved into place by a rename that never replaces a name by accident
// (RENAME_NOREPLACE; link and unlink where the file system lacks it). When a
// name is taken on disk, the file there is judged:
// - an input document of the run (same device and inode, whatever its
//   spelling), a folder, or a picture whose origin attribute names another
//   document is kept, and the picture takes the next free name
//   ("name (2).png", "name (3).png" ...), with a note;
// - a picture of the same document (a former run) is replaced, so running a
//   document again into its folder gives the same files;
// - a file of unknown origin (none recorded: a user's file, or a file system
//   without user attributes) is replaced, as it always was, unless it has
//   more than one name (a hard link, which may be an input document's):
//   that one is kept.
// Each picture is given the origin attribute of its document.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <cstdint>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "AtomicFile.h"
#include "ExtractionJob.h"
#include "FileDescriptor.h"
#include "NameAllocator.h"
#include "OriginAttribute.h"

namespace glimmer {

// The names one output folder has given out to the jobs that hold it now.
// A job gives its names back when it ends: its pictures are on disk by
// then, with their origin, and a later document meeting one of them is
// judged there (another document's picture is kept), so that a run over a
// million documents keeps only the names of those in progress.
class FolderNames {
public:
    explicit FolderNames(std::string path) : path_(std::move(path)) {}
    std::string Claim(const std::string& fileName);
    std::string ClaimNumbered(const std::string& fileName);
    // Names Claim or ClaimNumbered gave out, given back.
    void Release(const std::vector<std::string>& names);
    // A folder an archive keeps (--keep-folders): true when no picture of
    // the run took the name. A folder name is shared by every job that
    // keeps a folder of that name (the pictures of several documents may
    // share a chapter's folder), and a picture that wants it takes the next
    // name, as it would for a picture's.
    bool ClaimFolder(const std::string& name);
    void ReleaseFolders(const std::vector<std::string>& names);

private:
    std::string path_;
    std::mutex mutex_;
    NameAllocator names_;
    std::map<std::string, unsigned long long> nextNumber_;
    std::map<std::string, std::size_t> folders_;  // folder names, by how many hold them
};

// One output folder as a job holds it: open while the job (or a picture of
// it) holds the handle, so that a run of many folders keeps only its
// workers' folders open, and the run's names of that folder.
class OutputFolder {
public:
    // keepNames: the names stay claimed for the run when the job lets go
    // (a listing, which leaves nothing on disk to judge by).
    OutputFolder(FileDescriptor fd, std::shared_ptr<FolderNames> names, bool keepNames = false)
        : fd_(std::move(fd)), names_(std::move(names)), keepNames_(keepNames) {}
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    // -1 for a folder that does not exist yet (only when listing).
    int fd() const { return fd_.get(); }
    // The next free name of the run for fileName (the job's counter rule).
    std::string Claim(const std::string& fileName);
    // The next free "stem (n).ext" of the run, n from 2.
    std::string ClaimNumbered(const std::string& fileName);
    // A kept folder's name in this folder (FolderNames::ClaimFolder).
    bool ClaimFolder(const std::string& name);

    // A kept folder is open only while the job writes there, so that a
    // comic of a thousand chapters holds no thousand descriptors; its names
    // stay claimed meanwhile. Reopen checks that it is the same folder.
    void Close();
    bool IsOpen() const { return fd_.valid(); }
    // Closed after it was open (a listed folder that is not there never was).
    bool WasOpen() const { return known_; }
    // Takes fd when it is the folder that was closed.
    bool Reopen(FileDescriptor fd);

private:
    FileDescriptor fd_;
    std::shared_ptr<FolderNames> names_;
    bool keepNames_;
    std::mutex mutex_;
    std::vector<std::string> claimed_;  // given back when the job lets go
    std::vector<std::string> claimedFolders_;
    bool known_ = false;  // the folder's identity, once it was open
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The input documents of a run, known by device and inode, so that no
// picture replaces one. Only documents whose name a picture could take are
// kept: a name with a document kind's suffix is never a picture's (pictures
// keep picture suffixes), which leaves nothing to keep for most runs; a
// document met at a picture's name through a hard link is kept by the
// judge's rule for files of more than one name. Kept as 64-bit digests,
// sorted: 8 bytes a document kept; a digest met by chance only keeps a file
// that could have been replaced.
class InputDocuments {
public:
    // Looks at the document (links followed); one that cannot be read is left out.
    void Add(const std::string& documentPath);
    // After the last Add, before the first Contains.
    void Seal();
    bool Contains(dev_t device, ino_t inode) const;

private:
    std::vector<std::uint64_t> digests_;
};

// What is at a name that a picture wants.
struct ExistingFile {
    enum class Verdict { Free, Replace, Keep } verdict = Verdict::Free;
    struct stat st {};
    std::string why;  // when kept: what it is, for the note
};

class RunOutput {
public:
    // The input documents are those of jobs, known by device and inode.
    explicit RunOutput(const std::vector<ExtractionJob>& jobs,
                       std::shared_ptr<const OriginAttributes> origins = nullptr);
    explicit RunOutput(InputDocuments inputs, std::shared_ptr<const OriginAttributes> origins = nullptr);

    // The folder the user named: made with its parents when missing, opened
    // as named (a link to a folder is the user's choice).
    std::shared_ptr<OutputFolder> OpenNamed(const std::string& path);
    // The folder `name` inside parent: made when missing, entered without
    // following a link. Throws std::system_error when it is a link or no
    // folder, or cannot be made.
    std::shared_ptr<OutputFolder> OpenBelow(const OutputFolder& parent, const std::string& name,
                                            const std::string& path);
    // When only listing: the folder at path as it is, opened to be read only
    // (-1 when it does not exist), never made; names kept apart per path.
    std::shared_ptr<OutputFolder> Listed(const std::string& path, const OutputFolder* parent, const std::string& name);

    // The folder an archive entry's folder `name` is kept in, inside parent
    // (whose path is parentPath): the first of name, "name (2)", "name (3)"
    // ... that no picture of the run took and that is a real folder or can
    // be made one, entered without following a link. A file, a link or
    // anything else at a name is kept and passed by (in passedBy, with what
    // it is); a folder of that name is shared. When listing, nothing is
    // made: a folder that is not there yet lists as free.
    struct KeptFolder {
        std::shared_ptr<OutputFolder> folder;
        std::string name;
        std::vector<std::string> passedBy;  // "<path>: <what> is there"
    };
    KeptFolder OpenKept(OutputFolder& parent, const std::string& name, const std::string& parentPath, bool listing);
    // A kept folder closed meanwhile, opened again below its parent the
    // same way. Throws std::system_error when it is no longer that folder.
    void Reopen(const OutputFolder& parent, OutputFolder& folder, const std::string& name, const std::string& path);

    // Judges the file at name in folderFd for a picture of the document
    // whose origin URL is originUrl.
    ExistingFile Judge(int folderFd, const std::string& name, const std::string& originUrl) const;
    const OriginAttributes& Origins() const { return *origins_; }
    // The origin URL of a document of the run (DocumentUrl, each folder
    // resolved once for the run).
    std::string DocumentUrl(const std::string& documentPath) { return urls_.DocumentUrl(documentPath); }

private:
    std::shared_ptr<OutputFolder> Share(FileDescriptor fd, const std::string& path);
    std::shared_ptr<const OriginAttributes> origins_;
    ResolvedFolders urls_;
    InputDocuments inputs_;
    std::mutex mutex_;
    // Each folder's names while a job holds it (the folders themselves are
    // open only while held); those no job holds are swept now and then.
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FolderNames>> folders_;
    std::size_t sweepAt_ = 64;
    // A listing keeps every folder's names for the run.
    std::map<std::string, std::shared_ptr<FolderNames>> listed_;
};

// A name a picture could not take: the file there, what it is, and the name
// the picture took instead.
struct KeptFile {
    std::string Path;
    std::string What;
    std::string NewName;
};

// The note on it: "<path>: <what> is there and is kept; <picture> is
// written as <new name>".
std::string KeptFileNote(const KeptFile& kept, const std::string& picture);

// A picture's place as the run decided it: the final path, whether a file
// was replaced there, and the names the picture could not take.
class PictureSlot : public FilePlacer {
public:
    const std::string& PlacedPath() const { return placed_; }
    bool Replaced() const { return replaced_; }
    const std::vector<KeptFile>& Kept() const { return kept_; }
    // Removes the placed picture again (one the picture filter left out).
    virtual void Remove(std::error_code& ec) const { std::filesystem::remove(placed_, ec); }

protected:
    std::string placed_;
    bool replaced_ = false;
    std::vector<KeptFile> kept_;
};

// The slot of a written picture: Place() takes the claimed name or, where
// that holds a file to keep, the next free one.
class PlacedPicture : public PictureSlot {
public:
    PlacedPicture(RunOutput& run, std::shared_ptr<OutputFolder> folder, std::string folderPath, std::string name,
                  std::string originUrl);
    void Seal(int fd) override;
    std::filesystem::path Place(int fromFd, const std::string& fromName) override;
    // Relative to the folder held, as it was placed.
    void Remove(std::error_code& ec) const override;

private:
    bool ReplaceWith(int fromFd, const std::string& fromName, const std::string& name, const struct stat& seen);
    RunOutput& run_;
    std::shared_ptr<OutputFolder> folder_;
    std::string folderPath_;
    std::string name_;
    std::string placedName_;
    std::string originUrl_;
};


}  // namespace glimmer

namespace glimmer {

// The slot of a picture when only listing: the name was decided against the
// real destination, read only; the file goes to its stand-in path.
class ListedPicture : public PictureSlot {
public:
    ListedPicture(std::string standIn, bool replaced, std::vector<KeptFile> kept);
    std::filesystem::path Place(int fromFd, const std::string& fromName) override;
};

}  // namespace glimmer
