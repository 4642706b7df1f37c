#include "PowerPointSlides.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "ConversionError.h"
#include "PowerPointPersist.h"

namespace b2x {

namespace {

namespace ppt {
constexpr std::uint16_t Document = 0x03E8;
constexpr std::uint16_t DocumentAtom = 0x03E9;
constexpr std::uint16_t Slide = 0x03EE;
constexpr std::uint16_t Notes = 0x03F0;
constexpr std::uint16_t SlidePersistAtom = 0x03F3;
constexpr std::uint16_t MainMaster = 0x03F8;
constexpr std::uint16_t DrawingGroup = 0x040B;
constexpr std::uint16_t Drawing = 0x040C;
constexpr std::uint16_t SlideListWithText = 0x0FF0;
constexpr std::uint16_t Handout = 0x0FC9;
}  // namespace ppt

constexpr std::uint16_t kTertiaryOpt = 0xF122;
// The slide lists of the document by their instance.
constexpr std::uint16_t kSlideList = 0;
constexpr std::uint16_t kMasterList = 1;
constexpr std::uint16_t kNotesList = 2;
// Drawings nest groups in groups; deeper than this is no drawing of a real program.
constexpr int kMaxNesting = 64;
// A property of a shape whose value is a blip store index (1-based) rather than a number.
constexpr std::uint16_t kBlipIdBit = 0x4000;
constexpr std::uint16_t kComplexBit = 0x8000;

struct Record {
    RecordHeader header;
    std::uint64_t offset = 0;  // of its header
    std::uint64_t body() const { return offset + 8; }
    std::uint64_t end() const { return offset + 8 + header.length; }
    bool isContainer() const { return header.version == 0xF; }
};

// The record at offset, which must lie whole before limit.
Record recordAt(ByteSource& stream, std::uint64_t offset, std::uint64_t limit) {
    limit = std::min(limit, stream.size());
    auto header = readRecordHeader(stream, offset);
    if (!header || offset > limit || limit - offset < 8 || header->length > limit - offset - 8)
        damaged("no whole record at " + stream.name() + " " + std::to_string(offset));
    return Record{*header, offset};
}

Record recordOfType(ByteSource& stream, std::uint64_t offset, std::uint16_t type) {
    Record r = recordAt(stream, offset, stream.size());
    if (r.header.type != type)
        damaged("record " + std::to_string(type) + " expected at " + stream.name() + " " +
                std::to_string(offset));
    return r;
}

// Calls visit for each child record of the container, in order.
template <typename Visit>
void forEachChild(ByteSource& stream, const Record& container, Visit visit) {
    std::uint64_t at = container.body();
    while (at < container.end()) {
        const Record child = recordAt(stream, at, container.end());
        visit(child);
        at = child.end();
    }
}

std::uint32_t read32(ByteSource& stream, std::uint64_t offset) {
    std::uint8_t b[4];
    if (!stream.readAt(offset, b, sizeof b))
        damaged("cannot read " + stream.name() + " at " + std::to_string(offset));
    return ReadLe32(b);
}

// Where the persist objects the slide lists name lie, the newest edit winning.
class PersistOffsets {
  public:
    PersistOffsets(std::map<std::uint32_t, std::uint64_t> offsets) : offsets_(std::move(offsets)) {}
    std::uint64_t offsetOf(std::uint32_t id) const {
        auto found = offsets_.find(id);
        if (found == offsets_.end())
            damaged("persist object " + std::to_string(id) + " is not in the directory");
        return found->second;
    }
    bool has(std::uint32_t id) const { return offsets_.count(id) != 0; }

  private:
    std::map<std::uint32_t, std::uint64_t> offsets_;
};

// The blip store indexes (from 1) that the shapes of a drawing name.
void collectShapeBlips(ByteSource& stream, const Record& container, int depth,
                       std::set<std::uint32_t>& out) {
    if (depth > kMaxNesting) damaged("drawing nested too deeply");
    forEachChild(stream, container, [&](const Record& child) {
        if (child.isContainer()) {
            collectShapeBlips(stream, child, depth + 1, out);
        } else if (child.header.type == record::Opt || child.header.type == kTertiaryOpt) {
            // The instance counts the 6-byte property entries; complex
            // values follow them and are no blip references.
            const std::uint64_t count = child.header.instance;
            if (count * 6 > child.header.length) damaged("shape properties run past their record");
            for (std::uint64_t i = 0; i < count; ++i) {
                std::uint8_t entry[6];
                if (!stream.readAt(child.body() + 6 * i, entry, sizeof entry))
                    damaged("cannot read shape properties");
                const std::uint16_t id = ReadLe16(entry);
                const std::uint32_t value = ReadLe32(entry + 2);
                if ((id & kBlipIdBit) && !(id & kComplexBit) && value != 0) out.insert(value);
            }
        }
    });
}

// What the drawing of a slide, master, notes page or handout (the persist
// object at offset) shows.
std::set<std::uint32_t> drawingBlips(ByteSource& document, std::uint64_t offset) {
    const Record object = recordAt(document, offset, document.size());
    const std::uint16_t type = object.header.type;
    if (type != ppt::Slide && type != ppt::MainMaster && type != ppt::Notes && type != ppt::Handout)
        damaged("no slide at " + document.name() + " " + std::to_string(offset));
    std::set<std::uint32_t> blips;
    forEachChild(document, object, [&](const Record& child) {
        if (child.header.type == ppt::Drawing) collectShapeBlips(document, child, 0, blips);
    });
    return blips;
}

struct DocumentParts {
    std::vector<std::uint32_t> slides;  // persist ids, in presentation order
    std::vector<std::uint32_t> others;  // masters, notes pages, notes master, handout
    std::optional<Record> drawingGroup;
};

DocumentParts readDocument(ByteSource& document, std::uint64_t offset) {
    const Record container = recordOfType(document, offset, ppt::Document);
    DocumentParts parts;
    forEachChild(document, container, [&](const Record& child) {
        if (child.header.type == ppt::DocumentAtom && child.header.length >= 32) {
            // The notes master and the handout, 0 when there is none.
            for (std::uint64_t field : {24, 28})
                if (const std::uint32_t id = read32(document, child.body() + field))
                    parts.others.push_back(id);
        } else if (child.header.type == ppt::SlideListWithText) {
            const std::uint16_t instance = child.header.instance;
            if (instance != kSlideList && instance != kMasterList && instance != kNotesList) return;
            forEachChild(document, child, [&](const Record& item) {
                if (item.header.type != ppt::SlidePersistAtom) return;
                if (item.header.length < 4) damaged("slide reference too short");
                const std::uint32_t id = read32(document, item.body());
                (instance == kSlideList ? parts.slides : parts.others).push_back(id);
            });
        } else if (child.header.type == ppt::DrawingGroup) {
            parts.drawingGroup = child;
        }
    });
    return parts;
}

struct StoreEntry {
    std::optional<std::size_t> picture;  // index into the pictures given
    bool counted = false;                // the entry says something references it
};

using PictureKey = std::tuple<std::uint16_t, BlipUid, std::uint32_t>;

// The blip store of the drawing group, each entry matched to the picture
// of the Pictures stream its offset points at (the same picture as the
// collection sees it: record type, id and length).
std::vector<StoreEntry> readBlipStore(ByteSource& document, const std::optional<Record>& group,
                                      ByteSource* picturesStream,
                                      const std::vector<BlipRef>& pictures) {
    std::vector<StoreEntry> entries;
    if (!group) return entries;
    std::map<PictureKey, std::size_t> byKey;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        byKey.emplace(PictureKey{pictures[i].type, pictures[i].uid, pictures[i].recordLength}, i);
    forEachChild(document, *group, [&](const Record& dgg) {
        if (dgg.header.type != record::DggContainer) return;
        forEachChild(document, dgg, [&](const Record& store) {
            if (store.header.type != record::BStoreContainer) return;
            forEachChild(document, store, [&](const Record& item) {
                StoreEntry entry;
                if (item.header.type == record::Fbse) {
                    const Fbse fbse =
                        readFbse(document, item.offset, item.end(), EmbeddedBlip::Skip);
                    entry.counted = fbse.cRef > 0;
                    if (picturesStream && fbse.size > 0 && fbse.foDelay != kNoDelayOffset) {
                        // A picture that could not be read was left out and
                        // has no place to be told.
                        try {
                            const BlipRef blip =
                                readBlip(*picturesStream, fbse.foDelay, picturesStream->size());
                            auto found =
                                byKey.find(PictureKey{blip.type, blip.uid, blip.recordLength});
                            if (found != byKey.end()) entry.picture = found->second;
                        } catch (const ConversionError& e) {
                            if (e.failure() != Failure::Damaged) throw;
                        }
                    }
                }
                // Any other record still takes its index in the store.
                entries.push_back(entry);
            });
        });
    });
    return entries;
}

}  // namespace

std::optional<PicturePlaces> readSlidePictures(const PowerPointStreams& streams,
                                               const std::vector<BlipRef>& pictures) {
    if (!streams.document || !streams.currentUser) return std::nullopt;
    ByteSource& document = *streams.document;
    return nothingWhereDamaged([&] {
        const PowerPointEdits edits = readPowerPointEdits(document, streams.currentUser);
        const DocumentParts parts = readDocument(
            document, PersistOffsets(resolvePersistIds(document, edits, {edits.documentId}))
                          .offsetOf(edits.documentId));
        std::set<std::uint32_t> named(parts.slides.begin(), parts.slides.end());
        named.insert(parts.others.begin(), parts.others.end());
        const PersistOffsets directory(resolvePersistIds(document, edits, named));
        const std::vector<StoreEntry> store =
            readBlipStore(document, parts.drawingGroup, streams.pictures, pictures);
        auto picturesOf = [&](const std::set<std::uint32_t>& blips) {
            std::vector<std::size_t> shown;
            for (const std::uint32_t index : blips)
                if (index <= store.size() && store[index - 1].picture)
                    shown.push_back(*store[index - 1].picture);
            std::sort(shown.begin(), shown.end());
            shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
            return shown;
        };

        // A list may name one drawing many times: each is walked once.
        std::map<std::uint64_t, std::vector<std::size_t>> walked;
        auto shownBy = [&](std::uint32_t id) -> const std::vector<std::size_t>& {
            const std::uint64_t offset = directory.offsetOf(id);
            auto found = walked.find(offset);
            if (found == walked.end())
                found = walked.emplace(offset, picturesOf(drawingBlips(document, offset))).first;
            return found->second;
        };

        PicturePlaces places;
        std::vector<bool> placed(pictures.size(), false);
        for (const std::uint32_t id : parts.slides) {
            places.slides.push_back(shownBy(id));
            for (const std::size_t i : places.slides.back()) placed[i] = true;
        }
        std::vector<bool> elsewhere(pictures.size(), false);
        // A notes page or handout the document names but does not hold
        // (some writers leave the reference behind) shows nothing.
        for (const std::uint32_t id : parts.others)
            if (directory.has(id))
                for (const std::size_t i : shownBy(id)) elsewhere[i] = true;
        for (const StoreEntry& entry : store)
            if (entry.counted && entry.picture) elsewhere[*entry.picture] = true;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (elsewhere[i] && !placed[i]) places.elsewhere.push_back(i);
        return places;
    });
}

}  // namespace b2x
