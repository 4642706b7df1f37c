/*
 * Reads each relationship part of a package in the constructor into a map from source part to
 * relationships, and answers later questions from that map. Of is the lookup by part; Target
 * searches its result for an id, and Reach follows its results from part to part. Source names are
 * lowercased both when stored and when looked up, while targets keep the spelling they were
 * resolved to.
 */
#include "OpcRelationships.h"

#include <deque>
#include <unordered_set>

#include "PathHelpers.h"
#include "XmlPartReader.h"

namespace glimmer {

namespace {

// No real part holds more; a part that does is read no further.
constexpr std::size_t kMostRelationshipsPerPart = 100000;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "ppt/slides/_rels/slide1.xml.rels" -> "ppt/slides/slide1.xml"; "_rels/.rels" -> "".
std::optional<std::string> SourceOfRelationshipPart(std::string_view path) {
    if (!EndsWith(LowerAscii(path), ".rels")) return std::nullopt;
    const std::string folder = PartFolder(path);
    // The folder has to be _rels itself: in "ppt/my_rels/a.rels" the character before the last six
    // is 'y', not '/', so the entry is refused.
    if (!EndsWith(LowerAscii(folder), "_rels/") ||
        (folder.size() > 6 && folder[folder.size() - 7] != '/'))
        return std::nullopt;
    const std::string_view name = path.substr(folder.size(), path.size() - folder.size() - 5);
    return folder.substr(0, folder.size() - 6) + std::string(name);
}

std::string TypeName(std::string_view uri) {
    const std::size_t slash = uri.rfind('/');
    return std::string(slash == std::string_view::npos ? uri : uri.substr(slash + 1));
}

}  // namespace

OpcRelationships::OpcRelationships(const PackageIndex& package) {
    for (const ZipEntryInfo& entry : package.Zip().entries()) {
        const std::optional<std::string> source = SourceOfRelationshipPart(entry.path);
        if (!source) continue;
        // The map entry is made even if the part turns out to hold no relationships, so Sources
        // lists it too. Parts that fold to one source share the list and its limit.
        std::vector<OpcRelationship>& relationships = bySource_[LowerAscii(*source)];
        // Targets are relative to the source part, not to its _rels folder: "../media/a.png" from
        // "ppt/slides/slide1.xml" gives "ppt/media/a.png".
        const std::string base = PartFolder(*source);
        XmlPartReader reader(package.Zip(), entry);
        while (reader.NextElement()) {
            if (reader.LocalName() != "Relationship") continue;
            if (relationships.size() >= kMostRelationshipsPerPart) {
                complete_ = false;
                break;
            }
            OpcRelationship relationship;
            relationship.id = reader.Attribute("Id").value_or("");
            relationship.type = TypeName(reader.Attribute("Type").value_or(""));
            if (reader.Attribute("TargetMode").value_or("Internal") != "External")
                relationship.target = ResolvePartReference(base, reader.Attribute("Target").value_or("")).value_or("");
            relationships.push_back(std::move(relationship));
        }
        // Relationships read before the failure stay in the list.
        if (reader.Failed()) complete_ = false;
    }
}

const std::vector<OpcRelationship>& OpcRelationships::Of(std::string_view sourcePart) const {
    // Of returns a reference, so the empty answer must outlive the call.
    static const std::vector<OpcRelationship> kNone;
    const auto found = bySource_.find(LowerAscii(sourcePart));
    return found == bySource_.end() ? kNone : found->second;
}

std::string OpcRelationships::Target(std::string_view sourcePart, std::string_view id) const {
    for (const OpcRelationship& relationship : Of(sourcePart))
        if (relationship.id == id) return relationship.target;
    return {};
}

std::vector<std::string> OpcRelationships::Sources() const {
    std::vector<std::string> sources;
    for (const auto& [source, relationships] : bySource_) sources.push_back(source);
    return sources;
}

std::vector<std::string> OpcRelationships::Reach(const std::string& start,
                                                 const std::function<bool(std::string_view)>& stops) const {
    std::vector<std::string> reached;
    std::unordered_set<std::string> seen{LowerAscii(start)};
    std::deque<std::string> next{start};
    while (!next.empty()) {
        std::string part = std::move(next.front());
        next.pop_front();
        for (const OpcRelationship& relationship : Of(part)) {
            if (relationship.target.empty() || stops(relationship.type)) continue;
            // Marking a part when it is queued, not when it is taken out, keeps cycles and shared
            // targets from queueing it twice.
            if (seen.insert(LowerAscii(relationship.target)).second) next.push_back(relationship.target);
        }
        reached.push_back(std::move(part));
    }
    return reached;
}

}  // namespace glimmer
