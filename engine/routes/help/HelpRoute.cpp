#include "HelpRoute.h"

#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "AtomicFile.h"
#include "ConverterCommandLines.h"
#include "FolderLister.h"
#include "HelpPictureName.h"
#include "PathHelpers.h"
#include "Sha256.h"

namespace glimmer {

void HelpRoute::Harvest(JobContext& context) const {
    const std::string unpacking = context.JobWorkFolder() + "/glmrtmp";
    CreateFolderTree(unpacking);
    JobContext::ToolRun run = context.RunTool(HhDecompileCommand(context.options.AppFolder, unpacking, context.InputPath()));
    if (run.trouble) context.DocumentTrouble(*run.trouble, "");
    // The tool's report: the digest of each object as it wrote it.
    std::map<std::string, std::string> digests;
    std::size_t start = 0;
    const std::string& report = run.result.output;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        if (auto entry = ParseSha256SumLine(std::string_view(report).substr(start, end - start)))
            digests[entry->path] = entry->hex;
        start = end + 1;
    }

    // Names that begin with a dot are ordinary objects of a help file, not
    // hidden files: they are listed too.
    FolderListing what;
    what.includeHidden = true;
    for (const std::string& path : ListFolderContent(unpacking, what)) {
        if (!IsHelpPictureName(path)) continue;
        if (context.StopHere() || context.OutputLimitReached()) break;
        const std::string object = path.substr(unpacking.size() + 1);
        struct stat st {};
        const std::uint64_t bytes = ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        if (bytes > context.OutputLeft()) {
            context.ReachOutputLimit("/" + object);
            break;
        }
        const FileTarget target = context.ClaimTarget(GetFileName(path));
        // Put in place by the run's rule, as every picture is.
        try {
            const auto digest = digests.find(object);
            context.PlaceFile(path, target, digest == digests.end() ? std::string() : digest->second);
        } catch (const std::system_error& e) {
            context.LosePicture(JobStatus::Failed, std::string(e.what()) + "; /" + object + " left out");
            continue;
        }
        context.RecordPicture(target, PictureSource{"/" + object, std::nullopt, std::nullopt}, bytes);
    }
    std::filesystem::remove_all(unpacking);
}

}  // namespace glimmer
