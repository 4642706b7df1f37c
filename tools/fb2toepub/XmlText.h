#pragma once
// Small text helpers for the XML that the EPUB writer emits.

#include <string>
#include <string_view>

namespace fb2toepub {

// Appends text as XML character data (&, < and > escaped).
void AppendEscapedText(std::string& out, std::string_view text);

// Appends text for a double-quoted attribute value.
void AppendEscapedAttribute(std::string& out, std::string_view text);

std::string EscapedText(std::string_view text);
std::string EscapedAttribute(std::string_view text);

// A bare file name as one URL path segment: every byte outside the unreserved
// set becomes %XX, so that names with spaces, '#', '%' or non-ASCII letters
// still resolve to their ZIP entry in every reading system.
std::string PercentEncodedSegment(std::string_view name);

}  // namespace fb2toepub
