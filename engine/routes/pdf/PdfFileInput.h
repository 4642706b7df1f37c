#pragma once
// A PDF file as qpdf reads it: an InputSource over pread with one block of
// the file in memory. qpdf's own file input goes through stdio, which reads
// 4 KB at a time and seeks before nearly every read (qpdf seeks to each
// 10 KB piece of a stream it copies); here a read inside the block costs no
// call at all, and reads that go on where the last one ended fetch ever
// larger blocks (up to kMaxBlock), so a picture's data comes in a few large
// reads while a lookup of a small object reads little. The file is never
// held whole in memory.
//
// It reads as qpdf's FileInputSource does: read() sets the last offset to
// where it began, a read past the end returns 0 and leaves the position at
// the end, a seek before the start throws std::runtime_error, and a failed
// read throws QPDFExc (qpdf_e_system).

#include <cstddef>
#include <qpdf/InputSource.hh>
#include <string>
#include <vector>

#include "FileDescriptor.h"

namespace glimmer {

class PdfFileInput : public InputSource {
  public:
    static constexpr std::size_t kMinBlock = 16 * 1024;
    static constexpr std::size_t kMaxBlock = 256 * 1024;

    // Opens the file; throws std::system_error when it cannot.
    explicit PdfFileInput(const std::string& path);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { position_ = 0; }
    std::size_t read(char* buffer, std::size_t length) override;
    void unreadCh(char ch) override;

  private:
    // Reads up to size bytes at offset, all of them unless the file ends.
    std::size_t readAt(qpdf_offset_t offset, char* to, std::size_t size);
    qpdf_offset_t fileSize();

    std::string name_;
    FileDescriptor fd_;
    qpdf_offset_t position_ = 0;
    std::vector<char> block_;  // the bytes of the file from blockStart_
    qpdf_offset_t blockStart_ = 0;
    std::size_t blockSize_ = 0;  // how many of block_ hold the file's bytes
    std::size_t nextBlock_ = kMinBlock;
    qpdf_offset_t readEnd_ = -1;  // where the last read from the file ended
};

}  // namespace glimmer
