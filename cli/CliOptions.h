#pragma once
// The command line of glimmerdoc-cli, parsed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "PictureFilter.h"

namespace glimmer::cli {

struct CliOptions {
    std::vector<std::string> paths;  // documents and folders, as given
    std::string filesFrom;           // "" none, "-" standard input
    bool nullSeparated = false;      // the --files-from list ends each path with a NUL (-0)
    std::string outputFolder;        // "" = each document's own folder
    bool folderPerDocument = false;
    bool keepFolders = false;        // a comic's pictures keep the archive's folders
    int jobs = 0;                    // 0 = number of cores
    bool json = false;
    bool jsonLines = false;          // one JSON record per line, each document as it ends
    std::string journal;             // "" none: a file that keeps a record per finished document
    bool resume = false;             // leave out what the journal says ended
    std::string manifest;            // "" none: the sha256sum list of every picture written
    // The part of the list this run does: the documents at places p (from
    // 1) with (p - 1) % shardCount == shardIndex.
    std::size_t shardIndex = 0;
    std::size_t shardCount = 1;
    bool quiet = false;
    bool verbose = false;            // a line per picture after each log line
    bool listKinds = false;
    // The most one document may write: unset, the engine's default (100
    // times the document's size, at least 1 GiB); 0, no limit.
    std::optional<std::uint64_t> maxOutput;          // print the kinds of documents read, then exit
    // The most files one document may write, and the most documents
    // embedded in one that are opened: unset, the engine's defaults; 0, none.
    std::optional<std::uint64_t> maxFiles;
    std::optional<std::uint64_t> maxEmbedded;
    // Write nothing; print each picture with the name a real run gives it.
    bool list = false;
    // Leave out the documents embedded in a document.
    bool noEmbedded = false;
    // Which pictures are kept (--types, --min-size, --min-pixels, --dedup).
    PictureFilter filter;
};

// Exit statuses.
inline constexpr int kExitSuccess = 0;        // every document ok or without pictures
inline constexpr int kExitDocumentFailed = 1; // a document ended otherwise, or a path named nothing
inline constexpr int kExitUsage = 2;          // the command line was wrong
inline constexpr int kExitInterrupted = 130;  // stopped by SIGINT or SIGTERM
inline constexpr int kExitBrokenPipe = 141;   // stopped because the reader of the output went away (SIGPIPE), as a shell shows a process SIGPIPE killed

// Parses argv. Returns the options, or an exit status when the command line
// asked for help or the version (0) or was wrong (2, after a message on err).
struct ParseResult {
    std::optional<CliOptions> options;
    int exitStatus = kExitSuccess;
};
ParseResult ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace glimmer::cli
