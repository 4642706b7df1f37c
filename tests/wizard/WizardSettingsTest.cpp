// Settings read into the real window at start-up and written at close, in
// both stores: settings.ini (portable) and the platform store, which the
// test points at a temporary XDG_CONFIG_HOME.
#include <QCheckBox>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

#include "WizardTestSupport.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;
using glimmer::settings::SettingsSession;
using glimmer::settings::SettingsStore;

namespace {

// The stored values of one case; "%doc", "%gone" and "%batch" stand for an
// existing document, a deleted one and an existing folder.
using Stored = QList<QPair<QString, QString>>;

// What the window must show after a restore. The defaults describe an untouched window, so
// Expected{} fits both the empty store and the rows whose stored values must be dropped. txtInput
// and txtBatchOutput may hold the placeholders; txtOutput and txtBasename are compared as written.
struct Expected {
    QString txtInput, txtOutput, txtBasename, txtBatchOutput;
    int optBatchOutput = 0;
    bool chkBatchMode = false, chkSkipReadyPage = false, chkCreateFolders = false, chkBatchCreateFolders = false;
};

}  // namespace

// addColumn and QFETCH carry these types through the meta-type system. The macro specialises a
// global Qt template, so it has to stay outside any namespace.
Q_DECLARE_METATYPE(Stored)
Q_DECLARE_METATYPE(Expected)

class WizardSettingsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir config_;

    // The folder is a new temporary one for each harness, so a row cannot hold a real path and is
    // filled in when it runs. Text without a placeholder, such as "/out/" or "1", comes back
    // unchanged.
    static QString Fill(QString text, const WizardHarness& h) {
        return text.replace(QStringLiteral("%doc"), h.path(QStringLiteral("docs/report.docx")))
            .replace(QStringLiteral("%gone"), h.path(QStringLiteral("docs/deleted.docx")))
            .replace(QStringLiteral("%batch"), h.path(QStringLiteral("batch out")));
    }

    // Pairs each store with the same flag as Store does, so that the window reads the place the
    // case was written to.
    std::unique_ptr<SettingsSession> Session(bool portable, const WizardHarness& h) {
        return portable ? std::make_unique<SettingsSession>(SettingsStore::iniStore(h.iniPath()), true)
                        : std::make_unique<SettingsSession>(SettingsStore::platformStore(), false);
    }

    // Empties both stores before writing one. The platform store is shared by all rows through
    // config_, so values of an earlier row would otherwise show up in the next. The local session
    // is gone when this returns, before the window gets its own. A failed QVERIFY2 leaves only
    // this helper; the calling test runs on, already marked as failed.
    void Store(bool portable, const Stored& stored, const WizardHarness& h) {
        QSettings(QStringLiteral("Quillmark"), QStringLiteral("Glimmerdoc")).clear();
        QFile::remove(h.iniPath());
        SettingsSession session = portable ? SettingsSession(SettingsStore::iniStore(h.iniPath()), true)
                                           : SettingsSession(SettingsStore::platformStore(), false);
        for (const auto& [key, value] : stored) {
            bool found = false;
            // Rows name their keys as text while WriteSetting wants the id, hence the search. A
            // misspelt key fails the case instead of being left out unnoticed.
            for (const auto& entry : glimmer::settings::kSettingKeys)
                if (QString::fromLatin1(entry.name.data(), static_cast<int>(entry.name.size())) == key) {
                    session.WriteSetting(entry.id, Fill(value, h));
                    found = true;
                }
            QVERIFY2(found, qPrintable(key));
        }
    }

private slots:
    // Qt Test runs this once before the other functions, so the variable is set before Store makes
    // its first platform QSettings. Without it, clear() would empty the real settings of whoever
    // runs the test.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }

    void restoreCases_data() {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<Expected>("expected");
        struct Row {
            const char* name;
            Stored stored;
            Expected expected;
        };
        // Expected is filled by position: four texts, the option number, then batch mode, skip
        // ready page, create folders and batch create folders. Values left off the end keep their
        // defaults, so a lone true in ninth place means chkBatchCreateFolders.
        const QList<Row> rows = {
            {"empty store", {}, Expected{}},
            {"document restored with its folder and base name",
             {{"txtInput", "%doc"}, {"txtOutput", "/out/"}, {"txtBasename", "base"}},
             Expected{"%doc", "/out/", "base", "", 0}},
            {"deleted document: all three empty",
             {{"txtInput", "%gone"}, {"txtOutput", "/out/"}, {"txtBasename", "base"}},
             Expected{}},
            {"deleted batch folder with option 1",
             {{"txtBatchOutput", "/no/such/folder"}, {"optBatchOutput", "1"}},
             Expected{}},
            {"existing batch folder with option 1",
             {{"txtBatchOutput", "%batch"}, {"optBatchOutput", "1"}},
             Expected{"", "", "", "%batch", 1}},
            {"non-numeric check box skips only itself",
             {{"chkCreateFolders", "yes"}, {"chkBatchCreateFolders", "1"}},
             Expected{"", "", "", "", 0, false, false, false, true}},
            {"batch mode and skip-ready stored",
             {{"chkBatchMode", "1"}, {"chkSkipReadyPage", "1"}},
             Expected{"", "", "", "", 0, true, true}},
        };
        // Each row runs once per store, so the 7 rows give 14 cases; the suffix keeps their names
        // apart.
        for (bool portable : {true, false})
            for (const Row& row : rows)
                QTest::newRow(qPrintable(QString::fromLatin1(row.name) +
                                         (portable ? QStringLiteral(" (settings.ini)")
                                                   : QStringLiteral(" (platform store)"))))
                    << portable << row.stored << row.expected;
    }

    void restoreCases() {
        QFETCH(bool, portable);
        QFETCH(Stored, stored);
        QFETCH(Expected, expected);
        WizardHarness h;
        // The document and the batch folder must exist before the window opens, because the
        // restore depends on it. The file behind "%gone" is deliberately not created.
        WriteFile(h.path(QStringLiteral("docs/report.docx")));
        QDir().mkpath(h.path(QStringLiteral("batch out")));
        Store(portable, stored, h);

        WizardStart s = h.start();
        // start() has already put in a session on settings.ini; it is replaced before the move
        // into open(), or the platform cases would read the wrong store.
        s.session = Session(portable, h);
        FrmMain* w = h.open(std::move(s));
        QCOMPARE(w->currentPage(), WizardPage::Welcome);
        QCOMPARE(w->txtInput(), Fill(expected.txtInput, h));
        QCOMPARE(w->txtOutput(), expected.txtOutput);
        QCOMPARE(w->txtBasename(), expected.txtBasename);
        QCOMPARE(w->txtBatchOutput(), Fill(expected.txtBatchOutput, h));
        // Only option 1 is looked at: an expected 0 means that it is not chosen.
        QCOMPARE(h.get<QRadioButton>("optBatchOutput1")->isChecked(), expected.optBatchOutput == 1);
        QCOMPARE(h.get<QCheckBox>("chkBatchMode")->isChecked(), expected.chkBatchMode);
        QCOMPARE(h.get<QCheckBox>("chkSkipReadyPage")->isChecked(), expected.chkSkipReadyPage);
        QCOMPARE(h.get<QCheckBox>("chkCreateFolders")->isChecked(), expected.chkCreateFolders);
        QCOMPARE(h.get<QCheckBox>("chkBatchCreateFolders")->isChecked(), expected.chkBatchCreateFolders);
    }

    void roundTrip_data() {
        QTest::addColumn<bool>("portable");
        QTest::newRow("settings.ini") << true;
        QTest::newRow("platform store") << false;
    }

    // The first window gets its document from the command line and writes its state on closing; a
    // second one must then show the same state from the store alone.
    void roundTrip() {
        QFETCH(bool, portable);
        WizardHarness h;
        const QString doc = WriteFile(h.path(QStringLiteral("docs/report.docx")));
        QDir().mkpath(h.path(QStringLiteral("batch out")));
        Store(portable, {}, h);
        {
            WizardStart s = h.start(doc);
            s.session = Session(portable, h);
            FrmMain* w = h.open(std::move(s));
            QCOMPARE(w->txtInput(), doc);
            h.get<QCheckBox>("chkCreateFolders")->setChecked(true);
            h.get<QCheckBox>("chkBatchCreateFolders")->setChecked(true);
            w->setTxtBatchOutput(h.path(QStringLiteral("batch out")));
            // The block does not destroy the window, which h owns until the test ends. The values
            // must therefore be written by close() and not by the destructor.
            w->close();
        }
        // This harness has a folder of its own, so its default session would find no settings; the
        // one below points at the ini file of h, whose folder also still holds the document.
        WizardHarness again;
        WizardStart s = again.start();
        // The second window reads what the first one wrote.
        s.session = portable ? std::make_unique<SettingsSession>(SettingsStore::iniStore(h.iniPath()), true)
                             : std::make_unique<SettingsSession>(SettingsStore::platformStore(), false);
        FrmMain* w = again.open(std::move(s));
        QCOMPARE(w->txtInput(), doc);
        // Output folder and base name were not set by the test. They come from the document:
        // docs/report.docx gives "docs/", with the slash, and "report".
        QCOMPARE(w->txtOutput(), h.path(QStringLiteral("docs/")));
        QCOMPARE(w->txtBasename(), QStringLiteral("report"));
        QCOMPARE(w->txtBatchOutput(), h.path(QStringLiteral("batch out")));
        // Nothing above ticks this option directly. It has to follow from the batch folder, as a
        // window over an empty store leaves it off.
        QVERIFY(again.get<QRadioButton>("optBatchOutput1")->isChecked());
        QVERIFY(again.get<QCheckBox>("chkCreateFolders")->isChecked());
        QVERIFY(again.get<QCheckBox>("chkBatchCreateFolders")->isChecked());
        // Only the chosen store was written.
        QCOMPARE(QFile::exists(h.iniPath()), portable);
        QSettings platform(QStringLiteral("Quillmark"), QStringLiteral("Glimmerdoc"));
        // Checked both ways: after a portable run the key is absent, its text is empty and differs
        // from doc, so both sides are false.
        QCOMPARE(platform.value(QStringLiteral("Glimmerdoc/txtInput")).toString() == doc, !portable);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(WizardSettingsTest)
#include "WizardSettingsTest.moc"
