#pragma once
// A read-only libgsf input over one file, read with pread through a small
// block cache.
//
// libgsf's stdio input seeks before every read, and a compound file is read
// in 512-byte and 4 KB sectors, so a document costs tens of thousands of
// lseek and read calls. This input keeps the read position itself (a seek is
// no system call) and serves reads from a few 64 KB blocks kept in
// least-recently-used order; a large read goes straight into the caller's
// buffer. The document itself is never held whole in memory, nor mapped (a
// mapped file truncated under us would kill the process).
//
// A read the file cannot fill (it shrank after it was opened) fails, as a
// short read does for libgsf's own input.

#include <filesystem>

typedef struct _GsfInput GsfInput;
typedef struct _GError GError;

namespace glimmer {

// Opens the file as a GsfInput (owned by the caller; g_object_unref it), or
// returns nullptr with err set to libgsf's own message for the file.
GsfInput* OpenPreadGsfInput(const std::filesystem::path& path, GError** err);

}  // namespace glimmer
