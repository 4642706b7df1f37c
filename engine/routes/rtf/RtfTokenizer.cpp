#include "RtfTokenizer.h"

#include <algorithm>

#include "HexDigit.h"

namespace glimmer {

namespace {

constexpr std::int64_t kParameterMax = 2147483647;
constexpr std::int64_t kParameterMin = -2147483648LL;

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool RtfTokenizer::Fill() {
    if (position_ < length_) return true;
    if (ended_) return false;
    consumedBefore_ += length_;
    position_ = 0;
    length_ = source_.Read(std::span<std::uint8_t>(buffer_.get(), kBufferSize));
    if (length_ == 0) ended_ = true;
    return length_ > 0;
}

int RtfTokenizer::Peek() { return Fill() ? buffer_[position_] : -1; }

RtfToken RtfTokenizer::Next() {
    RtfToken token;
    if (binaryLeft_ > 0) {
        if (!Fill()) {
            binaryCut_ = true;
            binaryLeft_ = 0;
            return token;  // End
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(binaryLeft_, length_ - position_));
        token.type = RtfTokenType::Binary;
        token.bytes = std::span<const std::uint8_t>(buffer_.get() + position_, n);
        position_ += n;
        binaryLeft_ -= n;
        return token;
    }
    const int c = Peek();
    if (c < 0) return token;  // End
    switch (c) {
        case '{':
            ++position_;
            token.type = RtfTokenType::GroupStart;
            return token;
        case '}':
            ++position_;
            token.type = RtfTokenType::GroupEnd;
            return token;
        case '\\':
            ++position_;
            return ReadControl();
        default: break;
    }
    // A run of text up to the next special character or the buffer's end.
    const std::uint8_t* begin = buffer_.get() + position_;
    const std::uint8_t* end = buffer_.get() + length_;
    const std::uint8_t* stop =
        std::find_if(begin, end, [](std::uint8_t b) { return b == '\\' || b == '{' || b == '}'; });
    token.type = RtfTokenType::Text;
    token.bytes = std::span<const std::uint8_t>(begin, static_cast<std::size_t>(stop - begin));
    position_ += token.bytes.size();
    return token;
}

RtfToken RtfTokenizer::ReadControl() {
    RtfToken token;
    int c = Peek();
    if (c < 0) {
        // A lone backslash at the very end: nothing to name.
        return token;  // End
    }
    if (!IsLetter(c)) {
        ++position_;
        token.type = RtfTokenType::ControlSymbol;
        token.symbol = static_cast<char>(c);
        if (c == '\'') {
            // \'hh: the byte in two hex digits; what is not hex is left as text.
            int value = 0;
            for (int i = 0; i < 2; ++i) {
                const int digit = HexDigitValue(Peek());
                if (digit < 0) break;
                ++position_;
                value = value * 16 + digit;
            }
            token.hasParameter = true;
            token.parameter = value;
        }
        return token;
    }
    std::size_t length = 0;
    while (IsLetter(c = Peek())) {
        if (length < word_.size()) word_[length++] = static_cast<char>(c);
        ++position_;
    }
    token.type = RtfTokenType::ControlWord;
    token.word = std::string_view(word_.data(), length);
    bool negative = false;
    if (c == '-') {
        ++position_;
        negative = true;
        c = Peek();
    }
    if (IsDigit(c)) {
        std::int64_t value = 0;
        while (IsDigit(c = Peek())) {
            // Past the range RTF allows, the value only saturates: the
            // digits are still read, so no long number upsets the parse.
            value = std::min<std::int64_t>(value * 10 + (c - '0'), kParameterMax + 1);
            ++position_;
        }
        token.hasParameter = true;
        token.parameter = negative ? std::max(-value, kParameterMin) : std::min(value, kParameterMax);
    }
    if (c == ' ') ++position_;  // the delimiting space belongs to the word
    if (token.word == "bin" && token.hasParameter && token.parameter > 0)
        binaryLeft_ = static_cast<std::uint64_t>(token.parameter);
    return token;
}

}  // namespace glimmer
