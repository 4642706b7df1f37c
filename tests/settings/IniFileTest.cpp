// ReadIniValue and WriteIniValue, byte for byte.

#include <unistd.h>

#include <QFileInfo>
#include <filesystem>
#include <ostream>

#include "IniFile.h"
#include "TestFiles.h"

namespace glimmer::settings::test {
namespace {

namespace fs = std::filesystem;

// A text that no test file holds, so a returned default cannot be mistaken for a stored value, not
// even for an empty one.
constexpr char kDefault[] = "<default>";

// One row of the table: the file's bytes before, what a read returns, and the file's bytes after
// writing a value to the same key.
struct IniCase {
    const char* name;
    const char* before;  // nullptr: no file yet
    const char* section;
    const char* key;
    const char* expectedRead;  // with kDefault as the default
    const char* value;         // then written
    const char* after;
};

// GoogleTest finds this by the argument's type and shows the case name instead of the struct's raw
// bytes.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class IniTable : public TempFolderTest, public ::testing::WithParamInterface<IniCase> {};

// Reads, checks that the read left the content alone, writes, compares every byte, and reads the
// new value back. As the read comes first, it has already created the file in the "missing_file"
// case by the time the write begins.
TEST_P(IniTable, ReadsThenWrites) {
    const IniCase& c = GetParam();
    const QString ini = path("settings.ini");
    if (c.before) WriteBytes(ini, c.before);

    const std::optional<QString> read = ReadIniValue(ini, c.section, c.key, kDefault);
    // Has to be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toStdString(), c.expectedRead);
    // Reading only prepares the file: a missing one appears empty.
    EXPECT_EQ(Visible(ReadBytes(ini)), Visible(c.before ? c.before : ""));

    ASSERT_TRUE(WriteIniValue(ini, c.section, c.key, c.value));
    EXPECT_EQ(Visible(ReadBytes(ini)), Visible(c.after));
    // Reading back also shows that reader and writer agree on which line counts, for instance the
    // first of two equal keys.
    EXPECT_EQ(ReadIniValue(ini, c.section, c.key, kDefault).value_or("<failed>").toStdString(), c.value);
}

// Letter case is ignored in finding sections and keys; a rewritten line takes the caller's
// spelling of the key while the header keeps its own. Otherwise the match is exact: a blank before
// "=" or around a header makes it a different line, so a new key or section is added and the old
// line stays. New keys go directly below the header, new sections at the end after one blank line.
// A write also tidies blank lines: those at the start and end go, and longer runs between lines
// shrink to one.
INSTANTIATE_TEST_SUITE_P(
    Settings, IniTable,
    ::testing::Values(
        IniCase{"missing_file", nullptr, "Glimmerdoc", "txtInput", kDefault, "x",
                "[Glimmerdoc]\r\ntxtInput=x\r\n"},
        IniCase{"empty_file", "", "Glimmerdoc", "txtInput", kDefault, "",
                "[Glimmerdoc]\r\ntxtInput=\r\n"},
        IniCase{"other_letter_case", "[GLIMMERDOC]\r\nTXTINPUT=old\r\n", "Glimmerdoc", "txtInput",
                "old", "new", "[GLIMMERDOC]\r\ntxtInput=new\r\n"},
        IniCase{"empty_value_is_a_value", "[S]\r\nk=\r\n", "S", "k", "", "", "[S]\r\nk=\r\n"},
        IniCase{"new_key_directly_below_header", "[S]\r\nother=1\r\n", "S", "k", kDefault, "v",
                "[S]\r\nk=v\r\nother=1\r\n"},
        IniCase{"duplicated_key_first_wins", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1", "3",
                "[S]\r\nk=3\r\nk=2\r\n"},
        IniCase{"blank_before_equals", "[S]\r\nk =1\r\n", "S", "k", kDefault, "2",
                "[S]\r\nk=2\r\nk =1\r\n"},
        // Only a line that begins with "[" is a header: a value holding one
        // keeps the keys below it in their section.
        IniCase{"bracket_value_keeps_section", "[S]\r\na=x[y\r\nk=2\r\n", "S", "k", "2", "3",
                "[S]\r\na=x[y\r\nk=3\r\n"},
        IniCase{"bracket_value_itself", "[S]\r\na=x[y\r\n", "S", "a", "x[y", "z",
                "[S]\r\na=z\r\n"},
        IniCase{"header_like_value", "[S]\r\na=[T]\r\nk=2\r\n[T]\r\nk=7\r\n", "S", "k", "2", "3",
                "[S]\r\na=[T]\r\nk=3\r\n[T]\r\nk=7\r\n"},
        IniCase{"bracket_after_lone_lf_is_no_header", "[S]\r\na=x\n[T]\r\nk=2\r\n", "S", "k", "2", "3",
                "[S]\r\na=x\n[T]\r\nk=3\r\n"},
        IniCase{"writing_a_bracket_value", "[S]\r\nk=1\r\n", "S", "k", "1", "C:\\[x]",
                "[S]\r\nk=C:\\[x]\r\n"},
        IniCase{"last_line_without_break", "[S]\r\nk=1", "S", "k", "1", "2", "[S]\r\nk=2\r\n"},
        IniCase{"blank_line_runs", "\r\n\r\n[A]\r\nx=1\r\n\r\n\r\n\r\n[S]\r\nk=1\r\n\r\n\r\n", "S",
                "k", "1", "2", "[A]\r\nx=1\r\n\r\n[S]\r\nk=2\r\n"},
        IniCase{"header_after_blank", " [S]\r\nk=1\r\n", "S", "k", kDefault, "2",
                " [S]\r\nk=1\r\n\r\n[S]\r\nk=2\r\n"},
        IniCase{"header_before_blank", "[S] \r\nk=1\r\n", "S", "k", kDefault, "2",
                "[S] \r\nk=1\r\n\r\n[S]\r\nk=2\r\n"},
        IniCase{"key_of_other_section", "[A]\r\nk=1\r\n[S]\r\nj=2\r\n", "S", "k", kDefault, "9",
                "[A]\r\nk=1\r\n[S]\r\nk=9\r\nj=2\r\n"},
        IniCase{"section_appended_at_end", "[A]\r\nx=1\r\n", "S", "k", kDefault, "v",
                "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\n"},
        IniCase{"longer_key_does_not_match", "[S]\r\nkey2=a\r\n", "S", "key", kDefault, "b",
                "[S]\r\nkey=b\r\nkey2=a\r\n"},
        IniCase{"blanks_in_value_kept", "[S]\r\nk= a b  \r\n", "S", "k", " a b  ", "c  ",
                "[S]\r\nk=c  \r\n"},
        IniCase{"lines_before_first_header", "; note\r\nk=0\r\n[S]\r\nk=1\r\n", "S", "k", "1", "2",
                "; note\r\nk=0\r\n[S]\r\nk=2\r\n"},
        // A file saved with LF alone is one long line to this format: its
        // lines stay as they are and a proper section is added after them.
        IniCase{"lf_only_lines_not_recognised", "[S]\nk=1\n", "S", "k", kDefault, "2",
                "[S]\nk=1\n\r\n\r\n[S]\r\nk=2\r\n"}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

class IniFileTest : public TempFolderTest {};

TEST_F(IniFileTest, ReadOnlyFileIsMadeWritableThenReadAndWritten) {
    const QString ini = path("settings.ini");
    WriteBytes(ini, "[S]\r\nk=1\r\n");
    // Takes the write permission away from the owner, so the read below meets a read-only file.
    fs::permissions(ini.toStdString(), fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(ReadIniValue(ini, "S", "k", kDefault).value_or("<failed>"), "1");
    const fs::perms perms = fs::status(ini.toStdString()).permissions();
    // Reading adds the owner's write permission and nothing else: the group's read permission
    // stays and nobody else gains access.
    EXPECT_EQ(perms, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_TRUE(WriteIniValue(ini, "S", "k", "2"));
    // Visible spells line breaks out as backslash sequences, hence the doubled backslashes in the
    // expected text.
    EXPECT_EQ(Visible(ReadBytes(ini)), "[S]\\r\\nk=2\\r\\n");
}

TEST_F(IniFileTest, Windows1252FileIsReadAndRewrittenAsUtf8) {
    const QString ini = path("settings.ini");
    // As an earlier Windows installation left it: é is 0xE9, € is 0x80.
    WriteBytes(ini, "[Glimmerdoc]\r\ntxtInput=C:\\Users\\Ren\xe9\\caf\xe9 \x80.docx\r\n");

    // The 0xE9 byte is followed by a backslash, which cannot continue a UTF-8 sequence, so the
    // content is not valid UTF-8 and is read as Windows-1252.
    EXPECT_EQ(ReadIniValue(ini, "Glimmerdoc", "txtInput", "").value_or("<failed>"),
              QString::fromUtf8("C:\\Users\\René\\café €.docx"));

    ASSERT_TRUE(WriteIniValue(ini, "Glimmerdoc", "chkBatchMode", "1"));
    // Writing one key converts the whole file, including the line that was not touched: 0xE9
    // becomes C3 A9 and 0x80 becomes E2 82 AC. Otherwise the file would mix two encodings.
    EXPECT_EQ(ReadBytes(ini),
              QByteArray("[Glimmerdoc]\r\nchkBatchMode=1\r\n"
                         "txtInput=C:\\Users\\Ren\xc3\xa9\\caf\xc3\xa9 \xe2\x82\xac.docx\r\n"));
}

TEST_F(IniFileTest, Utf8ByteOrderMarkIsSkippedAndNotWritten) {
    const QString ini = path("settings.ini");
    // If the mark counted as content, the first line would not begin with "[" and the section
    // would not be found.
    WriteBytes(ini, "\xef\xbb\xbf[S]\r\nk=/home/ren\xc3\xa9\r\n");

    EXPECT_EQ(ReadIniValue(ini, "S", "k", "").value_or("<failed>"),
              QString::fromUtf8("/home/rené"));
    ASSERT_TRUE(WriteIniValue(ini, "S", "j", "1"));
    EXPECT_EQ(ReadBytes(ini), QByteArray("[S]\r\nj=1\r\nk=/home/ren\xc3\xa9\r\n"));
}

// A folder named like "Photos [2020]" once cut the section short: every exit
// then lost the settings below it and added them again, one copy more each
// time. Now the file settles after one save and stays byte for byte.
TEST_F(IniFileTest, FolderWithBracketsSurvivesRepeatedSaves) {
    const QString ini = path("settings.ini");
    const QList<std::pair<QString, QString>> settings{
        {"txtInput", "/home/ren/Photos [2020]/album.docx"},
        {"txtOutput", "/home/ren/Photos [2020]/"},
        {"txtBasename", "album"},
        {"txtBatchOutput", "/media/stick/[out]"},
        {"chkBatchMode", "1"},
        {"optBatchOutput", "1"},
    };
    // The ASSERT ends only the lambda when a write fails; the checks after the call still run.
    auto saveAll = [&] {
        for (const auto& [key, value] : settings) ASSERT_TRUE(WriteIniValue(ini, "Glimmerdoc", key, value));
    };
    saveAll();
    const QByteArray first = ReadBytes(ini);
    for (const auto& [key, value] : settings)
        EXPECT_EQ(ReadIniValue(ini, "Glimmerdoc", key, kDefault).value_or("<failed>"), value) << key.toStdString();
    // Two more saves must change nothing. One alone might miss a change that only shows from the
    // second repetition on.
    saveAll();
    saveAll();
    EXPECT_EQ(Visible(ReadBytes(ini)), Visible(first));
    // Comparing the saves with each other cannot reveal a copy that was there after the first one,
    // so the key and the header are counted as well.
    EXPECT_EQ(first.count("txtBasename="), 1);
    EXPECT_EQ(first.count("[Glimmerdoc]"), 1);
}

TEST_F(IniFileTest, FileThatCannotBeReadFailsBothRoutines) {
    const QString ini = path("settings.ini");
    // A folder in the file's place cannot be opened as a file by any user, so this also works when
    // the tests run as root.
    ASSERT_TRUE(QDir().mkdir(ini));

    // No value at all means that the file could not be read. A key that is merely missing gives
    // the default.
    EXPECT_FALSE(ReadIniValue(ini, "S", "k", kDefault).has_value());
    EXPECT_FALSE(WriteIniValue(ini, "S", "k", "v"));
    // A read creates a missing file but not the folder it would lie in.
    EXPECT_FALSE(ReadIniValue(path("missing/settings.ini"), "S", "k", kDefault).has_value());
    EXPECT_FALSE(WriteIniValue(path("missing/settings.ini"), "S", "k", "v"));
}

TEST_F(IniFileTest, ValueWithALineBreakIsRefusedAndTheFileKept) {
    const QString ini = path("settings.ini");
    WriteBytes(ini, "[S]\r\nk=1\r\n");

    // A line break would let a value start lines of its own; the second one would bring a further
    // section header and key into the file. A lone carriage return at the end is refused as well.
    for (const char* value : {"/home/a\nb.docx", "/home/a\r\n[S]\r\nk=2", "a\r"})
        EXPECT_FALSE(WriteIniValue(ini, "S", "k", value)) << Visible(value);
    EXPECT_EQ(Visible(ReadBytes(ini)), "[S]\\r\\nk=1\\r\\n");
}

TEST_F(IniFileTest, ReplacingKeepsPermissionsAndLeavesNoTemporaryFile) {
    const QString ini = path("settings.ini");
    WriteBytes(ini, "[S]\r\nk=1\r\n");
    // Others may read this file. A newly created temporary file need not have these permissions,
    // so a replacement has to take them over from the old file.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read;
    fs::permissions(ini.toStdString(), mode);

    ASSERT_TRUE(WriteIniValue(ini, "S", "k", "2"));
    EXPECT_EQ(fs::status(ini.toStdString()).permissions(), mode);
    // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"settings.ini"});
}

TEST_F(IniFileTest, LinkedFileIsWrittenThroughItsLink) {
    ASSERT_TRUE(QDir().mkdir(path("real")));
    const QString target = path("real/settings.ini");
    WriteBytes(target, "[S]\r\nk=1\r\n");
    const QString link = path("settings.ini");
    ASSERT_TRUE(QFile::link(target, link));

    // Renaming a new file over the link would put a regular file in its place and leave the real
    // one with the old value. The two checks below cover both.
    ASSERT_TRUE(WriteIniValue(link, "S", "k", "2"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Visible(ReadBytes(target)), "[S]\\r\\nk=2\\r\\n");
}

TEST_F(IniFileTest, FolderWithoutRoomForATemporaryFileIsWrittenInPlace) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const QString ini = path("settings.ini");
    WriteBytes(ini, "[S]\r\nk=1\r\n");
    // Without write permission on the folder no new entry can be created in it, but the existing
    // file can still be opened for writing.
    fs::permissions(folder().toStdString(), fs::perms::owner_read | fs::perms::owner_exec);

    const bool written = WriteIniValue(ini, "S", "k", "2");
    // Restored before the result is asserted: a failing ASSERT leaves the test at once, and the
    // folder's content could then not be removed.
    fs::permissions(folder().toStdString(), fs::perms::owner_all);
    ASSERT_TRUE(written);
    EXPECT_EQ(Visible(ReadBytes(ini)), "[S]\\r\\nk=2\\r\\n");
}

}  // namespace
}  // namespace glimmer::settings::test
