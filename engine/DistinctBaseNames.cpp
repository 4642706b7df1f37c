#include "DistinctBaseNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "OriginAttribute.h"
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
constexpr int kEntriesRead = 64;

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
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return sample;
    }
    int entries = 0;
    int files = 0;
    while (files < kFilesSampled && entries < kEntriesRead) {
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        ++entries;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat entrySt {};
            regular = ::fstatat(::dirfd(dir), name.c_str(), &entrySt, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(entrySt.st_mode);
        }
        if (!regular) continue;
        ++files;
        const OriginRead read = origins.Read(::dirfd(dir), name);
        if (read.kind == OriginRead::Kind::Known) sample.origins.insert(read.url);
        // A file system that keeps no user attributes has nothing more to say.
        if (read.kind == OriginRead::Kind::Unsupported) break;
    }
    ::closedir(dir);
    return sample;
}

// How a folder per document's candidate name suits one document, best first.
enum class Suits { OnlyItsOwn, ItsOwnAmongOthers, Free, Others };

Suits Judge(const FolderSample& sample, const std::string& url) {
    if (sample.origins.count(url)) return sample.origins.size() == 1 ? Suits::OnlyItsOwn : Suits::ItsOwnAmongOthers;
    return sample.origins.empty() ? Suits::Free : Suits::Others;
}

}  // namespace

void MakeBaseNamesDistinct(JobList& jobs, const OriginAttributes* origins) {
    const OriginAttributes filesOwn;
    const OriginAttributes& reader = origins ? *origins : filesOwn;
    // Per output folder, each claim and the document that holds it.
    std::map<std::string, std::map<std::string, const ExtractionJob*>> claimed;
    std::map<std::string, FolderSample> samples;  // by path: each folder is read once
    std::vector<std::pair<ExtractionJob*, std::string>> keyed;
    // Every document whose claim is the first of its kind holds it first, so
    // that a name of its own such as "report (2).docx" is passed over by the
    // counter of an earlier "report.docx".
    std::map<std::string, std::string> keys;  // the jobs of a batch share a few output folders
    ResolvedFolders documents;
    for (ExtractionJob& job : jobs.jobs()) {
        auto key = keys.find(job.OutputFolder);
        if (key == keys.end()) key = keys.emplace(job.OutputFolder, FolderKey(job.OutputFolder)).first;
        keyed.emplace_back(&job, key->second);
        claimed[keyed.back().second].try_emplace(Claim(job, job.BaseName), &job);
    }
    for (auto& [job, key] : keyed) {
        std::map<std::string, const ExtractionJob*>& taken = claimed[key];
        const std::string ownClaim = Claim(*job, job->BaseName);
        auto freeInRun = [&](const std::string& claim) {
            const auto it = taken.find(claim);
            return it == taken.end() || it->second == job;
        };
        std::optional<std::string> chosen;
        if (job->FolderPerDocument != 1) {
            // Prefixed pictures share the output folder with everything
            // there; placement keeps another document's files apart by name.
            for (int number = 1; !chosen; ++number) {
                std::string candidate = number == 1 ? job->BaseName : Numbered(job->BaseName, number);
                if (freeInRun(Claim(*job, candidate))) chosen = std::move(candidate);
            }
        } else {
            // A folder holding this document's pictures is its own, so a
            // re-run lands where the first run wrote; one holding only
            // another document's is taken; one holding nothing of known
            // origin (the user's own files, or nothing) is free. The scan
            // ends at the first name that holds nothing.
            // Only a folder holding pictures of known origin asks whose.
            std::optional<std::string> url;
            std::optional<std::string> amongOthers, firstFree;
            for (int number = 1; !chosen; ++number) {
                std::string candidate = number == 1 ? job->BaseName : Numbered(job->BaseName, number);
                const std::string claim = Claim(*job, candidate);
                if (!freeInRun(claim)) continue;
                const std::string path = key == "/" ? "/" + claim : key + "/" + claim;
                auto sample = samples.find(path);
                if (sample == samples.end()) sample = samples.emplace(path, Sample(path, reader)).first;
                if (!url && !sample->second.origins.empty()) url = documents.DocumentUrl(job->DocumentPath);
                switch (Judge(sample->second, url ? *url : std::string())) {
                    case Suits::OnlyItsOwn: chosen = std::move(candidate); break;
                    case Suits::ItsOwnAmongOthers:
                        if (!amongOthers) amongOthers = candidate;
                        break;
                    case Suits::Free:
                        if (!firstFree) firstFree = candidate;
                        break;
                    case Suits::Others: break;
                }
                if (!chosen && !sample->second.exists) chosen = amongOthers ? *amongOthers : *firstFree;
            }
        }
        const std::string claim = Claim(*job, *chosen);
        if (claim != ownClaim) {
            const auto held = taken.find(ownClaim);
            if (held != taken.end() && held->second == job) taken.erase(held);
            job->BaseName = *chosen;
        }
        taken[claim] = job;
    }
}

}  // namespace glimmer
