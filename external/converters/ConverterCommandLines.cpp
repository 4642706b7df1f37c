/*
 * Turns the application folder and a job's paths into ConsoleCommand values; no file is checked
 * for existence. Each builder lists its tool's arguments in order, with paths passed through
 * PathArgument, and Tool adds the program and the working folder. No state is kept, so a result
 * depends only on the parameters and, for relative paths, on the current folder.
 */
#include "ConverterCommandLines.h"

#include <string>

namespace glimmer {

namespace fs = std::filesystem;

namespace {

// An empty path stays empty, and when the absolute form cannot be had the path goes on as given.
// The file need not exist yet, as an output does not.
std::string PathArgument(const fs::path& path) {
    if (path.empty()) return {};
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).string();
}

ConsoleCommand Tool(const fs::path& appFolder, const char* subfolder, const char* name,
                    std::vector<std::string> arguments) {
    // Made absolute first, because a relative program path could be looked up from the child's
    // working folder instead of the caller's.
    const fs::path folder = fs::path(PathArgument(appFolder)) / subfolder;
    return ConsoleCommand{(folder / name).string(), std::move(arguments), folder.string()};
}

}  // namespace

ConsoleCommand Doc2xCommand(const fs::path& appFolder, const fs::path& document,
                            const fs::path& converted) {
    return Tool(appFolder, "b2x", "doc2x", {PathArgument(document), "-o", PathArgument(converted)});
}

ConsoleCommand Ppt2xCommand(const fs::path& appFolder, const fs::path& document,
                            const fs::path& converted) {
    return Tool(appFolder, "b2x", "ppt2x", {PathArgument(document), "-o", PathArgument(converted)});
}

ConsoleCommand Xls2xCommand(const fs::path& appFolder, const fs::path& document,
                            const fs::path& converted) {
    return Tool(appFolder, "b2x", "xls2x", {PathArgument(document), "-o", PathArgument(converted)});
}

ConsoleCommand Fb2ToEpubCommand(const fs::path& appFolder, const fs::path& document,
                                const fs::path& converted) {
    return Tool(appFolder, "fb2", "fb2toepub", {PathArgument(document), PathArgument(converted)});
}

std::vector<std::string> ServingConverterPrograms(const fs::path& appFolder) {
    // Taken from the commands themselves, so the strings equal those of real runs; the empty paths
    // only fill arguments that are dropped here.
    return {Doc2xCommand(appFolder, {}, {}).program, Ppt2xCommand(appFolder, {}, {}).program,
            Xls2xCommand(appFolder, {}, {}).program, Fb2ToEpubCommand(appFolder, {}, {}).program};
}

ConsoleCommand HhDecompileCommand(const fs::path& appFolder, const fs::path& unpackingFolder,
                                  const fs::path& document) {
    std::string folder = PathArgument(unpackingFolder);
    // "/tmp/x" becomes "/tmp/x/" and "/tmp/x/" stays; an empty folder is left alone, since a slash
    // alone would name the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return Tool(appFolder, "chm", "hh", {"-decompile", "-pictures", folder, PathArgument(document)});
}

ConsoleCommand SwfListingCommand(const fs::path& appFolder, const fs::path& document) {
    return Tool(appFolder, "SWFTools", "swfextract", {PathArgument(document)});
}

ConsoleCommand SwfExtractionCommand(const fs::path& appFolder, SwfPictureKind kind,
                                    std::uint16_t id, const fs::path& document,
                                    const fs::path& target) {
    // Every kind but Png becomes -j, so a new kind needs its own case.
    return Tool(appFolder, "SWFTools", "swfextract",
                {kind == SwfPictureKind::Png ? "-p" : "-j", std::to_string(id),
                 PathArgument(document), "-o", PathArgument(target)});
}

ConsoleCommand SwfBatchExtractionCommand(const fs::path& appFolder, SwfPictureKind kind,
                                         const std::vector<std::uint16_t>& ids,
                                         const fs::path& document, const fs::path& folder,
                                         const std::string& prefix) {
    std::string idList;
    // Ids 3, 7 and 12 give "3,7,12".
    for (std::uint16_t id : ids) idList += (idList.empty() ? "" : ",") + std::to_string(id);
    // An empty list means everything, so a caller with nothing to extract must not call this.
    return Tool(appFolder, "SWFTools", "swfextract",
                {kind == SwfPictureKind::Png ? "-P" : "-J", ids.empty() ? "all" : idList,
                 PathArgument(document), "-d", PathArgument(folder), "-n", prefix});
}

}  // namespace glimmer
