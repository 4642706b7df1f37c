/*
 * Prints the table of document kinds as tab-separated lines or as a JSON array. Both forms walk
 * DocumentKindTable() in its own order; the route appears only in the JSON.
 */
#include "KindListing.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DocumentKinds.h"
#include "RouteTable.h"

namespace glimmer::cli {

namespace {

std::string Joined(std::span<const std::string_view> items, const char* separator) {
    std::string text;
    for (std::string_view item : items) {
        // The separator goes in only once text holds something, so none leads or trails and an
        // empty list gives "".
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

}  // namespace

void PrintKinds(std::ostream& out) {
    for (const DocumentKind& kind : DocumentKindTable())
        out << kind.name << '\t' << Joined(kind.suffixes, " ") << '\t' << Joined(kind.mediaTypes, ";")
            << '\t' << kind.whatIsTaken << '\n';
}

void PrintKindsJson(std::ostream& out) {
    // Made an array at the start, so that an empty table prints [] and not null; ordered_json
    // keeps the keys as inserted.
    nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
    for (const DocumentKind& kind : DocumentKindTable()) {
        nlohmann::ordered_json row;
        row["name"] = kind.name;
        row["suffixes"] = std::vector<std::string>(kind.suffixes.begin(), kind.suffixes.end());
        row["media_types"] = std::vector<std::string>(kind.mediaTypes.begin(), kind.mediaTypes.end());
        row["route"] = std::string(RouteName(kind.route));
        row["what_is_taken"] = kind.whatIsTaken;
        kinds.push_back(std::move(row));
    }
    out << kinds.dump(2) << '\n';
}

}  // namespace glimmer::cli
