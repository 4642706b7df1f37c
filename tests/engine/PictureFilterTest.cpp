/*
 * Checks which pictures a job keeps when limits on type, byte size, pixel size and duplicates are
 * set, and how it records those it leaves out. The word parser behind the types option is tested
 * alone. Whole jobs then run over one small document, once writing and once only listing, and both
 * must report the same names, reasons and counts. The last test calls the shared record of kept
 * pictures directly from several threads, since jobs of one run use it together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "PictureFilter.h"
#include "SeenPictures.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::LeftOutReason;
using glimmer::test::TempDir;

std::string Data(const std::string& name) { return glimmer::test::ReadFile(std::string(GLIMMERDOC_TEST_DATA) + "/" + name); }

TEST(PictureFilter, WordsOfTheTypesOption) {
    // JPG and AVIF show that case does not matter, and the image/ prefix may be given or left off.
    // Several words may lead to one type: pict, x-pict and pct all give image/x-pict.
    const std::pair<const char*, const char*> known[] = {
        {"jpeg", "image/jpeg"}, {"JPG", "image/jpeg"},       {"image/png", "image/png"}, {"gif", "image/gif"},
        {"tif", "image/tiff"},  {"tiff", "image/tiff"},      {"bmp", "image/bmp"},       {"wmf", "image/wmf"},
        {"emf", "image/emf"},   {"svg", "image/svg+xml"},    {"svg+xml", "image/svg+xml"},
        {"pict", "image/x-pict"}, {"x-pict", "image/x-pict"}, {"pct", "image/x-pict"},
        {"webp", "image/webp"}, {"AVIF", "image/avif"},      {"jxl", "image/jxl"},       {"heic", "image/heic"},
        {"image/heif", "image/heif"}, {"jp2", "image/jp2"},   {"j2k", "image/jp2"}};
    for (const auto& [word, type] : known) EXPECT_EQ(glimmer::MediaTypeForWord(word), type) << word;
    // Only whole words count: pn is not taken as the start of png, and neither a leading dot nor a
    // trailing part is trimmed away.
    for (const char* unknown : {"", "image/", "txt", "pn", "png/x", ".png", "docx"})
        EXPECT_FALSE(glimmer::MediaTypeForWord(unknown)) << unknown;
}

// One document of four pictures: two PNG of the same bytes, a JPEG and a
// GIF, each of a size of its own in bytes and in pixels.
class FilteredJob : public testing::Test {
protected:
    // The order of the entries matters: jobs report pictures in this order, so a.png is the first
    // copy and c.png the duplicate, and index 3 is the GIF.
    void SetUp() override {
        glimmer::test::WriteZip(dir / "doc.docx", {{"word/media/a.png", Data("swf/tiny.png")},             // 115 B, 8x6
                                                   {"word/media/b.jpg", Data("swf/tiny.jpg")},             // 309 B, 8x6
                                                   {"word/media/c.png", Data("swf/tiny.png")},             // a copy of a
                                                   {"word/media/d.gif", Data("chm/manual/images/logo.gif")}}); // 49 B, 12x8
        // Only the work folder is made here. The out folder must stay absent, because a listing is
        // checked for not having created it.
        fs::create_directories(dir / "work");
    }
    // Options are built afresh on each call, so one case's filter or listing mode cannot carry
    // over into the next.
    glimmer::ExtractionJob Run(const glimmer::PictureFilter& filter, bool listOnly) {
        glimmer::EngineOptions options = glimmer::test::TestOptions(dir / "work", dir / "app");
        options.Filter = filter;
        options.ListOnly = listOnly;
        return glimmer::test::RunDocument(glimmer::ExtractionEngine(options), dir / "doc.docx",
                                          dir / "out", "doc.docx");
    }
    // The full path a picture is reported under: a.png becomes out/doc.docx-a.png, with the
    // document's name as prefix because all pictures go straight into one folder.
    std::string Name(const std::string& own) { return dir / ("out/doc.docx-" + own); }
    TempDir dir;
};

// Both lists hold the pictures' own names, which Name() turns into paths. They are compared as
// ordered vectors, so a new case must list its pictures in the document's order.
struct FilterCase {
    const char* name;
    glimmer::PictureFilter filter;
    std::vector<std::string> kept;
    std::vector<std::pair<std::string, LeftOutReason>> leftOut;
};

TEST_F(FilteredJob, KeepsWhatTheFilterAsksAndRecordsTheRest) {
    using R = LeftOutReason;
    // Zero bytes and an empty pixel size set no limit, so each case below can test one rule by
    // itself.
    auto filter = [](std::vector<std::string> types, std::uint64_t bytes, glimmer::PixelSize pixels, bool dedup) {
        return glimmer::PictureFilter{std::move(types), bytes, pixels, dedup};
    };
    const FilterCase cases[] = {
        {"none", {}, {"a.png", "b.jpg", "c.png", "d.gif"}, {}},
        {"types", filter({"image/png"}, 0, {}, false), {"a.png", "c.png"}, {{"b.jpg", R::MediaType}, {"d.gif", R::MediaType}}},
        {"size, the limit itself kept", filter({}, 115, {}, false), {"a.png", "b.jpg", "c.png"}, {{"d.gif", R::Size}}},
        {"pixels, width too small", filter({}, 0, {10, 1}, false), {"d.gif"},
         {{"a.png", R::Pixels}, {"b.jpg", R::Pixels}, {"c.png", R::Pixels}}},
        {"pixels, height too small", filter({}, 0, {1, 7}, false), {"d.gif"},
         {{"a.png", R::Pixels}, {"b.jpg", R::Pixels}, {"c.png", R::Pixels}}},
        {"pixels, the limit itself kept", filter({}, 0, {8, 6}, false), {"a.png", "b.jpg", "c.png", "d.gif"}, {}},
        {"dedup", filter({}, 0, {}, true), {"a.png", "b.jpg", "d.gif"}, {{"c.png", R::Duplicate}}},
        // A picture left out for its type is no first copy for a later one.
        {"type before dedup", filter({"image/jpeg", "image/gif"}, 0, {}, true), {"b.jpg", "d.gif"},
         {{"a.png", R::MediaType}, {"c.png", R::MediaType}}},
    };
    for (const FilterCase& c : cases) {
        for (const bool listOnly : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (listOnly ? ", listed" : ", written"));
            // Without this, the files of the written pass would still be there for the listed
            // pass, and its check that no out folder exists would fail.
            fs::remove_all(dir / "out");
            const glimmer::ExtractionJob job = Run(c.filter, listOnly);
            std::vector<std::string> kept, files;
            for (const auto& picture : job.Pictures) kept.push_back(picture.Path);
            std::vector<std::pair<std::string, LeftOutReason>> leftOut;
            // A picture left out still carries the path it would have had, so it can be matched by
            // name even though no such file remains.
            for (const auto& left : job.LeftOut) leftOut.emplace_back(left.Picture.Path, left.Why);
            std::vector<std::string> expectedKept;
            for (const std::string& own : c.kept) expectedKept.push_back(Name(own));
            std::vector<std::pair<std::string, LeftOutReason>> expectedLeftOut;
            for (const auto& [own, why] : c.leftOut) expectedLeftOut.emplace_back(Name(own), why);
            EXPECT_EQ(kept, expectedKept);
            EXPECT_EQ(leftOut, expectedLeftOut);
            EXPECT_EQ(job.ImageCount, static_cast<std::int64_t>(c.kept.size()));
            EXPECT_EQ(job.WrittenFiles, kept);
            if (listOnly) {
                EXPECT_FALSE(fs::exists(dir / "out")) << "a listing makes nothing in the destination";
                EXPECT_EQ(glimmer::test::ListFolder(dir / "work"), std::vector<std::string>{}) << "nor leaves anything";
            } else {
                // The folder's listing can be compared directly with the kept list because the
                // pictures' names are in alphabetical order in the document too.
                std::vector<std::string> onDisk;
                for (const std::string& name : glimmer::test::ListFolder(dir / "out")) onDisk.push_back(dir / ("out/" + name));
                EXPECT_EQ(onDisk, expectedKept) << "every picture left out is removed";
            }
        }
    }
}

TEST_F(FilteredJob, PixelSizesOnlyWhenAskedForAndDuplicatesPointAtTheKeptFile) {
    glimmer::ExtractionJob plain = Run({}, false);
    ASSERT_EQ(plain.Pictures.size(), 4u);
    EXPECT_FALSE(plain.Pictures[0].Pixels) << "a plain run reads no header";
    glimmer::ExtractionJob listed = Run({}, true);
    ASSERT_EQ(listed.Pictures.size(), 4u);
    // The GIF is 12x8 and 49 bytes; a listing gives pixel sizes even with no pixel limit set.
    EXPECT_EQ(listed.Pictures[3].Pixels, (glimmer::PixelSize{12, 8}));
    EXPECT_EQ(listed.Pictures[3].Bytes, 49u);

    glimmer::PictureFilter dedup;
    dedup.Dedup = true;
    glimmer::ExtractionJob job = Run(dedup, false);
    ASSERT_EQ(job.LeftOut.size(), 1u);
    // DuplicateOf is the path of the kept file, while Source.Entry names the copy inside the
    // document, so both ends of the match can be traced.
    EXPECT_EQ(job.LeftOut[0].DuplicateOf, Name("a.png"));
    EXPECT_EQ(job.LeftOut[0].Picture.Source.Entry, "word/media/c.png");
    EXPECT_EQ(job.Status, glimmer::JobStatus::Ok) << "a duplicate left out is no loss";
}

// Jobs of one run share what was kept, from any thread: of many copies
// recorded at once exactly one is kept and every other points at it.
TEST(SeenPictures, OneCopyKeptAcrossThreads) {
    constexpr int kThreads = 8;
    const std::string same(64, 'a'), other(64, 'b');
    glimmer::SeenPictures seen;
    // Sized before the threads start, so each writes only its own element and the vector never
    // reallocates under them. The answers are read only after every join.
    std::vector<std::optional<std::string>> answers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { answers[i] = seen.CopyOf(same, "kept" + std::to_string(i)); });
    for (std::thread& thread : threads) thread.join();
    // An empty answer means the caller's copy is the one kept. Which thread gets it varies from
    // run to run, so only the count is fixed.
    const auto first = std::count(answers.begin(), answers.end(), std::nullopt);
    ASSERT_EQ(first, 1);
    // The winner's position gives the name it recorded: if answers[3] is empty, the other seven
    // must all say kept3.
    const std::string keptName = "kept" + std::to_string(std::find(answers.begin(), answers.end(), std::nullopt) - answers.begin());
    for (const auto& answer : answers)
        if (answer) {
            EXPECT_EQ(*answer, keptName);
        }
    EXPECT_FALSE(seen.CopyOf(other, "other")) << "other bytes are no copy";
    EXPECT_FALSE(seen.CopyOf("", "unknown")) << "bytes not known are no copy";
    EXPECT_FALSE(seen.CopyOf("", "unknown again"));
}

}  // namespace
