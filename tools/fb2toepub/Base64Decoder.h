#pragma once
// Decodes the base64 text of a <binary> as it streams in, chunk by chunk.
//
// The decoding itself is GLib's (g_base64_decode_step). GLib skips characters
// outside the alphabet without a word, which would turn a damaged picture
// into a silently different one; so every chunk is also checked here, and a
// picture whose text is not base64 is reported as invalid instead.

#include <glib.h>

#include <string>
#include <string_view>

namespace fb2toepub {

class Base64Decoder {
public:
    void feed(std::string_view chunk);

    // Ends the text. Returns false when it was not valid base64 (a character
    // outside the alphabet, '=' in the middle, a dangling single symbol).
    // Missing trailing '=' padding is accepted.
    bool finish();

    // The decoded bytes; valid after finish() returned true.
    std::string take() { return std::move(bytes_); }

private:
    void decode(std::string_view text);

    std::string bytes_;
    gint state_ = 0;
    guint save_ = 0;
    std::size_t symbols_ = 0;  // alphabet characters and '=' so far
    int padding_ = 0;
    bool invalid_ = false;
};

}  // namespace fb2toepub
