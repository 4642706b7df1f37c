// Every picture of the JSON report carries the SHA-256 of the file on disk,
// whichever route wrote it and however it reached its file: copied out of an
// archive, encoded by a library, rewritten at its head when done, written by
// one of our tools and moved into place.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "CliProgram.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::test::ProgramRun;
using glimmer::test::RunCli;

// What sha256sum says of each file, in order.
std::vector<std::string> Sha256Sum(const std::vector<std::string>& files) {
    std::vector<std::string> args = {"--"};
    args.insert(args.end(), files.begin(), files.end());
    const ProgramRun run = glimmer::test::RunProgram("/usr/bin/sha256sum", args);
    std::vector<std::string> digests;
    for (const std::string& line : glimmer::test::Lines(run.out))
        digests.push_back(line.substr(line[0] == '\\' ? 1 : 0, 64));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return digests;
}

nlohmann::json Report(const std::vector<std::string>& args) {
    const ProgramRun run = RunCli(args);
    EXPECT_LE(run.exitCode, 1) << run.err;
    return nlohmann::json::parse(run.out);
}

struct Document {
    const char* name;
    std::string path;
};

class PictureDigest : public ::testing::TestWithParam<Document> {};

TEST_P(PictureDigest, IsTheSha256OfTheFileWritten) {
    glimmer::test::TempDir dir;
    const nlohmann::json report = Report({"--json", "-o", dir / "out", GetParam().path});
    std::vector<std::string> files, reported;
    for (const auto& picture : report["documents"][0]["pictures"]) {
        files.push_back(picture["path"]);
        reported.push_back(picture["sha256"]);
    }
    ASSERT_FALSE(files.empty()) << report.dump(1);
    EXPECT_EQ(reported, Sha256Sum(files));
}

const std::string kSamples = GLIMMERDOC_SAMPLES, kData = GLIMMERDOC_TEST_DATA;

INSTANTIATE_TEST_SUITE_P(
    Routes, PictureDigest,
    ::testing::Values(Document{"OfficeOpenXml", kSamples + "/field-report.docx"},
                      Document{"ComicZip", kSamples + "/harbour-comic.cbz"},
                      Document{"Comic7z", kData + "/archive/pages.cb7"},
                      Document{"LegacyWordConverted", kData + "/doc/lo-pictures.doc"},
                      Document{"PdfPngAndTiff", kData + "/pdf/gs-images.pdf"},
                      Document{"PdfJpegJpeg2000Fax", kData + "/pdf/img2pdf.pdf"},
                      Document{"RtfWithBitmapHeaders", kData + "/rtf/hand-kinds.rtf"},
                      Document{"CompiledHelp", kData + "/chm/manual.chm"},
                      Document{"Flash", kData + "/swf/bitmapbuttons.swf"}),
    [](const auto& info) { return std::string(info.param.name); });

// A listing writes nothing the user sees and a filter removes what it leaves
// out, yet both report the digest the file of a real run has.
TEST(PictureDigests, ListedAndLeftOutPicturesCarryTheDigestOfARealRun) {
    glimmer::test::TempDir dir;
    const std::string document = kSamples + "/field-report.docx";
    std::map<std::string, std::string> real;  // source entry -> sha256
    const nlohmann::json written = Report({"--json", "-o", dir / "real", document});
    for (const auto& picture : written["documents"][0]["pictures"]) real[picture["source"]["entry"]] = picture["sha256"];
    ASSERT_GE(real.size(), 2u);

    std::map<std::string, std::string> listed;
    const nlohmann::json listing = Report({"--json", "--list", "-o", dir / "listed", document});
    for (const auto& picture : listing["documents"][0]["pictures"]) listed[picture["source"]["entry"]] = picture["sha256"];
    EXPECT_EQ(listed, real);
    EXPECT_FALSE(fs::exists(dir / "listed"));

    const nlohmann::json filtered = Report({"--json", "--types", "jpeg", "-o", dir / "filtered", document});
    std::map<std::string, std::string> both;
    for (const char* key : {"pictures", "left_out"})
        for (const auto& picture : filtered["documents"][0][key]) both[picture["source"]["entry"]] = picture["sha256"];
    EXPECT_FALSE(filtered["documents"][0]["left_out"].empty());
    EXPECT_EQ(both, real);
}

}  // namespace

namespace {

// The manifest of a run over every test document checks with the real
// sha256sum in the output folder, and lists each picture of the report once,
// with the report's digest, which is sha256sum's of the file.
TEST(PictureDigests, TheManifestOfARunOverTheTestDataChecks) {
    glimmer::test::TempDir dir;
    const nlohmann::json report =
        Report({"--json", "-q", "-o", dir / "out", "--manifest", dir / "out/SHA256SUMS", GLIMMERDOC_TEST_DATA});
    std::map<std::string, std::string> reported;  // path below out -> digest
    std::vector<std::string> files, digests;
    for (const auto& document : report["documents"])
        for (const auto& picture : document["pictures"]) {
            files.push_back(picture["path"]);
            digests.push_back(picture["sha256"]);
            reported[fs::relative(picture["path"].get<std::string>(), dir / "out").string()] = picture["sha256"];
        }
    ASSERT_GT(files.size(), 100u);
    EXPECT_EQ(digests, Sha256Sum(files));
    const ProgramRun check = glimmer::test::RunProgram(
        "/bin/sh", {"-c", "cd \"$1\" && sha256sum --strict -c SHA256SUMS", "sh", dir / "out"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    std::map<std::string, std::string> listed;
    for (const std::string& line : glimmer::test::Lines(glimmer::test::ReadFile(dir / "out/SHA256SUMS"))) {
        ASSERT_NE(line[0], '\\') << "no name here needs escaping: " << line;
        EXPECT_TRUE(listed.emplace(line.substr(66), line.substr(0, 64)).second) << "twice: " << line;
    }
    EXPECT_EQ(listed, reported);
}

}  // namespace
