/*
 * Checks base64 text chunk by chunk and hands each accepted chunk to GLib, which carries
 * unfinished groups of four symbols over in state_ and save_. Any number of feed() calls is
 * followed by one finish(); the first bad character empties the bytes and makes later chunks be
 * ignored.
 */
#include "Base64Decoder.h"

namespace fb2toepub {
namespace {

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void Base64Decoder::feed(std::string_view chunk) {
    if (invalid_) return;
    for (char c : chunk) {
        if (IsSpace(c)) continue;
        if (c == '=') {
            if (++padding_ > 2) invalid_ = true;
        } else if (!IsAlphabet(c) || padding_ > 0) {
            invalid_ = true;
        }
        if (invalid_) {
            bytes_.clear();
            return;
        }
        ++symbols_;
    }
    // Reached only when the whole chunk passed, so white space is all that GLib skips.
    decode(chunk);
}

void Base64Decoder::decode(std::string_view text) {
    if (text.empty()) return;
    const std::size_t old = bytes_.size();
    // GLib's bound for one step: three bytes per four symbols, plus what the
    // state carries over from the previous chunk.
    bytes_.resize(old + text.size() / 4 * 3 + 3);
    const gsize written =
        g_base64_decode_step(text.data(), text.size(),
                             reinterpret_cast<guchar*>(bytes_.data() + old), &state_, &save_);
    bytes_.resize(old + written);
}

bool Base64Decoder::finish() {
    if (invalid_) return false;
    // "QQ==" counts 4 symbols and passes, "QQ=" counts 3 and fails. Without padding, the missing
    // signs are supplied so that GLib gives out the last bytes.
    const std::size_t rest = symbols_ % 4;
    if (padding_ > 0) {
        if (rest != 0) invalid_ = true;
    } else if (rest == 1) {
        invalid_ = true;  // six bits cannot make a byte
    } else if (rest == 2) {
        decode("==");
    } else if (rest == 3) {
        decode("=");
    }
    if (invalid_) bytes_.clear();
    return !invalid_;
}

}  // namespace fb2toepub
