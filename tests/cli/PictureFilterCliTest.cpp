// --list and the picture filter, end to end through the built program and
// the real converter tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using glimmer::test::TempDir;
using nlohmann::json;

// Each call is one complete run of the built program, whose path comes from the GLIMMERDOC_CLI
// macro. The tests read the exit code, the standard output and the error output of the result
// apart from each other.
glimmer::test::ProgramRun Cli(const std::vector<std::string>& args) {
    return glimmer::test::RunProgram(GLIMMERDOC_CLI, args);
}

// The name may hold a subfolder, as "doc/lo-pictures.doc" does, since it is only joined to the
// folder with a slash.
std::string Sample(const std::string& name) { return std::string(GLIMMERDOC_SAMPLES) + "/" + name; }
std::string Data(const std::string& name) { return std::string(GLIMMERDOC_TEST_DATA) + "/" + name; }

// One document of each route: ZIP containers, a legacy Word document, a
// Flash movie and compiled help.
std::vector<std::string> EveryRoute() {
    // The order counts: the listing test matches documents[d] with entry d of each report, so the
    // reports must keep the order of the arguments.
    return {Sample("field-report.docx"), Sample("travel-notes.odt"), Data("doc/lo-pictures.doc"),
            Data("swf/bitmapbuttons.swf"), Data("chm/manual.chm")};
}

// Documents inside documents, and documents whose pictures carry slides,
// sheets, parts, spine places and unused media.
std::vector<std::string> EmbeddedAndPlaced() {
    return {Data("embedded/report-with-sheet.docx"), Data("embedded/deck-with-document.pptx"),
            Data("embedded/report-with-sheet.odt"),  Data("embedded/report-with-deck.doc"),
            Data("provenance/slides.pptx"),          Data("provenance/sheets.xlsx"),
            Data("provenance/parts.docx"),           Data("provenance/chapters.epub"),
            Data("embedded/deck-with-report.ppt"),   Data("provenance/legacy-slides.ppt"),
            Data("provenance/legacy-parts.doc")};
}

// What a picture's entry says apart from what only a listing reads from the
// picture itself (its pixel size): name, source, type and where it came from.
json WithoutPixels(json picture) {
    // The picture is taken by value, so the caller's report keeps its sizes. Erasing a key that is
    // absent does nothing, so a vector picture without a size passes through unchanged.
    picture.erase("width");
    picture.erase("height");
    return picture;
}

struct ListCase {
    const char* name;
    // A function and not a finished list: the paths are put together when the test runs, and two
    // cases can share one set of documents.
    std::vector<std::string> (*documents)();
    bool folderPerDocument;
    bool embedded;  // some pictures come from embedded documents
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListCli : public testing::TestWithParam<ListCase> {
protected:
    // GoogleTest builds a new fixture for every case, so "out" does not exist when a case begins.
    TempDir dir;
};

// The listing has to run first: only then does the missing output folder prove that it wrote
// nothing. The real run follows with the same arguments, and its report and files are the measure
// for what the listing promised.
TEST_P(ListCli, NamesWhatTheWrittenRunWritesAndWritesNothing) {
    std::vector<std::string> args = {"--json", "-j", "2", "-o", dir / "out"};
    if (GetParam().folderPerDocument) args.push_back("-f");
    const std::vector<std::string> documents = GetParam().documents();
    args.insert(args.end(), documents.begin(), documents.end());

    // The two runs differ in --list alone, so any difference between their reports comes from that
    // option. Here it follows the document paths, so options must be accepted after them too.
    std::vector<std::string> listArgs = args;
    listArgs.push_back("--list");
    const glimmer::test::ProgramRun listed = Cli(listArgs);
    // Fatal, because a failed run may print no JSON and the parse below would then throw and hide
    // the error text.
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << "not even the output folder is made";
    const json list = json::parse(listed.out);
    EXPECT_EQ(list["list_only"], true);

    const glimmer::test::ProgramRun written = Cli(args);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const json real = json::parse(written.out);
    EXPECT_EQ(real["list_only"], false);

    EXPECT_EQ(list["totals"]["images"], real["totals"]["images"]);
    // Two empty reports would agree with each other as well. This keeps the comparison from
    // passing on nothing.
    EXPECT_GT(list["totals"]["images"].get<int>(), 10);
    // Both sizes are fatal checks since the loop indexes the two arrays with the same d, and
    // reading a const json array past its end is undefined.
    ASSERT_EQ(list["documents"].size(), documents.size());
    ASSERT_EQ(real["documents"].size(), documents.size());
    int fromEmbedded = 0;
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const json& listedDoc = list["documents"][d];
        const json& realDoc = real["documents"][d];
        EXPECT_EQ(listedDoc["files"], realDoc["files"]) << documents[d];
        ASSERT_EQ(listedDoc["pictures"].size(), realDoc["pictures"].size()) << documents[d];
        for (std::size_t p = 0; p < listedDoc["pictures"].size(); ++p) {
            const json& picture = listedDoc["pictures"][p];
            const std::string path = picture["path"];
            // The whole entries are compared, so a key that only one of the runs writes fails
            // here, not just a differing value. The pixel size is the one difference allowed.
            EXPECT_EQ(WithoutPixels(picture), realDoc["pictures"][p]) << documents[d];
            // The path comes from the listing but the file from the second run. A wrong name makes
            // file_size throw, which fails the test too.
            EXPECT_EQ(picture["bytes"], fs::file_size(path)) << path;
            // Every format here but the vector ones gives its pixel size.
            const std::string type = picture["media_type"];
            if (type != "image/wmf" && type != "image/emf" && type != "image/svg+xml") {
                // The default of 0 makes a missing width fail in the same way as a width of zero.
                EXPECT_GT(picture.value("width", 0), 0) << path;
                EXPECT_GT(picture.value("height", 0), 0) << path;
            }
            EXPECT_FALSE(realDoc["pictures"][p].contains("width")) << "a plain run reads no header";
            // A picture that lies directly in the document may have no "inside" key; the empty
            // array stands in for it, so it is not counted.
            if (!picture.value("inside", json::array()).empty()) ++fromEmbedded;
        }
    }
    if (GetParam().embedded) {
        // An exact count, as a lower bound would not notice a picture listed twice. Both cases
        // that use EmbeddedAndPlaced expect the same 4, with or without a folder per document.
        EXPECT_EQ(fromEmbedded, 4) << "the embedded documents' pictures are listed";
    }
}

// Two sets of documents times two folder layouts. The names become part of the test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Documents, ListCli,
    testing::Values(ListCase{"EveryRouteInOneFolder", EveryRoute, false, false},
                    ListCase{"EveryRouteFolderPerDocument", EveryRoute, true, false},
                    ListCase{"EmbeddedAndPlacedInOneFolder", EmbeddedAndPlaced, false, true},
                    ListCase{"EmbeddedAndPlacedFolderPerDocument", EmbeddedAndPlaced, true, true}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(ListCliText, PrintsATablePerDocumentAndSaysNothingWasWritten) {
    TempDir dir;
    const glimmer::test::ProgramRun r =
        Cli({"--list", "-o", dir / "out", Sample("field-report.docx"), Data("swf/DefineBitsLossless.swf")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = glimmer::test::Lines(r.out);
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "[field-report.docx] 2 images to extract");
    // rfind with position 0 can match only at the start of the line, so a result of 0 means that
    // the line begins with this text.
    EXPECT_EQ(lines[1].rfind("  NAME ", 0), 0u) << lines[1];
    for (const char* column : {"SOURCE", "BYTES", "TYPE", "PIXELS", "WHERE"})
        EXPECT_NE(lines[1].find(column), std::string::npos) << column;
    EXPECT_EQ(lines[1].find("NOTE"), std::string::npos) << "no picture left out, no note column";
    EXPECT_EQ(lines[2].rfind("  " + (dir / "out/field-report.docx-image1.jpeg") + "  word/media/image1.jpeg ", 0), 0u)
        << lines[2];
    EXPECT_NE(lines[2].find(" image/jpeg "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find('\t'), std::string::npos);
    // The columns line up: each starts where the header's does.
    EXPECT_EQ(lines[2].find(" image/jpeg") + 1, lines[1].find("TYPE"));
    EXPECT_EQ(lines[3].find(" image/png") + 1, lines[1].find("TYPE"));
    EXPECT_EQ(lines[4], "[DefineBitsLossless.swf] 1 image to extract");
    EXPECT_EQ(lines[6].rfind("  " + (dir / "out/DefineBitsLossless.swf-1.png") + "  object 1 ", 0), 0u) << lines[6];
    EXPECT_EQ(lines[7], "3 images to extract from 2 documents; nothing was written");
    EXPECT_FALSE(fs::exists(dir / "out"));

    // A document that cannot be read says so as a run does, not that it holds
    // no picture.
    const glimmer::test::ProgramRun locked = Cli({"--list", "-o", dir / "out", Data("pdf/encrypted-user.pdf")});
    // A document that could not be read gives 1, unlike the wrong option values further down,
    // which give 2.
    EXPECT_EQ(locked.exitCode, 1) << locked.err;
    EXPECT_EQ(glimmer::test::Lines(locked.out).at(0),
              "[encrypted-user.pdf] encrypted: the PDF is encrypted and needs a password")
        << locked.out;
}

// Each option of the filter through the program, on the sample report: its
// JPEG of 3393 bytes and its PNG of 4056 bytes.
struct FilterCase {
    const char* name;
    std::vector<std::string> options;
    // Pictures of the two in the sample that pass the filter; the test takes the number left out
    // as 2 minus this.
    int kept;
    // An empty object, not null, when nothing is left out, since it is compared with the report as
    // it stands.
    json leftOut;  // the counts by reason
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterCli : public testing::TestWithParam<FilterCase> {};

// Runs the same options twice, once for the JSON report and once for the text. The folder is
// counted between the two runs, so the files of the second cannot change the count.
TEST_P(FilterCli, LeavesOutAndCountsByReason) {
    const FilterCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = {"-o", dir / "out", Sample("field-report.docx")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    const glimmer::test::ProgramRun r = Cli(jsonArgs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json report = json::parse(r.out);
    const json& doc = report["documents"][0];
    EXPECT_EQ(doc["image_count"], c.kept);
    EXPECT_EQ(doc["left_out_counts"], c.leftOut);
    // With a single document the totals must equal that document's own counts.
    EXPECT_EQ(report["totals"]["left_out"], c.leftOut);
    EXPECT_EQ(glimmer::test::ListFolder(dir / "out").size(), static_cast<std::size_t>(c.kept));
    for (const json& left : doc["left_out"]) {
        // An entry left out still names a path, the one it would have had, and no file may be
        // there.
        EXPECT_FALSE(fs::exists(left["path"].get<std::string>())) << left;
        EXPECT_TRUE(c.leftOut.contains(left["reason"].get<std::string>())) << left;
    }

    // The text says how many were left out, per document and in all.
    const glimmer::test::ProgramRun text = Cli(args);
    // With one picture kept the tail is " (1 left out)"; with both kept it is empty.
    const int leftOut = 2 - c.kept;
    const std::string tail = leftOut ? " (" + std::to_string(leftOut) + " left out)" : "";
    EXPECT_NE(text.out.find("[field-report.docx] "), std::string::npos);
    EXPECT_NE(text.out.find(tail + "\n"), std::string::npos) << text.out;
    // The bracket after the words picks out the closing summary, as in "2 pictures left out
    // (duplicate: 2)". The per-document tail has its bracket before the number and does not match.
    EXPECT_EQ(text.out.find("left out (") != std::string::npos, leftOut > 0) << text.out;
}

// A minimum of 3500 drops the JPEG (3393) and keeps the PNG (4056). "4k" drops both, so k must
// mean 1024: 4056 is below 4096 but not below 4000. In ReasonsTogether the JPEG fails on type and
// on size yet counts once, under type, while the PNG passes the type and counts under size.
INSTANTIATE_TEST_SUITE_P(
    Options, FilterCli,
    testing::Values(FilterCase{"NoFilter", {}, 2, json::object()},
                    FilterCase{"TypesByAlias", {"--types", "jpg"}, 1, {{"type", 1}}},
                    FilterCase{"TypesTwo", {"--types", "PNG, image/jpeg"}, 2, json::object()},
                    FilterCase{"MinSizeInBytes", {"--min-size", "3500"}, 1, {{"size", 1}}},
                    FilterCase{"MinSizeWithSuffix", {"--min-size", "4k"}, 0, {{"size", 2}}},
                    FilterCase{"MinPixels", {"--min-pixels", "5000x1"}, 0, {{"pixels", 2}}},
                    FilterCase{"MinPixelsOneNumber", {"--min-pixels", "1"}, 2, json::object()},
                    FilterCase{"ReasonsTogether", {"--types", "png", "--min-size", "5k"}, 0, {{"type", 1}, {"size", 1}}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// Copies of one document, processed at once: each content is written once,
// and every copy left out points at a file that holds its bytes.
TEST(DedupCli, WritesEachContentOnceAcrossDocumentsAndWorkers) {
    TempDir dir;
    // Four workers for four documents, so copies of the same picture can be in work at the same
    // moment.
    std::vector<std::string> args = {"--json", "--dedup", "-j", "4", "-o", dir / "out"};
    for (const char* folder : {"a", "b", "c", "d"}) {
        fs::create_directories(dir / folder);
        fs::copy_file(Sample("field-report.docx"), dir / (std::string(folder) + "/report.docx"));
        args.push_back(dir / (std::string(folder) + "/report.docx"));
    }
    const glimmer::test::ProgramRun r = Cli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json report = json::parse(r.out);
    EXPECT_EQ(report["totals"]["images"], 2);
    // Four copies with two pictures each make 8; 2 are kept and 6 are left out.
    EXPECT_EQ(report["totals"]["left_out"], json({{"duplicate", 6}}));
    EXPECT_EQ(glimmer::test::ListFolder(dir / "out").size(), 2u);
    // Which copy gets to keep a picture depends on the timing of the workers, and the two pictures
    // may be kept by different documents. The map therefore finds the keeper by the entry name
    // inside the archive, which is the same in every copy.
    std::map<std::string, std::string> keptBySource;
    for (const json& doc : report["documents"])
        for (const json& picture : doc["pictures"]) keptBySource[picture["source"]["entry"]] = picture["path"];
    ASSERT_EQ(keptBySource.size(), 2u);
    for (const json& doc : report["documents"])
        for (const json& left : doc["left_out"]) {
            EXPECT_EQ(left["reason"], "duplicate");
            // An entry that nobody kept would look up as an empty string and so fail the
            // comparison.
            EXPECT_EQ(left["duplicate_of"], keptBySource[left["source"]["entry"]]) << left;
            EXPECT_TRUE(fs::exists(left["duplicate_of"].get<std::string>()));
        }

    // One worker: the first document in the order of the inputs keeps them.
    const glimmer::test::ProgramRun one = Cli({"-v", "--dedup", "-j", "1", "-o", dir / "one", dir / "a/report.docx",
                                               dir / "b/report.docx"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // With one worker the outcome is fixed, so the text can be checked word for word. The second
    // report.docx is named apart as "report (2).docx" even though it writes no file.
    EXPECT_NE(one.out.find("[report (2).docx] No images to extract... (2 left out)\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("bytes), left out: duplicate of " + (dir / "one/report.docx-image1.jpeg") + "\n"),
              std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("2 pictures left out (duplicate: 2)\n"), std::string::npos) << one.out;
}

TEST(FilterCliUsage, WrongValuesAreUsageErrors) {
    TempDir dir;
    // The second member is a part of the error text, not all of it. " , " holds only blanks and a
    // comma, so no word remains; for "ten" only the option's name is asked for.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--types", "png,bogus"}, "--types: 'bogus' names no picture type; the words are jpeg (jpg), png"},
        {{"--types", " , "}, "--types: no type given"},
        {{"--min-pixels", "10x"}, "--min-pixels: '10x' is no pixel size"},
        {{"--min-pixels", "axb"}, "--min-pixels: 'axb' is no pixel size"},
        {{"--min-size", "ten"}, "--min-size"},
    };
    for (const auto& [options, message] : cases) {
        std::vector<std::string> args = {"-o", dir / "out", Sample("field-report.docx")};
        args.insert(args.end(), options.begin(), options.end());
        const glimmer::test::ProgramRun r = Cli(args);
        EXPECT_EQ(r.exitCode, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // The sample document is valid, so a folder here would mean that work began before the
        // options were checked.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    const glimmer::test::ProgramRun help = Cli({"--help"});
    for (const char* option : {"--list ", "--types LIST", "--min-size SIZE", "--min-pixels WxH", "--dedup"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
