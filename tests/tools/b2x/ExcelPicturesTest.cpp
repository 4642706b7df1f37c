// xls2x: real workbooks in, packages out; the workbook walk over records
// built byte by byte (a drawing group cut across Continue records, a
// password, an older workbook).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ConversionError.h"
#include "ExcelPictures.h"
#include "PictureReader.h"
#include "RecordBuilder.h"
#include "TestSupport.h"

namespace b2x::test {
namespace {

// Checks the Excel converter at two levels. The Xls2xTest cases run the program on sample files
// and inspect its exit code, its error text and the package it writes, comparing media entries
// with reference files loaded as strings. The WorkbookWalkTest cases stay in process: small
// builders nest a picture in a blip, store entry, store and drawing group, then wrap the group in
// workbook records. That stream passes through workbookDrawingGroup and then
// collectDrawingGroupPictures, which share one BlipCollection for pictures and damage.
std::string fileText(const std::string& relative) {
    const auto bytes = readFile(dataPath(relative));
    return std::string(bytes.begin(), bytes.end());
}

TEST(Xls2xTest, WritesTheStoredPicturesOfRealWorkbooksAndTemplatesByteForByte) {
    // LibreOffice stored a PNG on one sheet and a JPEG on the other.
    for (const char* file : {"xls/lo-pictures.xls", "xls/lo-pictures.xlt"}) {
        // A new folder for each input, so the second run cannot pass on the package left by the
        // first.
        TempDir dir;
        const auto package = dir.path() / "out.xlsx";
        const RunResult r = run(B2X_XLS2X, {dataPath(file).string(), "-o", package.string()});
        ASSERT_EQ(r.exitCode, 0) << file << ": " << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<std::string> names;
        std::map<std::string, std::string> contents;
        for (const ZipEntry& e : readZip(package)) {
            names.push_back(e.name);
            contents[e.name] = e.text();
        }
        // Indexing the map with a name the package lacks gives an empty string, so a missing
        // picture shows up as a failed comparison and not a crash.
        EXPECT_EQ(contents["xl/media/image1.png"], fileText("embedded/red.png")) << file;
        EXPECT_EQ(contents["xl/media/image2.jpeg"], fileText("doc/lo-photo.jpg")) << file;
        EXPECT_NE(contents["xl/drawings/_rels/drawing1.xml.rels"].find("../media/image2.jpeg"), std::string::npos);
        EXPECT_NE(std::find(names.begin(), names.end(), "xl/workbook.xml"), names.end());
    }
}

TEST(Xls2xTest, TheWorkbooksEmbeddedDocumentsGoIntoThePackageWhole) {
    // Two Word documents kept as the workbook's MBD storages, each holding
    // further documents in its own ObjectPool.
    TempDir dir;
    const auto package = dir.path() / "out.xlsx";
    const RunResult r = run(B2X_XLS2X, {dataPath("xls/WithEmbeddedObjects.xls").string(), "-o", package.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> objects;
    std::vector<std::size_t> pooled;
    for (const ZipEntry& e : readZip(package)) {
        if (!e.name.starts_with("xl/embeddings/")) continue;
        objects.push_back(e.name);
        // Each embedded object overwrites the same object.bin. The CompoundFile opened on it is
        // local to the loop body, so it is gone before the next write.
        writeFile(dir.path() / "object.bin", e.bytes);
        auto object = CompoundFile::open(dir.path() / "object.bin");
        ASSERT_NE(object->stream("WordDocument"), nullptr) << e.name;
        EXPECT_EQ(object->stream("WordDocument")->size(), 4096u) << e.name;
        pooled.push_back(object->storagesIn("ObjectPool", 10).size());
    }
    EXPECT_EQ(objects, (std::vector<std::string>{"xl/embeddings/oleObject1.bin", "xl/embeddings/oleObject2.bin"}));
    EXPECT_EQ(pooled, (std::vector<std::size_t>{3, 2})) << "MBD001805CA holds three objects, MBD001805CB two";
    // The comparison is with the complete listing: object.bin is this test's own copy, and
    // out.xlsx is all the converter may leave next to it.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"object.bin", "out.xlsx"})) << "no scratch folder left";
}

TEST(Xls2xTest, AnotherKindOfDocumentIsRefusedAndNothingIsWritten) {
    TempDir dir;
    const auto package = dir.path() / "out.xlsx";
    const RunResult r = run(B2X_XLS2X, {dataPath("doc/lo-pictures.doc").string(), "-o", package.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("xls2x: "), std::string::npos);
    EXPECT_NE(r.err.find("not an Excel workbook (it is a Word document)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(package));
}

// Type, body length, then body. The length field has 16 bits, so a body must stay below 65536
// bytes.
Bytes biffRecord(std::uint16_t type, const Bytes& body) {
    Bytes b;
    put16(b, type);
    put16(b, static_cast<std::uint32_t>(body.size()));
    append(b, body);
    return b;
}

// The version is the caller's choice because the walk decides on it: 0x0600 is read, 0x0500 is
// refused as older.
Bytes bof(std::uint16_t version) {
    Bytes body;
    put16(body, version);
    put16(body, 0x0005);  // the workbook globals
    put32(body, 0);
    put32(body, 0);
    put32(body, 0);
    return biffRecord(0x0809, body);
}

// A blip store entry holding its PNG, used cRef times.
Bytes fbse(const Bytes& blip, std::uint32_t cRef) {
    // The 36 counts the fixed fields before the blip: 1 + 1 + 16 + 2 + 4 + 4 + 4 + 4. Changing a
    // field below means changing this sum, or the lengths of the enclosing records no longer fit.
    Bytes b = recordHeader(2, 6, 0xF007, 36 + static_cast<std::uint32_t>(blip.size()));
    b.push_back(6);  // PNG for Windows
    b.push_back(6);
    b.insert(b.end(), 16, 0x11);
    put16(b, 0);
    put32(b, static_cast<std::uint32_t>(blip.size()));
    put32(b, cRef);
    put32(b, 0);
    b.insert(b.end(), 4, 0);  // no name
    append(b, blip);
    return b;
}

// Built from the inside out, since each container's header needs the finished size of its
// contents. The second entry has a use count of 0, so a reader that ignores the count would find
// two pictures.
Bytes drawingGroup(const Bytes& picture) {
    Bytes store = fbse(bitmapBlip(0xF01E, 0x6E0, 0x22, picture), 1);
    append(store, fbse(bitmapBlip(0xF01E, 0x6E0, 0x33, Bytes(8, 0x44)), 0));
    Bytes bstore = recordHeader(0xF, 2, 0xF001, static_cast<std::uint32_t>(store.size()));
    append(bstore, store);
    Bytes dgg = recordHeader(0xF, 0, 0xF000, static_cast<std::uint32_t>(bstore.size()));
    append(dgg, bstore);
    return dgg;
}

// Makes a single read into 65536 bytes and trims to the count returned, so it suits only pictures
// smaller than that.
Bytes readWhole(const BlipRef& blip) {
    PictureReader reader(blip);
    Bytes out(1 << 16);
    out.resize(reader.read(out.data(), out.size()));
    return out;
}

TEST(WorkbookWalkTest, PiecesTheDrawingGroupTogetherAcrossContinueRecords) {
    Bytes picture(300);
    // Multiples of 7 modulo 256 repeat only after 256 bytes, so a lost, doubled or swapped piece
    // changes the result.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes group = drawingGroup(picture);
    // Cut in three: the drawing group record and two Continue records, then
    // a Continue of something else after another record.
    Bytes stream = bof(0x0600);
    // The picture alone is 300 bytes, so the group is longer than 250 and all three slices hold
    // data.
    append(stream, biffRecord(0x00EB, Bytes(group.begin(), group.begin() + 100)));
    append(stream, biffRecord(0x003C, Bytes(group.begin() + 100, group.begin() + 250)));
    append(stream, biffRecord(0x003C, Bytes(group.begin() + 250, group.end())));
    // This record ends the run of Continue records, so the 20 bytes of 0x55 that follow belong to
    // it and must not join the group.
    append(stream, biffRecord(0x0042, {0xE4, 0x04}));
    append(stream, biffRecord(0x003C, Bytes(20, 0x55)));
    append(stream, biffRecord(0x000A, {}));
    append(stream, biffRecord(0x00EB, Bytes(30, 0x66)));  // a sheet's, after the globals
    MemorySource workbook("Workbook", stream);
    BlipCollection found;
    auto source = workbookDrawingGroup(workbook, found);
    // An exact size shows that neither the stray 20 bytes nor the 30 after the end record were
    // added.
    EXPECT_EQ(source->size(), group.size());
    collectDrawingGroupPictures(*source, found);
    EXPECT_TRUE(found.damage().empty());
    ASSERT_EQ(found.blips().size(), 1u) << "the unused entry is no picture";
    EXPECT_EQ(readWhole(found.blips()[0]), picture);
}

TEST(WorkbookWalkTest, RefusesPasswordsOlderWorkbooksAndOtherStreams) {
    Bytes locked = bof(0x0600);
    append(locked, biffRecord(0x002F, Bytes(54, 0)));
    Bytes older = bof(0x0500);
    Bytes noWorkbook = biffRecord(0x0042, {0xE4, 0x04});
    // An empty stream and one that does not begin with a BOF record both count as damaged.
    const std::pair<Bytes, Failure> cases[] = {
        {locked, Failure::Encrypted}, {older, Failure::OlderVersion}, {noWorkbook, Failure::Damaged}, {Bytes{}, Failure::Damaged}};
    for (const auto& [stream, failure] : cases) {
        MemorySource workbook("Workbook", stream);
        BlipCollection found;
        try {
            workbookDrawingGroup(workbook, found);
            // Reached only if nothing was thrown. It records the failure without stopping, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted a stream of " << stream.size() << " bytes";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.failure(), failure) << e.what();
        }
    }
}

TEST(WorkbookWalkTest, ARecordRunningPastTheStreamEndsTheWalkWithWhatWasRead) {
    const Bytes group = drawingGroup(Bytes(40, 0x77));
    Bytes stream = bof(0x0600);
    append(stream, biffRecord(0x00EB, group));
    Bytes cut = biffRecord(0x003C, Bytes(50, 0));
    // The header still announces 50 bytes, but only 16 follow its own 4. The group's record before
    // it is complete, so its one used picture must survive beside a single damage note.
    cut.resize(20);
    append(stream, cut);
    MemorySource workbook("Workbook", stream);
    BlipCollection found;
    auto source = workbookDrawingGroup(workbook, found);
    collectDrawingGroupPictures(*source, found);
    EXPECT_EQ(found.blips().size(), 1u);
    ASSERT_EQ(found.damage().size(), 1u);
    EXPECT_NE(found.damage()[0].find("runs past its end"), std::string::npos);
}

}  // namespace
}  // namespace b2x::test
