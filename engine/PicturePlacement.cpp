/*
 * Opens the folders of a run, gives out names in them and moves finished pictures to those names.
 * RunOutput hands each job an OutputFolder; handles on the same real folder share one FolderNames,
 * found by device and inode, or by path when listing. A picture's slot first tries a rename that
 * replaces nothing; if the name is taken, RunOutput::Judge decides whether the file there is
 * replaced or the picture goes on to a numbered name. Names go back when the last holder of an
 * OutputFolder lets go, except in a listing. InputDocuments must be sealed before it is asked.
 */
#include "PicturePlacement.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <system_error>
#include <unistd.h>

#include "DocumentKinds.h"
#include "PathHelpers.h"

namespace glimmer {

namespace {

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

// A folder refused: its text says why in full (no error text of the system
// behind it, which would only say "Not a directory" of a link).
class RefusedFolder : public std::system_error {
public:
    RefusedFolder(int err, std::string text) : std::system_error(err, std::generic_category()), text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// fileName split before its last dot (a leading dot is no extension).
std::pair<std::string, std::string> StemAndExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    // "a.tar.gz" gives "a.tar" and ".gz"; ".png" is all stem, so that its numbered name is ".png
    // (2)".
    if (dot == std::string::npos || dot == 0) return {fileName, {}};
    return {fileName.substr(0, dot), fileName.substr(dot)};
}

}  // namespace

std::string FolderNames::Claim(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The allocator works with whole paths, callers with bare names: with path_ "/out",
    // "/out/a.png" is cut to "a.png".
    return names_.Claim(path_, fileName).substr(path_.size() + 1);
}

std::string FolderNames::ClaimNumbered(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [stem, extension] = StemAndExtension(fileName);
    // The counter is kept per asked name, so a name wanted many times does not try every number
    // again from 2. The reference stays good through the loop, as the map is not changed
    // meanwhile.
    unsigned long long& next = nextNumber_.try_emplace(fileName, 2).first->second;
    for (;; ++next) {
        if (std::optional<std::string> path =
                names_.ClaimIfFree(path_, stem + " (" + std::to_string(next) + ")" + extension)) {
            // The return skips the loop's own step, so the number just used is passed here: after
            // "a (2).png" the next call starts with 3.
            ++next;
            return path->substr(path_.size() + 1);
        }
    }
}

void FolderNames::Release(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& name : names) {
        names_.Release(JoinPath(path_, name));
        // The counter goes with its name, or the map would grow with the run. Counting from 2
        // again is harmless, since ClaimIfFree passes over numbers still held.
        nextNumber_.erase(name);
    }
}

bool FolderNames::ClaimFolder(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A name found here is held as a folder already, so one more holder is counted. Asking the
    // allocator first would refuse it, as the first holder's claim is in there.
    if (auto held = folders_.find(name); held != folders_.end()) {
        ++held->second;
        return true;
    }
    if (!names_.ClaimIfFree(path_, name)) return false;
    folders_.emplace(name, 1);
    return true;
}

void FolderNames::ReleaseFolders(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& name : names) {
        const auto held = folders_.find(name);
        // Two holders count 2: the first release leaves 1 and the name stays claimed, the second
        // reaches 0 and frees it for pictures too.
        if (held == folders_.end() || --held->second > 0) continue;
        folders_.erase(held);
        names_.Release(JoinPath(path_, name));
    }
}

OutputFolder::~OutputFolder() {
    if (keepNames_) return;
    if (!claimed_.empty()) names_->Release(claimed_);
    if (!claimedFolders_.empty()) names_->ReleaseFolders(claimedFolders_);
}

bool OutputFolder::ClaimFolder(const std::string& name) {
    if (!names_->ClaimFolder(name)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Noted once per successful claim, even for the same name again, because each claim raised the
    // count in FolderNames and needs its own release.
    claimedFolders_.push_back(name);
    return true;
}

void OutputFolder::Close() {
    struct stat st {};
    // The identity is read while the descriptor is still open, and only at the first close; later
    // closes keep it, so every Reopen is measured against the same folder.
    if (!known_ && fd_.valid() && ::fstat(fd_.get(), &st) == 0) {
        known_ = true;
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    fd_.reset();
}

bool OutputFolder::Reopen(FileDescriptor fd) {
    struct stat st {};
    // A name may lead to another folder by now, one deleted and made again for instance. Only
    // device and inode tell, and on a mismatch fd_ is left as it was.
    if (known_ && (::fstat(fd.get(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)) return false;
    fd_ = std::move(fd);
    return true;
}

std::string OutputFolder::Claim(const std::string& fileName) {
    std::string name = names_->Claim(fileName);
    std::lock_guard<std::mutex> lock(mutex_);
    claimed_.push_back(name);
    return name;
}

std::string OutputFolder::ClaimNumbered(const std::string& fileName) {
    std::string name = names_->ClaimNumbered(fileName);
    std::lock_guard<std::mutex> lock(mutex_);
    claimed_.push_back(name);
    return name;
}

namespace {

std::uint64_t FileDigest(dev_t device, ino_t inode) {
    // splitmix64's finaliser over both numbers: spreads close inodes apart.
    auto mix = [](std::uint64_t x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    // Each step of mix can be undone, so it maps no two numbers to one. Two inodes of the same
    // device therefore never share a digest; only files of different devices can.
    return mix(mix(static_cast<std::uint64_t>(device)) ^ static_cast<std::uint64_t>(inode));
}

}  // namespace

void InputDocuments::Add(const std::string& documentPath) {
    // A document whose suffix belongs to a document kind and to no picture type is passed over
    // before the stat. One that is itself a picture, or has a suffix no kind knows, is looked at.
    if (KindForPath(documentPath) != nullptr && PictureMediaType(documentPath).empty()) return;
    struct stat st {};
    // The document itself, whatever links lead to it.
    if (::stat(documentPath.c_str(), &st) == 0) digests_.push_back(FileDigest(st.st_dev, st.st_ino));
}

void InputDocuments::Seal() {
    // Contains searches by halves and unique drops only neighbours, so both need the sorted order.
    // A digest added after this would break the search.
    std::sort(digests_.begin(), digests_.end());
    digests_.erase(std::unique(digests_.begin(), digests_.end()), digests_.end());
    digests_.shrink_to_fit();
}

bool InputDocuments::Contains(dev_t device, ino_t inode) const {
    return std::binary_search(digests_.begin(), digests_.end(), FileDigest(device, inode));
}

namespace {

InputDocuments InputsOf(const std::vector<ExtractionJob>& jobs) {
    InputDocuments inputs;
    for (const ExtractionJob& job : jobs) inputs.Add(job.DocumentPath);
    inputs.Seal();
    return inputs;
}

}  // namespace

RunOutput::RunOutput(const std::vector<ExtractionJob>& jobs, std::shared_ptr<const OriginAttributes> origins)
    : RunOutput(InputsOf(jobs), std::move(origins)) {}

// Without origins given, a default object takes their place, so that Judge and Origins() can use
// the pointer unchecked.
RunOutput::RunOutput(InputDocuments inputs, std::shared_ptr<const OriginAttributes> origins)
    : origins_(origins ? std::move(origins) : std::make_shared<OriginAttributes>()), inputs_(std::move(inputs)) {}

std::shared_ptr<OutputFolder> RunOutput::Share(FileDescriptor fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) ThrowErrno(errno, "cannot read the folder " + path);
    std::shared_ptr<FolderNames> names;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keyed by device and inode, not by path: two spellings of one folder, or a link to it,
        // get the same names. The path of the first one stays in the shared FolderNames, which
        // does no harm as it gives out bare names.
        std::weak_ptr<FolderNames>& known = folders_[{st.st_dev, st.st_ino}];
        names = known.lock();
        if (!names) {
            names = std::make_shared<FolderNames>(path);
            // The map holds the names weakly; the OutputFolder returned below keeps them alive.
            // Held strongly here, they would never expire and the sweep would find nothing.
            known = names;
        }
        // A run of a folder per document meets a new folder with every
        // document: what no job holds any more goes.
        if (folders_.size() >= sweepAt_) {
            std::erase_if(folders_, [](const auto& entry) { return entry.second.expired(); });
            // The limit follows what is left, so sweeps stay rare when many folders are in use: 50
            // left set it to 100, 10 left to 64.
            sweepAt_ = std::max<std::size_t>(64, 2 * folders_.size());
        }
    }
    return std::make_shared<OutputFolder>(std::move(fd), std::move(names));
}

std::shared_ptr<OutputFolder> RunOutput::OpenNamed(const std::string& path) {
    CreateFolderTree(path);
    // An empty path means the root, as open refuses an empty name.
    const std::string named = path.empty() ? "/" : path;
    FileDescriptor fd(::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) ThrowErrno(errno, "cannot open the folder " + named);
    return Share(std::move(fd), path);
}

std::shared_ptr<OutputFolder> RunOutput::OpenBelow(const OutputFolder& parent, const std::string& name,
                                                   const std::string& path) {
    // O_NOFOLLOW guards only the last part of a path. A name with a slash could pass through a
    // link on its way, and ".." would leave the parent.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw RefusedFolder(EINVAL, path + " is no folder name of its own; nothing is written there");
    // EEXIST says only that something has the name; the open below finds out whether it is a
    // folder.
    if (::mkdirat(parent.fd(), name.c_str(), 0777) != 0 && errno != EEXIST)
        ThrowErrno(errno, "cannot create the folder " + path);
    FileDescriptor fd(::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // Saved before fstatat, which may set errno itself.
        const int err = errno;
        struct stat st {};
        if ((err == ELOOP || err == ENOTDIR) && ::fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            throw RefusedFolder(err, path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is a file") +
                                         ", not a folder; nothing is written through it");
        ThrowErrno(err, "cannot open the folder " + path);
    }
    return Share(std::move(fd), path);
}

std::shared_ptr<OutputFolder> RunOutput::Listed(const std::string& path, const OutputFolder* parent,
                                                const std::string& name) {
    // A folder that cannot be opened is no error in a listing: fd stays -1, and Judge takes every
    // name in it as free.
    int fd = -1;
    if (!parent)
        fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    else if (parent->fd() >= 0)
        fd = ::openat(parent->fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::shared_ptr<FolderNames> names;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // By path, since a folder that does not exist has no inode. The map holds these names
        // strongly, so they last as long as the RunOutput.
        std::shared_ptr<FolderNames>& known = listed_[path];
        if (!known) known = std::make_shared<FolderNames>(path);
        names = known;
    }
    return std::make_shared<OutputFolder>(FileDescriptor(fd), std::move(names), true);
}

namespace {

// "name (n)", cut so that it still fits a file name.
std::string NumberedFolderName(const std::string& name, unsigned long long number) {
    const std::string counter = " (" + std::to_string(number) + ")";
    // The name is cut, never the counter: for " (2)" it gives up 4 bytes of the limit. Otherwise
    // long names would lose their number and all come out the same.
    return CutUtf8(name, kMaxFileNameBytes - counter.size()) + counter;
}

// What is at a name that a kept folder cannot enter.
std::string NoFolder(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISREG(st.st_mode)) return "a file";
    return "a file of another kind";
}

}  // namespace

RunOutput::KeptFolder RunOutput::OpenKept(OutputFolder& parent, const std::string& name,
                                          const std::string& parentPath, bool listing) {
    KeptFolder kept;
    for (unsigned long long number = 1; number < 10000; ++number) {
        const std::string candidate = number == 1 ? name : NumberedFolderName(name, number);
        // A picture of the run has the name: it waits for its file there.
        if (!parent.ClaimFolder(candidate)) continue;
        const std::string path = JoinPath(parentPath, candidate);
        struct stat st {};
        if (listing) {
            // Free when the parent is missing, when nothing can be seen at the name, or when a
            // folder is there to share. Anything else is passed by, as a real run would do.
            if (parent.fd() < 0 || ::fstatat(parent.fd(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                S_ISDIR(st.st_mode)) {
                kept.folder = Listed(path, &parent, candidate);
                kept.name = candidate;
                return kept;
            }
        } else {
            // Made first and looked at afterwards: a check beforehand could be outdated by the
            // time the folder is made.
            if (::mkdirat(parent.fd(), candidate.c_str(), 0777) != 0 && errno != EEXIST)
                ThrowErrno(errno, "cannot create the folder " + path);
            FileDescriptor fd(
                ::openat(parent.fd(), candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.valid()) {
                kept.folder = Share(std::move(fd), path);
                kept.name = candidate;
                return kept;
            }
            const int err = errno;
            // Only a link or something that is no folder leads on to the next name. Other errors,
            // such as missing rights, would meet the next name as well, so they end the search.
            if ((err != ELOOP && err != ENOTDIR) || ::fstatat(parent.fd(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                ThrowErrno(err, "cannot open the folder " + path);
        }
        // Never entered, never replaced: the next name is tried.
        kept.passedBy.push_back(path + ": " + NoFolder(st) + " is there and is kept");
    }
    ThrowErrno(EEXIST, "cannot find a free folder name for " + JoinPath(parentPath, name));
}

void RunOutput::Reopen(const OutputFolder& parent, OutputFolder& folder, const std::string& name,
                       const std::string& path) {
    // A folder a listing found missing stays so.
    if (folder.IsOpen() || !folder.WasOpen()) return;
    FileDescriptor fd(parent.fd() < 0 ? -1
                                      : ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // An open that worked but led to another folder leaves no error of its own, so ESTALE stands
    // for that case. It is settled here because fd is moved away in the next line.
    const int err = fd.valid() ? ESTALE : errno;
    if (!fd.valid() || !folder.Reopen(std::move(fd)))
        throw RefusedFolder(err, path + " is no longer the folder the run made there; nothing is written through it");
}

ExistingFile RunOutput::Judge(int folderFd, const std::string& name, const std::string& originUrl) const {
    ExistingFile existing;
    if (folderFd < 0) return existing;
    // Links are not followed, so st describes what holds the name itself, which is also what a
    // rename would replace.
    if (::fstatat(folderFd, name.c_str(), &existing.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return existing;
        ThrowErrno(errno, "cannot look at " + name);
    }
    // Keep is set first, so that each early return below keeps the file; only one that passes
    // every check becomes Replace.
    existing.verdict = ExistingFile::Verdict::Keep;
    if (S_ISDIR(existing.st.st_mode)) {
        existing.why = "a folder";
        return existing;
    }
    if (inputs_.Contains(existing.st.st_dev, existing.st.st_ino)) {
        existing.why = "a document of this run";
        return existing;
    }
    const OriginRead origin = origins_->Read(folderFd, name);
    // A known origin equal to originUrl goes on to Replace, even with several hard links, as the
    // link rule below asks only about files of unknown origin.
    if (origin.kind == OriginRead::Kind::Known && origin.url != originUrl) {
        existing.why = "a picture of another document (" + origin.url + ")";
        return existing;
    }
    // A file of unknown origin with more names than this one may be a
    // document of the run under another name (a hard link), which the set
    // of inputs, kept small, does not know: it stays.
    if (origin.kind != OriginRead::Kind::Known && existing.st.st_nlink > 1) {
        existing.why = "a file of more than one name (a hard link, perhaps to a document of this run)";
        return existing;
    }
    // The same document's picture, or a file whose origin is not known.
    existing.verdict = ExistingFile::Verdict::Replace;
    return existing;
}

std::string KeptFileNote(const KeptFile& kept, const std::string& picture) {
    return kept.Path + ": " + kept.What + " is there and is kept; " + picture + " is written as " + kept.NewName;
}

// The run is held by reference and must outlive the slot; the folder is shared, so its names stay
// claimed as long as the slot lives.
PlacedPicture::PlacedPicture(RunOutput& run, std::shared_ptr<OutputFolder> folder, std::string folderPath,
                             std::string name, std::string originUrl)
    : run_(run), folder_(std::move(folder)), folderPath_(std::move(folderPath)), name_(std::move(name)),
      originUrl_(std::move(originUrl)) {}

// The origin is written to the open file, not to a name, so it goes along in the rename. Judge
// reads it when a later picture wants the same name.
void PlacedPicture::Seal(int fd) { run_.Origins().Write(fd, originUrl_); }

// True means the picture is in place and the old file gone. False means it still waits at
// fromName, and Place goes round again with the same name.
bool PlacedPicture::ReplaceWith(int fromFd, const std::string& fromName, const std::string& name,
                                const struct stat& seen) {
    const int to = folder_->fd();
    // Swapped in one step, then the file that came out is checked to be the
    // one judged: another run may have put its own there in between, and
    // that one goes back.
    if (::renameat2(fromFd, fromName.c_str(), to, name.c_str(), RENAME_EXCHANGE) == 0) {
        struct stat out {};
        // After the exchange the old file is at fromName. It is deleted only if device and inode
        // match what Judge saw.
        if (::fstatat(fromFd, fromName.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(out, seen)) {
            ::unlinkat(fromFd, fromName.c_str(), 0);
            return true;
        }
        if (::renameat2(fromFd, fromName.c_str(), to, name.c_str(), RENAME_EXCHANGE) != 0)
            ThrowErrno(errno, "cannot put back " + JoinPath(folderPath_, name));
        return false;
    }
    const int err = errno;
    if (err == ENOENT) return false;  // gone meanwhile: the name is free
    // These errors mean that the exchange cannot be done here; any other is a real failure. EXDEV
    // is let through only to get its own message below.
    if (err != EINVAL && err != ENOSYS && err != EXDEV && err != ENOTSUP)
        ThrowErrno(err, "cannot create " + JoinPath(folderPath_, name));
    if (err == EXDEV) ThrowErrno(err, "cannot move to " + JoinPath(folderPath_, name));
    // No exchange on this file system: the judged file is removed, and the
    // free name is taken as any other (a file put there meanwhile is judged
    // again).
    if (::unlinkat(to, name.c_str(), 0) == 0) replaced_ = true;
    return false;
}

std::filesystem::path PlacedPicture::Place(int fromFd, const std::string& fromName) {
    const int to = folder_->fd();
    std::string name = name_;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // The rename itself is the test for a free name, so no other process can slip a file in
        // between test and move.
        const int err = RenameNoReplaceAt(fromFd, fromName.c_str(), to, name.c_str());
        if (err == 0) {
            placedName_ = name;
            placed_ = JoinPath(folderPath_, name);
            return placed_;
        }
        if (err != EEXIST) ThrowErrno(err, "cannot create " + JoinPath(folderPath_, name));
        // A verdict of Free means the file vanished since the rename failed. Neither branch below
        // runs then, and the same name is tried again.
        const ExistingFile existing = run_.Judge(to, name, originUrl_);
        if (existing.verdict == ExistingFile::Verdict::Replace) {
            if (ReplaceWith(fromFd, fromName, name, existing.st)) {
                replaced_ = true;
                placedName_ = name;
                placed_ = JoinPath(folderPath_, name);
                return placed_;
            }
        } else if (existing.verdict == ExistingFile::Verdict::Keep) {
            // Numbered from name_, not from the name just refused: with "a.png" and "a (2).png"
            // both kept, the next is "a (3).png", not "a (2) (2).png".
            const std::string next = folder_->ClaimNumbered(name_);
            kept_.push_back(KeptFile{JoinPath(folderPath_, name), existing.why, next});
            name = next;
        }
    }
    ThrowErrno(EEXIST, "cannot find a free name for " + JoinPath(folderPath_, name_));
}

void PlacedPicture::Remove(std::error_code& ec) const {
    ec.clear();
    // Works through the descriptor, so the folder must still be open; the picture is found even if
    // a folder above was renamed.
    if (::unlinkat(folder_->fd(), placedName_.c_str(), 0) != 0) ec = std::error_code(errno, std::generic_category());
}

ListedPicture::ListedPicture(std::string standIn, bool replaced, std::vector<KeptFile> kept) {
    // Set in the body, since a constructor's initialiser list cannot name members of the base
    // class.
    placed_ = std::move(standIn);
    replaced_ = replaced;
    kept_ = std::move(kept);
}

std::filesystem::path ListedPicture::Place(int fromFd, const std::string& fromName) {
    if (::renameat(fromFd, fromName.c_str(), AT_FDCWD, placed_.c_str()) != 0)
        ThrowErrno(errno, "cannot create " + placed_);
    return placed_;
}

}  // namespace glimmer
