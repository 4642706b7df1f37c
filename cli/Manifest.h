#pragma once
// The list of every picture a run wrote, in the form sha256sum prints and
// checks: "<64 hex digits>  <path>" a line, the paths relative to the output
// folder (absolute without one), so that "cd OUT && sha256sum -c FILE"
// verifies the copy; names are escaped as sha256sum escapes them
// (Sha256SumLine).

#include <string>

#include "ExtractionJob.h"
#include "FileDescriptor.h"

namespace glimmer {

class Manifest {
public:
    enum class Mode {
        Truncate,  // a new list
        Append,    // the list of a run being resumed goes on
    };
    // Opens (creates) file; outputFolder "" gives absolute paths. Throws
    // std::system_error when the file cannot be opened.
    Manifest(const std::string& file, Mode mode, const std::string& outputFolder);

    // The lines of one finished job's pictures, in one write that reaches
    // the file before it returns. Not thread-safe: the caller serialises.
    // Throws std::system_error when the file cannot take them.
    void Add(const ExtractionJob& job);

    // The path a picture gets in the list.
    std::string ListedPath(const std::string& picturePath) const;

private:
    std::string file_;
    std::string folder_;  // absolute and normal, or "" for absolute paths
    FileDescriptor fd_;
};

}  // namespace glimmer
