#pragma once
// Byte sources and sinks of the Flash reader, so that the same parser reads a
// movie file on disk, a movie in memory (tests, fuzzing), and writes a picture
// to a file or to memory.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmer::swf {

// Every reading or decoding failure of a movie; the message is meant for the user.
class SwfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A picture object that cannot be decoded, while the movie around it is
// fine: the reader can go on with the next tag.
class PictureError : public SwfError {
  public:
    using SwfError::SwfError;
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes; returns 0 only at the end of the data.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
};

// Reads exactly size bytes from a source, or fewer at its end.
inline std::size_t ReadFully(ByteSource& source, void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        std::size_t n = source.read(bytes + done, size - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void write(const void* data, std::size_t size) = 0;
};

// Reads an open file descriptor (not owned).
class DescriptorSource : public ByteSource {
  public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    std::size_t read(void* buffer, std::size_t size) override;

  private:
    int fd_;
};

class MemorySource : public ByteSource {
  public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(void* buffer, std::size_t size) override;

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

class MemorySink : public ByteSink {
  public:
    void write(const void* data, std::size_t size) override;
    std::vector<std::uint8_t> bytes;
};

}  // namespace glimmer::swf
