/*
 * Wraps an open libzip entry, turning read failures into exceptions that name the entry.
 */
#include "ZipEntryStream.h"

#include <zip.h>

#include "ZipReader.h"

namespace glimmer {

ZipEntryStream::ZipEntryStream(zip_file* file, std::string entryPath)
    : file_(file), entryPath_(std::move(entryPath)) {}

// The stream owns the handle it was given, so nobody else may close it.
ZipEntryStream::~ZipEntryStream() { zip_fclose(file_); }

std::size_t ZipEntryStream::read(char* buffer, std::size_t size) {
    const zip_int64_t n = zip_fread(file_, buffer, size);
    if (n < 0) throw ZipEntryDamaged(entryPath_ + ": " + zip_file_strerror(file_));
    return static_cast<std::size_t>(n);
}

}  // namespace glimmer
