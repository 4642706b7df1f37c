/*
 * Checks the ZIP reader on small archives that each test writes into a temporary folder of its
 * own. The calls build on one another: setZipFile names the archive, Directory fills the entry
 * list, and only then can entries be asked about, deselected or unpacked. Entries are numbered
 * from 1 in archive order. In these tests Unzip gives true when an entry was refused or an
 * existing file kept, and false when nothing stood in the way.
 */
#include <gtest/gtest.h>

#include "CUnzip.h"
#include "TestSupport.h"

using namespace glimmer;
using test::ZipEntry;

namespace {

TEST(CUnzip, ListsFileEntriesInArchiveOrderCutAtTheLastSlash) {
    test::TempDir dir;
    std::string zip = dir / "a.zip";
    // The folder entry "word/media/" takes no number, so five entries give four files and
    // image1.png is number 2, not 3.
    test::WriteZip(zip, {{"word/document.xml", "<x/>"},
                         {"word/media/", ""},
                         {"word/media/image1.png", test::PictureBytes("1")},
                         {"root.jpg", "j"},
                         {"/leading.png", "p"}});
    CUnzip reader;
    reader.setZipFile(zip);
    EXPECT_EQ(reader.Directory(), 0);
    ASSERT_EQ(reader.FileCount(), 4);
    EXPECT_EQ(reader.Filename(1), "document.xml");
    EXPECT_EQ(reader.FileDirectory(1), "word");
    EXPECT_EQ(reader.Filename(2), "image1.png");
    EXPECT_EQ(reader.FileDirectory(2), "word/media");
    EXPECT_EQ(reader.FileDirectory(3), "");
    EXPECT_EQ(reader.Filename(4), "leading.png");
    EXPECT_EQ(reader.FileDirectory(4), "");
    EXPECT_TRUE(reader.FileSelected(1)) << "new entries start selected";

    // Naming an archive drops the old list even when the path is the same, so number 1 is out of
    // range until Directory runs again.
    reader.setZipFile(zip);
    EXPECT_EQ(reader.FileCount(), 0);
    EXPECT_THROW(reader.Filename(1), std::out_of_range);
}

TEST(CUnzip, ANonArchiveOrMissingFileListsNothing) {
    test::TempDir dir;
    test::WriteFile(dir / "text.docx", "just text");
    for (std::string path : {dir / "text.docx", dir / "missing.docx", std::string()}) {
        CUnzip reader;
        reader.setZipFile(path);
        reader.Directory();
        EXPECT_EQ(reader.FileCount(), 0) << path;
    }
    CUnzip empty;
    EXPECT_FALSE(empty.Unzip()) << "no archive: nothing to do";
}

TEST(CUnzip, UnzipWritesSelectedEntriesFlatAndLaterOnesReplaceEarlierOnes) {
    test::TempDir dir;
    std::string zip = dir / "a.zip";
    // Without folder names both pic.png entries aim at one file; number 2 is written after number
    // 1, so "second" is what stays.
    test::WriteZip(zip, {{"a/pic.png", "first"}, {"b/pic.png", "second"}, {"c/skip.png", "no"}});
    CUnzip reader;
    reader.setZipFile(zip);
    reader.Directory();
    reader.setFileSelected(3, false);
    reader.setUnzipFolder(dir / "out/new");
    reader.setOverwriteExisting(true);
    EXPECT_FALSE(reader.Unzip());
    EXPECT_EQ(test::ListFolder(dir / "out/new"), (std::vector<std::string>{"pic.png"}));
    EXPECT_EQ(test::ReadFile(dir / "out/new/pic.png"), "second");

    // A new reader has all three entries selected again, and each now meets an existing file:
    // pic.png from the first half and the skip.png written below.
    CUnzip keeping;
    keeping.setZipFile(zip);
    keeping.Directory();
    keeping.setUnzipFolder(dir / "out/new");
    keeping.setOverwriteExisting(false);
    test::WriteFile(dir / "out/new/skip.png", "mine");
    EXPECT_TRUE(keeping.Unzip()) << "an existing file that is kept is reported";
    EXPECT_EQ(test::ReadFile(dir / "out/new/skip.png"), "mine");
}

TEST(CUnzip, UseFolderNamesRecreatesFoldersButNeverLeavesTheTarget) {
    test::TempDir dir;
    std::string zip = dir / "a.zip";
    // From the target "out", "../evil.png" would land beside it in the temporary folder, which is
    // where the last check looks.
    test::WriteZip(zip, {{"x/y/pic.png", "p"}, {"../evil.png", "e"}});
    CUnzip reader;
    reader.setZipFile(zip);
    reader.Directory();
    reader.setUnzipFolder(dir / "out");
    reader.setUseFolderNames(true);
    EXPECT_TRUE(reader.Unzip()) << "the unsafe entry is refused";
    EXPECT_EQ(test::ReadFile(dir / "out/x/y/pic.png"), "p");
    EXPECT_FALSE(std::filesystem::exists(dir / "evil.png"));
}

TEST(CUnzip, EncryptedEntriesAreRefusedWithOneNoticePerCall) {
    test::TempDir dir;
    std::string zip = dir / "locked.zip";
    // The fourth field marks an entry as encrypted.
    test::WriteZip(zip, {{"a.png", "a", false, true}, {"b.png", "b", false, true}, {"open.png", "o"}});
    CUnzip reader;
    std::vector<std::string> notices;
    reader.setPasswordNoticeHandler([&](const std::string& m) { notices.push_back(m); });
    reader.setZipFile(zip);
    reader.Directory();
    EXPECT_TRUE(reader.FileEncrypted(1));
    EXPECT_FALSE(reader.FileEncrypted(3));
    reader.setUnzipFolder(dir / "out");
    EXPECT_TRUE(reader.Unzip());
    EXPECT_EQ(notices, (std::vector<std::string>{"Password protected documents are not yet supported..."}));
    EXPECT_TRUE(reader.PasswordRequested());
    EXPECT_EQ(test::ListFolder(dir / "out"), (std::vector<std::string>{"open.png"}));
    // Two locked entries in two calls make two notices, not four.
    reader.Unzip();
    EXPECT_EQ(notices.size(), 2u) << "each Unzip call gives the notice once";
}

TEST(CUnzip, DamagedEntryDataFailsWithoutLeavingAFile) {
    test::TempDir dir;
    std::string zip = dir / "a.zip";
    std::string payload(4096, 'Q');
    test::WriteZip(zip, {{"pic.png", payload, true}});
    // Flip a byte of the stored data: the CRC check on reading must catch it.
    std::string bytes = test::ReadFile(zip);
    // The payload is stored uncompressed, so its run of Q can be found in the raw file. Offset 100
    // lies well inside the 4096 bytes, which leaves the ZIP headers whole and the entry still
    // listed.
    std::size_t at = bytes.find(payload.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 100] = 'X';
    test::WriteFile(zip, bytes);

    CUnzip reader;
    reader.setZipFile(zip);
    reader.Directory();
    ASSERT_EQ(reader.FileCount(), 1);
    EXPECT_THROW(reader.ExtractEntryTo(1, dir / "pic.png"), std::runtime_error);
    // The target is the archive's own folder, so a partial or temporary file would show up here
    // too.
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"a.zip"}));
}

}  // namespace
