#include "DistinctBaseNames.h"

#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>
#include <algorithm>
#include <cstdint>
#include <functional>

#include "OriginAttribute.h"
#include "DigestSet.h"
#include "OutputPlacement.h"

namespace glimmer {

namespace {

// The name in the output folder that the document's pictures live under.
std::string Claim(const ExtractionJob& job, const std::string& baseName) {
    return job.FolderPerDocument == 1 ? DocumentFolderName(baseName, job.DocumentPath)
                                      : PicturePrefix(baseName, job.DocumentPath);
}

// "report.docx" -> "report (2).docx"; a name without a suffix, or whose only
// dot is its first character, gets the counter at its end. Only a dot of the
// last part of the name counts, so the counter always lands in the claim.
std::string Numbered(const std::string& baseName, int number) {
    const std::string counter = " (" + std::to_string(number) + ")";
    const std::size_t slash = baseName.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = baseName.rfind('.');
    if (dot == std::string::npos || dot <= start) return baseName + counter;
    return baseName.substr(0, dot) + counter + baseName.substr(dot);
}

// One key per folder however it is spelled: a trailing '/', "a/./b", a
// link to it. A folder that does not exist yet keeps its normalised
// spelling. The root folder is "" to the engine and "/" here alike.
std::string FolderKey(const std::string& folder) {
    std::string text = ResolvedPath(folder.empty() ? "/" : folder);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// What is at a folder-per-document name before the run. Only a few files
// are read, so that a huge folder costs no more than a small one: the
// pictures of one document share a folder, so a handful tells whose it is.
constexpr int kFilesSampled = 16;
constexpr int kEntriesRead = 64;     // in each folder read
constexpr int kFoldersSampled = 8;   // the folder and those below it

struct FolderSample {
    bool exists = false;            // something is at the name
    std::set<std::string> origins;  // the origins recorded by the files read
};

FolderSample Sample(const std::string& path, const OriginAttributes& origins) {
    FolderSample sample;
    struct stat st {};
    // Nothing known at the name (it holds nothing, or the output folder
    // cannot be searched, or the name grew too long) ends the search there:
    // the run says what is wrong when it writes.
    if (::lstat(path.c_str(), &st) != 0) return sample;
    sample.exists = true;
    // A link or a file at the name is nobody's folder; the run refuses it
    // as it always has. Neither the link nor any entry below is followed.
    if (!S_ISDIR(st.st_mode)) return sample;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return sample;
    // The folder, then, while no file was met, a few folders below it,
    // breadth first: a comic that kept its chapters' folders has its
    // pictures there, not beside them. A folder that holds a file (a user's
    // notes beside a folder of pictures) is judged by its files alone.
    std::deque<int> folders{fd};
    int foldersSeen = 1;
    int files = 0;
    bool done = false;
    while (!folders.empty() && !done) {
        const int folderFd = folders.front();
        folders.pop_front();
        DIR* dir = ::fdopendir(folderFd);
        if (!dir) {
            ::close(folderFd);
            continue;
        }
        int entries = 0;
        while (files < kFilesSampled && entries < kEntriesRead) {
            const dirent* entry = ::readdir(dir);
            if (!entry) break;
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            ++entries;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat entrySt {};
                if (::fstatat(::dirfd(dir), name.c_str(), &entrySt, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISREG(entrySt.st_mode) ? DT_REG : S_ISDIR(entrySt.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_DIR && foldersSeen < kFoldersSampled) {
                const int below = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (below >= 0) {
                    folders.push_back(below);
                    ++foldersSeen;
                }
            }
            if (type != DT_REG) continue;
            ++files;
            const OriginRead read = origins.Read(::dirfd(dir), name);
            if (read.kind == OriginRead::Kind::Known) sample.origins.insert(read.url);
            // A file system that keeps no user attributes has nothing more to say.
            if (read.kind == OriginRead::Kind::Unsupported) {
                done = true;
                break;
            }
        }
        ::closedir(dir);
        if (files > 0) done = true;
    }
    for (const int left : folders) ::close(left);
    return sample;
}

// How a folder per document's candidate name suits one document, best first.
enum class Suits { OnlyItsOwn, ItsOwnAmongOthers, Free, Others };

Suits Judge(const FolderSample& sample, const std::string& url) {
    if (sample.origins.count(url)) return sample.origins.size() == 1 ? Suits::OnlyItsOwn : Suits::ItsOwnAmongOthers;
    return sample.origins.empty() ? Suits::Free : Suits::Others;
}

// A claim's place: a digest of the output folder's key and the claim.
std::uint64_t ClaimDigest(const std::string& key, const std::string& claim) {
    std::string text;
    text.reserve(key.size() + 1 + claim.size());
    text.append(key).push_back('\0');
    text.append(claim);
    // The two low bits hold the claim's state in the table (Hold).
    return std::hash<std::string>{}(text) & ~std::uint64_t{3};
}

// Where a claim of the list stands while the jobs are named in order.
enum class Hold : unsigned char {
    Unreached,  // its first holder is still to come
    Held,
    Released,  // its first holder took another name
};

}  // namespace

struct BaseNameClaims::State {
    OriginAttributes filesOwn;
    const OriginAttributes* reader;
    // Every claim as built, sorted, once, its Hold in its two low bits:
    // 8 bytes a document.
    std::vector<std::uint64_t> first;
    DigestSet numbered;  // claims of new names that no document had
    // Per claim that more documents share, the number its next one tries
    // first: every number below is held for good while nothing is released.
    // Only a shortcut, so it is dropped when it grows large.
    std::unordered_map<std::uint64_t, int> nextNumber;
    std::map<std::string, std::string> keys;     // output folder -> key; few for a batch
    ResolvedFolders documents;

    const std::string& Key(const std::string& outputFolder) {
        auto key = keys.find(outputFolder);
        if (key != keys.end()) return key->second;
        // Documents that write beside themselves meet a new folder now and
        // then; each is resolved once while it comes up.
        if (keys.size() >= 4096) keys.clear();
        return keys.emplace(outputFolder, FolderKey(outputFolder)).first->second;
    }
    std::ptrdiff_t Find(std::uint64_t digest) const {
        // The state bits never move an entry past another's digest.
        const auto it = std::lower_bound(first.begin(), first.end(), digest,
                                         [](std::uint64_t entry, std::uint64_t d) { return (entry & ~std::uint64_t{3}) < d; });
        return it != first.end() && (*it & ~std::uint64_t{3}) == digest ? it - first.begin() : -1;
    }
    Hold HoldAt(std::ptrdiff_t at) const { return static_cast<Hold>(first[static_cast<std::size_t>(at)] & 3); }
    void SetHold(std::ptrdiff_t at, Hold hold) {
        std::uint64_t& entry = first[static_cast<std::size_t>(at)];
        entry = (entry & ~std::uint64_t{3}) | static_cast<std::uint64_t>(hold);
    }
};

BaseNameClaims::BaseNameClaims(const OriginAttributes* origins) : state_(std::make_unique<State>()) {
    state_->reader = origins ? origins : &state_->filesOwn;
}

BaseNameClaims::~BaseNameClaims() = default;

void BaseNameClaims::Expect(std::size_t documents) { state_->first.reserve(documents); }

void BaseNameClaims::Count(const ExtractionJob& job) {
    state_->first.push_back(ClaimDigest(state_->Key(job.OutputFolder), Claim(job, job.BaseName)));
}

void BaseNameClaims::Seal() {
    std::vector<std::uint64_t>& first = state_->first;
    std::sort(first.begin(), first.end());
    first.erase(std::unique(first.begin(), first.end()), first.end());
}

void BaseNameClaims::Name(ExtractionJob& job) {
    State& state = *state_;
    const std::string key = state.Key(job.OutputFolder);
    const std::ptrdiff_t own = state.Find(ClaimDigest(key, Claim(job, job.BaseName)));
    // The first document of the list with a claim holds it from the start:
    // a name of its own such as "report (2).docx" is passed over by the
    // counter of an earlier "report.docx".
    const bool firstHolder = own >= 0 && state.HoldAt(own) == Hold::Unreached;
    auto freeInRun = [&](std::uint64_t digest) {
        const std::ptrdiff_t at = state.Find(digest);
        if (at < 0) return !state.numbered.Contains(digest);
        if (at == own && firstHolder) return true;
        return state.HoldAt(at) == Hold::Released;
    };
    // The first number free in the run, and the one chosen: every number
    // below the first free one is held, so the next document of this claim
    // starts there (a shortcut: the names are those of a scan from 1).
    const std::uint64_t ownDigest = ClaimDigest(key, Claim(job, job.BaseName));
    int start = 1;
    if (const auto next = state.nextNumber.find(ownDigest); next != state.nextNumber.end()) start = next->second;
    int firstFreeNumber = 0;
    int chosenNumber = 0;
    auto nameOf = [&](int number) { return number == 1 ? job.BaseName : Numbered(job.BaseName, number); };
    if (job.FolderPerDocument != 1) {
        // Prefixed pictures share the output folder with everything
        // there; placement keeps another document's files apart by name.
        for (int number = start; chosenNumber == 0; ++number)
            if (freeInRun(ClaimDigest(key, Claim(job, nameOf(number))))) firstFreeNumber = chosenNumber = number;
    } else {
        // A folder holding this document's pictures is its own, so a
        // re-run lands where the first run wrote; one holding only
        // another document's is taken; one holding nothing of known
        // origin (the user's own files, or nothing) is free. The scan
        // ends at the first name that holds nothing.
        // Only a folder holding pictures of known origin asks whose.
        std::optional<std::string> url;
        int amongOthers = 0, firstFree = 0;
        for (int number = start; chosenNumber == 0; ++number) {
            const std::string claim = Claim(job, nameOf(number));
            if (!freeInRun(ClaimDigest(key, claim))) continue;
            if (firstFreeNumber == 0) firstFreeNumber = number;
            const std::string path = key == "/" ? "/" + claim : key + "/" + claim;
            const FolderSample sample = Sample(path, *state.reader);
            if (!url && !sample.origins.empty()) url = state.documents.DocumentUrl(job.DocumentPath);
            switch (Judge(sample, url ? *url : std::string())) {
                case Suits::OnlyItsOwn: chosenNumber = number; break;
                case Suits::ItsOwnAmongOthers:
                    if (amongOthers == 0) amongOthers = number;
                    break;
                case Suits::Free:
                    if (firstFree == 0) firstFree = number;
                    break;
                case Suits::Others: break;
            }
            if (chosenNumber == 0 && !sample.exists) chosenNumber = amongOthers != 0 ? amongOthers : firstFree;
        }
    }
    const std::string chosen = nameOf(chosenNumber);
    const std::uint64_t taken = ClaimDigest(key, Claim(job, chosen));
    if (chosen != job.BaseName) {
        if (firstHolder) {
            state.SetHold(own, Hold::Released);
            // A claim set free may be the lowest free number of any name.
            state.nextNumber.clear();
        }
        job.BaseName = chosen;
    }
    // Only names that more documents claim are worth remembering.
    if (!firstHolder || chosenNumber > 1) {
        if (state.nextNumber.size() >= 65536) state.nextNumber.clear();
        state.nextNumber[ownDigest] = firstFreeNumber + (chosenNumber == firstFreeNumber ? 1 : 0);
    }
    if (const std::ptrdiff_t at = state.Find(taken); at >= 0)
        state.SetHold(at, Hold::Held);
    else
        state.numbered.Insert(taken);
}

void MakeBaseNamesDistinct(JobList& jobs, const OriginAttributes* origins) {
    BaseNameClaims claims(origins);
    claims.Expect(jobs.jobs().size());
    for (const ExtractionJob& job : jobs.jobs()) claims.Count(job);
    claims.Seal();
    for (ExtractionJob& job : jobs.jobs()) claims.Name(job);
}

}  // namespace glimmer
