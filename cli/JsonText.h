#pragma once
// Text fields of the JSON report that stay findable when they are not UTF-8.
//
// Linux file names are bytes; JSON strings are UTF-8. A field whose value is
// not valid UTF-8 is written with the invalid bytes replaced (U+FFFD, when
// the report is dumped with the replacing error handler) and gets a sibling
// "<key>_bytes" with the exact bytes in lowercase hexadecimal, so that a
// script can still open the file. Valid values get no sibling.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace glimmer::cli {

bool IsValidUtf8(const std::string& text);
// "caf\xff" -> "636166ff".
std::string HexBytes(const std::string& bytes);

// object[key] = value, and object[key + "_bytes"] when value is not UTF-8.
void PutText(nlohmann::ordered_json& object, const std::string& key, const std::string& value);
// object[key] = values, and when any of them is not UTF-8, object[key +
// "_bytes"] = the hexadecimal of every one of them, index for index.
void PutTextList(nlohmann::ordered_json& object, const std::string& key,
                 const std::vector<std::string>& values);

}  // namespace glimmer::cli
