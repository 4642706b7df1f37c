#pragma once
// The command lines of the converter tools, as data.
//
// Each function builds the program path, the argument list and the working
// folder of one tool from the application folder and the paths of the job;
// nothing here starts a process. The tools live in subfolders of the
// application folder and run with that subfolder as their working folder.
// Every path argument is made absolute (against the caller's current
// folder), because the tool runs in another folder and because a path that
// began with '-' would otherwise read as an option.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRunner.h"

namespace glimmer {

// <app>/b2x/doc2x DOCUMENT -o CONVERTED
ConsoleCommand Doc2xCommand(const std::filesystem::path& appFolder,
                            const std::filesystem::path& document,
                            const std::filesystem::path& converted);

// <app>/b2x/ppt2x DOCUMENT -o CONVERTED
ConsoleCommand Ppt2xCommand(const std::filesystem::path& appFolder,
                            const std::filesystem::path& document,
                            const std::filesystem::path& converted);

// <app>/b2x/xls2x DOCUMENT -o CONVERTED
ConsoleCommand Xls2xCommand(const std::filesystem::path& appFolder,
                            const std::filesystem::path& document,
                            const std::filesystem::path& converted);

// <app>/fb2/fb2toepub DOCUMENT CONVERTED
ConsoleCommand Fb2ToEpubCommand(const std::filesystem::path& appFolder,
                                const std::filesystem::path& document,
                                const std::filesystem::path& converted);

// The converters above that also take `--serve` (ConverterProtocol.h), as the
// program paths their commands name: a worker keeps one of each running.
std::vector<std::string> ServingConverterPrograms(const std::filesystem::path& appFolder);

// <app>/chm/hh -decompile -pictures UNPACKING_FOLDER/ DOCUMENT: only the
// pictures, which are all the help route takes.
ConsoleCommand HhDecompileCommand(const std::filesystem::path& appFolder,
                                  const std::filesystem::path& unpackingFolder,
                                  const std::filesystem::path& document);

// <app>/SWFTools/swfextract DOCUMENT — the listing of the picture objects.
ConsoleCommand SwfListingCommand(const std::filesystem::path& appFolder,
                                 const std::filesystem::path& document);

enum class SwfPictureKind { Png, Jpeg };

// <app>/SWFTools/swfextract -p|-j ID DOCUMENT -o TARGET
ConsoleCommand SwfExtractionCommand(const std::filesystem::path& appFolder, SwfPictureKind kind,
                                    std::uint16_t id, const std::filesystem::path& document,
                                    const std::filesystem::path& target);

// <app>/SWFTools/swfextract -P|-J all|ID,ID,... DOCUMENT -d FOLDER -n PREFIX —
// the objects of one kind in one run, to FOLDER/PREFIX<id>.png or .jpg; ids
// empty: every object of the kind. The prefix is always passed, empty or not.
ConsoleCommand SwfBatchExtractionCommand(const std::filesystem::path& appFolder,
                                         SwfPictureKind kind, const std::vector<std::uint16_t>& ids,
                                         const std::filesystem::path& document,
                                         const std::filesystem::path& folder,
                                         const std::string& prefix);

}  // namespace glimmer
