/*
 * Puts texts into a JSON object, and beside a value that is not valid UTF-8 its bytes in
 * hexadecimal. The value itself is stored unchanged, so replacing the invalid bytes is left to the
 * dump of the finished object.
 */
#include "JsonText.h"

#include <algorithm>

namespace glimmer::cli {

bool IsValidUtf8(const std::string& text) {
    // The library's own check: its strict dump refuses invalid UTF-8.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::string HexBytes(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // unsigned, because a negative char would index outside kDigits.
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

void PutText(nlohmann::ordered_json& object, const std::string& key, const std::string& value) {
    object[key] = value;
    if (!IsValidUtf8(value)) object[key + "_bytes"] = HexBytes(value);
}

void PutTextList(nlohmann::ordered_json& object, const std::string& key,
                 const std::vector<std::string>& values) {
    object[key] = values;
    // An empty list counts as valid and gets no sibling.
    if (std::all_of(values.begin(), values.end(), IsValidUtf8)) return;
    std::vector<std::string> hex;
    hex.reserve(values.size());
    for (const std::string& value : values) hex.push_back(HexBytes(value));
    object[key + "_bytes"] = std::move(hex);
}

}  // namespace glimmer::cli
