// Documents embedded in documents: real packages made by LibreOffice, and
// nestings, troubles and OLE objects built from real parts.
#include <gtest/gtest.h>

#include <algorithm>

#include "EmbeddedDocuments.h"
#include "EmbeddedOleObject.h"
#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "TestSupport.h"
#include "tools/b2x/TestSupport.h"

using namespace glimmer;
using test::ZipEntry;

namespace {

// The build must define this macro as a string literal; each use appends a path that starts with a
// slash.
const std::string kData = GLIMMERDOC_TEST_DATA;

// The fixture gives each test two temporary folders: one for the documents it builds and the
// output, one as the engine's work folder. Tests build packages with Zip, run them through Run,
// then check the job's status, pictures and notes and the files on disk. Because the work folder
// holds nothing of the test's own, finding it empty after a run shows that the copies made for
// embedded documents were removed.
class EmbeddedDocumentsTest : public testing::Test {
protected:
    // Output goes to dir/out whatever the arguments, so a test that runs twice needs different
    // base names or namings to keep the results apart. With folderPerDocument 0 the base name
    // becomes a prefix, as in out/report-image1.png; with 1 it becomes a folder without its
    // extension, so "report.docx" gives out/report/image1.png.
    ExtractionJob Run(const std::string& document, const std::string& baseName, int folderPerDocument,
                      const EngineOptions* custom = nullptr) {
        // A custom set replaces the fixture's options whole rather than adding to them, so callers
        // start from a copy of options to keep its work folder and application folder.
        return test::RunDocument(ExtractionEngine(custom ? *custom : options), document,
                                 dir / "out", baseName, folderPerDocument);
    }
    // Returns the path of the archive, which can be passed to Run directly or read back with
    // ReadFile to become an entry of an outer archive.
    std::string Zip(const std::string& name, const std::vector<ZipEntry>& entries) {
        test::WriteZip(dir / name, entries);
        return dir / name;
    }
    // The pointer leads into job.Pictures, so the job must outlive it and its list must not change
    // meanwhile. The path is compared as a whole, including the output folder.
    const WrittenPicture* Picture(const ExtractionJob& job, const std::string& path) {
        for (const WrittenPicture& picture : job.Pictures)
            if (picture.Path == path) return &picture;
        // ADD_FAILURE records the failure but does not leave the test, so callers must check for
        // null with ASSERT_NE before they use the result.
        ADD_FAILURE() << "no picture written at " << path;
        return nullptr;
    }
    // Looks for a part of a note, so a test can leave out what stands before or after the words it
    // cares about, such as the path of the outer documents.
    bool HasNoteWith(const ExtractionJob& job, const std::string& text) {
        return std::any_of(job.Notes.begin(), job.Notes.end(),
                           [&](const std::string& note) { return note.find(text) != std::string::npos; });
    }

    test::TempDir dir;
    test::TempDir work;
    // Must stay declared after work: members are initialized in order of declaration, and this
    // initializer reads work's path.
    EngineOptions options = test::TestOptions(work.str(), GLIMMERDOC_APP_DIR);
};

using Inside = std::vector<std::string>;

TEST_F(EmbeddedDocumentsTest, ASpreadsheetInAReportGivesItsPictureAfterTheReportsUnderEitherNaming) {
    // LibreOffice keeps the spreadsheet object as word/embeddings/oleObject1.xlsx.
    const std::string report = kData + "/embedded/report-with-sheet.docx";
    const std::string blue = test::ReadFile(kData + "/embedded/blue.png");
    const std::string red = test::ReadFile(kData + "/embedded/red.png");

    ExtractionJob flat = Run(report, "report", 0);
    EXPECT_EQ(flat.Status, JobStatus::Ok) << (flat.Notes.empty() ? "" : flat.Notes.front());
    // The order is checked as well as the names: the report's own two pictures come first, then
    // the spreadsheet's. It is an ASSERT because the lines below index Pictures up to 2.
    ASSERT_EQ(flat.WrittenFiles, (std::vector<std::string>{dir / "out/report-image1.png", dir / "out/report-image2.emf",
                                                          dir / "out/report-oleObject1.xlsx-image1.png"}));
    EXPECT_EQ(test::ReadFile(dir / "out/report-image1.png"), blue);
    EXPECT_EQ(test::ReadFile(dir / "out/report-oleObject1.xlsx-image1.png"), red);
    EXPECT_EQ(flat.Pictures[0].Provenance.Inside, Inside{});
    // Inside holds the embedded documents passed through on the way to the picture, while
    // Source.Entry is the path within the innermost one. Here the entry is xl/media/image1.png in
    // the spreadsheet, not a path in the report.
    EXPECT_EQ(flat.Pictures[2].Provenance.Inside, Inside{"word/embeddings/oleObject1.xlsx"});
    EXPECT_EQ(flat.Pictures[2].Source.Entry, "xl/media/image1.png");

    // Under the folder naming the embedded document's name becomes a subfolder, where the flat
    // naming makes it part of the file name.
    ExtractionJob nested = Run(report, "report.docx", 1);
    EXPECT_EQ(nested.Status, JobStatus::Ok);
    EXPECT_EQ(test::ListFolder(dir / "out/report", true),
              (std::vector<std::string>{"image1.png", "image2.emf", "oleObject1.xlsx/image1.png"}));
    EXPECT_EQ(test::ReadFile(dir / "out/report/oleObject1.xlsx/image1.png"), red);
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "the embedded copy is removed";

    // With embedded documents off, only the third picture of the first run goes missing; the
    // report's own two stay. The base name "plain" keeps this run's files apart from those of the
    // flat run in the same folder.
    EngineOptions without = options;
    without.ReadEmbedded = false;
    ExtractionJob plain = Run(report, "plain", 0, &without);
    EXPECT_EQ(plain.WrittenFiles, (std::vector<std::string>{dir / "out/plain-image1.png", dir / "out/plain-image2.emf"}));
}

TEST_F(EmbeddedDocumentsTest, ADocumentInAPresentation) {
    ExtractionJob job = Run(kData + "/embedded/deck-with-document.pptx", "deck.pptx", 1);
    EXPECT_EQ(job.Status, JobStatus::Ok);
    const WrittenPicture* inner = Picture(job, dir / "out/deck/oleObject1.docx/image1.png");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(test::ReadFile(inner->Path), test::ReadFile(kData + "/embedded/blue.png"));
    EXPECT_EQ(inner->Provenance.Inside, Inside{"ppt/embeddings/oleObject1.docx"});
}

TEST_F(EmbeddedDocumentsTest, AnOpenDocumentObjectsPicturesAreTheContainersOwnAndWrittenOnce) {
    // LibreOffice keeps the object's parts in "Object 1/" of the same archive.
    ExtractionJob job = Run(kData + "/embedded/report-with-sheet.odt", "r.odt", 1);
    EXPECT_EQ(job.Status, JobStatus::Ok);
    // One picture belongs to the text and one to the object. If the object's folder were also read
    // as an embedded document, its picture would be written again and the count would exceed 2.
    ASSERT_EQ(job.ImageCount, 2);
    std::vector<std::string> contents;
    for (const WrittenPicture& picture : job.Pictures) contents.push_back(test::ReadFile(picture.Path));
    // Both lists are sorted because the test fixes which pictures are written, not their order.
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected{test::ReadFile(kData + "/embedded/blue.png"),
                                      test::ReadFile(kData + "/embedded/red.png")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

TEST_F(EmbeddedDocumentsTest, NestingStopsAtTheDepthAndNamesNeverMeetTheParents) {
    // d.docx holds e1.docx holding e2.docx ... holding e6.docx, each with a
    // picture of its own; d also has a picture whose prefixed name is the
    // one e1's picture would take.
    std::string inner;
    // Builds from the inside out, since an archive must be complete before it can be an entry of
    // another. Level 6 gets only its picture, level 5 holds e6.docx, and so on until level 1 holds
    // e2.docx; the outer document then takes the result as e1.docx.
    for (int level = 6; level >= 1; --level) {
        std::vector<ZipEntry> entries{{"word/media/image.png", test::PictureBytes(std::to_string(level))}};
        // inner is empty only on the first pass, so the innermost document embeds nothing.
        if (!inner.empty()) entries.push_back({"word/embeddings/e" + std::to_string(level + 1) + ".docx", inner});
        // The same file name serves all levels, which works because the bytes are read back before
        // the next pass writes it again.
        inner = test::ReadFile(Zip("level.docx", entries));
    }
    const std::string doc = Zip("d.docx", {{"word/media/e1.docx-image.png", test::PictureBytes("taken")},
                                           {"word/embeddings/e1.docx", inner}});
    ExtractionJob job = Run(doc, "d", 0);
    EXPECT_EQ(job.Status, JobStatus::Ok);
    // The five pictures are those of d and of e1 to e4. e5 lies a fifth level down and is not
    // opened, so e6 inside it is never reached either.
    ASSERT_EQ(job.ImageCount, 5) << "the document and four embedded levels";
    EXPECT_EQ(job.WrittenFiles[0], dir / "out/d-e1.docx-image.png");
    // Prefixing turns both d's own e1.docx-image.png and the image.png of e1.docx into
    // d-e1.docx-image.png. The parent's picture is written first and keeps the name; the embedded
    // one gets -2, and its content is compared to show that neither overwrote the other.
    EXPECT_EQ(job.WrittenFiles[1], dir / "out/d-e1.docx-image-2.png");
    EXPECT_EQ(test::ReadFile(job.WrittenFiles[1]), test::PictureBytes("1"));
    EXPECT_EQ(job.WrittenFiles[4], dir / "out/d-e1.docx-e2.docx-e3.docx-e4.docx-image.png");
    EXPECT_EQ(test::ReadFile(job.WrittenFiles[4]), test::PictureBytes("4"));
    // The chain runs from the outermost embedded document to the innermost and leaves out d.docx
    // itself.
    EXPECT_EQ(job.Pictures[4].Provenance.Inside,
              (Inside{"word/embeddings/e1.docx", "word/embeddings/e2.docx", "word/embeddings/e3.docx",
                      "word/embeddings/e4.docx"}));
    EXPECT_TRUE(HasNoteWith(job, "word/embeddings/e5.docx: embedded more than 4 documents deep"));
}

TEST_F(EmbeddedDocumentsTest, DamagedOrEncryptedEmbeddedDocumentsAreNotesOfTheirParentAndADamagedOneLeavesItPartial) {
    const std::string good = test::ReadFile(Zip("good.xlsx", {{"xl/media/image1.png", test::PictureBytes("in")}}));
    // The entries with trouble stand before good.xlsx, so its picture also shows that reading goes
    // on after each of them.
    const std::string doc = Zip("p.pptx", {{"ppt/media/image1.png", test::PictureBytes("own")},
                                           {"ppt/embeddings/text.docx", "not a package at all"},
                                           {"ppt/embeddings/cut.xlsx", good.substr(0, good.size() / 2)},
                                           {"ppt/embeddings/locked.xlsx", good, false, true},
                                           {"ppt/embeddings/good.xlsx", good}});
    ExtractionJob job = Run(doc, "p", 0);
    EXPECT_EQ(job.Status, JobStatus::Partial) << "the pictures of the damaged one are lost";
    // An encrypted entry inside the document must not make the job ask for a password, as the
    // outer document itself can be read.
    EXPECT_FALSE(job.PasswordRequested);
    EXPECT_EQ(job.WrittenFiles, (std::vector<std::string>{dir / "out/p-image1.png", dir / "out/p-good.xlsx-image1.png"}));
    EXPECT_TRUE(HasNoteWith(job, "ppt/embeddings/text.docx: an embedded document that is no ZIP archive"));
    EXPECT_TRUE(HasNoteWith(job, "ppt/embeddings/cut.xlsx: not a readable ZIP archive"));
    EXPECT_TRUE(HasNoteWith(job, "ppt/embeddings/locked.xlsx: an encrypted embedded document"));
}

TEST_F(EmbeddedDocumentsTest, TheOutputLimitCountsTheWholeTree) {
    // Packing shrinks the repeated letter, so the spreadsheet itself fits within the limit and is
    // opened; the limit is then met at the picture in it, which is why the expected note names
    // both paths.
    const std::string big(6000, 'x');  // small once packed, large once written
    const std::string inner = test::ReadFile(Zip("in.xlsx", {{"xl/media/image1.png", big}}));
    const std::string own = test::PictureBytes("own");
    const std::string doc = Zip("l.docx", {{"word/media/image1.png", own}, {"word/embeddings/in.xlsx", inner},
                                           {"word/embeddings/in2.xlsx", inner}});
    EngineOptions limited = options;
    // Once the document's own picture is counted, at most 3000 bytes are left, and the embedded
    // picture needs 6000. The limit is shared, so the embedded document does not start with a
    // fresh one.
    limited.MaxOutputBytes = own.size() + 3000;
    ExtractionJob job = Run(doc, "l", 0, &limited);
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_EQ(job.WrittenFiles, std::vector<std::string>{dir / "out/l-image1.png"});
    EXPECT_TRUE(HasNoteWith(job, "word/embeddings/in.xlsx: xl/media/image1.png: the document's output limit"));
    EXPECT_FALSE(HasNoteWith(job, "in2.xlsx")) << "nothing more of the document is read";
    // Lists the folder itself, not just what the job reports, so a partly written picture left
    // behind would fail here.
    EXPECT_EQ(test::ListFolder(dir / "out"), std::vector<std::string>{"l-image1.png"});
}

// An "\1Ole10Native" stream: an OLE package holding the file.
std::vector<std::uint8_t> OlePackage(const std::string& label, const std::string& file) {
    // Both helpers below append to body through a reference, so whatever string body holds at the
    // time receives the bytes.
    std::string body;
    // The low byte goes first, and le32 sends the low half first, so 0x00030000 becomes the bytes
    // 00 00 03 00.
    auto le16 = [&](unsigned v) { body += char(v & 0xFF); body += char(v >> 8 & 0xFF); };
    auto le32 = [&](std::uint32_t v) { le16(v & 0xFFFF); le16(v >> 16); };
    le16(2);
    // The terminating NUL is added as a char because appending a string literal would stop before
    // it. The reader needs it to find the end of the name.
    body += label + '\0';
    body += "C:\\Users\\me\\" + label + '\0';
    le32(0x00030000);
    const std::string temp = "C:\\Temp\\" + label + '\0';
    // The length counts the terminating NUL: for the label notes.docx the path takes 8 + 10 + 1 =
    // 19 bytes.
    le32(static_cast<std::uint32_t>(temp.size()));
    body += temp;
    // The file comes last in the stream, directly after its size, so a stream shorter by a single
    // byte no longer holds all of it.
    le32(static_cast<std::uint32_t>(file.size()));
    body += file;
    std::string stream;
    // The total length must stand in front but is known only now. The swap moves the finished
    // bytes to stream and leaves body empty, so the next le32 writes the length at the start; the
    // length does not count its own four bytes.
    std::swap(body, stream);
    le32(static_cast<std::uint32_t>(stream.size()));
    body += stream;
    return std::vector<std::uint8_t>(body.begin(), body.end());
}

TEST_F(EmbeddedDocumentsTest, OleObjectsHoldingLegacyDocumentsOrAPackagedFile) {
    // A Word or PowerPoint 97-2003 object's storage is the document's own:
    // LibreOffice's documents stand in for the objects Office writes.
    const std::string word = test::ReadFile(kData + "/doc/lo-pictures.doc");
    const std::string slides = test::ReadFile(kData + "/ppt/lo-pictures.ppt");
    const std::string workbook = test::ReadFile(kData + "/xls/lo-pictures.xls");
    const std::string docx = test::ReadFile(Zip("packaged.docx", {{"word/media/image1.png", test::PictureBytes("pk")}}));
    // A hex escape takes in all hex digits that follow it; it ends after 01 here only because O is
    // not one.
    b2x::test::writeCompoundFile(dir / "package.bin", {{"\x01Ole10Native", OlePackage("notes.docx", docx)}});
    b2x::test::writeCompoundFile(dir / "text.bin", {{"\x01Ole10Native", OlePackage("notes.txt", "plain text")}});
    b2x::test::writeCompoundFile(dir / "equation.bin", {{"Equation Native", {1, 2, 3}}});
    // All six entries end in .bin, so the names say nothing about the kind of object; only their
    // content can tell a Word document from a workbook, a package or an equation.
    const std::string doc = Zip("o.docx", {{"word/embeddings/oleObject1.bin", word},
                                           {"word/embeddings/oleObject2.bin", slides},
                                           {"word/embeddings/oleObject3.bin", test::ReadFile(dir / "package.bin")},
                                           {"word/embeddings/oleObject4.bin", test::ReadFile(dir / "text.bin")},
                                           {"word/embeddings/oleObject5.bin", test::ReadFile(dir / "equation.bin")},
                                           {"word/embeddings/oleObject6.bin", workbook}});
    ExtractionJob job = Run(doc, "o.docx", 1);
    // The packaged text file and the equation hold no pictures to lose, so they leave the status
    // Ok.
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    const std::vector<std::string> files = test::ListFolder(dir / "out/o", true);
    // Compares only the start of each name, since the pictures differ in number and extension. The
    // paths are relative to out/o.
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.starts_with("oleObject1.bin/image"); }),
              4) << "lo-pictures.doc stores four pictures (its photo twice, kept once)";
    const WrittenPicture* photo = Picture(job, dir / "out/o/oleObject1.bin/image1.jpeg");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(test::ReadFile(photo->Path), test::ReadFile(kData + "/doc/lo-photo.jpg"));
    EXPECT_EQ(photo->Provenance.Inside, Inside{"word/embeddings/oleObject1.bin"});
    EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                            [](const std::string& f) { return f.starts_with("oleObject2.bin/image"); }));
    EXPECT_EQ(test::ReadFile(dir / "out/o/oleObject3.bin/image1.png"), test::PictureBytes("pk"));
    EXPECT_EQ(test::ReadFile(dir / "out/o/oleObject6.bin/image2.jpeg"), test::ReadFile(kData + "/doc/lo-photo.jpg"));
    // An object that gives no picture must not leave an empty folder behind either.
    EXPECT_FALSE(std::filesystem::exists(dir / "out/o/oleObject4.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/o/oleObject5.bin"));
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(EmbeddedDocumentsTest, PackagedPicturesAndOpenXmlPackageStreams) {
    // A picture packaged as a file is one of the document's pictures, under
    // its own name; Office 2007 and later keep an embedded Office Open XML
    // document whole in a "Package" stream.
    const std::string photo = test::ReadFile(kData + "/doc/lo-photo.jpg");
    const std::string docx = test::ReadFile(Zip("inner.docx", {{"word/media/image1.png", test::PictureBytes("in")}}));
    // The label carries a folder, yet the picture is expected as plain photo.jpg: only the part
    // after the last backslash is used as the name.
    b2x::test::writeCompoundFile(dir / "photo.bin", {{"\x01Ole10Native", OlePackage("dir\\photo.jpg", photo)}});
    b2x::test::writeCompoundFile(dir / "ooxml.bin", {{"Package", std::vector<std::uint8_t>(docx.begin(), docx.end())}});
    b2x::test::writeCompoundFile(dir / "notzip.bin", {{"Package", {'n', 'o', 't', ' ', 'z', 'i', 'p'}}});
    const std::string doc = Zip("o.docx", {{"word/embeddings/oleObject1.bin", test::ReadFile(dir / "photo.bin")},
                                           {"word/embeddings/oleObject2.bin", test::ReadFile(dir / "ooxml.bin")},
                                           {"word/embeddings/oleObject3.bin", test::ReadFile(dir / "notzip.bin")}});
    // The Package stream that is no archive leads to a note, but the status stays Ok.
    ExtractionJob job = Run(doc, "o.docx", 1);
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    // The packaged photo keeps its file name, whereas the picture from the Package stream is named
    // after its entry in the inner document.
    EXPECT_EQ(test::ListFolder(dir / "out/o", true),
              (std::vector<std::string>{"oleObject1.bin/photo.jpg", "oleObject2.bin/image1.png"}));
    EXPECT_EQ(test::ReadFile(dir / "out/o/oleObject1.bin/photo.jpg"), photo);
    EXPECT_EQ(test::ReadFile(dir / "out/o/oleObject2.bin/image1.png"), test::PictureBytes("in"));
    EXPECT_TRUE(HasNoteWith(job, "word/embeddings/oleObject3.bin: an embedded package that is no ZIP archive; not opened"));
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(EmbeddedDocumentsTest, AnOpenXmlDocumentEmbeddedInALegacyWordDocument) {
    // The second object of the .doc's ObjectPool is a .docx in a "Package"
    // stream, its three pictures (sizes as unzip lists them) among its media.
    ExtractionJob job = Run(kData + "/doc/word_with_embeded_ooxml.doc", "w.doc", 1);
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    const std::pair<const char*, std::size_t> expected[] = {
        {"image2.png", 4444}, {"image3.jpeg", 4096}, {"image4.png", 18930}};
    for (const auto& [name, size] : expected) {
        // A structured binding gives name as a char pointer, so the path is joined through a
        // std::string.
        const WrittenPicture* picture = Picture(job, dir / (std::string("out/w/oleObject2.bin/") + name));
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(std::filesystem::file_size(picture->Path), size) << name;
        EXPECT_EQ(picture->Provenance.Inside, Inside{"word/embeddings/oleObject2.bin"}) << name;
    }
    // The three pictures checked above make up the rest: 6 + 1 + 3 + 3 = 13.
    EXPECT_EQ(job.Pictures.size(), 13u) << "six of its own, one in the workbook, three in the presentation";
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(EmbeddedDocumentsTest, APresentationObjectInALegacyWordDocument) {
    // LibreOffice saved the presentation as a PowerPoint 97-2003 object in
    // the .doc's ObjectPool; doc2x hands it on as word/embeddings/oleObject1.bin.
    ExtractionJob job = Run(kData + "/embedded/report-with-deck.doc", "r.doc", 1);
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    EXPECT_EQ(test::ListFolder(dir / "out/r", true),
              (std::vector<std::string>{"image1.png", "image2.emf", "oleObject1.bin/image1.png"}));
    EXPECT_EQ(test::ReadFile(dir / "out/r/image1.png"), test::ReadFile(kData + "/embedded/blue.png"));
    const WrittenPicture* inner = Picture(job, dir / "out/r/oleObject1.bin/image1.png");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(test::ReadFile(inner->Path), test::ReadFile(kData + "/embedded/red.png"));
    // The path is the one in the package doc2x makes, as the .doc itself has no such entry.
    EXPECT_EQ(inner->Provenance.Inside, Inside{"word/embeddings/oleObject1.bin"});
    // Being converted first does not count as nesting: the .doc's own pictures have an empty
    // chain.
    EXPECT_EQ(job.Pictures.front().Provenance.Inside, Inside{});
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(EmbeddedDocumentsTest, ADocumentObjectInALegacyPresentation) {
    // LibreOffice stored the text object deflated in the .ppt's "PowerPoint
    // Document" stream, as a Word 97-2003 document; ppt2x hands it on as
    // ppt/embeddings/oleObject1.bin, which doc2x reads in turn.
    ExtractionJob job = Run(kData + "/embedded/deck-with-report.ppt", "d.ppt", 1);
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    EXPECT_EQ(test::ListFolder(dir / "out/d", true),
              (std::vector<std::string>{"image1.png", "image2.emf", "oleObject1.bin/image1.png"}));
    // The colours are the reverse of the test before: red belongs to the presentation and blue to
    // the document in it. Comparing both contents shows that the levels were not mixed up.
    EXPECT_EQ(test::ReadFile(dir / "out/d/image1.png"), test::ReadFile(kData + "/embedded/red.png"));
    const WrittenPicture* inner = Picture(job, dir / "out/d/oleObject1.bin/image1.png");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(test::ReadFile(inner->Path), test::ReadFile(kData + "/embedded/blue.png"));
    EXPECT_EQ(inner->Provenance.Inside, Inside{"ppt/embeddings/oleObject1.bin"});
    EXPECT_EQ(job.Pictures.front().Provenance.Inside, Inside{});
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(EmbeddedDocumentsTest, ALegacyExcelWorkbookOfItsOwn) {
    ExtractionJob job = Run(kData + "/xls/lo-pictures.xls", "w", 0);
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    EXPECT_EQ(job.WrittenFiles, (std::vector<std::string>{dir / "out/w-image1.png", dir / "out/w-image2.jpeg"}));
    EXPECT_EQ(test::ReadFile(dir / "out/w-image1.png"), test::ReadFile(kData + "/embedded/red.png"));
    // The job keeps naming the workbook it was given, although the pictures are read by way of a
    // conversion.
    EXPECT_EQ(job.DocumentPath, kData + "/xls/lo-pictures.xls");
}

TEST_F(EmbeddedDocumentsTest, TheDocumentsEmbeddedInALegacyWorkbookAreOpenedToTheirDepth) {
    // Two EMF in the workbook, two in each of its Word documents and one in
    // the document nested in the first (counted in its streams).
    ExtractionJob job = Run(kData + "/xls/WithEmbeddedObjects.xls", "w.xls", 1);
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    // Seven pictures in all: 2 + 2 + 1 + 2. The nested document lies two levels down, within the
    // depth of four, and its folder sits inside that of the document holding it.
    EXPECT_EQ(test::ListFolder(dir / "out/w", true),
              (std::vector<std::string>{"image1.emf", "image2.emf", "oleObject1.bin/image1.emf",
                                        "oleObject1.bin/image2.emf", "oleObject1.bin/oleObject3.bin/image1.emf",
                                        "oleObject2.bin/image1.emf", "oleObject2.bin/image2.emf"}));
    const WrittenPicture* nested = Picture(job, dir / "out/w/oleObject1.bin/oleObject3.bin/image1.emf");
    ASSERT_NE(nested, nullptr);
    // The first step starts with xl/ and the second with word/, because each path belongs to the
    // package of the document one level further out.
    EXPECT_EQ(nested->Provenance.Inside, (Inside{"xl/embeddings/oleObject1.bin", "word/embeddings/oleObject3.bin"}));
    // An EMF header has its signature at byte 40, after the record type and size (8 bytes) and two
    // rectangles of 16 bytes each. substr would throw if the file were shorter than 40 bytes.
    EXPECT_EQ(test::ReadFile(nested->Path).substr(40, 4), " EMF");

    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(EmbeddedDocumentsTest, AnExcel95WorkbookIsUnsupportedOnItsOwnAndANoteInsideAnother) {
    // A version we do not read at all, not a damaged file: xls2x's line says which.
    const std::string older = kData + "/xls/lo-pictures-biff5.xls";
    ExtractionJob job = Run(older, "w", 0);
    // Unsupported is kept apart from Unreadable, so a sound file of an old version is not reported
    // as broken.
    EXPECT_EQ(job.Status, JobStatus::Unsupported);
    EXPECT_TRUE(HasNoteWith(job, "an Excel 5.0/95 or older workbook; only Excel 97-2003 workbooks are read"));
    EXPECT_TRUE(job.WrittenFiles.empty());

    // Inside a package it costs the package nothing.
    const std::string doc = Zip("o.docx", {{"word/media/image1.png", test::PictureBytes("own")},
                                           {"word/embeddings/oleObject1.bin", test::ReadFile(older)}});
    ExtractionJob outer = Run(doc, "o", 0);
    EXPECT_EQ(outer.Status, JobStatus::Ok);
    EXPECT_EQ(outer.WrittenFiles, std::vector<std::string>{dir / "out/o-image1.png"});
    // Two notes are expected under the object's path: the converter's own line, and the engine's
    // statement that the pictures are left out.
    EXPECT_TRUE(HasNoteWith(outer, "word/embeddings/oleObject1.bin: xls2x: "));
    EXPECT_TRUE(HasNoteWith(outer, "word/embeddings/oleObject1.bin: a version Glimmerdoc does not read; its pictures are left out"));
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST(OlePackageHeaderTest, ReadsTheNameAndPlaceOfTheFileAndRefusesWhatDoesNotHoldTogether) {
    // The stream is 89 bytes long: 83 of header, then the 6 of PKDATA. DataOffset counts from the
    // start of the stream, including the leading length field.
    const std::vector<std::uint8_t> stream = OlePackage("dir\\notes.docx", "PKDATA");
    const std::string head(stream.begin(), stream.end());
    // The second argument is the size of the whole stream, given separately so that the header can
    // be read from just its beginning.
    auto header = ReadOlePackageHeader(head, head.size());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->FileName, "notes.docx");
    EXPECT_EQ(head.substr(header->DataOffset, header->DataSize), "PKDATA");
    // The file's size reaching past the stream, a header cut anywhere, a
    // name that would leave the folder.
    EXPECT_FALSE(ReadOlePackageHeader(head, head.size() - 1));
    // The cuts fall at different fields: nothing at all, inside the first two-byte number, inside
    // the label, and at byte 78, which loses the NUL of the temporary path and the file size after
    // it. The full stream size is still passed, so only the short header can cause the refusal.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{12}, head.size() - 11})
        EXPECT_FALSE(ReadOlePackageHeader(head.substr(0, cut), head.size())) << cut;
    // As a file name, two dots would mean the parent folder, so the package is refused although
    // its sizes agree.
    const std::vector<std::uint8_t> dots = OlePackage("..", "x");
    EXPECT_FALSE(ReadOlePackageHeader(std::string(dots.begin(), dots.end()), dots.size()));
}

// The last part of the path decides, compared as a whole and without regard to case. A longer name
// that ends in embeddings does not match, nor does a folder below it, nor an empty path.
TEST(EmbeddingsFolderTest, OnlyAFolderNamedEmbeddings) {
    EXPECT_TRUE(IsEmbeddingsFolder("word/embeddings"));
    EXPECT_TRUE(IsEmbeddingsFolder("xl/Embeddings"));
    EXPECT_TRUE(IsEmbeddingsFolder("embeddings"));
    EXPECT_FALSE(IsEmbeddingsFolder("word/myembeddings"));
    EXPECT_FALSE(IsEmbeddingsFolder("word/embeddings/sub"));
    EXPECT_FALSE(IsEmbeddingsFolder(""));
}

}  // namespace
