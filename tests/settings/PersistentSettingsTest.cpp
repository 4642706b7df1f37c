// RestoreSettings and SaveSettings over a stand-in for the wizard window,
// against both stores.

#include <QSettings>
#include <ostream>

#include "PersistentSettings.h"
#include "TestFiles.h"

namespace glimmer::settings::test {
namespace {

// What the window's controls hold. The default values stand for the start state, so ControlState{}
// is what the tests expect when nothing is restored. The order of the members matters: the
// designated initializers in AllSet must follow it.
struct ControlState {
    int chkSkipReadyPage = 0;
    int chkBatchCreateFolders = 0;
    int chkCreateFolders = 0;
    int chkBatchMode = 0;
    QString txtBatchOutput;
    int optBatchOutput = 0;
    QString txtInput;
    QString txtOutput;
    QString txtBasename;
    // Compares every member, so a test that expects one changed control also proves that the
    // others were left alone.
    bool operator==(const ControlState&) const = default;
};

void PrintTo(const ControlState& s, std::ostream* os) {
    *os << "{skip=" << s.chkSkipReadyPage << " batchFolders=" << s.chkBatchCreateFolders
        << " folders=" << s.chkCreateFolders << " batch=" << s.chkBatchMode << " batchOut='"
        << s.txtBatchOutput.toStdString() << "' opt=" << s.optBatchOutput << " in='"
        << s.txtInput.toStdString() << "' out='" << s.txtOutput.toStdString() << "' base='"
        << s.txtBasename.toStdString() << "'}";
}

// Every box checked, the chosen-folder option selected, every text filled.
ControlState AllSet(const QString& batchFolder, const QString& document, const QString& base) {
    return {.chkSkipReadyPage = 1,
            .chkBatchCreateFolders = 1,
            .chkCreateFolders = 1,
            .chkBatchMode = 1,
            .txtBatchOutput = batchFolder,
            .optBatchOutput = 1,
            .txtInput = document,
            .txtOutput = "/out/",
            .txtBasename = base};
}

// Behaves like the window's controls where the restore order depends on it:
// a changed batch output text selects the chosen-folder option, and
// TakeDocument without deriving only trims the path of an existing file.
class FakeControls : public SettingsControls {
  public:
    // Public, so tests can set up and compare the controls without going through the setters, one
    // of which has a side effect.
    ControlState s;
    // One entry for each call, the path and the flag as 0 or 1, for example "/tmp/report.docx|0".
    QStringList takeDocumentCalls;

    int chkSkipReadyPage() const override { return s.chkSkipReadyPage; }
    void setChkSkipReadyPage(int v) override { s.chkSkipReadyPage = v; }
    int chkBatchCreateFolders() const override { return s.chkBatchCreateFolders; }
    void setChkBatchCreateFolders(int v) override { s.chkBatchCreateFolders = v; }
    int chkCreateFolders() const override { return s.chkCreateFolders; }
    void setChkCreateFolders(int v) override { s.chkCreateFolders = v; }
    int chkBatchMode() const override { return s.chkBatchMode; }
    void setChkBatchMode(int v) override { s.chkBatchMode = v; }
    QString txtBatchOutput() const override { return s.txtBatchOutput; }
    void setTxtBatchOutput(const QString& text) override {
        // An unchanged text is no change event, so setting an empty text at the start leaves the
        // option at 0.
        if (text == s.txtBatchOutput) return;
        s.txtBatchOutput = text;
        s.optBatchOutput = 1;
    }
    int optBatchOutput() const override { return s.optBatchOutput; }
    void selectOptBatchOutput(int index) override { s.optBatchOutput = index; }
    QString txtInput() const override { return s.txtInput; }
    void setTxtInput(const QString& t) override { s.txtInput = t; }
    QString txtOutput() const override { return s.txtOutput; }
    void setTxtOutput(const QString& t) override { s.txtOutput = t; }
    QString txtBasename() const override { return s.txtBasename; }
    void setTxtBasename(const QString& t) override { s.txtBasename = t; }
    void TakeDocument(const QString& path, bool deriveFields) override {
        takeDocumentCalls << QString("%1|%2").arg(path).arg(deriveFields);
        // A path that is no file leaves the text alone, so a restore cannot rely on this call to
        // put in whatever was stored.
        if (QFileInfo(path).isFile()) s.txtInput = path.trimmed();
    }
};

enum class StoreKind { Ini, Platform };

void PrintTo(StoreKind kind, std::ostream* os) {
    *os << (kind == StoreKind::Ini ? "settings.ini" : "platform store");
}

// GoogleTest allows only letters, digits and underscores in the names of test instances, so the
// text printed by PrintTo, with its dot and space, cannot serve here.
std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Ini ? "settings_ini" : "platform";
}

// Runs each test against both stores. Values are written and read through separate sessions, so
// they have to pass through the store and cannot come from what a session remembers.
class PersistentSettingsTest : public TempFolderTest,
                               public ::testing::WithParamInterface<StoreKind> {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The platform store lies outside the temporary folder and outlives the test. Without
        // clearing it, values from an earlier test or an earlier run would be restored in this
        // one.
        if (GetParam() == StoreKind::Platform) {
            QSettings platform(QSettings::NativeFormat, QSettings::UserScope, "Quillmark",
                               "Glimmerdoc");
            platform.clear();
            platform.sync();
        }
        // A restore asks whether the document and the batch folder exist, so both are real. The
        // document's content does not matter to these tests.
        WriteBytes(path("report.docx"), "PK");
        ASSERT_TRUE(QDir().mkdir(path("pictures")));
    }

    SettingsStore store() const {
        return GetParam() == StoreKind::Ini ? SettingsStore::iniStore(path("settings.ini"))
                                            : SettingsStore::platformStore();
    }
    SettingsSession session() const { return SettingsSession(store(), false); }

    // Puts a single value into the store as text, which lets tests store values that SaveSettings
    // would not write.
    void stored(SettingKey key, const QString& value) { session().WriteSetting(key, value); }

    // Restores into new controls from a new session, like a program start. The warning flag and
    // the recorded calls are copied to the fixture because their owners end with this function;
    // they describe the latest call only.
    ControlState restored() {
        SettingsSession s = session();
        FakeControls controls;
        RestoreSettings(controls, s);
        fontSizeWarningShown = s.FontSizeWarningShown;
        takeDocumentCalls = controls.takeDocumentCalls;
        return controls.s;
    }

    bool fontSizeWarningShown = false;
    QStringList takeDocumentCalls;
};

TEST_P(PersistentSettingsTest, EmptyStoreLeavesTheStartState) {
    EXPECT_EQ(restored(), ControlState{});
    EXPECT_FALSE(fontSizeWarningShown);
    EXPECT_TRUE(takeDocumentCalls.isEmpty());
}

TEST_P(PersistentSettingsTest, ExistingDocumentComesBackWithItsFolderAndBaseName) {
    stored(SettingKey::TxtInput, path("report.docx"));
    stored(SettingKey::TxtOutput, "/chosen/out/");
    stored(SettingKey::TxtBasename, "custom");

    ControlState expected;
    expected.txtInput = path("report.docx");
    expected.txtOutput = "/chosen/out/";
    expected.txtBasename = "custom";
    EXPECT_EQ(restored(), expected);
    // One call, with deriving off. Had it been on, the output folder and base name could be
    // replaced by ones derived from the document.
    EXPECT_EQ(takeDocumentCalls, QStringList{path("report.docx") + "|0"});
}

TEST_P(PersistentSettingsTest, DocumentThatIsGoneOrAFolderRestoresNoneOfTheThree) {
    // One path that does not exist and one that exists but is a folder. The output folder and base
    // name belong to the document, so they are dropped with it although their own values are
    // usable.
    for (const QString& document : {path("deleted.docx"), path("pictures")}) {
        stored(SettingKey::TxtInput, document);
        stored(SettingKey::TxtOutput, "/chosen/out/");
        stored(SettingKey::TxtBasename, "custom");
        EXPECT_EQ(restored(), ControlState{}) << document.toStdString();
        EXPECT_TRUE(takeDocumentCalls.isEmpty());
    }
}

TEST_P(PersistentSettingsTest, BatchOutputFolderComesBackOnlyWhileItExists) {
    stored(SettingKey::TxtBatchOutput, path("pictures"));
    stored(SettingKey::OptBatchOutput, "1");
    ControlState expected;
    expected.txtBatchOutput = path("pictures");
    expected.optBatchOutput = 1;
    EXPECT_EQ(restored(), expected);

    // The stored option wins over the selection made by setting the text.
    stored(SettingKey::OptBatchOutput, "0");
    // Setting the text selects option 1, so the stored 0 survives only if the option is restored
    // after the text.
    expected.optBatchOutput = 0;
    EXPECT_EQ(restored(), expected);

    stored(SettingKey::OptBatchOutput, "1");
    // With the folder gone its text is not restored, and then the stored 1 must not be either: the
    // option would be selected without a folder to go with it.
    ASSERT_TRUE(QDir().rmdir(path("pictures")));
    EXPECT_EQ(restored(), ControlState{});
}

TEST_P(PersistentSettingsTest, ChosenFolderOptionWithoutAFolderFallsBackToTheFirst) {
    stored(SettingKey::OptBatchOutput, "1");
    // The stored 1 is a valid number but has no folder text to rely on, so the first option, 0,
    // stays selected.
    EXPECT_EQ(restored(), ControlState{});
}

TEST_P(PersistentSettingsTest, UnusableTextSkipsOnlyItsOwnSetting) {
    // Neither "yes" nor "2" is a checkbox state, so these two boxes keep their start value 0. The
    // usable values stored between and after them still have to arrive.
    stored(SettingKey::ChkCreateFolders, "yes");
    stored(SettingKey::ChkSkipReadyPage, "2");
    stored(SettingKey::ChkBatchMode, "1");
    // Blanks around the number are ignored, so this counts as 1.
    stored(SettingKey::ChkBatchCreateFolders, " 1 ");
    stored(SettingKey::TxtBatchOutput, path("pictures"));
    stored(SettingKey::OptBatchOutput, "7");  // the text's change handling chose option 1
    stored(SettingKey::FontSizeWarningShown, "maybe");

    ControlState expected;
    expected.chkBatchMode = 1;
    expected.chkBatchCreateFolders = 1;
    expected.txtBatchOutput = path("pictures");
    expected.optBatchOutput = 1;
    EXPECT_EQ(restored(), expected);
    EXPECT_FALSE(fontSizeWarningShown);
}

TEST_P(PersistentSettingsTest, SkipReadyAndBatchModeComeBack) {
    stored(SettingKey::ChkSkipReadyPage, "1");
    stored(SettingKey::ChkBatchMode, "1");
    ControlState expected;
    expected.chkSkipReadyPage = 1;
    expected.chkBatchMode = 1;
    EXPECT_EQ(restored(), expected);
}

TEST_P(PersistentSettingsTest, FontSizeFlagAcceptsWordsAndNumbers) {
    const std::pair<const char*, bool> cases[] = {{"True", true}, {"true", true},   {"-1", true},
                                                  {"1", true},    {"False", false}, {"0", false}};
    for (const auto& [text, flag] : cases) {
        stored(SettingKey::FontSizeWarningShown, text);
        // Each round starts with a new session whose flag is false, so a true result must come
        // from the stored text and not from the round before.
        restored();
        EXPECT_EQ(fontSizeWarningShown, flag) << text;
    }
}

TEST_P(PersistentSettingsTest, SaveAndRestoreRoundTrip) {
    FakeControls before;
    // The base name has letters outside ASCII, which must come through the encoding of either
    // store unchanged.
    before.s = AllSet(path("pictures"), path("report.docx"), QString::fromUtf8("Bericht für René"));
    SettingsSession saving = session();
    // The warning flag travels in the session, not in the controls, so it has to be set and
    // checked separately.
    saving.FontSizeWarningShown = true;
    SaveSettings(before, saving);

    // Everything can come back because SetUp created both the document and the folder; without
    // them the restore would leave out their values.
    EXPECT_EQ(restored(), before.s);
    EXPECT_TRUE(fontSizeWarningShown);

    // Leaving with an empty single-document page forgets the document.
    before.s.txtInput.clear();
    SaveSettings(before, session());
    EXPECT_EQ(session().ReadSetting(SettingKey::TxtInput), "");
    // The controls still held "/out/" when they were saved, yet without a document the output
    // folder is not restored.
    EXPECT_EQ(restored().txtOutput, "");
}

INSTANTIATE_TEST_SUITE_P(Settings, PersistentSettingsTest,
                         ::testing::Values(StoreKind::Ini, StoreKind::Platform), StoreName);

class PortableFileTest : public TempFolderTest {};

TEST_F(PortableFileTest, FirstExitWritesTheKeysInReverseOrderBelowOneHeader) {
    const QString ini = path("settings.ini");
    SettingsSession session(SettingsStore::iniStore(ini), true);
    FakeControls controls;
    RestoreSettings(controls, session);
    EXPECT_EQ(ReadBytes(ini), QByteArray());  // reading created it empty

    // Set directly in the state, so the setter's side effect does not happen and optBatchOutput is
    // still 0 in the expected file.
    controls.s.chkSkipReadyPage = 1;
    controls.s.txtBatchOutput = "/srv/pictures";
    SaveSettings(controls, session);
    // Each new key is inserted directly below the header and pushes the earlier ones down. The
    // file therefore lists them from last to first: txtInput was saved first and optBatchOutput
    // last. The warning flag is written as a word, the checkboxes as numbers, and empty texts
    // still get their line.
    EXPECT_EQ(Visible(ReadBytes(ini)), Visible("[Glimmerdoc]\r\n"
                                               "optBatchOutput=0\r\n"
                                               "txtBatchOutput=/srv/pictures\r\n"
                                               "chkCreateFolders=0\r\n"
                                               "chkBatchCreateFolders=0\r\n"
                                               "chkBatchMode=0\r\n"
                                               "bFontSizeWarningShown=False\r\n"
                                               "chkSkipReadyPage=1\r\n"
                                               "txtBasename=\r\n"
                                               "txtOutput=\r\n"
                                               "txtInput=\r\n"));
}

TEST_F(PortableFileTest, UnreadableStoreLeavesEveryControlAsItIs) {
    ASSERT_TRUE(QDir().mkdir(path("settings.ini")));  // cannot be opened as a file
    ASSERT_TRUE(QDir().mkdir(path("pictures")));
    SettingsSession session(SettingsStore::iniStore(path("settings.ini")), true);
    // The flag and the controls start with values other than the defaults, so a restore that fell
    // back to defaults when it cannot read would show.
    session.FontSizeWarningShown = true;
    FakeControls controls;
    controls.s = AllSet(path("pictures"), "in", "base");
    // Copied before the restore, so the comparison covers all controls at once.
    const ControlState before = controls.s;

    RestoreSettings(controls, session);
    EXPECT_EQ(controls.s, before);
    EXPECT_TRUE(session.FontSizeWarningShown);
    // The document must not be offered to the window either, since no stored path could be read.
    EXPECT_TRUE(controls.takeDocumentCalls.isEmpty());

    SaveSettings(controls, session);  // fails silently, value by value
    // The failed save must not remove or replace the folder that stands in the file's place.
    EXPECT_TRUE(QFileInfo(path("settings.ini")).isDir());
}

}  // namespace
}  // namespace glimmer::settings::test
