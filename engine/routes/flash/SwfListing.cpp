/*
 * Turns the id text of a tool's listing into a flat vector of picture object ids. The text behind
 * the keyword is cut out and split at commas, each number is read leniently, and ranges are
 * expanded once their ends are known to fit 16 bits. Ids keep the order of the listing, repeated
 * ones included: "1-3, 7" gives 1, 2, 3 and 7.
 */
#include "SwfListing.h"

#include <cmath>
#include <stdexcept>

namespace glimmer {

namespace {

std::string WithoutBlanks(const std::string& text) {
    std::string result;
    for (char c : text)
        if (c != ' ' && c != '\t') result += c;
    return result;
}

// The longest leading decimal number (digits, optionally a fraction), 0
// when there is none; rounded half to even.
long long LenientNumber(const std::string& piece) {
    // Blanks between digits go too, so "1 2" reads as 12.
    std::string text = WithoutBlanks(piece);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    std::string number = text.substr(start, i - start);
    // std::stod would throw std::invalid_argument for either of these.
    if (number.empty() || number == ".") return 0;
    // Ids beyond the format's range fail below; anything this long is one.
    if (number.size() > 15) throw std::out_of_range("object id out of range: " + piece);
    // 2.5 gives 2 and 3.5 gives 4. With at most 15 characters, the whole part is small enough for
    // a double to hold exactly.
    double value = std::nearbyint(std::stod(number));  // the default rounding mode is half to even
    return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
}

std::uint16_t CheckedId(long long value, const std::string& piece) {
    if (value < 0 || value > 65535) throw std::out_of_range("object id out of range: " + piece);
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::vector<std::uint16_t> ReadSwfIds(const std::string& listing, const std::string& keyword) {
    std::vector<std::uint16_t> ids;
    std::size_t at = listing.find(keyword);
    if (at == std::string::npos) return ids;
    std::size_t begin = at + 12;
    // From a start past the end, substr would throw std::out_of_range, the same exception as for a
    // bad id. A listing that stops this early gives no ids instead.
    if (begin > listing.size()) return ids;
    std::size_t end = listing.find("\r\n", begin);
    if (end == std::string::npos) end = listing.size();
    std::string text = listing.substr(begin, end - begin);
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return ids;
    text = text.substr(first, last - first + 1);

    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::size_t dash = piece.find('-');
        if (dash == std::string::npos) {
            ids.push_back(CheckedId(LenientNumber(piece), piece));
        } else {
            std::size_t second = piece.find('-', dash + 1);
            long long from = LenientNumber(piece.substr(0, dash));
            long long to = LenientNumber(piece.substr(dash + 1, second == std::string::npos ? std::string::npos
                                                                                           : second - dash - 1));
            if (from <= to) {
                // With both ends in range, each id between them is too, so the loop needs no
                // check.
                CheckedId(from, piece);
                CheckedId(to, piece);
                // The counter is wider than an id: a 16-bit one would wrap from 65535 to 0 and
                // never get past an upper end of 65535.
                for (long long id = from; id <= to; ++id) ids.push_back(static_cast<std::uint16_t>(id));
            }
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ids;
}

}  // namespace glimmer
