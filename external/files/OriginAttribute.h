#pragma once
// Where a written picture came from, kept with the file itself: the
// freedesktop attribute user.xdg.origin.url holds the document's file:// URL
// (file managers show it), and the run reads it back to tell a picture of the
// same document, which a new run may replace, from one of another document,
// which it must keep. File systems without user attributes (vfat, some
// network shares) keep none: their files' origin is unknown.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace glimmer {

inline constexpr const char* kOriginAttribute = "user.xdg.origin.url";

// The file:// URL of an absolute path: every byte but the unreserved ones and
// '/' percent-encoded (RFC 3986, the host left empty as RFC 8089 allows).
std::string FileUrl(const std::string& absolutePath);

// path made absolute with its links resolved (a path that does not exist:
// as far as it does, the rest normalised).
std::string ResolvedPath(const std::string& path);

// The origin URL of a document's pictures: the FileUrl of its path made
// absolute with its links resolved, so every spelling of one document gives
// one origin. Written with each picture and compared when the run decides
// whose a file or a folder is.
std::string DocumentUrl(const std::string& documentPath);

// The same for the many documents of one run: each folder is resolved once
// (for the run only, as folders and links may change between runs).
class ResolvedFolders {
public:
    std::string Resolve(const std::string& path);
    std::string DocumentUrl(const std::string& documentPath);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> folders_;
};

// What a file's origin attribute says.
struct OriginRead {
    enum class Kind { Known, None, Unsupported } kind = Kind::None;
    std::string url;  // when Known
};

// Reads and writes the attribute; the engine's seam for tests of a file
// system that keeps none.
class OriginAttributes {
public:
    virtual ~OriginAttributes() = default;
    // Gives the open file its origin. False when the file system keeps no
    // user attributes (the picture is written all the same).
    virtual bool Write(int fd, const std::string& url) const;
    // The origin of the regular file `name` in folderFd (not followed if a link).
    virtual OriginRead Read(int folderFd, const std::string& name) const;
};

}  // namespace glimmer
