// The PDF route's module (engine/RouteModule.h) that cannot be loaded: the
// PDF fails with a message naming the module, and the next document of the
// same engine is read as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EngineRun.h"
#include "EngineTestOptions.h"
#include "ExtractionEngine.h"
#include "TestSupport.h"

using namespace glimmer;
namespace fs = std::filesystem;

namespace {

struct BrokenModule {
    const char* name;
    // Makes appFolder/modules/pdf.so (or not); returns what the message must name.
    std::string (*make)(const fs::path& modules);
};

std::string Missing(const fs::path& modules) { return (modules / "pdf.so").string(); }

std::string NoSharedObject(const fs::path& modules) {
    fs::create_directories(modules);
    test::WriteFile(modules / "pdf.so", "not a shared object\n");
    return (modules / "pdf.so").string();
}

// A real module of ours that lacks the PDF route's function.
std::string WithoutTheFunction(const fs::path& modules) {
    fs::create_directories(modules);
    fs::copy_file(fs::path(GLIMMERDOC_APP_DIR) / "modules/ole.so", modules / "pdf.so");
    return "GlimmerdocHarvestPdf";
}

class RouteModuleTest : public testing::TestWithParam<BrokenModule> {};

TEST_P(RouteModuleTest, PdfFailsWithAClearMessageAndTheRunGoesOn) {
    test::TempDir app, work, out;
    const std::string named = GetParam().make(app.path() / "modules");
    ExtractionEngine engine(test::TestOptions(work.str(), app.str()));

    const ExtractionJob pdf = test::RunDocument(engine, GLIMMERDOC_TEST_DATA "/pdf/img2pdf.pdf",
                                                out.str(), "img2pdf.pdf", 1);
    EXPECT_EQ(pdf.Status, JobStatus::Failed);
    ASSERT_EQ(pdf.Notes.size(), 1u);
    EXPECT_NE(pdf.Notes[0].find("the PDF reader cannot be loaded"), std::string::npos) << pdf.Notes[0];
    EXPECT_NE(pdf.Notes[0].find(named), std::string::npos) << pdf.Notes[0];
    EXPECT_FALSE(fs::exists(out.path() / "img2pdf")) << "nothing written for the PDF";

    const ExtractionJob docx = test::RunDocument(engine, GLIMMERDOC_SAMPLES "/field-report.docx",
                                                 out.str(), "field-report.docx", 1);
    EXPECT_EQ(docx.Status, JobStatus::Ok);
    EXPECT_EQ(test::ListFolder(out.path() / "field-report", true),
              (std::vector<std::string>{"image1.jpeg", "image2.png"}));
}

INSTANTIATE_TEST_SUITE_P(Broken, RouteModuleTest,
                         testing::Values(BrokenModule{"Missing", Missing},
                                         BrokenModule{"NoSharedObject", NoSharedObject},
                                         BrokenModule{"WithoutTheFunction", WithoutTheFunction}),
                         [](const testing::TestParamInfo<BrokenModule>& info) { return info.param.name; });

}  // namespace
