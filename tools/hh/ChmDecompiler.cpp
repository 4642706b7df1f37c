#include "ChmDecompiler.h"

#include <chm_lib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "AtomicFile.h"
#include "ChmCompressedSection.h"
#include "ChmDirectory.h"
#include "FileDescriptor.h"
#include "HelpPictureName.h"
#include "SafeName.h"
#include "Sha256.h"
#include "ToolExitCodes.h"

namespace glimmer::chm {

namespace fs = std::filesystem;
using glimmer::tool::OneLine;

int DecompileResult::exitCode() const {
    if (!destinationOk || unwritable > 0) return glimmer::tool::kExitCannotWrite;
    if (!opened || refused > 0 || unreadable > 0) return glimmer::tool::kExitDamagedInput;
    return glimmer::tool::kExitDone;
}

ClassifiedName ClassifyObjectName(std::string_view name) {
    if (name.empty()) return {ObjectNameKind::Unsafe, {}};
    if (name.starts_with("::")) return {ObjectNameKind::Internal, {}};
    if (name.back() == '/') return {ObjectNameKind::Folder, {}};
    // Names of the help file's directory start with '/'; the root itself is
    // not a name. One leading slash is the file's convention, a second one
    // would make the rest an absolute path.
    std::string_view rest = name.starts_with('/') ? name.substr(1) : name;
    if (rest.starts_with('#') || rest.starts_with('$')) return {ObjectNameKind::Internal, {}};
    auto safe = glimmer::SafeRelativePath(rest);
    if (!safe) return {ObjectNameKind::Unsafe, {}};
    return {ObjectNameKind::Content, *safe};
}

namespace {

struct Session {
    chmFile* file;
    std::string helpFile;  // as messages name it
    std::uint64_t fileSize;
    const Directory& directory;
    const std::optional<CompressedSection>& section;
    fs::path destination;
    std::ostream& err;
    bool picturesOnly;
    std::ostream* written;
    DecompileResult result;
    std::vector<unsigned char> buffer;
};

enum class Presence { Missing, Folder, Regular, Other };

Presence Look(const fs::path& path, int& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = errno;
        return Presence::Missing;
    }
    error = 0;
    if (S_ISDIR(st.st_mode)) return Presence::Folder;
    if (S_ISREG(st.st_mode)) return Presence::Regular;
    return Presence::Other;  // a link, a device, a pipe
}

struct FolderProblem {
    std::string text;       // empty: the folders are there
    bool inTheWay = false;  // a link or file stands where a folder should be
};

// Creates the folders of relative below the destination, one level at a
// time, never passing through a link.
FolderProblem MakeFolders(const fs::path& destination, const fs::path& relativeFolder) {
    fs::path current = destination;
    for (const auto& part : relativeFolder) {
        current /= part;
        int error = 0;
        Presence presence = Look(current, error);
        if (presence == Presence::Missing && error == ENOENT) {
            if (::mkdir(current.c_str(), 0777) == 0) continue;
            if (errno != EEXIST)
                return {"cannot create folder " + current.string() + ": " + std::strerror(errno)};
            presence = Look(current, error);
        }
        if (presence == Presence::Folder) continue;
        if (presence == Presence::Missing)
            return {"cannot look at " + current.string() + ": " + std::strerror(error)};
        return {"a link or file is in the way: " + current.string(), true};
    }
    return {};
}

void WriteObject(Session& s, chmUnitInfo* ui, const std::string& relative) {
    // chmlib reads what is missing from a cut-off file as zeros, or as
    // nothing; so the object's bytes (or compressed blocks) are looked for
    // in the file first.
    switch (PlaceObject(s.directory, s.section, s.fileSize, ui->space, ui->start, ui->length)) {
        case ObjectPlace::InFile:
            break;
        case ObjectPlace::CutOff:
            s.err << "hh: " << s.helpFile << ": " << OneLine(ui->path) << ": cut off; left out\n";
            ++s.result.unreadable;
            return;
        case ObjectPlace::OutOfSection:
            s.err << "hh: cannot read " << OneLine(ui->path)
                  << ": the help file is damaged; left out\n";
            ++s.result.unreadable;
            return;
    }
    const fs::path relativePath(relative);
    if (FolderProblem problem = MakeFolders(s.destination, relativePath.parent_path());
        !problem.text.empty()) {
        if (problem.inTheWay) {
            s.err << "hh: refused " << OneLine(ui->path) << ": " << OneLine(problem.text) << "\n";
            ++s.result.refused;
        } else {
            s.err << "hh: cannot write " << OneLine(ui->path) << ": " << OneLine(problem.text)
                  << "\n";
            ++s.result.unwritable;
        }
        return;
    }
    const fs::path target = s.destination / relativePath;
    int error = 0;
    Presence presence = Look(target, error);
    if (presence == Presence::Folder || presence == Presence::Other) {
        s.err << "hh: refused " << OneLine(ui->path)
              << ": a link or folder is in the way: " << OneLine(target.string()) << "\n";
        ++s.result.refused;
        return;
    }
    try {
        AtomicFile out(target);
        LONGUINT64 done = 0;
        while (done < ui->length) {
            LONGINT64 chunk =
                static_cast<LONGINT64>(std::min<LONGUINT64>(ui->length - done, s.buffer.size()));
            LONGINT64 got = chm_retrieve_object(s.file, ui, s.buffer.data(), done, chunk);
            if (got <= 0) {
                s.err << "hh: cannot read " << OneLine(ui->path)
                      << ": the help file is damaged; left out\n";
                ++s.result.unreadable;
                return;  // the temporary file goes with out
            }
            out.write(s.buffer.data(), static_cast<std::size_t>(got));
            done += static_cast<LONGUINT64>(got);
        }
        out.commit();
        ++s.result.written;
        if (s.written) *s.written << Sha256SumLine(out.sha256(), relativePath.string());
    } catch (const std::system_error& e) {
        s.err << "hh: cannot write " << OneLine(ui->path) << ": " << OneLine(e.what()) << "\n";
        ++s.result.unwritable;
    }
}

// The path below the destination when name is a content object; refusals
// are reported here.
std::optional<std::string> ContentPath(Session& s, std::string_view name) {
    if (s.picturesOnly && !IsHelpPictureName(name)) return std::nullopt;
    ClassifiedName classified = ClassifyObjectName(name);
    switch (classified.kind) {
        case ObjectNameKind::Internal:
        case ObjectNameKind::Folder:
            return std::nullopt;
        case ObjectNameKind::Unsafe:
            s.err << "hh: refused " << OneLine(name)
                  << ": the name leaves the destination folder; left out\n";
            ++s.result.refused;
            return std::nullopt;
        case ObjectNameKind::Content:
            break;
    }
    return std::move(classified.relativePath);
}

int OnObject(chmFile*, chmUnitInfo* ui, void* context) {
    auto& s = *static_cast<Session*>(context);
    if (auto relative = ContentPath(s, ui->path)) WriteObject(s, ui, *relative);
    return CHM_ENUMERATOR_CONTINUE;
}

// One object of our own reading of the directory. chmlib finds names through
// the file's index without regard to case: when it finds nothing, or an
// object of another name (Same.txt for same.txt), the entry's own section,
// offset and length are used. The content is read by chmlib either way.
void OnListedObject(Session& s, const DirectoryEntry& entry) {
    auto relative = ContentPath(s, entry.name);
    if (!relative) return;
    if (entry.name.size() > CHM_MAX_PATHLEN) {
        s.err << "hh: cannot read " << OneLine(entry.name) << ": the name is too long; left out\n";
        ++s.result.unreadable;
        return;
    }
    chmUnitInfo ui{};
    if (chm_resolve_object(s.file, entry.name.c_str(), &ui) != CHM_RESOLVE_SUCCESS ||
        entry.name != ui.path) {
        ui = chmUnitInfo{};
        ui.start = entry.offset;
        ui.length = entry.length;
        ui.space = static_cast<int>(std::min<std::uint64_t>(entry.section, INT_MAX));
        std::memcpy(ui.path, entry.name.c_str(), entry.name.size() + 1);
    }
    WriteObject(s, &ui, *relative);
}

}  // namespace

DecompileResult DecompileChm(const fs::path& helpFile, const fs::path& destination,
                             std::ostream& err, bool picturesOnly, std::ostream* written) {
    DecompileResult result;
    struct stat st {};
    if (::stat(helpFile.c_str(), &st) != 0) {
        err << "hh: cannot open " << OneLine(helpFile.string()) << ": " << std::strerror(errno)
            << "\n";
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        err << "hh: " << OneLine(helpFile.string()) << " is not a file\n";
        return result;
    }
    // chmlib trusts the headers: a damaged chunk size makes it allocate
    // gigabytes, a damaged window size divides by zero or leaves it without a
    // decoder. Our own reading of the headers checks every number chmlib
    // uses, so a file it cannot read is refused before chmlib sees it.
    const FileDescriptor descriptor(::open(helpFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat opened {};
    if (!descriptor.valid() || ::fstat(descriptor.get(), &opened) != 0) {
        err << "hh: cannot open " << OneLine(helpFile.string()) << ": " << std::strerror(errno)
            << "\n";
        return result;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(opened.st_size);
    const ReadBytes read = ReadFromDescriptor(descriptor.get());
    std::string damage;
    std::optional<Directory> directory = ReadDirectory(fileSize, read, &damage);
    std::optional<CompressedSection> section;
    if (directory) {
        SectionCheck check = CheckCompressedSection(*directory, fileSize, read);
        if (check.damage.empty()) {
            section = std::move(check.section);
        } else {
            damage = std::move(check.damage);
            directory.reset();
        }
    }
    if (!directory && !damage.empty()) {
        err << "hh: " << OneLine(helpFile.string()) << ": damaged help file: " << OneLine(damage)
            << "\n";
        return result;
    }
    std::unique_ptr<chmFile, decltype(&chm_close)> file(
        directory ? chm_open(helpFile.c_str()) : nullptr, &chm_close);
    if (!file) {
        err << "hh: " << OneLine(helpFile.string()) << " is not a readable compiled help file\n";
        return result;
    }

    int error = 0;
    Presence presence = Look(destination, error);
    if (presence == Presence::Missing) {
        std::error_code ec;
        fs::create_directories(destination, ec);
        if (ec) {
            err << "hh: cannot create " << OneLine(destination.string()) << ": " << ec.message()
                << "\n";
            result.destinationOk = false;
            return result;
        }
    } else if (presence != Presence::Folder) {
        err << "hh: the destination " << OneLine(destination.string())
            << " is not a folder (or is a link)\n";
        result.destinationOk = false;
        return result;
    }

    Session session{file.get(),
                    OneLine(helpFile.string()),
                    fileSize,
                    *directory,
                    section,
                    destination,
                    err,
                    picturesOnly,
                    written,
                    {},
                    std::vector<unsigned char>(1 << 16)};
    session.result.opened = true;
    // Our own reading of the directory finds objects that chm_enumerate
    // misses; it is only left to chmlib when no listing chunk was found.
    if (directory->listingChunks > 0) {
        for (const std::string& problem : directory->problems) {
            err << "hh: " << OneLine(helpFile.string()) << ": " << OneLine(problem)
                << "; what it lists is left out\n";
            ++session.result.unreadable;
        }
        // In the order of their bytes in the file: the compressed section is
        // one LZX stream, and chmlib decodes an object from the last reset
        // point before it, keeping only a few decoded blocks. In name order
        // (the listing's), the stream was decoded again and again.
        std::vector<const DirectoryEntry*> byPlace;
        byPlace.reserve(directory->entries.size());
        for (const DirectoryEntry& entry : directory->entries) byPlace.push_back(&entry);
        std::stable_sort(byPlace.begin(), byPlace.end(), [](const DirectoryEntry* a, const DirectoryEntry* b) {
            return std::tie(a->section, a->offset) < std::tie(b->section, b->offset);
        });
        for (const DirectoryEntry* entry : byPlace) OnListedObject(session, *entry);
    } else if (!chm_enumerate(file.get(), CHM_ENUMERATE_ALL, &OnObject, &session)) {
        err << "hh: the directory of " << OneLine(helpFile.string()) << " is damaged\n";
        ++session.result.unreadable;
    }
    return session.result;
}

}  // namespace glimmer::chm
