/*
 * Checks the path from input documents to what the user reads: jobs built from paths, the folder
 * and image names they lead to, and the headline and log lines made once they end. The summary
 * tests skip extraction and go through Done, which puts a job straight into its finished or failed
 * state. Expected texts are compared whole, so a change of wording or punctuation in the messages
 * fails here. Each test builds its own jobs and allocators, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "ExtractionJob.h"
#include "NameAllocator.h"
#include "OutputPlacement.h"
#include "RunSummary.h"

using namespace glimmer;

namespace {

ExtractionJob Done(const std::string& name, std::int64_t count, bool failed) {
    ExtractionJob job;
    job.BaseName = name;
    // The count is set before the job ends either way, and a failed job keeps it: the batch row
    // with 3 images and a failure still adds them, 3 + 40000 = 40003.
    job.ImageCount = count;
    if (failed)
        FailJob(job, "test");
    else
        FinishJob(job);
    return job;
}

// The document number in a headline counts jobs that have images, failed or not. In the first row
// b.epub has none, so 5 + 7 = 12 images come from 2 documents; in the last row the failed job has
// 3 and is counted.
TEST(RunSummary, HeadlinesForBatches) {
    struct Case {
        std::vector<ExtractionJob> jobs;
        std::string headline;
    };
    std::vector<Case> cases = {
        {{Done("a.docx", 5, false), Done("b.epub", 0, true), Done("c.cbz", 7, false)},
         "12 images extracted from 2 documents! 1 errors occurred..."},
        {{Done("a", 0, false), Done("b", 0, false)}, "No images extracted..."},
        {{Done("a", 0, true), Done("b", 0, true)}, "No images extracted... 2 errors occurred..."},
        {{Done("a", 3, true), Done("b", 40000, false)}, "40003 images extracted from 2 documents! 1 errors occurred..."},
    };
    for (const Case& c : cases) {
        JobList jobs(c.jobs);
        RunSummary summary = SummarizeRun(jobs, true);
        EXPECT_EQ(summary.Headline, c.headline);
        EXPECT_TRUE(summary.ShowLogLink);
        EXPECT_FALSE(summary.ShowDestinationLink);
    }
    JobList three({Done("a.docx", 5, false), Done("b.epub", 0, true), Done("c.cbz", 7, false)});
    // Without a second argument the lines end in CR LF; the call further down passes a plain line
    // feed instead. The last line gets its ending too.
    EXPECT_EQ(JoinLogLines(SummarizeRun(three, true)),
              "[a.docx] 5 images extracted!\r\n[b.epub] A program error occurred...\r\n[c.cbz] 7 images extracted!\r\n");
    // A name that would rewrite the log's lines on screen is shown quoted.
    JobList hostile({Done("a\r[ok.docx] fine\033[2K.docx", 0, true), Done("b\nc.cbz", 1, false)});
    EXPECT_EQ(JoinLogLines(SummarizeRun(hostile, true), "\n"),
              "['a'$'\\r''[ok.docx] fine'$'\\033''[2K.docx'] A program error occurred...\n"
              "['b'$'\\n''c.cbz'] 1 image extracted!\n");
}

// What matters is the number of jobs, not the mode alone: a single job in batch mode still gets
// its own result as headline and no log link. The destination link needs a successful job with at
// least one image outside batch mode. A failure hides the count, even with 2 images out.
TEST(RunSummary, OneDocumentShowsItsOwnResult) {
    struct Case {
        ExtractionJob job;
        bool batchMode;
        std::string headline;
        bool destinationLink;
    };
    std::vector<Case> cases = {
        {Done("report", 1, false), false, "1 image extracted!", true},
        {Done("report", 0, false), false, "No images to extract...", false},
        {Done("report", 2, true), false, "A program error occurred...", false},
        {Done("report.docx", 2, false), true, "2 images extracted!", false},
    };
    for (const Case& c : cases) {
        RunSummary summary = SummarizeRun(JobList({c.job}), c.batchMode);
        EXPECT_EQ(summary.Headline, c.headline);
        EXPECT_EQ(summary.ShowDestinationLink, c.destinationLink) << c.headline;
        EXPECT_FALSE(summary.ShowLogLink);
    }
}

TEST(ResultText, CountsInWords) {
    EXPECT_EQ(ResultText(0), "No images to extract...");
    EXPECT_EQ(ResultText(1), "1 image extracted!");
    EXPECT_EQ(ResultText(12), "12 images extracted!");
}

TEST(JobBuilding, SingleDocumentAndBatchRules) {
    JobList single = BuildSingleDocumentJobList("/docs/report.docx", "/docs/", "report", 0);
    // Positions in a JobList start at 1, so at(1) is the first job.
    ASSERT_EQ(single.Count(), 1);
    EXPECT_EQ(single.at(1).OutputFolder, "/docs/");
    EXPECT_EQ(single.at(1).BaseName, "report");
    EXPECT_TRUE(single.at(1).ResultMessage.empty());

    // With 0 as second argument each job writes beside its document and the given folder is not
    // used; with 1, as below, that folder is taken as it stands. The last argument ends up in
    // FolderPerDocument.
    JobList sameFolder = BuildBatchJobList({"/in/scan.cbz", "/root.docx"}, 0, "/ignored", 1);
    ASSERT_EQ(sameFolder.Count(), 2);
    EXPECT_EQ(sameFolder.at(1).OutputFolder, "/in/");
    EXPECT_EQ(sameFolder.at(1).BaseName, "scan.cbz");
    EXPECT_EQ(sameFolder.at(1).FolderPerDocument, 1);
    EXPECT_EQ(sameFolder.at(2).OutputFolder, "/") << "a document in the root";
    EXPECT_EQ(sameFolder.at(2).BaseName, "root.docx");

    JobList chosen = BuildBatchJobList({"/in/scan.cbz"}, 1, "/out", 0);
    EXPECT_EQ(chosen.at(1).OutputFolder, "/out");
}

TEST(Placement, DestinationAndNames) {
    ExtractionJob job;
    job.OutputFolder = "/out";
    job.BaseName = "my.report";
    job.FolderPerDocument = 1;
    // The folder name loses what follows the last dot, while the prefix used in a shared folder
    // keeps the whole base name.
    EXPECT_EQ(DestinationFolder(job), "/out/my");
    EXPECT_EQ(ImageFileName(job, "image1.png"), "image1.png");
    job.FolderPerDocument = 0;
    EXPECT_EQ(DestinationFolder(job), "/out");
    EXPECT_EQ(ImageFileName(job, "image1.png"), "my.report-image1.png");
    job.OutputFolder = "";  // the root folder after its slash was dropped
    EXPECT_EQ(DestinationFolder(job) + "/x.png", "/x.png");
}

TEST(NameAllocator, CountersOnlyForNamesTheJobTook) {
    NameAllocator names;
    // The rows share one allocator, so their order matters. The second 001.jpg takes 001-2.jpg, so
    // a later request for that very name must become 001-2-2.jpg, and the next 001.jpg goes on to
    // 001-3.jpg. A leading dot does not start a suffix, and only the last dot of a.tar.gz does.
    std::vector<std::pair<std::string, std::string>> table = {
        {"001.jpg", "/o/001.jpg"},   {"001.jpg", "/o/001-2.jpg"}, {"001-2.jpg", "/o/001-2-2.jpg"},
        {"001.jpg", "/o/001-3.jpg"}, {"noext", "/o/noext"},       {"noext", "/o/noext-2"},
        {".hidden", "/o/.hidden"},   {".hidden", "/o/.hidden-2"}, {"a.tar.gz", "/o/a.tar.gz"},
        {"a.tar.gz", "/o/a.tar-2.gz"}};
    for (const auto& [name, expected] : table) EXPECT_EQ(names.Claim("/o", name), expected) << name;
    EXPECT_EQ(names.Claim("/other", "001.jpg"), "/other/001.jpg");

    // Thousands of one name: every one distinct, counted on from where it was.
    NameAllocator many;
    std::set<std::string> seen;
    // The first claim gets the bare name and counters begin at 2, so claim number 20000 ends in
    // -20000 if no number is skipped.
    for (int i = 0; i < 20000; ++i) seen.insert(many.Claim("/o", "image.png"));
    EXPECT_EQ(seen.size(), 20000u);
    EXPECT_TRUE(seen.count("/o/image-20000.png"));
}

TEST(NameAllocator, NamesTooLongAreCutOnACharacterBoundaryKeepingTheSuffix) {
    NameAllocator names(20);
    // "é" is two bytes: a cut inside it would leave half a character.
    // 20 bytes: 8 of stem, 8 kept for a counter, the suffix; the 8th byte
    // is the middle of the first "é", so the stem keeps 7.
    const std::string first = names.Claim("/o", "aaaaaaa\xc3\xa9\xc3\xa9\xc3\xa9zzzz.png");
    const std::string second = names.Claim("/o", "aaaaaaa\xc3\xa9\xc3\xa9\xc3\xa9yyyy.png");
    EXPECT_EQ(first, "/o/aaaaaaa.png");
    EXPECT_EQ(second, "/o/aaaaaaa-2.png") << "cut to the same stem, told apart by the counter";
    EXPECT_EQ(names.Claim("/o", "short.png"), "/o/short.png");
}

}  // namespace
