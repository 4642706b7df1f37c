#include "PowerPointObjects.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "CompoundStreams.h"
#include "ConversionError.h"
#include "OfficeArt.h"
#include "PowerPointPersist.h"

namespace b2x {

namespace {

// Record types of the presentation structures that lead to the objects.
namespace ppt {
constexpr std::uint16_t DocumentContainer = 0x03E8;
constexpr std::uint16_t ExObjList = 0x0409;
constexpr std::uint16_t ExOleObjAtom = 0x0FC3;
constexpr std::uint16_t ExOleEmbed = 0x0FCC;
constexpr std::uint16_t ExOleObjStg = 0x1011;
}  // namespace ppt

constexpr std::uint32_t kExOleObjAtomSize = 24;
constexpr std::size_t kChunk = 64 * 1024;

// Every failure here loses objects only, never the pictures: the caller
// says which object or that none could be looked for.
[[noreturn]] void broken(const std::string& why) { throw ConversionError(Failure::Damaged, why); }

// Calls visit(header, offset) for each record in [begin, end), the body of
// a container.
template <typename Visit>
void forEachChild(ByteSource& stream, std::uint64_t begin, std::uint64_t end, Visit&& visit) {
    for (std::uint64_t offset = begin; end - offset >= 8;) {
        auto header = readRecordHeader(stream, offset);
        if (!header || header->length > end - offset - 8)
            broken("a record runs past its container" + streamPlace(stream, offset));
        visit(*header, offset);
        offset += 8 + static_cast<std::uint64_t>(header->length);
    }
}

// True when a record at the top level of the stream, where the persist
// objects lie, holds an object's storage; the walk stops at the first
// record that leaves the stream.
bool holdsObjectStorage(ByteSource& document) {
    for (std::uint64_t offset = 0; document.size() - offset >= 8;) {
        auto header = readRecordHeader(document, offset);
        if (!header || header->length > document.size() - offset - 8) return false;
        if (header->type == ppt::ExOleObjStg) return true;
        offset += 8 + static_cast<std::uint64_t>(header->length);
    }
    return false;
}

// The persist id of the object in the ExOleEmbed container at offset, from
// its ExOleObjAtom; nullopt when it has none.
std::optional<std::uint32_t> embeddedPersistId(ByteSource& document, std::uint64_t offset,
                                               const RecordHeader& embed) {
    std::optional<std::uint32_t> id;
    forEachChild(document, offset + 8, offset + 8 + embed.length,
                 [&](const RecordHeader& atom, std::uint64_t a) {
                     if (atom.type != ppt::ExOleObjAtom || id) return;
                     std::uint8_t b[kExOleObjAtomSize];
                     if (atom.length < kExOleObjAtomSize || !document.readAt(a + 8, b, sizeof b))
                         broken("an object record too short" + streamPlace(document, a));
                     id = ReadLe32(b + 16);
                 });
    return id;
}

// The persist ids of the embedded objects in the object list of the
// document container at offset, each once, in list order.
std::vector<std::uint32_t> listedObjects(ByteSource& document, std::uint64_t offset,
                                         const RecordHeader& container) {
    std::vector<std::uint32_t> ids;
    std::set<std::uint32_t> seen;
    forEachChild(document, offset + 8, offset + 8 + container.length,
                 [&](const RecordHeader& list, std::uint64_t l) {
                     if (list.type != ppt::ExObjList || list.version != 0xF) return;
                     forEachChild(document, l + 8, l + 8 + list.length,
                                  [&](const RecordHeader& embed, std::uint64_t e) {
                                      if (embed.type != ppt::ExOleEmbed || embed.version != 0xF)
                                          return;
                                      const auto id = embeddedPersistId(document, e, embed);
                                      if (id && seen.insert(*id).second) ids.push_back(*id);
                                  });
                 });
    return ids;
}

// The objects of the object list, through the persist directory.
std::vector<PowerPointObject> findThroughDirectory(ByteSource& document, ByteSource* currentUser,
                                                   std::size_t limit) {
    const PowerPointEdits edits = readPowerPointEdits(document, currentUser);
    const auto container = resolvePersistIds(document, edits, {edits.documentId});
    if (container.empty())
        broken("the persist directory does not know the document (persist id " +
               std::to_string(edits.documentId) + ")");
    const std::uint64_t doc = container.begin()->second;
    const RecordHeader h =
        expectRecord(document, doc, document.size(), ppt::DocumentContainer, "the document container");

    const std::vector<std::uint32_t> ids = listedObjects(document, doc, h);
    const auto where = resolvePersistIds(document, edits, std::set<std::uint32_t>(ids.begin(), ids.end()));
    std::vector<PowerPointObject> objects;
    for (const std::uint32_t id : ids) {
        auto found = where.find(id);
        objects.push_back({id, found == where.end() ? std::nullopt
                                                    : std::optional<std::uint64_t>(found->second)});
    }
    // Two ids that name the same record are one object, copied once (and a
    // small stream cannot make a thousand copies of one large object).
    std::set<std::uint64_t> offsets;
    std::erase_if(objects, [&](const PowerPointObject& o) {
        return o.offset && !offsets.insert(*o.offset).second;
    });
    // Cut only now, so that the limit counts distinct objects.
    if (objects.size() > limit) objects.resize(limit);
    return objects;
}

}  // namespace

// The objects are found through the document's object list and the persist
// directory rather than by walking the stream for ExOleObjStg records: the
// same record type also holds the VBA project and ActiveX controls, which
// are no embedded documents, and an incrementally saved presentation keeps
// stale copies of replaced and deleted objects that only the directory of
// the newest edit tells apart; a walk would also end at the first damaged
// record, where the directory goes straight to each object. When the edits
// or the directory cannot be read, a presentation none of whose top-level
// records is an object storage has lost nothing and is not warned about
// (some writers leave the document stream all but empty).
std::vector<PowerPointObject> findPowerPointObjects(ByteSource& document, ByteSource* currentUser,
                                                    std::size_t limit) {
    try {
        return findThroughDirectory(document, currentUser, limit);
    } catch (const ConversionError& e) {
        if (e.failure() != Failure::Damaged || holdsObjectStorage(document)) throw;
        return {};
    }
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class ObjectFile {
  public:
    explicit ObjectFile(const std::filesystem::path& to)
        : to_(to), file_(std::fopen(to.c_str(), "wb")) {
        if (!file_) failed();
    }
    void write(const std::uint8_t* data, std::size_t n) {
        if (n > 0 && std::fwrite(data, 1, n, file_.get()) != n) failed();
    }
    void close() {
        if (std::fclose(file_.release()) != 0) failed();
    }

  private:
    [[noreturn]] void failed() const {
        throw ConversionError(Failure::WriteFailed, "cannot write " + to_.string());
    }
    std::filesystem::path to_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

struct ZlibEnd {
    void operator()(z_stream* z) const {
        inflateEnd(z);
        delete z;
    }
};

// Inflates length bytes at from into out, which must come to exactly
// declared bytes.
void inflateObject(ByteSource& document, std::uint64_t from, std::uint64_t length,
                   std::uint64_t declared, ObjectFile& out, const std::string& where) {
    std::unique_ptr<z_stream, ZlibEnd> z(new z_stream{});
    if (inflateInit(z.get()) != Z_OK) {
        delete z.release();
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> in(kChunk);
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    for (int rc = Z_OK; rc != Z_STREAM_END;) {
        if (z->avail_in == 0 && read < length) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(length - read, kChunk));
            if (!document.readAt(from + read, in.data(), n))
                broken("cannot read the object" + where);
            read += n;
            z->next_in = in.data();
            z->avail_in = static_cast<uInt>(n);
        }
        z->next_out = buffer.data();
        z->avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(z.get(), Z_NO_FLUSH);
        // No progress with all the input given: the stream stops short of its end.
        if (rc == Z_BUF_ERROR && z->avail_in == 0 && read == length)
            broken("the compressed object ends early" + where);
        if (rc != Z_OK && rc != Z_STREAM_END)
            broken("the compressed object cannot be inflated" + where);
        const std::size_t n = buffer.size() - z->avail_out;
        if (n > declared - written)
            broken("the object inflates to more than the " + std::to_string(declared) +
                   " bytes it declares" + where);
        out.write(buffer.data(), n);
        written += n;
    }
    if (written != declared)
        broken("the object inflates to " + std::to_string(written) + " bytes, not the " +
               std::to_string(declared) + " it declares" + where);
}

}  // namespace

void writePowerPointObject(ByteSource& document, const PowerPointObject& object,
                           const std::filesystem::path& to) {
    const std::string id = "persist id " + std::to_string(object.persistId);
    if (!object.offset) broken("the persist directory does not know its " + id);
    const std::uint64_t offset = *object.offset;
    const RecordHeader h =
        expectRecord(document, offset, document.size(), ppt::ExOleObjStg, "an object storage of " + id);
    const std::string where = streamPlace(document, offset);
    ObjectFile out(to);
    if (h.instance == 0) {
        if (h.length > kMaxPowerPointObjectBytes)
            broken("the object is larger than " + std::to_string(kMaxPowerPointObjectBytes) +
                   " bytes" + where);
        std::vector<std::uint8_t> buffer(kChunk);
        for (std::uint64_t done = 0; done < h.length;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(h.length - done, kChunk));
            if (!document.readAt(offset + 8 + done, buffer.data(), n))
                broken("cannot read the object" + where);
            out.write(buffer.data(), n);
            done += n;
        }
    } else if (h.instance == 1) {
        std::uint8_t size[4];
        if (h.length < 4 || !document.readAt(offset + 8, size, sizeof size))
            broken("the compressed object has no size" + where);
        const std::uint32_t declared = ReadLe32(size);
        if (declared > kMaxPowerPointObjectBytes)
            broken("the object claims " + std::to_string(declared) + " bytes, more than " +
                   std::to_string(kMaxPowerPointObjectBytes) + where);
        inflateObject(document, offset + 12, h.length - 4, declared, out, where);
    } else {
        broken("unknown object compression " + std::to_string(h.instance) + where);
    }
    out.close();
    // The engine opens the file as a compound file; what is none is no object.
    try {
        CompoundFile::open(to);
    } catch (const CompoundFileError& e) {
        if (e.kind() != CompoundFileError::Kind::NotCompoundFile) throw asConversionError(e);
        broken("the object is no compound file" + where);
    }
}

}  // namespace b2x
