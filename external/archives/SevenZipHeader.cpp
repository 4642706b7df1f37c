/*
 * Reads a 7z archive's tables without unpacking its entries, to report oversized coder memory and
 * solid-block sharing. ReadSevenZipHeader follows the 32-byte start header to the main header near
 * the end of the file, unpacks that first if it is packed, and hands it to ReadMainHeader. A Bytes
 * cursor moves through the buffer once, so the parsing functions must consume fields exactly in
 * stored order. Folders collected by ReadStreams feed both Overclaim and Sharing. Claims are
 * checked before anything is decoded, and malformed data ends parsing through an exception that
 * becomes the Unreadable state.
 */
#include "SevenZipHeader.h"

#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <memory>
#include <vector>

namespace glimmer {

namespace {

// The header of the header: 7z lists its entries at the end of the file.
constexpr unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// A header larger than this is a claim of its own (libarchive reads it whole).
constexpr std::uint64_t kHeaderBound = 64ull << 20;

// One-byte ids that introduce the parts of the header. kEnd closes a section, and nested sections
// each have their own, so a reader must consume exactly the one that belongs to it.
enum : unsigned char {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kFilesInfo = 0x05,
    kEncodedHeader = 0x17,
};

// Thrown wherever the bytes do not fit the layout; ReadSevenZipHeader catches it, so the parsers
// in between need no error returns.
struct Malformed {};

// A bounds-checked cursor that refers to the buffer without owning it, so the vector must outlive
// it. Copying one copies only the position, which Sharing uses to look ahead.
class Bytes {
public:
    explicit Bytes(const std::vector<unsigned char>& data) : data_(data) {}
    unsigned char byte() {
        if (at_ >= data_.size()) throw Malformed{};
        return data_[at_++];
    }
    // A number: as many bytes follow the first as it has leading one bits.
    std::uint64_t number() {
        const unsigned char first = byte();
        unsigned char mask = 0x80;
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            // The first zero bit ends the length prefix, and the bits below it are the value's
            // highest. The bytes 81 02 give 258: one leading one bit takes 02 as the low byte,
            // then the remaining 1 is shifted by 8 and adds 256.
            if ((first & mask) == 0) {
                const std::uint64_t high = first & (mask - 1u);
                return value | (high << (8 * i));
            }
            value |= static_cast<std::uint64_t>(byte()) << (8 * i);
            mask >>= 1;
        }
        // A first byte of FF has no zero bit, so the eight bytes after it are the whole value.
        return value;
    }
    void skip(std::uint64_t n) {
        // Compared with what is left, not as at_ + n, which could wrap for a huge n; at_ never
        // exceeds the size, so the subtraction cannot.
        if (n > data_.size() - at_) throw Malformed{};
        at_ += static_cast<std::size_t>(n);
    }
    const unsigned char* here() const { return data_.data() + at_; }

private:
    const std::vector<unsigned char>& data_;
    std::size_t at_ = 0;
};

struct Coder {
    std::vector<unsigned char> id;
    std::vector<unsigned char> props;
};
struct Folder {
    std::vector<Coder> coders;
    std::uint64_t unpackSize = 0;  // of its last output stream: what the folder gives
    bool crcDefined = false;
    std::uint64_t streams = 1;  // the entries' data streams it holds
};
struct Streams {
    std::uint64_t packPos = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<Folder> folders;
};

// Bit vectors are written first bit highest.
std::vector<bool> ReadBits(Bytes& in, std::uint64_t count) {
    // The count comes from the file, so it is bounded before memory is taken for it.
    if (count > (1u << 24)) throw Malformed{};
    std::vector<bool> bits(static_cast<std::size_t>(count));
    unsigned char byte = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (i % 8 == 0) byte = in.byte();
        bits[i] = (byte >> (7 - i % 8)) & 1;
    }
    return bits;
}

std::uint32_t Le32(const unsigned char* p) {
    // The top byte is widened to unsigned first, as shifting it by 24 in a signed int could reach
    // the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool Is(const Coder& c, std::initializer_list<unsigned char> id) {
    return c.id.size() == id.size() && std::equal(id.begin(), id.end(), c.id.begin());
}

// What one coder asks of memory, with its name; 0 for the small ones.
std::uint64_t Claim(const Coder& c, std::string& what) {
    if (Is(c, {0x03, 0x01, 0x01}) && c.props.size() >= 5) {
        // One byte of other settings comes before the 32-bit size, hence the + 1 and the need for
        // five bytes.
        what = "an LZMA dictionary";
        return Le32(c.props.data() + 1);
    }
    if (Is(c, {0x21}) && !c.props.empty()) {
        what = "an LZMA2 dictionary";
        // LZMA2 packs the size into six bits: the lowest chooses a factor of 2 or 3, the others
        // the shift. 24 gives 2 << 23, which is 16 MiB, and 25 gives 3 << 23, which is 24 MiB.
        // From 40 on, the largest 32-bit size is taken.
        const unsigned p = c.props[0] & 0x3F;
        if (p >= 40) return 0xFFFFFFFFull;
        return static_cast<std::uint64_t>(2 | (p & 1)) << (p / 2 + 11);
    }
    if (Is(c, {0x03, 0x04, 0x01}) && c.props.size() >= 5) {
        what = "a PPMd model";
        return Le32(c.props.data() + 1);
    }
    return 0;
}

// Steps over a list of 4-byte CRCs and tells which items have one. A first byte of zero means that
// a bit vector marks them; any other value means that they all do, and no vector is stored.
std::vector<bool> SkipDigests(Bytes& in, std::uint64_t count) {
    std::vector<bool> defined;
    if (in.byte() == 0)
        defined = ReadBits(in, count);
    else
        defined.assign(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1u << 24)), true);
    in.skip(4 * static_cast<std::uint64_t>(std::count(defined.begin(), defined.end(), true)));
    return defined;
}

// Tells how the folders' output is divided among entries. A folder keeps its default of one stream
// unless the counts are given, and the sizes and CRCs can only be stepped over correctly once
// those counts are known.
void ReadSubStreams(Bytes& in, std::vector<Folder>& folders) {
    for (unsigned char p = in.byte(); p != kEnd; p = in.byte()) {
        if (p == kNumUnpackStream) {
            for (Folder& folder : folders) folder.streams = in.number();
        } else if (p == kSize) {
            // The last stream's size is not stored, since it is what remains of the folder, so a
            // folder of three streams lists two sizes and one of a single stream lists none.
            for (const Folder& folder : folders)
                for (std::uint64_t i = 1; i < folder.streams; ++i) in.number();
        } else if (p == kCrc) {
            // A folder with one stream and a CRC of its own already covers that stream, so only
            // the other folders' streams have digests here.
            std::uint64_t unknown = 0;
            for (const Folder& folder : folders)
                if (folder.streams != 1 || !folder.crcDefined) unknown += folder.streams;
            SkipDigests(in, unknown);
        } else {
            throw Malformed{};
        }
    }
}

void ReadFolder(Bytes& in, Folder& folder) {
    const std::uint64_t coders = in.number();
    if (coders == 0 || coders > 64) throw Malformed{};
    std::uint64_t inTotal = 0, outTotal = 0;
    for (std::uint64_t i = 0; i < coders; ++i) {
        // The low four bits give the length of the coder's id; 0x10 says that stream counts
        // follow, 0x20 that properties do.
        const unsigned char flags = in.byte();
        Coder coder;
        for (int n = 0; n < (flags & 0x0F); ++n) coder.id.push_back(in.byte());
        std::uint64_t ins = 1, outs = 1;
        if (flags & 0x10) {
            ins = in.number();
            outs = in.number();
            if (ins > 64 || outs > 64) throw Malformed{};
        }
        if (flags & 0x20) {
            const std::uint64_t size = in.number();
            if (size > 1024) throw Malformed{};
            for (std::uint64_t n = 0; n < size; ++n) coder.props.push_back(in.byte());
        }
        if (flags & 0x80) throw Malformed{};  // alternative methods: never written
        inTotal += ins;
        outTotal += outs;
        folder.coders.push_back(std::move(coder));
    }
    // Keeps the unsigned subtraction for packed below from wrapping.
    if (outTotal == 0 || inTotal + 1 < outTotal) throw Malformed{};
    // Each output but the final one feeds an input, and inputs left unbound read packed streams. A
    // filter after LZMA has two inputs and two outputs: one pair, one packed stream.
    const std::uint64_t bindPairs = outTotal - 1;
    for (std::uint64_t i = 0; i < bindPairs; ++i) {
        in.number();
        in.number();
    }
    const std::uint64_t packed = inTotal - bindPairs;
    // With a single packed stream its input is implied, so an index list is stored only for more
    // than one.
    if (packed > 1)
        for (std::uint64_t i = 0; i < packed; ++i) in.number();
    folder.unpackSize = outTotal;  // the count, until the sizes are read
}

// Reads one streams section up to its own kEnd. The inner loops consume the kEnd of their
// subsection, so the one seen here closes the whole.
Streams ReadStreams(Bytes& in) {
    Streams streams;
    for (;;) {
        const unsigned char id = in.byte();
        if (id == kEnd) return streams;
        if (id == kPackInfo) {
            streams.packPos = in.number();
            const std::uint64_t count = in.number();
            if (count > (1u << 20)) throw Malformed{};
            for (unsigned char p = in.byte(); p != kEnd; p = in.byte()) {
                if (p == kSize)
                    for (std::uint64_t i = 0; i < count; ++i) streams.packSizes.push_back(in.number());
                else if (p == kCrc)
                    SkipDigests(in, count);
                else
                    throw Malformed{};
            }
        } else if (id == kUnpackInfo) {
            if (in.byte() != kFolder) throw Malformed{};
            const std::uint64_t count = in.number();
            if (count > (1u << 20) || in.byte() != 0) throw Malformed{};  // folders kept elsewhere: rare
            streams.folders.resize(static_cast<std::size_t>(count));
            for (Folder& folder : streams.folders) ReadFolder(in, folder);
            // The sizes come after all the folders' coders, so a second pass over the folders is
            // needed.
            if (in.byte() != kCodersUnpackSize) throw Malformed{};
            for (Folder& folder : streams.folders) {
                // The count is copied first because the loop overwrites the field that held it,
                // leaving the last size read.
                const std::uint64_t outs = folder.unpackSize;
                for (std::uint64_t i = 0; i < outs; ++i) folder.unpackSize = in.number();
            }
            for (unsigned char p = in.byte(); p != kEnd; p = in.byte()) {
                if (p != kCrc) throw Malformed{};
                const std::vector<bool> defined = SkipDigests(in, streams.folders.size());
                for (std::size_t i = 0; i < streams.folders.size() && i < defined.size(); ++i)
                    streams.folders[i].crcDefined = defined[i];
            }
        } else if (id == kSubStreamsInfo) {
            ReadSubStreams(in, streams.folders);
        } else {
            throw Malformed{};
        }
    }
}

std::optional<std::string> Overclaim(const Streams& streams, std::uint64_t bound) {
    for (const Folder& folder : streams.folders)
        for (const Coder& coder : folder.coders) {
            std::string what;
            const std::uint64_t claim = Claim(coder, what);
            // A claim equal to the bound passes. The message rounds up to whole MiB, so 0xFFFFFFFF
            // bytes are told as 4096 MiB.
            if (claim > bound)
                return "its coders ask for " + what + " of " + std::to_string((claim + (1 << 20) - 1) >> 20) +
                       " MiB, more than the " + std::to_string(bound >> 20) + " MiB allowed";
        }
    return std::nullopt;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Fills the vector to the size it already has; a short read counts as failure.
bool ReadAt(std::FILE* f, std::uint64_t offset, std::vector<unsigned char>& into) {
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(into.data(), 1, into.size(), f) == into.size();
}

bool IsAes(const Coder& c) { return Is(c, {0x06, 0xF1, 0x07, 0x01}); }

// The plain header that an encoded header packs: one LZMA or LZMA2 coder,
// decoded into a buffer of its stated (bounded) size.
std::optional<std::vector<unsigned char>> DecodeHeader(std::FILE* f, const Streams& streams) {
    if (streams.folders.size() != 1 || streams.packSizes.size() != 1) return std::nullopt;
    const Folder& folder = streams.folders[0];
    // Both sizes are bounded before the buffers are allocated, and the position is checked so that
    // adding the 32-byte start header cannot wrap.
    if (folder.coders.size() != 1 || folder.unpackSize > kHeaderBound || streams.packSizes[0] > kHeaderBound ||
        streams.packPos > UINT64_MAX - 32)
        return std::nullopt;
    const Coder& coder = folder.coders[0];
    // The second filter stays LZMA_VLI_UNKNOWN, which is how liblzma recognises the end of the
    // chain.
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (Is(coder, {0x03, 0x01, 0x01}))
        filters[0].id = LZMA_FILTER_LZMA1;
    else if (Is(coder, {0x21}))
        filters[0].id = LZMA_FILTER_LZMA2;
    else
        return std::nullopt;
    if (lzma_properties_decode(&filters[0], nullptr, coder.props.data(), coder.props.size()) != LZMA_OK)
        return std::nullopt;
    // With no allocator given, liblzma takes the options from malloc, so they are released with
    // free on each way out.
    std::unique_ptr<void, void (*)(void*)> options(filters[0].options, std::free);
    std::vector<unsigned char> packed(static_cast<std::size_t>(streams.packSizes[0]));
    if (!ReadAt(f, 32 + streams.packPos, packed)) return std::nullopt;
    lzma_stream stream = LZMA_STREAM_INIT;
    // This allocates the dictionary, so the caller must have passed the streams through Overclaim
    // first.
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return std::nullopt;
    std::vector<unsigned char> plain(static_cast<std::size_t>(folder.unpackSize));
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = plain.data();
    stream.avail_out = plain.size();
    lzma_ret r = LZMA_OK;
    while (r == LZMA_OK && stream.avail_out > 0) r = lzma_code(&stream, LZMA_FINISH);
    lzma_end(&stream);
    // Success is judged by a full output buffer, not by the return code, as raw LZMA data need not
    // carry an end marker.
    if (stream.avail_out != 0) return std::nullopt;
    return plain;
}

// Which entries share their block with the entry after them: the entries
// with data take the folders' streams in order.
std::vector<bool> Sharing(Bytes& in, const Streams& streams) {
    const std::uint64_t files = in.number();
    if (files > (1u << 24)) throw Malformed{};
    std::vector<bool> empty(static_cast<std::size_t>(files), false);
    for (unsigned char p = in.byte(); p != kEnd; p = in.byte()) {
        const std::uint64_t size = in.number();
        if (p == kEmptyStream) {
            // A copy reads the bits, so that the skip below still starts at the property's first
            // byte and passes its stated size.
            Bytes bits = in;
            empty = ReadBits(bits, files);
        }
        in.skip(size);
    }
    std::vector<bool> shares(empty.size(), false);
    std::size_t folder = 0;
    std::uint64_t inFolder = 0;
    for (std::size_t i = 0; i < empty.size(); ++i) {
        if (empty[i]) continue;
        // A loop rather than a single step, because folders may hold no streams at all.
        while (folder < streams.folders.size() && inFolder >= streams.folders[folder].streams) {
            ++folder;
            inFolder = 0;
        }
        // More entries with data than streams: the tables disagree, so no answer is given for any
        // entry.
        if (folder >= streams.folders.size()) return {};
        // With one folder of three streams and the entries a, an empty one, b and c, the counter
        // reaches 1, 2 and 3 at a, b and c, giving true, false, true, false.
        shares[i] = ++inFolder < streams.folders[folder].streams;
    }
    return shares;
}

// The sections are optional but come in a fixed order, so each test either consumes its section
// and reads the next id or leaves the id for the next test. An overclaim ends the reading early,
// with the sharing list still empty.
void ReadMainHeader(Bytes& in, std::uint64_t bound, SevenZipHeader& header) {
    unsigned char id = in.byte();
    if (id == kArchiveProperties) {
        for (std::uint64_t type = in.byte(); type != kEnd; type = in.byte()) in.skip(in.number());
        id = in.byte();
    }
    if (id == kAdditionalStreamsInfo) {
        header.overclaim = Overclaim(ReadStreams(in), bound);
        if (header.overclaim) return;
        id = in.byte();
    }
    Streams streams;
    if (id == kMainStreamsInfo) {
        streams = ReadStreams(in);
        header.overclaim = Overclaim(streams, bound);
        if (header.overclaim) return;
        id = in.byte();
    }
    if (id != kFilesInfo) return;
    header.sharesBlockWithNext = Sharing(in, streams);
}

}  // namespace

// A file that cannot be opened, or is shorter than 32 bytes, stays NotSevenZip.
SevenZipHeader ReadSevenZipHeader(const std::filesystem::path& archive, std::uint64_t bound) {
    SevenZipHeader header;
    File f(std::fopen(archive.c_str(), "rb"));
    if (!f) return header;
    std::vector<unsigned char> start(32);
    if (!ReadAt(f.get(), 0, start)) return header;
    if (std::memcmp(start.data(), kSignature, sizeof kSignature) != 0) {
        // libarchive looks for a 7z archive inside a self-extracting program.
        if ((start[0] == 'M' && start[1] == 'Z') || std::memcmp(start.data(), "\x7F" "ELF", 4) == 0) {
            header.state = SevenZipHeader::State::Unreadable;
            header.why = "a self-extracting program is not read";
        }
        return header;
    }
    // Also drops the sharing list, so that an Unreadable result carries none.
    auto unreadable = [&](const char* why) {
        header.state = SevenZipHeader::State::Unreadable;
        header.why = why;
        header.sharesBlockWithNext.clear();
        return header;
    };
    // Both numbers are 8 bytes, lowest first, so the loop starts at the highest. The offset counts
    // from the end of the start header: 528 puts the header at byte 560.
    std::uint64_t offset = 0, size = 0;
    for (int i = 7; i >= 0; --i) {
        offset = (offset << 8) | start[12 + i];
        size = (size << 8) | start[20 + i];
    }
    header.state = SevenZipHeader::State::Read;
    if (size == 0) return header;  // no entries
    if (fseeko(f.get(), 0, SEEK_END) != 0) return unreadable("its header cannot be read");
    const std::uint64_t fileSize = static_cast<std::uint64_t>(ftello(f.get()));
    // At least one header byte must follow the 32 of the start header. Testing the offset first
    // keeps the subtraction from wrapping.
    if (offset > fileSize || fileSize - offset < 32 + 1) return unreadable("its header lies past its end");
    // A size past the end is read as far as the file goes, as libarchive does.
    size = std::min(size, fileSize - 32 - offset);
    // Told as an overclaim while the state stays Read, so a caller has to look at both.
    if (size > kHeaderBound) {
        header.overclaim = "its header is " + std::to_string((size + (1 << 20) - 1) >> 20) + " MiB, more than the " +
                           std::to_string(kHeaderBound >> 20) + " MiB allowed";
        return header;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(size));
    if (!ReadAt(f.get(), 32 + offset, raw)) return unreadable("its header cannot be read");
    try {
        Bytes in(raw);
        const unsigned char id = in.byte();
        if (id == kHeader) {
            ReadMainHeader(in, bound, header);
            return header;
        }
        if (id != kEncodedHeader) return unreadable("its header is not one that 7z writes");
        const Streams packedHeader = ReadStreams(in);
        // Unpacking the header itself runs a coder, so its claim is checked before DecodeHeader.
        header.overclaim = Overclaim(packedHeader, bound);
        if (header.overclaim) return header;
        for (const Folder& folder : packedHeader.folders)
            for (const Coder& coder : folder.coders)
                if (IsAes(coder)) {
                    header.state = SevenZipHeader::State::Encrypted;
                    return header;
                }
        const std::optional<std::vector<unsigned char>> plain = DecodeHeader(f.get(), packedHeader);
        if (!plain) return unreadable("its packed header cannot be unpacked");
        Bytes inner(*plain);
        // Only one layer of packing is followed; a packed header inside a packed one ends here.
        if (inner.byte() != kHeader) return unreadable("its packed header is not one that 7z writes");
        ReadMainHeader(inner, bound, header);
    } catch (const Malformed&) {
        return unreadable("its header cannot be read");
    }
    return header;
}

}  // namespace glimmer
