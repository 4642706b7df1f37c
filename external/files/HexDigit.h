#pragma once
// The value of one hexadecimal digit, for the formats that spell bytes as
// text (RTF picture data, percent-escaped part names).

namespace glimmer {

// 0..15, or -1 when c is no hexadecimal digit.
constexpr int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace glimmer
