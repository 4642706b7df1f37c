// Rich Text Format documents written by LibreOffice and by hand: the
// pictures written are compared byte for byte with the source pictures.
#include <gtest/gtest.h>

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
