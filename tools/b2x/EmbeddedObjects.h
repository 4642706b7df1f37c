#pragma once
// Copying a document's embedded objects out as compound files of their own,
// the same for every tool: how many, where to, and what a damaged one costs.
//
// Each tool finds its objects its own way (a Word document's ObjectPool
// storages, a presentation's ExOleObjStg records) and says how to write
// each one; copyEmbeddedObjects writes them into a scratch folder beside
// the package, from which writePackage takes them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace b2x {

// More objects than this in one document are not copied.
constexpr std::size_t kMaxEmbeddedObjects = 1000;
// Once the objects copied come to this many bytes, the rest are not copied:
// each is bounded on its own, and this bounds the scratch folder of one
// document too (the engine's smallest output limit for a document is 1 GiB).
constexpr std::uintmax_t kMaxEmbeddedBytes = std::uintmax_t{4} << 30;

// One embedded object: its name for messages ("ObjectPool/_1234567890")
// and how to write its compound file at a path. write throws a Damaged
// ConversionError when the object cannot be read, WriteFailed when the
// path cannot be written.
struct EmbeddedObject {
    std::string name;
    std::function<void(const std::filesystem::path& to)> write;
};

// A folder of our own for the objects' compound files while the package is
// written, beside the package: the engine's job folder when the engine runs
// the tools, so that whatever a killed converter leaves goes with that
// folder. Removed with everything in it when done.
class ScratchFolder {
  public:
    // Throws a WriteFailed ConversionError when the folder cannot be made.
    explicit ScratchFolder(const std::filesystem::path& besideOutput);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Writes the first kMaxEmbeddedObjects of objects into scratch (made beside
// output when the first object comes) and returns their files in order. An
// object that cannot be read is a line in leftOut, its partial file
// removed, and the others are kept; more objects than the bound are one
// line for all that are not copied (finders ask for one more than the
// bound to tell), and so are those after the copies reach maxBytes.
// WriteFailed passes through.
std::vector<std::filesystem::path> copyEmbeddedObjects(const std::vector<EmbeddedObject>& objects,
                                                       const std::filesystem::path& output,
                                                       std::optional<ScratchFolder>& scratch,
                                                       std::vector<std::string>& leftOut,
                                                       std::uintmax_t maxBytes = kMaxEmbeddedBytes);

}  // namespace b2x
