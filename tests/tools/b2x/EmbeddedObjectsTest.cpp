// Embedded objects as the library finds and copies them: the bounds on how
// many objects and how deep their storages (compound files written with
// libgsf here), and a presentation's objects found through the persist
// directory of its newest edit.
#include <gsf/gsf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

#include "CompoundFile.h"
#include "ConversionError.h"
#include "Converter.h"
#include "EmbeddedObjects.h"
#include "PowerPointObjects.h"
#include "RecordBuilder.h"
#include "TestSupport.h"

namespace b2x::test {
namespace {

namespace fs = std::filesystem;

// ---- Compound files written with libgsf ----

struct CloseOutput {
    // Runs when an Output handle goes away, but not for a null one. The close is what writes the
    // pending data; the unref after it only gives up this handle's reference.
    void operator()(GsfOutput* output) const {
        // Closing a compound file closes its sink too.
        if (!gsf_output_is_closed(output)) gsf_output_close(output);
        g_object_unref(output);
    }
};
using Output = std::unique_ptr<GsfOutput, CloseOutput>;

// The compound file at path being written; whole once the object is gone.
class CompoundWriter {
  public:
    explicit CompoundWriter(const fs::path& path) {
        gsf_init();
        sink_.reset(gsf_output_stdio_new(path.c_str(), nullptr));
        if (!sink_) throw std::runtime_error("cannot write " + path.string());
        root_.reset(GSF_OUTPUT(gsf_outfile_msole_new(sink_.get())));
        if (!root_) throw std::runtime_error("cannot write " + path.string());
    }
    GsfOutfile* root() { return GSF_OUTFILE(root_.get()); }

  private:
    // Members are destroyed in reverse order of declaration, so root_ goes first and can still
    // write its directory through the open sink. Swapping the two would close the file too early.
    Output sink_;  // closed after the compound file
    Output root_;
};

// The handle must go before its parent's, since a compound file is finished from the inside out.
// Callers get this by declaring the parent first.
Output storage(GsfOutfile* parent, const std::string& name) {
    return Output(gsf_outfile_new_child(parent, name.c_str(), TRUE));
}

void stream(GsfOutfile* parent, const std::string& name, const std::string& text) {
    Output s(gsf_outfile_new_child(parent, name.c_str(), FALSE));
    gsf_output_write(s.get(), text.size(), reinterpret_cast<const guint8*>(text.data()));
}

// Word's name for the storage of the n-th object.
std::string poolName(int n) {
    // An underscore, ten digits and the terminator take 12 bytes; 1 becomes _0000000001.
    char name[16];
    std::snprintf(name, sizeof name, "_%010d", n);
    return name;
}

// The text of the stream at that path ("A/B/C") of a compound file; throws when there is none.
std::string readStream(const fs::path& file, const std::vector<std::string>& path) {
    GsfInput* input = gsf_input_stdio_new(file.c_str(), nullptr);
    if (!input) throw std::runtime_error("cannot read " + file.string());
    GsfInfile* root = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!root) throw std::runtime_error("no compound file: " + file.string());
    // From here on this pointer owns the one reference the function holds; each step of the loop
    // takes the child before it releases the parent.
    GsfInput* at = GSF_INPUT(root);
    for (const std::string& name : path) {
        GsfInput* child =
            GSF_IS_INFILE(at) ? gsf_infile_child_by_name(GSF_INFILE(at), name.c_str()) : nullptr;
        g_object_unref(at);
        if (!child) throw std::runtime_error("no " + name + " in " + file.string());
        at = child;
    }
    std::string text(static_cast<std::size_t>(gsf_input_size(at)), '\0');
    const bool read =
        gsf_input_read(at, text.size(), reinterpret_cast<guint8*>(text.data())) != nullptr;
    g_object_unref(at);
    if (!read) throw std::runtime_error("cannot read the stream in " + file.string());
    return text;
}

// ---- The bounds of a Word document's ObjectPool ----

TEST(EmbeddedObjects, AtMostAThousandAreCopiedAndThoseAfterAreOneLine) {
    // One object more than the bound of 1000 is stored, each holding its own number, so the
    // contents of a copy tell which object it came from.
    TempDir folder;
    const fs::path doc = folder.path() / "pool.doc";
    {
        // The inner scope ends the writer before the file is opened for reading; until then the
        // compound file is not whole. Object, pool and writer close in that order.
        CompoundWriter w(doc);
        Output pool = storage(w.root(), "ObjectPool");
        for (int i = 1; i <= 1001; ++i) {
            Output object = storage(GSF_OUTFILE(pool.get()), poolName(i));
            stream(GSF_OUTFILE(object.get()), "Contents", std::to_string(i));
        }
    }
    auto file = CompoundFile::open(doc);
    std::vector<std::string> leftOut;
    const std::vector<EmbeddedObject> objects = collectEmbeddedObjects(Tool::Doc2x, *file, leftOut);
    ASSERT_EQ(objects.size(), 1001u) << "one more than copied, so that the rest can be told";
    std::optional<ScratchFolder> scratch;
    const std::vector<fs::path> copied =
        copyEmbeddedObjects(objects, folder.path() / "out.docx", scratch, leftOut);
    ASSERT_EQ(copied.size(), kMaxEmbeddedObjects);
    EXPECT_EQ(leftOut, std::vector<std::string>{
                           "more than 1000 embedded objects; those after the first 1000 are"});
    EXPECT_EQ(readStream(copied.front(), {"Contents"}), "1");
    EXPECT_EQ(readStream(copied.back(), {"Contents"}), "1000");
    const fs::path made = scratch->path();
    scratch.reset();
    EXPECT_FALSE(fs::exists(made)) << "the scratch folder goes with its object";
}

TEST(EmbeddedObjects, OnceTheCopiesReachTheByteBoundTheRestAreOneLine) {
    TempDir folder;
    const fs::path doc = folder.path() / "pool.doc";
    {
        CompoundWriter w(doc);
        Output pool = storage(w.root(), "ObjectPool");
        for (int i = 1; i <= 3; ++i) {
            Output object = storage(GSF_OUTFILE(pool.get()), poolName(i));
            stream(GSF_OUTFILE(object.get()), "Contents", std::to_string(i));
        }
    }
    auto file = CompoundFile::open(doc);
    std::vector<std::string> leftOut;
    const std::vector<EmbeddedObject> objects = collectEmbeddedObjects(Tool::Doc2x, *file, leftOut);
    ASSERT_EQ(objects.size(), 3u);
    std::optional<ScratchFolder> scratch;
    // Any compound file is larger than one byte, so the first copy already passes the bound. That
    // copy stays, which shows that the bound stops further copies and does not undo one: 3
    // objects, 1 copied, 2 reported.
    const std::vector<fs::path> copied =
        copyEmbeddedObjects(objects, folder.path() / "out.docx", scratch, leftOut, /*maxBytes=*/1);
    ASSERT_EQ(copied.size(), 1u) << "the first copy passes the bound";
    EXPECT_EQ(readStream(copied.front(), {"Contents"}), "1");
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0], "the embedded objects copied come to " + std::to_string(fs::file_size(copied.front())) +
                              " bytes; the 2 after them are");
}

struct DepthCase {
    const char* name;
    int levels;  // storages from the object down, the object's own included
    bool copied;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class StorageDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(StorageDepthTest, SixteenLevelsAreCopiedAndDeeperIsADamagedObject) {
    const DepthCase& c = GetParam();
    TempDir folder;
    const fs::path doc = folder.path() / "deep.doc";
    std::vector<std::string> inside;  // the path of the deepest stream in the copy
    {
        CompoundWriter w(doc);
        Output pool = storage(w.root(), "ObjectPool");
        // Holds each storage open until the ones inside it are closed. A vector gives no promise
        // to destroy its elements last to first, hence the explicit pops further down.
        std::vector<Output> chain;
        chain.push_back(storage(GSF_OUTFILE(pool.get()), poolName(1)));
        // The object's own storage is level 1, so the loop starts at 2: for 16 levels it adds S2
        // to S16, and the stream lies in S16.
        for (int level = 2; level <= c.levels; ++level) {
            inside.push_back("S" + std::to_string(level));
            chain.push_back(storage(GSF_OUTFILE(chain.back().get()), inside.back()));
        }
        stream(GSF_OUTFILE(chain.back().get()), "Deepest", "here");
        while (!chain.empty()) chain.pop_back();  // innermost first
    }
    // The path starts at S2 because the object's own storage has become the root of the copy.
    inside.push_back("Deepest");
    auto file = CompoundFile::open(doc);
    std::vector<std::string> leftOut;
    std::optional<ScratchFolder> scratch;
    const std::vector<fs::path> copied =
        copyEmbeddedObjects(collectEmbeddedObjects(Tool::Doc2x, *file, leftOut),
                            folder.path() / "out.docx", scratch, leftOut);
    if (c.copied) {
        ASSERT_EQ(copied.size(), 1u);
        // The streamed part is evaluated on failure, when there is a line to show, so front() is
        // not called on an empty vector.
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        EXPECT_EQ(readStream(copied[0], inside), "here");
    } else {
        EXPECT_TRUE(copied.empty());
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_NE(leftOut[0].find("embedded object ObjectPool/_0000000001: "), std::string::npos)
            << leftOut[0];
        EXPECT_NE(leftOut[0].find("storages nested too deep"), std::string::npos) << leftOut[0];
        EXPECT_EQ(ListFolder(scratch->path()), std::vector<std::string>{})
            << "the partial copy is removed";
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, StorageDepthTest,
                         ::testing::Values(DepthCase{"Sixteen", 16, true},
                                           DepthCase{"Seventeen", 17, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A presentation's objects through its persist directory ----

constexpr std::uint16_t kDocumentContainer = 0x03E8;
constexpr std::uint16_t kExObjList = 0x0409;
constexpr std::uint16_t kExOleEmbed = 0x0FCC;
constexpr std::uint16_t kExOleObjAtom = 0x0FC3;
constexpr std::uint16_t kUserEditAtom = 0x0FF5;
constexpr std::uint16_t kPersistDirectoryAtom = 0x1772;
constexpr std::uint16_t kExOleObjStg = 0x1011;

// Version 0xF marks a record whose body is other records. The length in a header counts the body
// alone, not the 8 bytes of the header.
Bytes container(std::uint16_t type, const Bytes& body) {
    Bytes b = recordHeader(0xF, 0, type, static_cast<std::uint32_t>(body.size()));
    append(b, body);
    return b;
}

// The instance says how the body is kept: 0 for the compound file as it is, 1 for a declared size
// followed by a zlib stream.
Bytes objectStorage(std::uint16_t instance, const Bytes& body) {
    Bytes b = recordHeader(0, instance, kExOleObjStg, static_cast<std::uint32_t>(body.size()));
    append(b, body);
    return b;
}

// A persist directory: runs of offsets, each for the ids from its first.
Bytes persistDirectory(
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& runs) {
    Bytes body;
    for (const auto& [first, offsets] : runs) {
        // The low 20 bits hold the first id and the high 12 the number of offsets, so a run of one
        // from id 2 is 0x00100002. Ids within a run are consecutive; a gap needs a new run.
        put32(body, first | static_cast<std::uint32_t>(offsets.size()) << 20);
        for (std::uint32_t o : offsets) put32(body, o);
    }
    Bytes b = recordHeader(0, 0, kPersistDirectoryAtom, static_cast<std::uint32_t>(body.size()));
    append(b, body);
    return b;
}

// The 28 bytes are the fields after the header. The offset of the previous edit lies 16 bytes into
// the record, 8 of header and 8 of fields, and is 0 in the oldest edit, where the chain ends.
Bytes userEdit(std::uint32_t lastEdit, std::uint32_t directory, std::uint32_t documentId) {
    Bytes b = recordHeader(0, 0, kUserEditAtom, 28);
    put32(b, 0);  // last slide viewed
    put16(b, 0);
    b.push_back(3);
    b.push_back(3);
    put32(b, lastEdit);
    put32(b, directory);
    put32(b, documentId);
    put32(b, 10);  // persist id seed
    put16(b, 1);
    put16(b, 0);
    return b;
}

// The offset of the newest edit is 16 bytes into the stream, after the header and two words; the
// padding fills up the 20 bytes the header declares.
Bytes currentUser(std::uint32_t edit) {
    Bytes b = recordHeader(0, 0, 0x0FF6, 20);
    put32(b, 20);
    put32(b, 0xE391C05F);  // not encrypted
    put32(b, edit);
    b.resize(28, 0);
    return b;
}

// A presentation saved twice: the first save stored the object with persist
// id 2 as stale, the second replaced it by fresh and left the stale copy
// where it was, as an incremental save does. The document container (id 1)
// lists embedIds; id 4 names the same record as id 2, and no directory
// knows id 3.
struct TwoEdits {
    Bytes document;
    Bytes currentUser;
    // Where the fresh object's record, the older edit and the newer edit's
    // persist directory are.
    std::size_t fresh = 0;
    std::size_t olderEdit = 0;
    std::size_t newerDirectory = 0;
};

// Lays the records out in the order container, stale object, first directory, first edit, fresh
// object, second directory, second edit. Each offset is noted before its record is appended, and
// the directories and edits come after what they point at, so no offset has to be filled in later.
TwoEdits twoEdits(const std::vector<std::uint32_t>& embedIds, const Bytes& stale,
                  const Bytes& fresh) {
    Bytes embeds;
    for (std::uint32_t id : embedIds) {
        Bytes atom = recordHeader(1, 0, kExOleObjAtom, 24);
        for (std::uint32_t v : {1u, 0u, id, 0u, id, 0u}) put32(atom, v);
        append(embeds, container(kExOleEmbed, atom));
    }
    TwoEdits p;
    append(p.document, container(kDocumentContainer, container(kExObjList, embeds)));
    const auto at = [&] { return static_cast<std::uint32_t>(p.document.size()); };
    const std::uint32_t staleAt = at();
    append(p.document, stale);
    const std::uint32_t directory1 = at();
    // One run from id 1: the document container at offset 0, then the stale object as id 2.
    append(p.document, persistDirectory({{1, {0, staleAt}}}));
    const std::uint32_t edit1 = at();
    p.olderEdit = edit1;
    append(p.document, userEdit(0, directory1, 1));
    const std::uint32_t freshAt = at();
    p.fresh = freshAt;
    append(p.document, fresh);
    const std::uint32_t directory2 = at();
    p.newerDirectory = directory2;
    // Id 1 is left out, so the document container is known through the older directory alone. Two
    // runs are needed because id 3 must stay unknown between 2 and 4.
    append(p.document, persistDirectory({{2, {freshAt}}, {4, {freshAt}}}));
    const std::uint32_t edit2 = at();
    append(p.document, userEdit(edit1, directory2, 1));
    p.currentUser = currentUser(edit2);
    return p;
}

Bytes compoundFileBytes(const fs::path& folder, const std::string& text) {
    const fs::path path = folder / "object.bin";
    writeCompoundFile(path, {{"Contents", Bytes(text.begin(), text.end())}});
    Bytes b = readFile(path);
    fs::remove(path);
    return b;
}

Bytes deflated(const Bytes& bytes, std::uint32_t declared) {
    // compressBound gives the worst case; compress2 then puts the real length into size, and the
    // buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes z(size);
    if (compress2(z.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK)
        throw std::runtime_error("compress2");
    z.resize(size);
    Bytes b;
    // The declared size comes first, so in a finished record it lies at byte 8 and the zlib stream
    // at byte 12. The damage cases below patch those places.
    put32(b, declared);
    append(b, z);
    return b;
}

TEST(PowerPointObjects, TheNewestEditSaysWhichStorageIsTheObjectStoredOrDeflated) {
    TempDir folder;
    const Bytes object = compoundFileBytes(folder.path(), "fresh");
    const Bytes staleObject = compoundFileBytes(folder.path(), "stale");
    for (const std::uint16_t instance : {0, 1}) {
        SCOPED_TRACE(instance == 0 ? "stored" : "deflated");
        const Bytes body =
            instance == 0 ? object : deflated(object, static_cast<std::uint32_t>(object.size()));
        // The same object listed twice, or under two ids, is copied once.
        const TwoEdits p =
            twoEdits({2, 2, 3, 4}, objectStorage(0, staleObject), objectStorage(instance, body));
        MemorySource document("PowerPoint Document", p.document);
        MemorySource user("Current User", p.currentUser);
        const std::vector<PowerPointObject> found = findPowerPointObjects(document, &user, 10);
        // Of 2, 2, 3 and 4, the second 2 repeats an id and 4 names the record of 2, so 2 and 3
        // remain. Id 3 has no offset but is kept, so that the failure can be told when it is
        // written.
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].persistId, 2u);
        EXPECT_EQ(found[1].persistId, 3u);
        EXPECT_FALSE(found[1].offset.has_value());

        const fs::path to = folder.path() / "copy.bin";
        writePowerPointObject(document, found[0], to);
        // The text in the stale object differs, so equal bytes also prove that the newer directory
        // won over the older.
        EXPECT_EQ(readFile(to), object);
        try {
            writePowerPointObject(document, found[1], to);
            ADD_FAILURE() << "an object no directory knows was written";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.failure(), Failure::Damaged);
            EXPECT_NE(std::string(e.what()).find("does not know its persist id 3"),
                      std::string::npos)
                << e.what();
        }
        // The limit counts distinct objects.
        EXPECT_EQ(findPowerPointObjects(document, &user, 1).size(), 1u);
    }
}

// A damaged structure on the way to the objects loses them all, with one
// reason; a damaged object loses itself.
struct BrokenCase {
    const char* name;
    // Patches the built bytes in place without resizing the buffers, so the recorded offsets still
    // hold.
    std::function<void(TwoEdits&)> damage;
    bool findable;  // false: findPowerPointObjects throws; true: writing the object does
    std::string message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenPresentationTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPresentationTest, IsADamagedConversionErrorThatSaysWhy) {
    const BrokenCase& c = GetParam();
    TempDir folder;
    const Bytes object = compoundFileBytes(folder.path(), "fresh");
    TwoEdits p =
        twoEdits({2}, objectStorage(0, object),
                 objectStorage(1, deflated(object, static_cast<std::uint32_t>(object.size()))));
    c.damage(p);
    MemorySource document("PowerPoint Document", p.document);
    MemorySource user("Current User", p.currentUser);
    try {
        const std::vector<PowerPointObject> found = findPowerPointObjects(document, &user, 10);
        // Reached when the finder did not throw: right for a damaged object, wrong for damage to
        // the structures that lead to it.
        ASSERT_TRUE(c.findable) << "found despite the damage";
        ASSERT_EQ(found.size(), 1u);
        writePowerPointObject(document, found[0], folder.path() / "copy.bin");
        ADD_FAILURE() << "written despite the damage";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.failure(), Failure::Damaged) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Little-endian, so 100 is written as the hex bytes 64 00 00 00. The caller must make sure that
// four bytes exist from that position on, since the indexing is unchecked.
void put32At(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Positions count from a record's start, its 8 header bytes included. In the fresh object, 4 is
// the length, 8 the declared size and 12 the zlib stream. In an edit, 16 is the previous edit; in
// the current user stream, 16 is the newest edit. In the newer directory, 8 is the first run,
// whose new value claims 4095 offsets where the record has room for 3. A record's first byte has
// the version in its low four bits and the instance's lowest bits above them, so 0x20 reads as
// instance 2.
INSTANTIATE_TEST_SUITE_P(
    Damaged, BrokenPresentationTest,
    ::testing::Values(
        BrokenCase{"EditLoop",
                   [](TwoEdits& p) {
                       // The older edit points back at the newer.
                       put32At(p.document, p.olderEdit + 16, ReadLe32(p.currentUser.data() + 16));
                   },
                   false, "loop"},
        BrokenCase{"CurrentUserPointsPastTheStream",
                   [](TwoEdits& p) { put32At(p.currentUser, 16, 0x7FFFFFF0); }, false,
                   "an edit record expected"},
        BrokenCase{"PersistDirectoryRunPastItsRecord",
                   [](TwoEdits& p) { put32At(p.document, p.newerDirectory + 8, 2 | 0xFFFu << 20); },
                   false, "runs past its directory"},
        BrokenCase{"SizeBelowWhatItInflatesTo",
                   [](TwoEdits& p) { put32At(p.document, p.fresh + 8, 100); }, true,
                   "inflates to more than the 100 bytes it declares"},
        BrokenCase{"SizeAboveWhatItInflatesTo",
                   [](TwoEdits& p) {
                       const std::size_t at = p.fresh + 8;
                       put32At(p.document, at, ReadLe32(p.document.data() + at) + 1);
                   },
                   true, "bytes, not the"},
        BrokenCase{"SizeBeyondTheBound",
                   [](TwoEdits& p) { put32At(p.document, p.fresh + 8, 0xFFFFFFF0); }, true,
                   "more than 1073741824"},
        BrokenCase{"NoZlibStream",
                   [](TwoEdits& p) {
                       const std::size_t at = p.fresh + 12;
                       // A zlib header names its method in the low four bits of the first byte,
                       // and deflate is 8, so a zero there is refused before any data is inflated.
                       p.document[at] = 0;
                       p.document[at + 1] = 0;
                   },
                   true, "cannot be inflated"},
        BrokenCase{"ZlibStreamCutShort",
                   [](TwoEdits& p) {
                       // The record's length loses the stream's last 20 bytes.
                       const std::size_t at = p.fresh;
                       // Only the length field changes; the bytes stay, so the records after this
                       // one keep their offsets.
                       put32At(p.document, at + 4, ReadLe32(p.document.data() + at + 4) - 20);
                   },
                   true, "ends early"},
        BrokenCase{"StoredBytesAreNoCompoundFile",
                   [](TwoEdits& p) { p.document[p.fresh] = 0x00; },  // instance 0: stored
                   true, "no compound file"},
        BrokenCase{"UnknownCompression", [](TwoEdits& p) { p.document[p.fresh] = 0x20; }, true,
                   "unknown object compression 2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace b2x::test
