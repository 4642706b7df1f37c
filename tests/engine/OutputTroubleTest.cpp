// Every route against an output that cannot take the pictures: a full disk
// and a read-only folder, with the real converter tools. Nothing
// half-written may stay, what fits is kept, and the outcome says why.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "EngineRun.h"
#include "ExtractionEngine.h"
#include "EngineTestOptions.h"
#include "TestSupport.h"

using namespace glimmer;
namespace fs = std::filesystem;

namespace {

// A small file system of its own (tmpfs), full after `bytes`, or mounted
// read-only. Mounting needs root (as in CI); otherwise a read-only folder
// is made with permissions and a full disk cannot be had.
class LimitedFolder {
public:
    enum class Kind { Full, ReadOnly };
    LimitedFolder(const fs::path& path, Kind kind, std::size_t bytes = 4096) : path_(path) {
        fs::create_directories(path_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
            mounted_ = true;
            if (kind == Kind::ReadOnly &&
                ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options.c_str()) != 0)
                why_ = std::string("cannot remount read-only: ") + std::strerror(errno);
        } else if (kind == Kind::ReadOnly && ::geteuid() != 0) {
            ::chmod(path_.c_str(), 0555);
        } else {
            why_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
        }
    }
    ~LimitedFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        ::chmod(path_.c_str(), 0755);
    }
    // Why the folder could not be made as asked; empty when it was.
    const std::string& unavailable() const { return why_; }

private:
    fs::path path_;
    bool mounted_ = false;
    std::string why_;
};

struct RouteCase {
    const char* name;
    std::string document;
};

std::vector<RouteCase> Routes() {
    const std::string data = GLIMMERDOC_TEST_DATA;
    return {{"container", std::string(GLIMMERDOC_SAMPLES) + "/field-report.docx"},
            {"conversion", data + "/doc/lo-pictures.doc"},
            {"help", data + "/chm/testChm.chm"},
            {"flash", data + "/swf/bitmapbuttons.swf"}};
}

class OutputTrouble : public testing::TestWithParam<RouteCase> {
protected:
    ExtractionJob Run(const fs::path& output) {
        const std::string& document = GetParam().document;
        return test::RunDocument(
            ExtractionEngine(test::TestOptions(work.str(), GLIMMERDOC_APP_DIR)), document,
            output.string(), fs::path(document).filename().string());
    }
    // What is in the folder is exactly what the job says it wrote, whole.
    void ExpectOnlyCompletePictures(const ExtractionJob& job, const fs::path& output) {
        std::vector<std::string> written;
        for (const WrittenPicture& picture : job.Pictures) {
            written.push_back(fs::path(picture.Path).filename().string());
            EXPECT_EQ(fs::file_size(picture.Path), picture.Bytes) << picture.Path;
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(test::ListFolder(output), written) << "no temporary file is left behind";
    }
    test::TempDir dir;
    test::TempDir work;
};

TEST_P(OutputTrouble, AFullDiskKeepsWhatFitAndSaysWhy) {
    LimitedFolder output(dir.path() / "out", LimitedFolder::Kind::Full);
    if (!output.unavailable().empty()) GTEST_SKIP() << output.unavailable();
    ExtractionJob job = Run(dir.path() / "out");
    ASSERT_GT(job.ImageCount, 0) << "the first picture fits";
    EXPECT_EQ(job.Status, JobStatus::Partial);
    EXPECT_FALSE(job.HasError);
    ExpectOnlyCompletePictures(job, dir.path() / "out");
    bool told = false;
    for (const std::string& note : job.Notes) told = told || note.find("No space left on device") != std::string::npos;
    EXPECT_TRUE(told) << testing::PrintToString(job.Notes);
}

TEST_P(OutputTrouble, AReadOnlyFolderIsAFailureNotAnEmptyDocument) {
    LimitedFolder output(dir.path() / "out", LimitedFolder::Kind::ReadOnly);
    if (!output.unavailable().empty()) GTEST_SKIP() << output.unavailable();
    ExtractionJob job = Run(dir.path() / "out");
    EXPECT_EQ(job.ImageCount, 0);
    EXPECT_EQ(job.Status, JobStatus::Failed);
    EXPECT_TRUE(job.HasError);
    EXPECT_EQ(job.ResultMessage, "A program error occurred...");
    EXPECT_FALSE(job.Notes.empty());
    EXPECT_EQ(test::ListFolder(dir.path() / "out"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, OutputTrouble, testing::ValuesIn(Routes()),
                         [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

}  // namespace
