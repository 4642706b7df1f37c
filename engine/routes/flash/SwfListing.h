#pragma once
// Reading the object ids of one picture kind out of the Flash tool's listing.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmer {

// Finds the first occurrence of keyword ("PNG" or "JPEG", case-sensitive)
// anywhere in the listing. The id text starts 12 characters after the start
// of that word and runs to the next CR LF (or to the end of the listing);
// it is split at ',' into single ids and 'a-b' ranges (ascending, none when
// a > b; parts behind a second '-' are ignored). Each number is read
// leniently: blanks are ignored, the longest leading decimal number counts
// (0 when there is none) and a fraction rounds half to even. No keyword or
// an empty id text gives no ids. Throws std::out_of_range for an id beyond
// 65535, the largest the movie format has.
std::vector<std::uint16_t> ReadSwfIds(const std::string& listing, const std::string& keyword);

}  // namespace glimmer
