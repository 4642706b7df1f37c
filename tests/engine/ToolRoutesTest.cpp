// The Flash and compiled-help routes and the conversion step, with a fake
// console runner that plays the tools' part.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "ConsoleRunner.h"
#include "EngineRun.h"
#include "ExtractionEngine.h"
#include "OutputPlacement.h"
#include "SwfListing.h"
#include "EngineTestOptions.h"
#include "TestSupport.h"

using namespace glimmer;
namespace fs = std::filesystem;

namespace {

// Plays the external tools without starting a process. A call notes the bare tool name and then
// hands the arguments to the handler, which decides what files appear and what result comes back.
// Tests install a new runner before a scenario whose calls they count, so the count begins at
// zero.
class FakeRunner : public ConsoleRunner {
public:
    using Handler = std::function<ConsoleResult(const std::string& tool, const std::vector<std::string>& args)>;
    explicit FakeRunner(Handler handler) : handler_(std::move(handler)) {}
    ConsoleResult Run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingFolder) const override {
        // The lock is held until the handler has returned, so the handlers of one runner take
        // turns and may write to captured test variables without a lock of their own. A handler
        // must not call Run on the same runner, because std::mutex cannot be locked twice by one
        // thread.
        std::lock_guard<std::mutex> lock(mutex_);
        calls.push_back(fs::path(program).filename().string());
        // The program must come as a path whose parent equals the working folder: for
        // "/app/b2x/doc2x" that is "/app/b2x". A mismatch is reported, but the handler still runs.
        EXPECT_EQ(fs::path(program).parent_path().string(), workingFolder) << "tools run in their own folder";
        return handler_(fs::path(program).filename().string(), args);
    }
    // Bare tool names in the order of the calls. It is mutable because Run is const, and the tests
    // read it without the lock once the engine has returned.
    mutable std::vector<std::string> calls;

private:
    Handler handler_;
    mutable std::mutex mutex_;
};

// A normal end with status 0. The text goes into output, which for swfextract is either the
// listing or the "<id> <bytes>" lines; furtherText, where the fakes put a tool's complaints, stays
// empty.
ConsoleResult Ok(const std::string& output = "") {
    ConsoleResult r;
    r.status = 0;
    r.end = ConsoleEnd::Exited;
    r.output = output;
    return r;
}
// A normal end with status 1 and no text at all. With nothing printed, the tests expect the engine
// to make its own note from the status, such as "hh: ended with status 1".
ConsoleResult Fails() {
    ConsoleResult r;
    r.status = 1;
    r.end = ConsoleEnd::Exited;
    return r;
}

TEST(ReadSwfIds, ReadsTheListingLikeTheEngineAlwaysHas) {
    struct Case {
        const char* name;
        std::string listing;
        std::string keyword;
        std::vector<std::uint16_t> ids;
    };
    // The odd rows pin exact parsing rules. A missing number before the dash counts as 0, so "-5"
    // gives 0 to 5, while 9-4 gives nothing. Blanks vanish, so "1 2" reads as 12, and "3-4-9"
    // stops after its second number. The first "PNG" in the text is the one that counts, which is
    // why the title row yields 0 and not 7. Halves go to the even neighbour: 4.5 becomes 4 and 5.5
    // becomes 6.
    std::vector<Case> cases = {
        {"single and range", " [-p] 4 PNGs: ID(s) 4, 9-11\r\n", "PNG", {4, 9, 10, 11}},
        {"JPEG line", " [-j] 2 JPEGs: ID(s) 1, 5\r\n [-p] 1 PNG: ID(s) 3\r\n", "JPEG", {1, 5}},
        {"descending range", " [-p] 0 PNGs: ID(s) 9-4\r\n", "PNG", {}},
        {"leading dash", " [-p] 6 PNGs: ID(s) -5\r\n", "PNG", {0, 1, 2, 3, 4, 5}},
        {"earlier PNG counts", "PNG in a title\r\nxx\r\n [-p] 1 PNGs: ID(s) 7\r\n", "PNG", {0}},
        {"no keyword", " [-j] 1 JPEGs: ID(s) 3\r\n", "PNG", {}},
        {"no line end", " [-p] 2 PNGs: ID(s) 12, 13", "PNG", {12, 13}},
        {"blanks inside", " [-p] 1 PNGs: ID(s)  1 2 , 3-4-9 \r\n", "PNG", {12, 3, 4}},
        {"largest id", " [-p] 1 PNGs: ID(s) 65535\r\n", "PNG", {65535}},
        {"fraction", " [-p] 2 PNGs: ID(s) 4.5, 5.5\r\n", "PNG", {4, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSwfIds(c.listing, c.keyword), c.ids) << c.name;
    // 65535 is the largest value a 16-bit id can hold. One more must throw, as a silent wrap would
    // turn 65536 into object 0.
    EXPECT_THROW(ReadSwfIds(" [-p] 1 PNGs: ID(s) 65536\r\n", "PNG"), std::out_of_range);
}

// Documents and the output folder live under dir, while the engine's temporary files go to work.
// Keeping the two apart lets a test check that work is empty after a run. A test must set runner
// before it calls Run, since the engine is built from it there.
class ToolRoutes : public testing::Test {
protected:
    // With folderPerDocument 0 the pictures land directly in out with the base name as prefix,
    // such as "clip-4.png". With 1 they go into a folder named after the base name without its
    // suffix, so "clip.swf" gives "out/clip/4.png".
    ExtractionJob Run(const std::string& document, int folderPerDocument, const std::string& baseName = "clip") {
        // The tools are fakes, but the document must be there to be opened.
        if (!fs::exists(document)) test::WriteFile(document, "not read by the fake tools");
        return test::RunDocument(ExtractionEngine(test::TestOptions(work.str(), "/app", runner)),
                                 document, dir / "out", baseName, folderPerDocument);
    }
    test::TempDir dir;
    test::TempDir work;
    // Shared with the engine options, so the test can still read calls after the temporary engine
    // in Run is gone.
    std::shared_ptr<FakeRunner> runner;
};

// swfextract as the fake plays it: a listing, and -P|-J all DOC -d FOLDER -n
// PREFIX writing every object of the kind that the listing names (object 13
// cannot be decoded), one "<id> <bytes>" line each.
FakeRunner::Handler Swf(const std::string& listing) {
    // The listing is captured by value because the handler outlives this function. The document
    // alone as argument asks for the listing; the seven-argument form asks for the extraction.
    return [=](const std::string& tool, const std::vector<std::string>& args) {
        EXPECT_EQ(tool, "swfextract");
        if (args.size() == 1) return Ok(listing);
        if (args.size() == 7 && args[1] == "all" && args[3] == "-d" && args[5] == "-n") {
            const bool png = args[0] == "-P";
            ConsoleResult result = Ok();
            // The fake parses its own listing with the function under test elsewhere in this file,
            // so it writes the ids that ReadSwfIds finds there and the two cannot drift apart.
            for (std::uint16_t id : ReadSwfIds(listing, png ? "PNG" : "JPEG")) {
                // Object 13 sets status 1 and adds a complaint, but gets no file and no output
                // line. The loop goes on, so 12-14 still yields 12 and 14 together with a failing
                // status.
                if (id == 13) {
                    result.status = 1;
                    result.furtherText += "swfextract: object 13 cannot be decoded\n";
                    continue;
                }
                // The content is the switch followed by the id, such as "-J7". A test can tell
                // from the bytes which pass wrote a file, and the size in the output line is easy
                // to check.
                const std::string content = args[0] + std::to_string(id);
                test::WriteFile(args[4] + "/" + args[6] + std::to_string(id) + (png ? ".png" : ".jpg"), content);
                result.output += std::to_string(id) + " " + std::to_string(content.size()) + "\n";
            }
            return result;
        }
        // ADD_FAILURE records the failure and lets the function go on to its return; a fatal
        // ASSERT could not stand here, because the lambda returns a value.
        ADD_FAILURE() << "unexpected swfextract command";
        return Fails();
    };
}

// One JPEG and the four PNGs 4, 9, 10 and 11 make five pictures. PNG and JPEG are separate passes,
// and a pass is a listing call followed by an extraction call, hence four calls.
TEST_F(ToolRoutes, FlashPicturesByObjectId) {
    runner = std::make_shared<FakeRunner>(Swf(" [-j] 1 JPEGs: ID(s) 7\r\n [-p] 4 PNGs: ID(s) 4, 9-11\r\n"));
    ExtractionJob flat = Run(dir / "movie.swf", 0);
    EXPECT_EQ(flat.ImageCount, 5);
    EXPECT_EQ(flat.ResultMessage, "5 images extracted!");
    // The folder listing is sorted as text, so "clip-10.png" stands before "clip-4.png".
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"clip-10.png", "clip-11.png", "clip-4.png",
                                                                       "clip-7.jpg", "clip-9.png"}));
    EXPECT_EQ(test::ReadFile(dir / "out/clip-7.jpg"), "-J7");
    EXPECT_EQ(runner->calls.size(), 4u) << "a listing and one extraction run per pass";
    ASSERT_EQ(flat.Pictures.size(), 5u);
    // The listing names the JPEG line first, yet the first picture is PNG object 4: the PNG pass
    // runs before the JPEG pass. Its three bytes are the fake's "-P4".
    EXPECT_EQ(flat.Pictures[0].Source.ObjectId, 4);
    EXPECT_EQ(flat.Pictures[0].Bytes, 3u);
    EXPECT_EQ(flat.Pictures[0].MediaType, "image/png");

    ExtractionJob nested = Run(dir / "movie.swf", 1, "clip.swf");
    EXPECT_EQ(test::ListFolder(dir / "out/clip"),
              (std::vector<std::string>{"10.png", "11.png", "4.png", "7.jpg", "9.png"}));
}

// Three scenarios with falling success: some objects extracted gives Partial, no readable listing
// gives Damaged, and an id out of range gives Failed. HasError is set in the last one and stays
// false in the first.
TEST_F(ToolRoutes, FlashCountsOnlySuccessfulExtractions) {
    runner = std::make_shared<FakeRunner>(Swf(" [-p] 3 PNGs: ID(s) 12-14\r\n"));
    ExtractionJob job = Run(dir / "movie.swf", 0);
    EXPECT_EQ(job.ImageCount, 2) << "object 13 fails";
    EXPECT_FALSE(job.HasError);
    EXPECT_EQ(job.Status, JobStatus::Partial);
    // The first note is the tool's own line. The second comes from the engine, for an id that the
    // listing names and the extraction did not deliver.
    EXPECT_EQ(job.Notes, (std::vector<std::string>{"swfextract: object 13 cannot be decoded",
                                                   "object 13 could not be extracted; left out"}));

    // The folder left by the first scenario has to go, or the check below that no folder was made
    // would fail.
    fs::remove_all(dir / "out");
    runner = std::make_shared<FakeRunner>([](const std::string&, const std::vector<std::string>&) { return Fails(); });
    ExtractionJob broken = Run(dir / "broken.swf", 0);
    EXPECT_EQ(broken.ResultMessage, "No images to extract...");
    EXPECT_EQ(broken.Status, JobStatus::Damaged);
    EXPECT_EQ(broken.Notes, std::vector<std::string>{"swfextract: ended with status 1"})
        << "both passes fail their listing; the user is told once";
    EXPECT_FALSE(fs::exists(dir / "out")) << "no ids, no folder";

    // 70000 does not fit a 16-bit id, the case in which ReadSwfIds throws std::out_of_range. The
    // engine has to turn that into a failed job, as an exception leaving Run would end the test.
    runner = std::make_shared<FakeRunner>(Swf(" [-p] 1 PNGs: ID(s) 70000\r\n"));
    ExtractionJob hostile = Run(dir / "hostile.swf", 0);
    EXPECT_TRUE(hostile.HasError);
    EXPECT_EQ(hostile.ResultMessage, "A program error occurred...");
    EXPECT_EQ(hostile.Status, JobStatus::Failed);
}

// hh as the fake plays it: -decompile -pictures FOLDER/ DOC writes the
// files given (pages and TIFFs too, as an hh without -pictures would: the
// route still keeps only the pictures).
FakeRunner::Handler Hh(const std::vector<std::pair<std::string, std::string>>& files) {
    // The files are captured by value, since the handler lives on in the runner. A missing
    // argument makes at() throw instead of reading past the end.
    return [=](const std::string& tool, const std::vector<std::string>& args) {
        EXPECT_EQ(tool, "hh");
        EXPECT_EQ(args.at(0), "-decompile");
        EXPECT_EQ(args.at(1), "-pictures");
        // The fake appends names such as "images/icons/x.png" to this argument directly, so
        // without the closing slash the files would land beside the folder.
        EXPECT_EQ(args.at(2).back(), '/');
        for (const auto& [name, content] : files) test::WriteFile(args.at(2) + name, content);
        return Ok();
    };
}

TEST_F(ToolRoutes, HelpPicturesAreMovedAndTheUnpackingFolderGoes) {
    runner = std::make_shared<FakeRunner>(Hh({{"page.htm", "<html/>"},
                                              {"images/logo.gif", "logo"},
                                              {"images/icons/x.png", "x"},
                                              {"images/scan.tif", "tiff"},
                                              {"images/.hidden.png", "h"},
                                              {"other/logo.gif", "second logo"}}));
    ExtractionJob flat = Run(dir / "manual.chm", 0, "manual");
    // Six files are unpacked; page.htm and scan.tif are dropped, which leaves four.
    EXPECT_EQ(flat.ImageCount, 4);
    EXPECT_EQ(flat.ResultMessage, "4 images extracted!");
    EXPECT_EQ(flat.Status, JobStatus::Ok);
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"manual-.hidden.png", "manual-logo-2.gif",
                                                                       "manual-logo.gif", "manual-x.png"}))
        << "the output folder is created; a second logo.gif gets a counter; a name with a leading dot "
           "is a picture like any other";
    ASSERT_EQ(flat.Pictures.size(), 4u);
    // The tool wrote this file fifth, yet it comes first: the order fits a sort by path, where "."
    // stands before letters. That also explains why images/logo.gif keeps its name and
    // other/logo.gif gets the counter.
    EXPECT_EQ(flat.Pictures[0].Source.Entry, "/images/.hidden.png");
    EXPECT_EQ(flat.Pictures[0].Bytes, 1u);
    EXPECT_EQ(flat.Pictures[0].MediaType, "image/png");
    EXPECT_EQ(test::ReadFile(dir / "out/manual-logo.gif"), "logo");
    EXPECT_EQ(test::ReadFile(dir / "out/manual-logo-2.gif"), "second logo");
    EXPECT_EQ(test::ListFolder(work.path()), std::vector<std::string>{}) << "nothing left in the work folder";

    ExtractionJob again = Run(dir / "manual.chm", 0, "manual");
    EXPECT_EQ(again.ImageCount, 4) << "a second run replaces its own pictures";

    ExtractionJob nested = Run(dir / "manual.chm", 1, "manual.chm");
    EXPECT_EQ(test::ListFolder(dir / "out/manual"),
              (std::vector<std::string>{".hidden.png", "logo-2.gif", "logo.gif", "x.png"}));
}

TEST_F(ToolRoutes, HelpFileThatUnpacksNothing) {
    runner = std::make_shared<FakeRunner>([](const std::string&, const std::vector<std::string>&) { return Fails(); });
    ExtractionJob job = Run(dir / "broken.chm", 0);
    EXPECT_EQ(job.ResultMessage, "No images to extract...");
    EXPECT_FALSE(job.HasError);
    EXPECT_EQ(job.Status, JobStatus::Damaged);
    EXPECT_EQ(job.Notes, std::vector<std::string>{"hh: ended with status 1"});
}

// A converter as the fake plays it: writes a ZIP with one picture at its output.
FakeRunner::Handler Converter(bool writes) {
    return [=](const std::string& tool, const std::vector<std::string>& args) {
        const std::string& out = args.back();
        // The picture sits under OEBPS for the EPUB converter and under word/media for the others,
        // ppt2x included. Its bytes are the tool's name.
        if (writes) test::WriteZip(out, {{tool == "fb2toepub" ? "OEBPS/cover.jpg" : "word/media/image1.png", tool}});
        return writes ? Ok() : Fails();
    };
}

TEST_F(ToolRoutes, LegacyDocumentsAreConvertedThenHarvestedAndTheConversionRemoved) {
    struct Case {
        std::string document;
        std::string tool;
        std::string converted;
    };
    // The rows fix the choice of tool and output suffix. "OLD.DOC" shows that case does not
    // matter, .dot becomes .dotx, and both .pps and .pot become .pptx.
    for (const Case& c : std::vector<Case>{{"OLD.DOC", "doc2x", "glimmerdoc_tmp.docx"},
                                           {"t.dot", "doc2x", "glimmerdoc_tmp.dotx"},
                                           {"show.pps", "ppt2x", "glimmerdoc_tmp.pptx"},
                                           {"s.pot", "ppt2x", "glimmerdoc_tmp.pptx"},
                                           {"book.fb2", "fb2toepub", "glimmerdoc_tmp.epub"}}) {
        std::vector<std::string> seenOutputs;
        // The lambda refers to seenOutputs of this round, so the runner must not be used after the
        // round ends. It wraps Converter just to note the output path, which the job itself does
        // not report.
        runner = std::make_shared<FakeRunner>([&](const std::string& tool, const std::vector<std::string>& args) {
            seenOutputs.push_back(args.back());
            return Converter(true)(tool, args);
        });
        ExtractionJob job = Run(dir / c.document, 1, c.document);
        EXPECT_EQ(runner->calls, std::vector<std::string>{c.tool}) << c.document;
        ASSERT_EQ(seenOutputs.size(), 1u);
        EXPECT_EQ(fs::path(seenOutputs[0]).filename(), c.converted);
        EXPECT_EQ(job.DocumentPath, dir / c.document) << "the job keeps the document the user named";
        EXPECT_EQ(job.ImageCount, 1) << c.document;
        EXPECT_FALSE(fs::exists(seenOutputs[0])) << "the converted document is removed";
    }
    EXPECT_EQ(test::ListFolder(work.path()), std::vector<std::string>{});
}

TEST_F(ToolRoutes, AConverterThatWritesNothingMeansNoImages) {
    runner = std::make_shared<FakeRunner>(Converter(false));
    ExtractionJob job = Run(dir / "old.doc", 0);
    EXPECT_EQ(job.ResultMessage, "No images to extract...");
    EXPECT_FALSE(job.HasError);
    EXPECT_EQ(job.Status, JobStatus::Damaged);
    EXPECT_EQ(job.Notes, std::vector<std::string>{"doc2x: ended with status 1"})
        << "the converter's failure is told, and no second note about the missing archive";

    runner = std::make_shared<FakeRunner>([](const std::string&, const std::vector<std::string>&) {
        ConsoleResult r = Fails();
        // The first line already begins with the tool's name and is kept as it is; the second
        // lacks it and gets "fb2toepub: " put in front.
        r.furtherText = "fb2toepub: book.fb2: damaged FictionBook\nmore detail";
        return r;
    });
    EXPECT_EQ(Run(dir / "book.fb2", 0).Notes,
              (std::vector<std::string>{"fb2toepub: book.fb2: damaged FictionBook", "fb2toepub: more detail"}))
        << "every line the tool printed is a note";

    // This converter would deliver a picture if it were called, so an empty result shows that the
    // last suffix, .bak, decides.
    runner = std::make_shared<FakeRunner>(Converter(true));
    ExtractionJob notLegacy = Run(dir / "a.doc.bak", 0);
    EXPECT_TRUE(runner->calls.empty()) << "a.doc.bak is no legacy document";
    EXPECT_EQ(notLegacy.ResultMessage, "No images to extract...");
    EXPECT_EQ(notLegacy.Status, JobStatus::Unsupported);
}

TEST_F(ToolRoutes, TheErrorPathKeepsTheConvertedDocument) {
    // With a plain file named "out" in the way, the folder "out/clip" cannot be made. The
    // conversion has succeeded by then, so the failure comes while the pictures are being placed.
    test::WriteFile(dir / "out", "a file where the output folder should be");
    runner = std::make_shared<FakeRunner>(Converter(true));
    ExtractionJob job = Run(dir / "old.doc", 1);
    EXPECT_TRUE(job.HasError);
    EXPECT_EQ(job.Status, JobStatus::Failed);
    EXPECT_EQ(test::ListFolder(work.path(), true).size(), 1u) << "the converted document stays for inspection";
}

}  // namespace

namespace {

const std::string kCompoundFileHead("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

TEST_F(ToolRoutes, DocumentsAreReadByWhatTheyAreNotTheirSuffix) {
    // A password-protected Office package is a compound file: the converter
    // of its family recognises it.
    struct Case {
        std::string document;
        std::string tool;
    };
    for (const Case& c : std::vector<Case>{{"locked.docx", "doc2x"}, {"locked.xlsx", "doc2x"}, {"locked.pptx", "ppt2x"}}) {
        // Eight signature bytes and 504 zeros make 512, the size of a compound file's header
        // block.
        test::WriteFile(dir / c.document, kCompoundFileHead + std::string(504, '\0'));
        std::vector<std::string> notices;
        runner = std::make_shared<FakeRunner>([&](const std::string& tool, const std::vector<std::string>&) {
            ConsoleResult r = Fails();
            // Status 1 stands for damage in the other tests; status 3 with this message must end
            // as Encrypted, with exactly one notice for the document.
            r.status = 3;
            r.furtherText = tool + ": " + c.document + ": the document is encrypted (password protected)\n";
            return r;
        });
        EngineOptions options = test::TestOptions(
            work.str(), "/app", runner, [&](const ExtractionJob&, const std::string& m) { notices.push_back(m); });
        const ExtractionJob job =
            test::RunDocument(ExtractionEngine(options), dir / c.document, dir / "out", c.document);
        EXPECT_EQ(runner->calls, std::vector<std::string>{c.tool}) << c.document;
        EXPECT_EQ(job.Status, JobStatus::Encrypted) << c.document;
        EXPECT_TRUE(job.PasswordRequested);
        EXPECT_EQ(notices, std::vector<std::string>{"Password protected documents are not yet supported..."});
        EXPECT_EQ(job.ResultMessage, "No images to extract...");
        EXPECT_FALSE(job.HasError);
    }

    // A .docx saved under the old suffix goes straight to the container route.
    runner = std::make_shared<FakeRunner>(Converter(true));
    // Written before Run, whose placeholder goes only to a path that does not exist yet, so the
    // ZIP content stays in place.
    test::WriteZip(dir / "new.doc", {{"word/media/image1.png", "png"}});
    ExtractionJob modern = Run(dir / "new.doc", 0, "new.doc");
    EXPECT_TRUE(runner->calls.empty());
    EXPECT_EQ(modern.Status, JobStatus::Ok);
    EXPECT_EQ(modern.ImageCount, 1);
}

TEST_F(ToolRoutes, AToolsEndSaysWhatBecameOfTheDocument) {
    struct Case {
        const char* name;
        ConsoleResult result;
        bool writesPackage;
        JobStatus status;
        bool hasError;
        std::vector<std::string> notes;
    };
    // err is what the tool printed, runnerText what the runner says about the process. Both are
    // expected among the notes, with the tool's name in front.
    auto result = [](ConsoleEnd end, int status, std::string err, std::string runnerText = "") {
        ConsoleResult r;
        r.end = end;
        r.status = status;
        r.furtherText = std::move(err);
        r.errorText = std::move(runnerText);
        return r;
    };
    // The rows separate trouble of the document from trouble of the machine. Status 1 with a
    // package, a signal or a timeout leaves HasError false, while status 4 and a tool that cannot
    // start set it and give Failed. Text alone is a note and does not change Ok.
    std::vector<Case> cases = {
        {"damaged, readable part written", result(ConsoleEnd::Exited, 1, "doc2x: old.doc: picture 2 points outside its stream; left out\n"),
         true, JobStatus::Partial, false, {"doc2x: old.doc: picture 2 points outside its stream; left out"}},
        {"killed by a signal", result(ConsoleEnd::Signalled, -1, "", "/app/b2x/doc2x was ended by signal 11"), false,
         JobStatus::Damaged, false, {"doc2x: /app/b2x/doc2x was ended by signal 11"}},
        {"timed out", result(ConsoleEnd::TimedOut, -1, "", "/app/b2x/doc2x did not finish within 120 s and was ended"),
         false, JobStatus::Damaged, false, {"doc2x: /app/b2x/doc2x did not finish within 120 s and was ended"}},
        {"cannot write", result(ConsoleEnd::Exited, 4, "doc2x: cannot write the package: No space left on device\n"),
         false, JobStatus::Failed, true, {"doc2x: cannot write the package: No space left on device"}},
        {"missing tool", result(ConsoleEnd::CannotStart, -1, "", "cannot start /app/b2x/doc2x: No such file or directory"),
         false, JobStatus::Failed, true, {"doc2x: cannot start /app/b2x/doc2x: No such file or directory"}},
        {"warnings only", result(ConsoleEnd::Exited, 0, "doc2x: old.doc: an unused picture entry; left out\n"), true,
         JobStatus::Ok, false, {"doc2x: old.doc: an unused picture entry; left out"}},
    };
    for (const Case& c : cases) {
        runner = std::make_shared<FakeRunner>([&](const std::string& tool, const std::vector<std::string>& args) {
            // Converter is called just for the package it writes; its result is dropped in favour
            // of the one from the table.
            if (c.writesPackage) Converter(true)(tool, args);
            return c.result;
        });
        ExtractionJob job = Run(dir / "old.doc", 0, "old.doc");
        // Names are compared instead of enum values so that a failure prints readable words.
        EXPECT_EQ(JobStatusName(job.Status), JobStatusName(c.status)) << c.name;
        EXPECT_EQ(job.HasError, c.hasError) << c.name;
        EXPECT_EQ(job.ResultMessage, c.hasError ? "A program error occurred..." : ResultText(job.ImageCount)) << c.name;
        EXPECT_EQ(job.Notes, c.notes) << c.name;
    }
}

TEST_F(ToolRoutes, AStopEndsTheDocumentAndKeepsWhatIsComplete) {
    // The options hold a pointer to this flag, so it must outlive the engine run.
    std::atomic<bool> stop{false};
    runner = std::make_shared<FakeRunner>([&](const std::string& tool, const std::vector<std::string>& args) {
        if (args.size() == 1) return Swf(" [-p] 3 PNGs: ID(s) 1-3\r\n [-j] 1 JPEGs: ID(s) 4\r\n")(tool, args);
        // The user stops while the tool writes: the runner ends it after
        // its first object.
        test::WriteFile(args[4] + "/" + args[6] + "1.png", "one");
        stop = true;
        ConsoleResult r;
        r.end = ConsoleEnd::Stopped;
        // Object 1 with three bytes, the length of "one". The listing promised 1-3, but this line
        // and the file vouch for object 1 alone, so one picture is kept.
        r.output = "1 3\n";
        r.errorText = "/app/SWFTools/swfextract was stopped";
        return r;
    });
    // This test builds its own options to pass the stop flag and so bypasses the fixture's Run,
    // which would have made the document.
    test::WriteFile(dir / "movie.swf", "movie");
    EngineOptions options = test::TestOptions(work.str(), "/app", runner, {}, &stop);
    const ExtractionJob job =
        test::RunDocument(ExtractionEngine(options), dir / "movie.swf", dir / "out", "clip");
    EXPECT_EQ(job.Status, JobStatus::Stopped);
    EXPECT_EQ(job.ImageCount, 1) << "the complete picture is kept";
    EXPECT_EQ(job.Notes, std::vector<std::string>{}) << "a stop is no trouble of the document";
    EXPECT_EQ(runner->calls.size(), 2u) << "the JPEG pass is not begun";
    EXPECT_EQ(test::ListFolder(dir / "out"), std::vector<std::string>{"clip-1.png"});
}

}  // namespace
