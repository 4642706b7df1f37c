// Rich Text Format documents written by LibreOffice and by hand: the
// pictures written are compared byte for byte with the source pictures.
// The documents they embed as OLE objects are read through the real
// converters and the OLE module of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "TestSupport.h"

using namespace glimmer;

namespace {

const std::string kData = GLIMMERDOC_TEST_DATA;

std::string Fixture(const std::string& path) { return test::ReadFile(kData + "/" + path); }

class RtfRouteTest : public testing::Test {
protected:
    // Runs a copy of the fixture (never the fixture itself).
    ExtractionJob Run(const std::string& fixture, int folderPerDocument = 1, const std::atomic<bool>* stop = nullptr) {
        const std::string name = std::filesystem::path(fixture).filename().string();
        std::filesystem::copy_file(kData + "/" + fixture, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
        return test::RunDocument(
            ExtractionEngine(test::TestOptions(work.str(), "", nullptr, {}, stop)), dir / name,
            dir / "out", name, folderPerDocument);
    }

    // The same with the build's converters and modules, embedded documents
    // read or not.
    ExtractionJob RunWithObjects(const std::string& fixture, bool readEmbedded = true) {
        EngineOptions options = test::TestOptions(work.str(), GLIMMERDOC_APP_DIR);
        options.ReadEmbedded = readEmbedded;
        return test::RunDocument(ExtractionEngine(options), kData + "/" + fixture, dir / "out", "d", 1);
    }
    bool HasNoteWith(const ExtractionJob& job, const std::string& text) {
        return std::any_of(job.Notes.begin(), job.Notes.end(),
                           [&](const std::string& note) { return note.find(text) != std::string::npos; });
    }

    test::TempDir dir;
    test::TempDir work;
};

}  // namespace

TEST_F(RtfRouteTest, LibreOfficeDocumentGivesItsPicturesWithoutTheMetafileCopies) {
    // LibreOffice pairs each picture with a \nonshppict metafile for old readers.
    ExtractionJob job = Run("rtf/lo-report.rtf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    EXPECT_EQ(test::ListFolder(dir / "out/lo-report"), (std::vector<std::string>{"image1.png", "image2.jpg"}));
    EXPECT_EQ(test::ReadFile(dir / "out/lo-report/image1.png"), Fixture("wizard/red.png"));
    EXPECT_EQ(test::ReadFile(dir / "out/lo-report/image2.jpg"), Fixture("wizard/photo.jpg"));
    ASSERT_EQ(job.Pictures.size(), 2u);
    EXPECT_EQ(job.Pictures[1].MediaType, "image/jpeg");
    EXPECT_EQ(job.Pictures[1].Source.StoreIndex, 2);

    ExtractionJob flat = Run("rtf/lo-report.rtf", 0);
    EXPECT_EQ(test::ListFolder(dir / "out"),
              (std::vector<std::string>{"lo-report", "lo-report.rtf-image1.png", "lo-report.rtf-image2.jpg"}));
}

TEST_F(RtfRouteTest, EveryKindWhereverItIs) {
    ExtractionJob job = Run("rtf/hand-kinds.rtf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    const std::string out = dir / "out/hand-kinds/";
    EXPECT_EQ(test::ListFolder(out), (std::vector<std::string>{"image1.png", "image2.jpg", "image3.wmf", "image4.bmp",
                                                               "image5.emf", "image6.png", "image7.jpg",
                                                               "image8.bmp"}));
    EXPECT_EQ(test::ReadFile(out + "image1.png"), Fixture("wizard/red.png")) << "a header's picture, in hex";
    EXPECT_EQ(test::ReadFile(out + "image2.jpg"), Fixture("wizard/photo.jpg")) << "\\bin bytes";
    // The metafile with the header made from \picw/\pich: the file it came from.
    EXPECT_EQ(test::ReadFile(out + "image3.wmf"), Fixture("doc/lo-chart.wmf"));
    EXPECT_EQ(test::ReadFile(out + "image4.bmp"), Fixture("rtf/hand-dib.bmp"));
    EXPECT_EQ(test::ReadFile(out + "image5.emf"), Fixture("rtf/lo-red.emf")) << "an object's result";
    EXPECT_EQ(test::ReadFile(out + "image6.png"), Fixture("wizard/red.png")) << "a \\nonshppict that stands alone";
    EXPECT_EQ(test::ReadFile(out + "image7.jpg"), Fixture("wizard/photo.jpg")) << "2000 groups deep";
    EXPECT_EQ(test::ReadFile(out + "image8.bmp").size(), 14u + 40 + 8 + 3 * 4) << "a monochrome \\wbitmap";
}

TEST_F(RtfRouteTest, DamagedPicturesAreLostAndTheOthersKeepTheirNames) {
    ExtractionJob job = Run("rtf/hand-damaged.rtf");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_EQ(test::ListFolder(dir / "out/hand-damaged"), (std::vector<std::string>{"image1.png", "image5.jpg"}))
        << "nothing half-written is left behind";
    EXPECT_EQ(test::ReadFile(dir / "out/hand-damaged/image5.jpg"), Fixture("wizard/photo.jpg"));
    const std::vector<std::string> expected = {"picture 2", "picture 3", "picture 4", "picture 6"};
    ASSERT_EQ(job.Notes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(job.Notes[i].rfind(expected[i] + " ", 0), 0u) << job.Notes[i];
    EXPECT_NE(job.Notes[0].find("character 'z'"), std::string::npos) << job.Notes[0];
    EXPECT_NE(job.Notes[1].find("\\pmmetafile"), std::string::npos) << job.Notes[1];
    EXPECT_NE(job.Notes[2].find("half a byte"), std::string::npos) << job.Notes[2];
    EXPECT_NE(job.Notes[3].find("inside its \\bin data"), std::string::npos) << job.Notes[3];
}

TEST_F(RtfRouteTest, NotRtfIsDamagedAndAStopWritesNothing) {
    test::WriteFile(dir / "fake.rtf", "just text");
    const ExtractionJob job = test::RunDocument(ExtractionEngine(test::TestOptions(work.str(), "")),
                                                dir / "fake.rtf", dir / "out", "fake", 1);
    EXPECT_EQ(job.Status, JobStatus::Damaged);
    EXPECT_EQ(job.ImageCount, 0);

    const std::atomic<bool> stop{true};
    ExtractionJob stopped = Run("rtf/lo-report.rtf", 1, &stop);
    EXPECT_EQ(stopped.Status, JobStatus::Stopped);
    EXPECT_EQ(stopped.ImageCount, 0);
}

TEST_F(RtfRouteTest, EmbeddedObjectsAreOpenedAndAnObjectCutShortIsANote) {
    // A Word 97-2003 document with its \result metafile, a packaged PNG, a
    // packaged text file, a link, and a document whose data end early.
    ExtractionJob job = RunWithObjects("rtf/hand-objects.rtf");
    EXPECT_EQ(job.Status, JobStatus::Partial);
    ASSERT_EQ(job.Notes.size(), 1u);
    EXPECT_EQ(job.Notes[0], "object5: its data end before the embedded document does; its pictures are left out");
    EXPECT_EQ(test::ListFolder(dir / "out/d", true),
              (std::vector<std::string>{"image1.emf", "image2.png", "object1/image1.jpeg", "object1/image2.png",
                                        "object1/image3.png", "object1/image4.wmf", "object2/red.png"}));
    EXPECT_EQ(test::ReadFile(dir / "out/d/object1/image1.jpeg"), Fixture("doc/lo-photo.jpg"));
    EXPECT_EQ(test::ReadFile(dir / "out/d/object2/red.png"), Fixture("wizard/red.png"));
    EXPECT_EQ(test::ReadFile(dir / "out/d/image1.emf"), Fixture("rtf/lo-red.emf"));
    const auto inObject = std::find_if(job.Pictures.begin(), job.Pictures.end(),
                                       [&](const WrittenPicture& p) { return p.Path == dir / "out/d/object2/red.png"; });
    ASSERT_NE(inObject, job.Pictures.end());
    EXPECT_EQ(inObject->Provenance.Inside, std::vector<std::string>{"object2"});
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));

    std::filesystem::remove_all(dir / "out");
    ExtractionJob without = RunWithObjects("rtf/hand-objects.rtf", false);
    EXPECT_EQ(without.Status, JobStatus::Ok);
    EXPECT_EQ(test::ListFolder(dir / "out/d", true), (std::vector<std::string>{"image1.emf", "image2.png"}));
}

TEST_F(RtfRouteTest, ThePicturesOfTheDocumentsARealDocumentEmbeds) {
    // Fourteen objects, each with its metafile \result: Word, Excel and
    // PowerPoint documents of 97-2003 and 2007, packaged files (a JPEG twice,
    // a ZIP, an HTML page, a message) and a PDF object. Beside the results,
    // the first Word document stores one picture and the JPEG is packaged twice.
    ExtractionJob job = RunWithObjects("rtf/testRTFEmbeddedFiles.rtf");
    EXPECT_EQ(job.Status, JobStatus::Ok) << (job.Notes.empty() ? "" : job.Notes.front());
    EXPECT_EQ(job.Pictures.size(), 17u);
    for (const char* packaged : {"out/d/object5/testJPEG_????.jpg", "out/d/object14/testJPEG_????.jpg"}) {
        const std::string jpeg = test::ReadFile(dir / packaged);
        EXPECT_EQ(jpeg.size(), 7686u) << packaged;
        EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF") << packaged;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "out/d/object1/image1.emf"));
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}
