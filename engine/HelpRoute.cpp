#include "HelpRoute.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AtomicFile.h"
#include "ConverterCommandLines.h"
#include "DocumentKinds.h"
#include "FolderLister.h"
#include "ListEmu.h"
#include "OutputPlacement.h"
#include "PathHelpers.h"

namespace glimmer {

namespace {

// Moves a picture onto its final name, replacing a file of that name (the
// job's own final name, as a second run into the same folder finds it).
// Falls back to a copy where the two folders are on different file systems.
bool MovePicture(const std::string& source, const std::string& target) {
    if (std::rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    try {
        {
            // The copy is made under a temporary name in the target folder.
            AtomicFile out(target);
            std::ifstream in(source, std::ios::binary);
            if (!in) return false;
            std::vector<char> buffer(1 << 16);
            while (in) {
                in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                if (in.gcount() > 0) out.write(buffer.data(), static_cast<std::size_t>(in.gcount()));
            }
            if (in.bad()) return false;
            out.commit();
        }
        std::remove(source.c_str());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void HelpRoute::Harvest(JobContext& context) const {
    ExtractionJob& job = context.job;
    const std::string unpacking = context.JobWorkFolder() + "/glmrtmp";
    if (!FolderExists(unpacking) && !FileExists(unpacking)) CreateFolderTree(unpacking);
    context.RunTool(HhDecompileCommand(context.options.AppFolder, unpacking, job.DocumentPath));

    ListEmu found;
    RecursiveGetFolderContent(unpacking, found, true, false, true);
    NameAllocator names;
    for (std::int32_t i = 0; i < found.ListCount(); ++i) {
        const std::string& path = found.List(i);
        if (!IsHelpPictureName(path)) continue;
        std::string destination = DestinationFolder(job);
        if (!FolderExists(destination) && !FileExists(destination)) CreateFolderTree(destination);
        std::string target = names.Claim(destination, ImageFileName(job, GetFileName(path)));
        if (MovePicture(path, target)) {
            ++job.ImageCount;
            job.WrittenFiles.push_back(target);
        }
    }
    std::filesystem::remove_all(unpacking);
}

}  // namespace glimmer
