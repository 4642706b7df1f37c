#include "PrintableName.h"

#include <cstdint>

namespace glimmer {

namespace {

// The length of the valid UTF-8 sequence at the start of text, 0 when it
// starts with a byte that begins none (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a cut-off sequence).
std::size_t SequenceLength(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The escape of one byte inside $'...': the letter forms the shell knows,
// else three octal digits.
void AppendEscape(std::string& out, unsigned char c) {
    out += '\\';
    switch (c) {
        case '\a': out += 'a'; return;
        case '\b': out += 'b'; return;
        case '\t': out += 't'; return;
        case '\n': out += 'n'; return;
        case '\v': out += 'v'; return;
        case '\f': out += 'f'; return;
        case '\r': out += 'r'; return;
        default:
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
    }
}

}  // namespace

bool IsPrintableName(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const std::size_t length = SequenceLength(name.substr(at), c);
        if (length == 0 || IsControl(c)) return false;
        at += length;
    }
    return true;
}

std::string PrintableName(std::string_view name) {
    if (IsPrintableName(name)) return std::string(name);
    // One single-quoted string throughout; an escape closes it for a $'...'
    // part, and the next plain character closes that and opens a new one.
    // The empty '' this gives before a leading escape is what ls prints too.
    std::string out = "'";
    bool inEscapes = false;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const std::size_t length = SequenceLength(name.substr(at), c);
        if (length == 0 || IsControl(c)) {
            if (!inEscapes) out += "'$'";
            inEscapes = true;
            // A C1 control is two bytes in UTF-8; each is escaped.
            for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i)
                AppendEscape(out, static_cast<unsigned char>(name[at + i]));
            at += length == 0 ? 1 : length;
            continue;
        }
        if (c == '\'') {
            // Closes either kind of quoting, gives the quote, opens a plain one.
            out += "'\\''";
        } else {
            if (inEscapes) out += "''";
            out.append(name.substr(at, length));
        }
        inEscapes = false;
        at += length;
    }
    out += '\'';
    return out;
}

}  // namespace glimmer
