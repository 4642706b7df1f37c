#pragma once
// The relationships of an Open Packaging package (Office Open XML, XPS): every
// relationship part (folder/_rels/name.rels) read once, by the part it
// belongs to, and the pictures a part reaches through them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PackageIndex.h"

namespace glimmer {

struct OpcRelationship {
    std::string id;
    std::string type;    // the last segment of the type URI: "image", "slide", "header", ...
    std::string target;  // the part it names; empty for an external target
};

class OpcRelationships {
public:
    explicit OpcRelationships(const PackageIndex& package);

    // The relationships of a part ("" for the package itself); empty when it
    // has none.
    const std::vector<OpcRelationship>& Of(std::string_view sourcePart) const;
    // The target of the relationship with that id, empty when there is none.
    std::string Target(std::string_view sourcePart, std::string_view id) const;
    // The source parts that have relationships, folded to lower case.
    std::vector<std::string> Sources() const;
    // False when a relationship part could not be read whole.
    bool Complete() const { return complete_; }

    // The parts reached from start through relationships, start included,
    // never through a relationship whose type stops (each part once).
    std::vector<std::string> Reach(const std::string& start,
                                   const std::function<bool(std::string_view type)>& stops) const;

private:
    std::unordered_map<std::string, std::vector<OpcRelationship>> bySource_;  // folded source part
    bool complete_ = true;
};

}  // namespace glimmer
