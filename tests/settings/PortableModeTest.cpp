// Portable mode is decided by the marker beside the executable, and decides the store.

#include <QStandardPaths>
#include <ostream>

#include "PersistentSettings.h"
#include "PortableMode.h"
#include "TestFiles.h"

namespace glimmer::settings::test {
namespace {

// The kinds of entry a test can put beside the program. The expectations turn on two things:
// whether the path leads to a regular file in the end, links followed, and whether its name
// matches letter for letter.
enum class Marker {
    None,
    File,
    ReadOnlyFile,
    Folder,
    LinkToFile,
    LinkToFolder,
    DanglingLink,
    LowerCaseFile
};

struct MarkerCase {
    const char* name;
    Marker marker;
    bool portable;
};

// GoogleTest finds this through argument-dependent lookup and prints the case name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class PortableMarker : public TempFolderTest, public ::testing::WithParamInterface<MarkerCase> {
  protected:
    // Returns void because the ASSERT macros leave a function with a plain return.
    void place(Marker marker) {
        const QString portable = path("PORTABLE");
        switch (marker) {
            case Marker::None:
                break;
            case Marker::File:
                WriteBytes(portable, "");
                break;
            case Marker::ReadOnlyFile:
                WriteBytes(portable, "anything");
                // Unlike the plain file case, this marker has content and cannot be written, so
                // neither may matter. The permissions are narrowed last, since WriteBytes must
                // still be able to write.
                QFile::setPermissions(portable, QFileDevice::ReadOwner);
                break;
            case Marker::Folder:
                ASSERT_TRUE(QDir().mkdir(portable));
                break;
            case Marker::LinkToFile:
                WriteBytes(path("elsewhere"), "");
                // QFile::link takes the target first and the name of the link second.
                ASSERT_TRUE(QFile::link(path("elsewhere"), portable));
                break;
            case Marker::LinkToFolder:
                ASSERT_TRUE(QDir().mkdir(path("elsewhere")));
                ASSERT_TRUE(QFile::link(path("elsewhere"), portable));
                break;
            case Marker::DanglingLink:
                // Nothing creates "gone", so the link itself exists but leads nowhere.
                ASSERT_TRUE(QFile::link(path("gone"), portable));
                break;
            case Marker::LowerCaseFile:
                // Needs a file system that tells upper from lower case; elsewhere a plain lookup
                // of PORTABLE would find this file too.
                WriteBytes(path("portable"), "");
                break;
        }
    }
};

TEST_P(PortableMarker, DecidesPortableMode) {
    place(GetParam().marker);
    EXPECT_EQ(DetectPortableMode(folder()), GetParam().portable);
}

// The case names double as test name suffixes, so they hold only letters, digits and underscores,
// as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Settings, PortableMarker,
    ::testing::Values(MarkerCase{"no_marker", Marker::None, false},
                      MarkerCase{"file", Marker::File, true},
                      MarkerCase{"read_only_file", Marker::ReadOnlyFile, true},
                      MarkerCase{"folder", Marker::Folder, false},
                      MarkerCase{"link_to_file", Marker::LinkToFile, true},
                      MarkerCase{"link_to_folder", Marker::LinkToFolder, false},
                      MarkerCase{"dangling_link", Marker::DanglingLink, false},
                      MarkerCase{"other_letter_case", Marker::LowerCaseFile, false}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

// Under XDG rules this follows XDG_CONFIG_HOME: with /tmp/x it gives
// /tmp/x/Quillmark/Glimmerdoc.conf.
QString PlatformStoreFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Quillmark/Glimmerdoc.conf";
}

class SessionStoreTest : public TempFolderTest {
  protected:
    // The platform store belongs to the whole test process, not to one test's folder, so a value
    // stored by an earlier test would still be there. Removing a file that does not exist merely
    // returns false, which is ignored.
    void SetUp() override {
        TempFolderTest::SetUp();
        QFile::remove(PlatformStoreFile());
    }
};

TEST_F(SessionStoreTest, PortableSessionKeepsEverythingInSettingsIniBesideTheProgram) {
    WriteBytes(path("PORTABLE"), "");
    const SettingsSession session(folder());
    ASSERT_TRUE(session.PortableMode());

    // Nothing has been stored yet, so this is the value given for an unset setting.
    EXPECT_EQ(session.ReadSetting(SettingKey::ChkBatchMode), "0");
    session.WriteSetting(SettingKey::ChkBatchMode, "1");

    // The session is still alive here, so the value must reach the file without waiting for its
    // destructor.
    EXPECT_EQ(Visible(ReadBytes(path("settings.ini"))), "[Glimmerdoc]\\r\\nchkBatchMode=1\\r\\n");
    EXPECT_FALSE(QFile::exists(PlatformStoreFile()));
}

TEST_F(SessionStoreTest, InstalledSessionUsesThePlatformStoreUnderXdgConfigHome) {
    const SettingsSession session(folder());
    ASSERT_FALSE(session.PortableMode());

    // In Qt's INI format an unquoted comma separates list items, so this path shows that the value
    // comes back as one string.
    session.WriteSetting(SettingKey::TxtInput, "/home/ren/a, b.docx");
    EXPECT_EQ(session.ReadSetting(SettingKey::TxtInput), "/home/ren/a, b.docx");

    // Stops the test before it reads a store outside the configuration folder set for this run.
    ASSERT_TRUE(PlatformStoreFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/"))
        << PlatformStoreFile().toStdString();
    const QByteArray stored = ReadBytes(PlatformStoreFile());
    // The platform store has plain LF line ends, whereas settings.ini has CR LF.
    EXPECT_TRUE(stored.startsWith("[Glimmerdoc]\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("txtInput=")) << stored.toStdString();
    EXPECT_FALSE(QFile::exists(path("settings.ini")));
}

}  // namespace
}  // namespace glimmer::settings::test
