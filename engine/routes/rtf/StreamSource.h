#pragma once
// Bytes read front to back, in chunks: the one interface the streaming
// parsers read through, so that the same code runs on a document on disk,
// on bytes in memory (tests) and on fuzz input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "FileDescriptor.h"

namespace glimmer {

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Reads up to out.size() bytes; returns how many, 0 only at the end.
    // Throws std::system_error when the bytes cannot be read.
    virtual std::size_t Read(std::span<std::uint8_t> out) = 0;
};

// Bytes held by the caller, who keeps them alive while they are read.
class MemoryStreamSource final : public StreamSource {
public:
    explicit MemoryStreamSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(std::span<std::uint8_t> out) override;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A file, read with plain read(2) calls (the caller's buffer is the only one).
class FileStreamSource final : public StreamSource {
public:
    // Throws std::system_error when the file cannot be opened.
    explicit FileStreamSource(const std::filesystem::path& path);
    std::size_t Read(std::span<std::uint8_t> out) override;

private:
    FileDescriptor fd_;
    std::filesystem::path path_;
};

}  // namespace glimmer
