#pragma once
// A compound file opened with libgsf, and its top-level streams as ByteSources.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "CompoundFileError.h"

typedef struct _GsfInfile GsfInfile;
typedef struct _GsfInput GsfInput;

namespace glimmer {

class CompoundFile {
  public:
    // Throws a NotCompoundFile CompoundFileError when the file cannot be read or
    // is no compound file.
    static std::unique_ptr<CompoundFile> open(const std::filesystem::path& path);
    // The same over bytes in memory, which must outlive the object (fuzzing).
    static std::unique_ptr<CompoundFile> openMemory(const std::uint8_t* data, std::size_t size);

    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // The top-level stream of that name, in any letter case, or nullptr when
    // there is none. The source stays valid as long as this object.
    ByteSource* stream(const std::string& name);

    // The names of the sub-storages of the top-level storage of that name,
    // in any letter case, in stored order, at most limit of them; empty when
    // there is no such storage.
    std::vector<std::string> storagesIn(const std::string& storage, std::size_t limit);

    // Writes the sub-storage name of the top-level storage storage (of the
    // root when storage is empty) as a compound file of its own at to: its streams and storages copied
    // unchanged, streams in chunks. Throws a Damaged CompoundFileError when it
    // cannot be read (to may then hold a partial file), WriteFailed when to
    // cannot be written.
    void copyStorage(const std::string& storage, const std::string& name,
                     const std::filesystem::path& to);

    // The top-level storage of that name, in any letter case, read as a
    // compound file of its own (its streams are then top-level streams), or
    // nullptr when there is none. Valid on its own, after this object too.
    std::unique_ptr<CompoundFile> openStorage(const std::string& name);

    // The top-level storages, in stored order, at most limit of them.
    std::vector<std::string> topStorages(std::size_t limit);

    // Keeps a source made over this file's streams (a stream pieced
    // together from records) as long as the file.
    ByteSource* keep(std::unique_ptr<ByteSource> source) {
        kept_.push_back(std::move(source));
        return kept_.back().get();
    }

  private:
    explicit CompoundFile(GsfInfile* infile) : infile_(infile) {}
    static std::unique_ptr<CompoundFile> openInput(GsfInput* input);

    GsfInfile* infile_;
    std::map<std::string, std::unique_ptr<ByteSource>> streams_;
    std::vector<std::unique_ptr<ByteSource>> kept_;
};

}  // namespace glimmer
