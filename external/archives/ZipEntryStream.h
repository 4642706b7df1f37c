#pragma once
// One entry of a ZIP archive opened for reading from its start, a chunk at a
// time: for readers that parse a part as it is inflated instead of holding
// it whole. Made by ZipReader::open; it must not outlive its reader.

#include <cstddef>
#include <memory>
#include <string>

struct zip_file;

namespace glimmer {

class ZipEntryStream {
public:
    ZipEntryStream(zip_file* file, std::string entryPath);
    ~ZipEntryStream();
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;

    // Up to size bytes into buffer; 0 at the end of the entry. Throws
    // ZipEntryDamaged when the data cannot be read as stored (a CRC mismatch
    // shows at the end).
    std::size_t read(char* buffer, std::size_t size);

private:
    zip_file* file_;
    std::string entryPath_;
};

}  // namespace glimmer
