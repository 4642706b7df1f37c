#pragma once
// OfficeArt records: the 8-byte record header, the BLIP records that hold the
// stored pictures, and the blip store entries (FBSE) that point at them.
//
// Nothing here reads a picture's bytes: a BLIP is described by where its
// picture data lies in which stream, so that the package writer can copy it
// later in one pass.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CompoundStreams.h"
#include "ConversionError.h"

namespace b2x {

struct RecordHeader {
    std::uint16_t version = 0;   // low 4 bits of the first 16-bit field
    std::uint16_t instance = 0;  // high 12 bits
    std::uint16_t type = 0;
    std::uint32_t length = 0;  // bytes after the header
};

// Reads the header at offset; nullopt when fewer than 8 bytes are left.
std::optional<RecordHeader> readRecordHeader(ByteSource& stream, std::uint64_t offset);

enum class BlipKind { Emf, Wmf, Pict, Jpeg, Png, Dib, Tiff, CmykJpeg };

// Record types of the OfficeArt structures this converter walks.
namespace record {
constexpr std::uint16_t DggContainer = 0xF000;
constexpr std::uint16_t BStoreContainer = 0xF001;
constexpr std::uint16_t DgContainer = 0xF002;
constexpr std::uint16_t SpContainer = 0xF004;
constexpr std::uint16_t Fbse = 0xF007;
constexpr std::uint16_t Fsp = 0xF00A;
constexpr std::uint16_t Opt = 0xF00B;
}  // namespace record

// The BLIP kind of a record type and instance; nullopt unless the type is a
// BLIP type and the instance one of the two that type allows.
std::optional<BlipKind> blipKindOf(std::uint16_t type, std::uint16_t instance);
bool isBlipType(std::uint16_t type);

// The file name extension a picture of this kind is written with, without dot.
const char* extensionOf(BlipKind kind);
// The MIME type of such a file in the package's content types.
const char* contentTypeOf(BlipKind kind);
bool isMetafile(BlipKind kind);

using BlipUid = std::array<std::uint8_t, 16>;

// One stored picture: where its bytes lie and how to turn them into a file.
struct BlipRef {
    ByteSource* stream = nullptr;
    std::uint64_t recordOffset = 0;  // of the BLIP record header
    BlipKind kind = BlipKind::Png;
    std::uint16_t type = 0;
    BlipUid uid{};
    std::uint32_t recordLength = 0;
    std::uint64_t dataOffset = 0;  // first stored byte of the picture
    std::uint64_t dataLength = 0;  // stored bytes (compressed ones for a deflated metafile)
    // Metafiles only (the OfficeArt metafile header):
    bool deflated = false;
    std::uint32_t metafileSize = 0;         // uncompressed size the header claims
    std::array<std::int32_t, 4> bounds{};   // left, top, right, bottom
    std::array<std::int32_t, 2> sizeEmu{};  // width and height in EMUs
};

// Reads the BLIP record whose header is at offset, which must end at or
// before limit. Throws a Damaged ConversionError when the record is not a
// BLIP, its instance does not match its type, or its lengths point past the
// record or the limit.
BlipRef readBlip(ByteSource& stream, std::uint64_t offset, std::uint64_t limit);

// The fixed part of a blip store entry.
struct Fbse {
    std::uint8_t btWin32 = 0;
    BlipUid uid{};
    std::uint32_t size = 0;
    std::uint32_t cRef = 0;
    std::uint32_t foDelay = 0;
    std::uint8_t cbName = 0;
    // Where an embedded BLIP record begins, if the FBSE record has room for
    // one after its name, and where the FBSE record ends.
    std::optional<std::uint64_t> embeddedAt;
    std::uint64_t end = 0;
    // The embedded BLIP record, when it was asked for and is there.
    std::optional<BlipRef> embedded;
};

constexpr std::uint32_t kNoDelayOffset = 0xFFFFFFFF;

enum class EmbeddedBlip { Read, Skip };

// Reads the FBSE record whose header is at offset, ending at or before
// limit; an embedded BLIP is read as well unless asked to skip it (so that
// the entry's fields stay known when its picture is damaged). Throws Damaged
// as readBlip does.
Fbse readFbse(ByteSource& stream, std::uint64_t offset, std::uint64_t limit,
              EmbeddedBlip embedded = EmbeddedBlip::Read);

// Collects BLIPs so that each stored picture is kept once, in the order in
// which it was first found. Two BLIPs are the same picture when their record
// type, id and length agree (the id alone is not trusted: some writers leave
// it zero). Damage that the walkers survive (a picture or a structure that
// could not be read and is left out) is kept beside, one message each.
class BlipCollection {
  public:
    void add(const BlipRef& blip);
    const std::vector<BlipRef>& blips() const { return blips_; }
    // Hands the pictures over and forgets what was seen, so that a large
    // collection is not held twice while its package is written.
    std::vector<BlipRef> takeBlips() {
        std::set<std::tuple<std::uint16_t, BlipUid, std::uint32_t>>().swap(seen_);
        return std::move(blips_);
    }

    void leaveOut(const std::string& why) { damage_.push_back(why); }
    const std::vector<std::string>& damage() const { return damage_; }

  private:
    std::vector<BlipRef> blips_;
    std::set<std::tuple<std::uint16_t, BlipUid, std::uint32_t>> seen_;
    std::vector<std::string> damage_;
};

// Runs read; a Damaged ConversionError it throws is recorded in out as left
// out, so that the pictures around a damaged part are still found. Other
// failures pass through. Returns false when something was left out.
template <typename Read>
bool readOrLeaveOut(BlipCollection& out, Read&& read);

// Walks a PowerPoint "Pictures" stream, a plain sequence of BLIP records.
// Stops at bytes that are no record header: quietly when only zeros are left
// (the stream is often padded with them), else recording the rest as damage.
// A BLIP that cannot be read is left out (recorded in out's damage); the walk
// goes on behind it, or stops when its length points past the stream.
void walkPicturesStream(ByteSource& pictures, BlipCollection& out);

template <typename Read>
bool readOrLeaveOut(BlipCollection& out, Read&& read) {
    try {
        read();
        return true;
    } catch (const ConversionError& e) {
        if (e.failure() != Failure::Damaged) throw;
        out.leaveOut(e.what());
        return false;
    }
}

}  // namespace b2x
