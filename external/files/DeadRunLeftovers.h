#pragma once
// What a process of ours that died at once (SIGKILL, a crash, a power cut)
// left behind: the hidden temporary files of AtomicFile
// (".glimmerdoc-<pid>-<n>.part", perhaps hundreds of MB each) in the folders
// it wrote into, and its private work folder ("glimmerdoc-<pid>-XXXXXX") in
// the temporary folder. A later run removes them.
//
// A leftover is removed only when it is a regular file (a real folder for a
// work folder) of this user and the process named in it is gone: no process
// of that id exists, or the one that does started after the leftover was
// last written to, so it cannot have made it (the id was reused). A live
// process's leftovers are its work in progress and are kept. Folders on a
// network file system are not scanned at all: a process id there may be
// another machine's.

#include <cstddef>
#include <ctime>
#include <string>
#include <sys/types.h>

namespace glimmer {

// The process id a leftover's name carries, or 0 when the name is not one
// of ours: ".glimmerdoc-<pid>-<n>.part" for a temporary file, or
// "<prefix><pid>-<six characters>" for a work folder.
pid_t PartFileOwner(const std::string& name);
pid_t WorkFolderOwner(const std::string& name, const std::string& prefix);

// Whether the process that wrote a leftover last modified at `written` is
// gone (see above).
bool OwnerIsGone(pid_t pid, std::time_t written);

// Removes the dead processes' temporary files directly in folder; returns how
// many. A folder that does not exist or cannot be read has none.
std::size_t RemoveDeadPartFiles(const std::string& folder);
// Removes the dead processes' work folders, with their content, directly in
// parent; returns how many.
std::size_t RemoveDeadWorkFolders(const std::string& parent, const std::string& prefix);

}  // namespace glimmer
