/*
 * Turns OfficeArt records into BlipRef descriptions, checking each record's length against the
 * space around it before deriving offsets from it. readFbse reads a store entry and hands the BLIP
 * inside it to readBlip; walkPicturesStream calls readBlip directly for a stream of bare BLIPs.
 * Both readers throw on damage, and the walker turns that into a note in the BlipCollection, which
 * also drops repeated pictures.
 */
#include "OfficeArt.h"

#include <algorithm>
#include <cstring>

#include "ConversionError.h"

namespace b2x {

namespace {

// One accepted pair of instances for a record type. A type can have several rows, so a lookup of
// the kind has to match both fields.
struct BlipTypeInfo {
    std::uint16_t type;
    std::uint16_t instance;  // the even one of the pair; the odd one adds a second id
    BlipKind kind;
};

// JPEG allows two pairs: the RGB one and the CMYK one.
constexpr BlipTypeInfo kBlipTypes[] = {
    {0xF01A, 0x3D4, BlipKind::Emf},      {0xF01B, 0x216, BlipKind::Wmf},
    {0xF01C, 0x542, BlipKind::Pict},     {0xF01D, 0x46A, BlipKind::Jpeg},
    {0xF01D, 0x6E2, BlipKind::Jpeg},     {0xF01E, 0x6E0, BlipKind::Png},
    {0xF01F, 0x7A8, BlipKind::Dib},      {0xF029, 0x6E4, BlipKind::Tiff},
    {0xF02A, 0x6E2, BlipKind::CmykJpeg},
};

// Read below as size (4 bytes), bounds (16), extent (8), saved size (4) and compression (1); the
// last byte is not looked at.
constexpr std::size_t kMetafileHeaderSize = 34;
// The name, cbName bytes long, follows these bytes, and an embedded BLIP may follow the name.
constexpr std::size_t kFbseFixedSize = 36;

std::string where(const ByteSource& stream, std::uint64_t offset) {
    return stream.name() + " at " + std::to_string(offset);
}

}  // namespace

std::optional<RecordHeader> readRecordHeader(ByteSource& stream, std::uint64_t offset) {
    std::uint8_t b[8];
    if (!stream.readAt(offset, b, sizeof b)) return std::nullopt;
    RecordHeader h;
    std::uint16_t verInst = ReadLe16(b);
    h.version = verInst & 0x000F;
    // The bytes A0 46 read as 0x46A0, which gives version 0 and instance 0x46A.
    h.instance = static_cast<std::uint16_t>(verInst >> 4);
    h.type = ReadLe16(b + 2);
    h.length = ReadLe32(b + 4);
    return h;
}

// Looks at the type alone: a BLIP type with a wrong instance passes here and is then refused by
// readBlip.
bool isBlipType(std::uint16_t type) {
    return std::any_of(std::begin(kBlipTypes), std::end(kBlipTypes),
                       [type](const BlipTypeInfo& i) { return i.type == type; });
}

std::optional<BlipKind> blipKindOf(std::uint16_t type, std::uint16_t instance) {
    for (const BlipTypeInfo& i : kBlipTypes) {
        // Clearing the lowest bit maps both instances of a pair to its even one: 0x46B becomes
        // 0x46A, a Jpeg for type 0xF01D.
        if (i.type == type && (instance & ~1u) == i.instance) return i.kind;
    }
    return std::nullopt;
}

const char* extensionOf(BlipKind kind) {
    switch (kind) {
        case BlipKind::Emf:
            return "emf";
        case BlipKind::Wmf:
            return "wmf";
        case BlipKind::Pict:
            return "pct";
        case BlipKind::Jpeg:
        case BlipKind::CmykJpeg:
            return "jpeg";
        case BlipKind::Png:
            return "png";
        case BlipKind::Dib:
            return "bmp";
        case BlipKind::Tiff:
            return "tiff";
    }
    // Reached only by a value that is none of the enumerators.
    return "bin";
}

const char* contentTypeOf(BlipKind kind) {
    switch (kind) {
        case BlipKind::Emf:
            return "image/x-emf";
        case BlipKind::Wmf:
            return "image/x-wmf";
        case BlipKind::Pict:
            return "image/x-pict";
        case BlipKind::Jpeg:
        case BlipKind::CmykJpeg:
            return "image/jpeg";
        case BlipKind::Png:
            return "image/png";
        case BlipKind::Dib:
            return "image/bmp";
        case BlipKind::Tiff:
            return "image/tiff";
    }
    return "application/octet-stream";
}

bool isMetafile(BlipKind kind) {
    return kind == BlipKind::Emf || kind == BlipKind::Wmf || kind == BlipKind::Pict;
}

BlipRef readBlip(ByteSource& stream, std::uint64_t offset, std::uint64_t limit) {
    limit = std::min(limit, stream.size());
    auto header = readRecordHeader(stream, offset);
    // The check of offset + 8 must come before limit - offset - 8 is formed below, or that
    // unsigned difference could wrap and let a bad length through.
    if (!header || offset + 8 > limit)
        damaged("BLIP record header cut off (" + where(stream, offset) + ")");
    auto kind = blipKindOf(header->type, header->instance);
    if (!kind) damaged("no picture record at " + where(stream, offset));
    if (header->length > limit - offset - 8)
        damaged("picture record length points past the end of " + stream.name() + " (" +
                where(stream, offset) + ")");

    BlipRef blip;
    blip.stream = &stream;
    blip.recordOffset = offset;
    blip.kind = *kind;
    blip.type = header->type;
    blip.recordLength = header->length;

    // The odd instance of each pair carries a second 16-byte id.
    const std::uint64_t uidBytes = (header->instance & 1u) ? 32 : 16;
    const std::uint64_t body = offset + 8;
    // A PNG of instance 0x6E1 has 32 id bytes and 1 tag byte, so a record length of 1033 leaves
    // 1000 data bytes, starting 41 bytes behind the record's offset.
    const std::uint64_t extra = isMetafile(*kind) ? kMetafileHeaderSize : 1;  // tag byte
    // Keeps the subtraction that yields dataLength from wrapping.
    if (header->length < uidBytes + extra)
        damaged("picture record too short (" + where(stream, offset) + ")");
    // Only the first id is kept; a second one is stepped over through uidBytes.
    if (!stream.readAt(body, blip.uid.data(), blip.uid.size()))
        damaged("cannot read " + where(stream, offset));
    blip.dataOffset = body + uidBytes + extra;
    blip.dataLength = header->length - uidBytes - extra;

    if (isMetafile(*kind)) {
        std::uint8_t m[kMetafileHeaderSize];
        if (!stream.readAt(body + uidBytes, m, sizeof m))
            damaged("cannot read " + where(stream, offset));
        blip.metafileSize = ReadLe32(m);
        for (int i = 0; i < 4; ++i) blip.bounds[i] = ReadLe32Signed(m + 4 + 4 * i);
        blip.sizeEmu = {ReadLe32Signed(m + 20), ReadLe32Signed(m + 24)};
        // The saved size counts the bytes as stored, while metafileSize is the size after
        // inflating.
        const std::uint32_t saved = ReadLe32(m + 28);
        const std::uint8_t compression = m[32];
        // 0x00 marks deflated data and 0xFE data stored as it is; other values are damage, as the
        // bytes could not be interpreted.
        if (compression == 0x00) {
            blip.deflated = true;
        } else if (compression != 0xFE) {
            damaged("unknown metafile compression " + std::to_string(compression) + " (" +
                    where(stream, offset) + ")");
        }
        if (saved > blip.dataLength)
            damaged("metafile size points past its record (" + where(stream, offset) + ")");
        // Bytes after the saved ones belong to no picture.
        blip.dataLength = saved;
    }
    return blip;
}

Fbse readFbse(ByteSource& stream, std::uint64_t offset, std::uint64_t limit, EmbeddedBlip embedded) {
    limit = std::min(limit, stream.size());
    auto header = readRecordHeader(stream, offset);
    if (!header || offset + 8 > limit || header->type != record::Fbse)
        damaged("blip store entry expected at " + where(stream, offset));
    // The fixed part must fit too, since the fields below are taken from it without further
    // checks.
    if (header->length > limit - offset - 8 || header->length < kFbseFixedSize)
        damaged("blip store entry length does not fit (" + where(stream, offset) + ")");
    std::uint8_t b[kFbseFixedSize];
    if (!stream.readAt(offset + 8, b, sizeof b)) damaged("cannot read " + where(stream, offset));
    Fbse f;
    f.btWin32 = b[0];
    std::memcpy(f.uid.data(), b + 2, 16);
    f.size = ReadLe32(b + 20);
    f.cRef = ReadLe32(b + 24);
    f.foDelay = ReadLe32(b + 28);
    f.cbName = b[33];
    const std::uint64_t end = offset + 8 + header->length;
    // For an entry at 100 with no name the BLIP would begin at 100 + 8 + 36 = 144.
    const std::uint64_t embeddedAt = offset + 8 + kFbseFixedSize + f.cbName;
    if (embeddedAt > end)
        damaged("blip store entry name points past its record (" + where(stream, offset) + ")");
    f.end = end;
    // Fewer than 8 bytes behind the name cannot hold a record header, so they count as no picture
    // rather than as damage.
    if (end - embeddedAt >= 8) f.embeddedAt = embeddedAt;
    // The entry's own end is the limit, so an embedded BLIP cannot reach into the next entry.
    if (f.embeddedAt && embedded == EmbeddedBlip::Read) f.embedded = readBlip(stream, embeddedAt, end);
    return f;
}

void BlipCollection::add(const BlipRef& blip) {
    // The set insertion reports whether the key is new, so the first of several equal pictures
    // stays and keeps its place.
    if (seen_.emplace(blip.type, blip.uid, blip.recordLength).second) blips_.push_back(blip);
}

namespace {

// True when the stream holds only zero bytes from offset to its end.
bool onlyZerosFrom(ByteSource& stream, std::uint64_t offset) {
    std::uint8_t buffer[4096];
    while (offset < stream.size()) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, stream.size() - offset));
        // A failed read counts as not zero, so the caller records damage instead of taking the
        // rest for padding.
        if (!stream.readAt(offset, buffer, n)) return false;
        if (std::any_of(buffer, buffer + n, [](std::uint8_t b) { return b != 0; })) return false;
        offset += n;
    }
    return true;
}

}  // namespace

void walkPicturesStream(ByteSource& pictures, BlipCollection& out) {
    std::uint64_t offset = 0;
    const std::uint64_t size = pictures.size();
    // offset only moves past records whose length was found to fit, so size - offset does not
    // wrap. Fewer than 8 bytes left over end the walk without a note.
    while (size - offset >= 8) {
        auto header = readRecordHeader(pictures, offset);
        if (!header) break;
        if (isBlipType(header->type)) {
            const bool read = readOrLeaveOut(out, [&] { out.add(readBlip(pictures, offset, size)); });
            // Behind a record whose length leaves the stream no record can be told.
            if (!read && header->length > size - offset - 8) break;
        } else if (header->type < 0xF000 || header->length > size - offset - 8) {
            // No OfficeArt record. Zeros are the padding some writers leave
            // after the last picture; anything else is a damaged stream whose
            // pictures from here on cannot be found.
            if (!onlyZerosFrom(pictures, offset))
                out.leaveOut("damaged document: no picture record at " + where(pictures, offset) +
                             "; the " + std::to_string(size - offset) +
                             " bytes to the end of the stream cannot be read");
            break;
        }
        // Also steps over OfficeArt records that are no BLIPs. The length is widened first, so
        // adding 8 to a large one cannot wrap at 32 bits.
        offset += 8 + static_cast<std::uint64_t>(header->length);
    }
}

}  // namespace b2x
