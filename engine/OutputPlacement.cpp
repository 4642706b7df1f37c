#include "OutputPlacement.h"

#include "DocumentKinds.h"
#include "NameAllocator.h"
#include "PathHelpers.h"
#include "SafeName.h"

namespace glimmer {

namespace {

bool NamesNoFile(const std::string& name) { return name.empty() || name == "." || name == ".."; }

std::string SlashesEscaped(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        if (c == '/')
            escaped += "%2F";
        else
            escaped += c;
    }
    return escaped;
}

// Leading dots as "%2E", every '/' as "%2F".
std::string Escaped(const std::string& name) {
    std::size_t dots = name.find_first_not_of('.');
    if (dots == std::string::npos) dots = name.size();
    std::string escaped;
    for (std::size_t i = 0; i < dots; ++i) escaped += "%2E";
    return escaped + SlashesEscaped(name.substr(dots));
}

// name when it is a file name of its own; otherwise, or when it is empty,
// the escape of the first of name, fallback and the document's file name
// that holds anything. A path that names no file at all (it ends in '/')
// leaves nothing to borrow: "%2F" then stands for it.
std::string UsableName(const std::string& name, const std::string& fallback, const std::string& documentPath) {
    if (!NamesNoFile(name)) return SlashesEscaped(name);
    for (const std::string& candidate : {name, fallback, GetDisplayName(documentPath)})
        if (!candidate.empty()) return Escaped(candidate);
    return "%2F";
}

}  // namespace

std::string DocumentFolderName(const std::string& baseName, const std::string& documentPath) {
    return UsableName(GetBaseName(baseName), baseName, documentPath);
}

std::string PicturePrefix(const std::string& baseName, const std::string& documentPath) {
    return UsableName(baseName, {}, documentPath);
}

std::string DestinationFolder(const ExtractionJob& job) {
    if (job.FolderPerDocument != 1) return job.OutputFolder;
    return JoinPath(job.OutputFolder, DocumentFolderName(job.BaseName, job.DocumentPath));
}

std::string ImageFileName(const ExtractionJob& job, const std::string& ownName) {
    if (job.FolderPerDocument == 1) return ownName;
    return PicturePrefix(job.BaseName, job.DocumentPath) + "-" + ownName;
}

// For the parts "a" and "b" and the picture "001.jpg" of base name "report", this gives
// destination/a/b and "001.jpg", or destination and "report-a-b-001.jpg".
PictureTarget EmbeddedPictureTarget(const ExtractionJob& job, const std::string& destination,
                                    const std::vector<std::string>& partNames, const std::string& ownName) {
    PictureTarget target{destination, ownName};
    if (job.FolderPerDocument == 1) {
        for (const std::string& name : partNames) target.Folder = JoinPath(target.Folder, name);
        return target;
    }
    std::string prefix;
    for (const std::string& name : partNames) prefix += name + "-";
    target.FileName = ImageFileName(job, prefix + ownName);
    return target;
}

bool KeepsEntryFolders(const DocumentKind* kind) {
    if (!kind) return false;
    // Every kind the archive route reads is a comic book of RAR, 7z or tar.
    return kind->route == RouteId::Archive || kind == KindForPath(".cbz");
}

std::vector<std::string> KeptFolders(const std::string& directory) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= directory.size() && folders.size() < kMaxKeptFolderDepth) {
        std::size_t slash = directory.find('/', start);
        if (slash == std::string::npos) slash = directory.size();
        const std::string part = directory.substr(start, slash - start);
        if (IsSafeFileName(part)) folders.push_back(CutUtf8(part, kMaxFileNameBytes));
        start = slash + 1;
    }
    return folders;
}

std::string ResultText(std::int64_t imageCount) {
    if (imageCount == 0) return "No images to extract...";
    if (imageCount == 1) return "1 image extracted!";
    return std::to_string(imageCount) + " images extracted!";
}

// Overwrites ResultMessage without looking at HasError, so calling it after FailJob would replace
// the error text.
void FinishJob(ExtractionJob& job) { job.ResultMessage = ResultText(job.ImageCount); }

void FailJob(ExtractionJob& job, const std::string& detail) {
    job.ResultMessage = kProgramErrorText;
    job.HasError = true;
    job.Status = JobStatus::Failed;
    job.ErrorDetail = detail;
}

void AddNote(ExtractionJob& job, const std::string& note) {
    for (const std::string& existing : job.Notes)
        if (existing == note) return;
    job.Notes.push_back(note);
}

}  // namespace glimmer
