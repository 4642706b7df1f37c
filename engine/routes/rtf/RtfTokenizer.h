#pragma once
// The tokens of a Rich Text Format document, read front to back from a
// StreamSource through one fixed buffer: memory stays the same whatever the
// document's size, and nothing recurses, so no nesting can exhaust it.
//
// RTF is plain text of groups ({ }), control words (\name with an optional
// signed number, ended by one space that belongs to the word), control
// symbols (\ and one other character; \'hh carries a byte in hex) and text.
// \binN is followed by N raw bytes, which are handed out as Binary tokens
// whatever they hold.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "StreamSource.h"

namespace glimmer {

enum class RtfTokenType { GroupStart, GroupEnd, ControlWord, ControlSymbol, Text, Binary, End };

struct RtfToken {
    RtfTokenType type = RtfTokenType::End;
    // ControlWord: its name; only the first kMaxWordLength letters are kept.
    std::string_view word;
    // ControlWord: its number, clamped to the range of 32-bit integers that
    // RTF allows. ControlSymbol \': the byte it carries.
    bool hasParameter = false;
    std::int64_t parameter = 0;
    // ControlSymbol: the character after the backslash.
    char symbol = 0;
    // Text: a run of bytes without \, { or }; Binary: the next chunk of \bin
    // data. Valid until the next call of Next().
    std::span<const std::uint8_t> bytes;
};

class RtfTokenizer {
public:
    static constexpr std::size_t kMaxWordLength = 32;
    static constexpr std::size_t kBufferSize = 64 * 1024;

    explicit RtfTokenizer(StreamSource& source)
        : source_(source), buffer_(std::make_unique<std::uint8_t[]>(kBufferSize)) {}
    RtfTokenizer(const RtfTokenizer&) = delete;
    RtfTokenizer& operator=(const RtfTokenizer&) = delete;

    // The next token; End at the end of the input, and from then on.
    // Throws std::system_error when the source cannot be read.
    RtfToken Next();

    // True once the input ended inside the data of a \binN.
    bool BinaryCut() const { return binaryCut_; }
    // Bytes of the input consumed so far.
    std::uint64_t Offset() const { return consumedBefore_ + position_; }

private:
    bool Fill();  // false at the end of the input
    int Peek();   // -1 at the end
    RtfToken ReadControl();

    StreamSource& source_;
    std::unique_ptr<std::uint8_t[]> buffer_;  // on the heap: routes may run on small thread stacks
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::uint64_t consumedBefore_ = 0;
    std::uint64_t binaryLeft_ = 0;
    bool binaryCut_ = false;
    bool ended_ = false;
    std::array<char, kMaxWordLength> word_{};
};

}  // namespace glimmer
