#pragma once
// Random access to the bytes of one stream of a compound file.
//
// The legacy converters' record walkers read through this interface only, so that they can be
// fed a stream of a real document (through libgsf) or plain bytes (tests,
// fuzzing) alike.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LittleEndian.h"

namespace glimmer {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly n bytes at offset. Returns false, reading nothing, when
    // the range does not lie inside the stream or the read fails.
    virtual bool readAt(std::uint64_t offset, void* out, std::size_t n) = 0;
    // The stream's name in the compound file, for messages.
    virtual const std::string& name() const = 0;

    bool contains(std::uint64_t offset, std::uint64_t n) const {
        return offset <= size() && n <= size() - offset;
    }
};

// Bytes held in memory, for tests and fuzz targets.
class MemorySource final : public ByteSource {
  public:
    MemorySource(std::string name, std::vector<std::uint8_t> bytes)
        : name_(std::move(name)), bytes_(std::move(bytes)) {}
    MemorySource(std::string name, const std::uint8_t* data, std::size_t size)
        : name_(std::move(name)), bytes_(data, data + size) {}

    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, void* out, std::size_t n) override {
        if (!contains(offset, n)) return false;
        if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }
    const std::string& name() const override { return name_; }

  private:
    std::string name_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace glimmer
