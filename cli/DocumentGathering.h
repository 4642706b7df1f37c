#pragma once
// Turns the paths of the command line into the list of documents to process.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace glimmer::cli {

struct GatheredDocuments {
    std::vector<std::string> documents;  // absolute paths, each once, in the order given
    std::vector<std::string> missing;    // paths that named nothing
};

// A named file is taken as it is; a named folder contributes every file below
// it that passes the batch list's extension test (hidden files skipped, links
// to folders not followed). Relative paths are made absolute, so that each
// document's own folder is a real folder.
GatheredDocuments GatherDocuments(const std::vector<std::string>& paths);

// Reads one path a line; blank lines are skipped, a trailing CR is dropped.
std::vector<std::string> ReadPathList(std::istream& in);

}  // namespace glimmer::cli
