/*
 * Builds the escaped strings that go into XML text, attribute values and URLs. The two Append
 * functions add to the caller's string and keep what it holds, while the Escaped forms wrap them
 * for a fresh one. Input is taken as raw text: escaping twice turns "&" into "&amp;amp;".
 */
#include "XmlText.h"

namespace fb2toepub {

void AppendEscapedText(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void AppendEscapedAttribute(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // The single quote is left alone, so the value must stand between double quotes.
            case '"': out += "&quot;"; break;
            // Attribute-value normalisation would turn these into spaces.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
}

std::string EscapedText(std::string_view text) {
    std::string out;
    AppendEscapedText(out, text);
    return out;
}

std::string EscapedAttribute(std::string_view text) {
    std::string out;
    AppendEscapedAttribute(out, text);
    return out;
}

std::string PercentEncodedSegment(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        // A plain char may be negative, and shifting it would index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out += c;
        } else {
            // A space (0x20) becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9. A slash is
            // encoded too, so whole paths must be passed segment by segment.
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace fb2toepub
