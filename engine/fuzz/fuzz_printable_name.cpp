// Feeds arbitrary bytes as a name: what is shown must be printable (valid
// UTF-8 without control characters), a printable name must come back
// unchanged, and reading the quoted text as a shell does must give the
// original bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "PrintableName.h"

namespace {

// Reads the quoting PrintableName writes: '...' parts, $'...' parts with
// the escapes it uses, and \' between them.
std::string Unquote(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    auto fail = [] { std::abort(); };
    while (at < text.size()) {
        if (text.substr(at, 2) == "\\'") {
            out += '\'';
            at += 2;
        } else if (text[at] == '\'') {
            const std::size_t end = text.find('\'', at + 1);
            if (end == std::string_view::npos) fail();
            out.append(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else if (text.substr(at, 2) == "$'") {
            at += 2;
            while (at < text.size() && text[at] != '\'') {
                if (text[at] != '\\' || at + 1 >= text.size()) fail();
                const char e = text[at + 1];
                const std::string_view letters = "abtnvfr", codes = "\a\b\t\n\v\f\r";
                if (const std::size_t i = letters.find(e); i != std::string_view::npos) {
                    out += codes[i];
                    at += 2;
                } else {
                    if (at + 3 >= text.size()) fail();
                    int value = 0;
                    for (int k = 1; k <= 3; ++k) {
                        const char d = text[at + static_cast<std::size_t>(k)];
                        if (d < '0' || d > '7') fail();
                        value = value * 8 + (d - '0');
                    }
                    out += static_cast<char>(value);
                    at += 4;
                }
            }
            if (at >= text.size()) fail();
            ++at;
        } else {
            fail();
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string shown = glimmer::PrintableName(name);
    if (!glimmer::IsPrintableName(shown)) std::abort();
    if (glimmer::IsPrintableName(name)) {
        if (shown != name) std::abort();
    } else if (Unquote(shown) != name) {
        std::abort();
    }
    return 0;
}
