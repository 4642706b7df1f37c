#pragma once
// Turns the paths of the command line into the list of documents to process.

#include <istream>
#include <string>
#include <vector>

namespace glimmer::cli {

struct GatheredDocuments {
    std::vector<std::string> documents;  // absolute paths, each once, in the order given
    std::vector<std::string> missing;    // paths that named nothing, as given
};

// A named file is taken as it is, whatever its suffix (the engine says when
// it cannot read it). A named folder contributes every file below it whose
// suffix is exactly one of a document kind (KindForPath): hidden names are
// skipped and links to folders not followed. Relative paths are made
// absolute, so that each document's own folder is a real folder.
GatheredDocuments GatherDocuments(const std::vector<std::string>& paths);

// Reads one path a line; a trailing CR is dropped, and lines that are empty
// or only blanks are skipped. Other lines are kept as they are, blanks
// included, since a file name may begin or end with one.
std::vector<std::string> ReadPathList(std::istream& in);

}  // namespace glimmer::cli
