// The two input pages: taking a document (typed, chosen, dropped, given on
// the command line), the batch list and its output options.
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QAccessible>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

#include "WizardCommandLine.h"
#include "WizardTestSupport.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;

class WizardInputTest : public QObject {
    Q_OBJECT
private slots:
    void takeDocument_data();
    void takeDocument();
    void typingDerivesOnlyWhenChanged();
    void commandLine_data();
    void commandLine();
    void commandLineSeveralDocuments();
    void commandLineParser_data();
    void commandLineParser();
    void dropOnInputPage();
    void dropOnWelcomePage_data();
    void dropOnWelcomePage();
    void documentDialog();
    void outputBrowser();
    void batchDropFilesAndFolders();
    void batchAddDialog();
    void addFolderLargeAndCancel();
    void batchRemoveAndClear();
    void batchOutputOptions();
    void batchListQuotesControlCharacters();

private:
    static QStringList entries(const WizardHarness& h);
};

// Gives the names as the list shows them. Tests compare them next to lstFilesComplete(), which
// holds the full paths, to see that the two stay in step.
QStringList WizardInputTest::entries(const WizardHarness& h) {
    QStringList names;
    auto* list = h.get<QListWidget>("lwFiles");
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

// A row that isn't taken expects "kept", the base name set before the call. "without deriving"
// expects it too, although its document is taken: there the path changes while output folder and
// base name stay.
void WizardInputTest::takeDocument_data() {
    QTest::addColumn<QString>("relative");  // below the harness folder
    QTest::addColumn<bool>("padded");       // given with blanks around it
    QTest::addColumn<bool>("derive");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("baseName");
    QTest::newRow("plain document") << "reports/summary.docx" << false << true << true << "summary";
    // Only the last extension goes, so "a.b.docx" gives "a.b". The next row has its dot in the
    // folder name, where it must not be mistaken for the start of an extension.
    QTest::newRow("two dots") << "reports/a.b.docx" << false << true << true << "a.b";
    QTest::newRow("no extension, dotted folder") << "dir.x/file" << false << true << true << "file";
    QTest::newRow("surrounding blanks") << "reports/summary.docx" << true << true << true << "summary";
    QTest::newRow("without deriving") << "reports/summary.docx" << false << false << true << "kept";
    QTest::newRow("hidden file") << "reports/.secret.docx" << false << true << false << "kept";
    QTest::newRow("folder") << "dir.x" << false << true << false << "kept";
    QTest::newRow("missing file") << "reports/missing.docx" << false << true << false << "kept";
}

void WizardInputTest::takeDocument() {
    QFETCH(QString, relative);
    QFETCH(bool, padded);
    QFETCH(bool, derive);
    QFETCH(bool, taken);
    QFETCH(QString, baseName);
    WizardHarness h;
    for (const char* name : {"reports/summary.docx", "reports/a.b.docx", "dir.x/file", "reports/.secret.docx"})
        WriteFile(h.path(QString::fromLatin1(name)));
    FrmMain* w = h.open();
    // Marker values in all three fields make a field left alone differ from one that was emptied
    // or derived.
    w->setTxtInput(QStringLiteral("before"));
    w->setTxtOutput(QStringLiteral("/kept/"));
    w->setTxtBasename(QStringLiteral("kept"));

    const QString full = h.path(relative);
    // The padded row puts two blanks before the path and one after it, and still expects the bare
    // path in the input field.
    w->TakeDocument(padded ? QStringLiteral("  ") + full + QStringLiteral(" ") : full, derive);
    QCOMPARE(w->txtInput(), taken ? full : QStringLiteral("before"));
    QCOMPARE(w->txtBasename(), baseName);
    // The output folder changes only when the document is taken and deriving is asked for.
    // "reports/summary.docx" then gives the full path of "reports" with a trailing '/'; every
    // other row keeps "/kept/".
    QCOMPARE(w->txtOutput(), taken && derive ? QFileInfo(full).path() + QLatin1Char('/') : QStringLiteral("/kept/"));
}

void WizardInputTest::typingDerivesOnlyWhenChanged() {
    WizardHarness h;
    const QString doc = WriteFile(h.path(QStringLiteral("reports/summary.docx")));
    FrmMain* w = h.open();
    h.get<QPushButton>("cmdNext")->click();
    auto* input = h.get<QLineEdit>("txtInput");
    // Focus events are sent straight to the field, so the test doesn't depend on the window being
    // active or on where the real focus lies.
    auto focus = [&](QEvent::Type type) {
        QFocusEvent event(type, Qt::TabFocusReason);
        QCoreApplication::sendEvent(input, &event);
    };

    focus(QEvent::FocusIn);
    // The text changes between focus in and focus out, and it is on leaving that output folder and
    // base name are expected to follow. Setting the text before the focus came in would look like
    // a visit without a change.
    input->setText(doc);
    focus(QEvent::FocusOut);
    QCOMPARE(w->txtOutput(), h.path(QStringLiteral("reports/")));
    QCOMPARE(w->txtBasename(), QStringLiteral("summary"));
    QVERIFY(h.get("cmdNext")->isEnabled());

    // A chosen output folder survives a visit that changes nothing.
    w->setTxtOutput(QStringLiteral("/chosen"));
    // The document is still in the field, so deriving again on every focus out would put its own
    // folder back over "/chosen".
    focus(QEvent::FocusIn);
    focus(QEvent::FocusOut);
    QCOMPARE(w->txtOutput(), QStringLiteral("/chosen"));
}

void WizardInputTest::commandLine_data() {
    QTest::addColumn<QString>("commandLine");  // %1 stands for the harness folder
    QTest::addColumn<QString>("startFolder");  // below the harness folder; "" for the test's own
    QTest::addColumn<bool>("batchMode");       // remembered from the last run
    QTest::addColumn<WizardPage>("page");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("said");  // what the message names; "" for none
    QTest::newRow("quoted path") << "\"%1/my docs/summary.docx\"" << "" << false << WizardPage::Input << true << "";
    QTest::newRow("unquoted, blanks around") << "  %1/my docs/summary.docx " << "" << false << WizardPage::Input << true << "";
    // What the program is started with is what it shows, whatever mode was used last.
    QTest::newRow("after a batch run") << "%1/my docs/summary.docx" << "" << true << WizardPage::Input << true << "";
    // A name that is no document is said, and the page stays empty rather
    // than offer the document remembered from the last run.
    QTest::newRow("missing file") << "%1/my docs/none.docx" << "" << false << WizardPage::Input << false << "none.docx";
    QTest::newRow("missing file after a batch run") << "%1/my docs/none.docx" << "" << true << WizardPage::Input << false << "none.docx";
    QTest::newRow("hidden file") << "%1/my docs/.hidden.docx" << "" << false << WizardPage::Input << false << ".hidden.docx";
    QTest::newRow("a folder fills the batch list") << "%1/my docs" << "" << false << WizardPage::BatchInput << false << "";
    // The window makes the application folder current; a relative path
    // still means the folder the program was started in.
    QTest::newRow("relative to the start folder") << "summary.docx" << "my docs" << false << WizardPage::Input << true << "";
    QTest::newRow("relative with dot-dot") << "../my docs/summary.docx" << "elsewhere" << false << WizardPage::Input << true << "";
    QTest::newRow("relative, not in the application folder") << "my docs/summary.docx" << "elsewhere" << false << WizardPage::Input << false << "summary.docx";
}

void WizardInputTest::commandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QString, startFolder);
    QFETCH(bool, batchMode);
    QFETCH(WizardPage, page);
    QFETCH(bool, taken);
    QFETCH(QString, said);
    WizardHarness h;
    const QString summary = WriteFile(h.path(QStringLiteral("my docs/summary.docx")));
    WriteFile(h.path(QStringLiteral("my docs/.hidden.docx")));
    const QString remembered = WriteFile(h.path(QStringLiteral("last/remembered.docx")));
    WizardStart s = h.start(commandLine.arg(h.appFolder()));
    QDir().mkpath(h.path(QStringLiteral("elsewhere")));
    if (!startFolder.isEmpty()) s.startFolder = h.path(startFolder);
    {
        // The last run's choices, as a real start reads them.
        QFile ini(h.iniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Glimmerdoc]\r\nchkBatchMode=" + QByteArray(batchMode ? "1" : "0") + "\r\ntxtInput=" +
                  remembered.toUtf8() + "\r\ntxtOutput=" + h.path(QStringLiteral("last/")).toUtf8() + "\r\n");
    }
    FrmMain* w = h.open(std::move(s));
    QTRY_COMPARE(w->currentPage(), page);
    QCOMPARE(h.get<QCheckBox>("chkBatchMode")->isChecked(), page == WizardPage::BatchInput);
    if (page == WizardPage::BatchInput) {
        QTRY_VERIFY(!w->isAddingToBatch());
        QCOMPARE(w->lstFilesComplete(), QStringList{summary});
    } else {
        QCOMPARE(w->txtInput(), taken ? summary : QString());
        if (taken) QCOMPARE(w->txtOutput(), h.path(QStringLiteral("my docs/")));
        if (taken) QCOMPARE(w->txtBasename(), QStringLiteral("summary"));
        QCOMPARE(h.get("cmdNext")->isEnabled(), taken);
        QVERIFY(w->lstFilesComplete().isEmpty());
    }
    if (said.isEmpty()) {
        QVERIFY(h.messages.isEmpty());
    } else {
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages[0].icon, QMessageBox::Warning);
        QVERIFY2(h.messages[0].text.contains(said), qPrintable(h.messages[0].text));
    }
}

void WizardInputTest::commandLineSeveralDocuments() {
    WizardHarness h;
    const QString start = h.path(QStringLiteral("start"));
    const QString a = WriteFile(start + QStringLiteral("/a.docx"));
    const QString b = WriteFile(start + QStringLiteral("/b c.odt"));
    const QString inFolder = WriteFile(start + QStringLiteral("/more/d.epub"));
    WriteFile(start + QStringLiteral("/notes.txt"));
    WizardStart s = h.start();
    // As a file manager passes a selection: one word per path, relative to
    // the folder the program was started in.
    s.documents = QStringList{"a.docx", "b c.odt", "missing.docx", "notes.txt", "more", a};
    s.commandLine = s.documents.join(QLatin1Char(' '));
    s.startFolder = start;
    FrmMain* w = h.open(std::move(s));
    QTRY_COMPARE(w->currentPage(), WizardPage::BatchInput);
    QVERIFY(h.get<QCheckBox>("chkBatchMode")->isChecked());
    QTRY_VERIFY(!w->isAddingToBatch());
    QCOMPARE(w->lstFilesComplete(), (QStringList{a, b, inFolder}));
    QCOMPARE(entries(h), (QStringList{"a.docx", "b c.odt", "d.epub"}));
    // The name that names nothing is said.
    QCOMPARE(h.messages.size(), 1);
    QVERIFY2(h.messages[0].text.contains(QStringLiteral("missing.docx")), qPrintable(h.messages[0].text));
    QVERIFY(h.get("cmdNext")->isEnabled());
    QVERIFY(w->txtInput().isEmpty());
    // Filled, the page has the focus on the list, and Enter moves on (on
    // Add Files, where the empty page began, it would open the dialog).
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), h.get("lwFiles"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w->currentPage(), WizardPage::Ready);
}

void WizardInputTest::commandLineParser_data() {
    QTest::addColumn<QStringList>("arguments");  // after the program name
    QTest::addColumn<bool>("exitNow");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // a line the output must hold
    QTest::addColumn<QStringList>("documents");
    QTest::newRow("nothing") << QStringList{} << false << 0 << "" << QStringList{};
    QTest::newRow("one document") << QStringList{"report.docx"} << false << 0 << "" << QStringList{"report.docx"};
    QTest::newRow("several") << QStringList{"a.docx", "/x/b.odt"} << false << 0 << "" << QStringList{"a.docx", "/x/b.odt"};
    // "--" ends the options. Without it "-v.docx" would be read as an option and not as a
    // document.
    QTest::newRow("a name like an option after --") << QStringList{"--", "-v.docx"} << false << 0 << "" << QStringList{"-v.docx"};
    QTest::newRow("--help") << QStringList{"--help"} << true << 0 << "Usage:" << QStringList{};
    QTest::newRow("-h with a document") << QStringList{"a.docx", "-h"} << true << 0 << "[DOCUMENT...]" << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << true << 0 << "4.01" << QStringList{};
    QTest::newRow("--help-all") << QStringList{"--help-all"} << true << 0 << "Usage:" << QStringList{};
    // Help is expected to win: exit code 0 and no error text, although "--bogus" alone, in the
    // next row, gives 2.
    QTest::newRow("help wins over a wrong option") << QStringList{"--bogus", "--help"} << true << 0 << "Usage:" << QStringList{};
    QTest::newRow("wrong option") << QStringList{"--bogus"} << true << 2 << "" << QStringList{};
}

void WizardInputTest::commandLineParser() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, exitNow);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QStringList, documents);
    // Has to be set before parsing, since the "--version" row looks for this text in the output.
    QCoreApplication::setApplicationVersion(QStringLiteral("4.01"));
    // The program name goes first, as in the argument list of a real start. The rows leave it out
    // of the documents they expect.
    const WizardCommandLine parsed = ParseWizardCommandLine(QStringList{QStringLiteral("glimmerdoc")} + arguments);
    QCOMPARE(parsed.exitNow, exitNow);
    QCOMPARE(parsed.exitCode, exitCode);
    QVERIFY2(parsed.output.contains(output), qPrintable(parsed.output));
    // contains() is true for an empty string, so the check above passes whatever was printed when
    // a row expects no output. This one makes such a row demand that nothing was printed.
    QCOMPARE(parsed.output.isEmpty(), output.isEmpty());
    QCOMPARE(parsed.error.isEmpty(), exitCode == 0);
    // The error text must name the option that was wrong. The one row with a code other than 0
    // uses "--bogus".
    if (exitCode != 0) QVERIFY2(parsed.error.contains(QStringLiteral("bogus")), qPrintable(parsed.error));
    QCOMPARE(parsed.documents, documents);
}

void WizardInputTest::dropOnInputPage() {
    WizardHarness h;
    const QString a = WriteFile(h.path(QStringLiteral("in/a.docx")));
    const QString b = WriteFile(h.path(QStringLiteral("in/b.odt")));
    FrmMain* w = h.open();
    h.get<QPushButton>("cmdNext")->click();

    // One dropped file acts like a typed path: input, output folder and base name all follow from
    // it.
    QVERIFY(Drop(w, {FileUrl(a)}));
    QCOMPARE(w->txtInput(), a);
    QCOMPARE(w->txtOutput(), h.path(QStringLiteral("in/")));
    QCOMPARE(w->txtBasename(), QStringLiteral("a"));
    QVERIFY(h.messages.isEmpty());

    // Several files: the warning, nothing taken.
    QVERIFY(Drop(w, {FileUrl(b), FileUrl(a)}));
    // The drop itself returns true although nothing is taken, so the refusal shows in the message
    // and in the unchanged path, not in the return value.
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text, QStringLiteral("You can only drop one file at a time..."));
    QCOMPARE(h.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(h.messages[0].title, QStringLiteral("Glimmerdoc"));
    QCOMPARE(w->txtInput(), a);

    // A folder, or a drop that holds no files, changes nothing.
    Drop(w, {FileUrl(h.path(QStringLiteral("in")))});
    // The result of the folder drop above is not checked, just that path and page stay as they
    // were. This drop without files must also be turned down.
    QVERIFY(!Drop(w, {}, false));
    QCOMPARE(w->txtInput(), a);
    QCOMPARE(w->currentPage(), WizardPage::Input);

    // The batch page takes drops on its list only.
    h.get<QCheckBox>("chkBatchMode")->click();
    // The drop goes to the window here. batchDropFilesAndFolders sends its drops to the viewport
    // of the list, where they are taken.
    QVERIFY(!Drop(w, {FileUrl(b)}));
    QCOMPARE(w->txtInput(), a);
    QVERIFY(w->lstFilesComplete().isEmpty());
}

void WizardInputTest::dropOnWelcomePage_data() {
    QTest::addColumn<int>("files");  // 0: a drop without files
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("warnings");
    QTest::newRow("one document") << 1 << true << 0;
    QTest::newRow("two documents") << 2 << false << 1;
    QTest::newRow("no files") << 0 << false << 0;
}

void WizardInputTest::dropOnWelcomePage() {
    QFETCH(int, files);
    QFETCH(bool, taken);
    QFETCH(int, warnings);
    WizardHarness h;
    const QString a = WriteFile(h.path(QStringLiteral("in/a.docx")));
    const QString b = WriteFile(h.path(QStringLiteral("in/b.docx")));
    FrmMain* w = h.open();
    QList<QUrl> urls{FileUrl(a), FileUrl(b)};
    // mid() takes the first files entries, so 0 gives an empty list, and the last argument then
    // marks a drop without files. The drop is expected to succeed in that row as well.
    QVERIFY(Drop(w, urls.mid(0, files), files > 0));
    // Whatever the drop held, the wizard moves on to the input page.
    QCOMPARE(w->currentPage(), WizardPage::Input);
    QCOMPARE(w->txtInput(), taken ? a : QString());
    QCOMPARE(h.messages.size(), warnings);
    // Next is open just when a document was taken. After a refused drop the user stands on the
    // input page with an empty field and can't go on.
    QCOMPARE(h.get("cmdNext")->isEnabled(), taken);
}

// Clicks the button three times: cancelled, chosen, and chosen again with the field filled. Each
// click leaves an entry in dialogStarts, the cancelled one included, so index 2 belongs to the
// third.
void WizardInputTest::documentDialog() {
    WizardHarness h;
    const QString doc = WriteFile(h.path(QStringLiteral("picked/paper.odt")));
    FrmMain* w = h.open();
    h.get<QPushButton>("cmdNext")->click();

    h.documentChoice = QString();  // cancelled
    h.get<QToolButton>("cmdInput")->click();
    QCOMPARE(w->txtInput(), QString());
    h.documentChoice = doc;
    h.get<QToolButton>("cmdInput")->click();
    QCOMPARE(w->txtInput(), doc);
    QCOMPARE(w->txtOutput(), h.path(QStringLiteral("picked/")));
    QVERIFY(h.get("cmdNext")->isEnabled());
    h.get<QToolButton>("cmdInput")->click();
    // The empty field starts in the documents folder, a filled one where
    // its document lies.
    QCOMPARE(h.dialogStarts.size(), 3);
    QCOMPARE(h.dialogStarts[0], w->systemFolders().DocumentsFolder);
    // The documents folder may be empty here, but if there is one it must end in '/'.
    QVERIFY(h.dialogStarts[0].isEmpty() || h.dialogStarts[0].endsWith(QLatin1Char('/')));
    QCOMPARE(h.dialogStarts[2], h.path(QStringLiteral("picked/")));
}

void WizardInputTest::outputBrowser() {
    WizardHarness h;
    QDir().mkpath(h.path(QStringLiteral("chosen")));
    FrmMain* w = h.open();
    h.get<QPushButton>("cmdNext")->click();
    auto* browse = h.get<QToolButton>("cmdOutput");

    // An empty field opens in the documents folder, never in the current
    // folder (the application folder).
    browse->click();
    // The whole list is compared, so this also shows that the click opened the browser just once.
    QCOMPARE(h.chooserStarts, QStringList{w->systemFolders().DocumentsFolder});

    // The trailing '/' goes before the browser opens, even on cancel.
    w->setTxtOutput(h.path(QStringLiteral("reports/")));
    h.folderChoice = QString();
    browse->click();
    QCOMPARE(w->txtOutput(), h.path(QStringLiteral("reports")));
    QCOMPARE(h.chooserStarts.last(), h.path(QStringLiteral("reports")));

    // The root folder is nothing but a '/'. Taking that away as a trailing separator would leave
    // the field empty, so it has to stay.
    w->setTxtOutput(QStringLiteral("/"));
    browse->click();
    QCOMPARE(w->txtOutput(), QStringLiteral("/"));

    h.folderChoice = h.path(QStringLiteral("chosen"));
    browse->click();
    QCOMPARE(w->txtOutput(), h.path(QStringLiteral("chosen")));
    // Emptied again, the field opens where the last choice was made; so
    // does the document dialog.
    w->setTxtOutput(QString());
    browse->click();
    // A start folder remembered from an earlier choice carries a trailing '/', unlike the one
    // taken from a filled field, which is compared without it further up.
    QCOMPARE(h.chooserStarts.last(), h.path(QStringLiteral("chosen/")));
    h.get<QToolButton>("cmdInput")->click();
    // No document was chosen in this test, so the start folder can only come from the output
    // browser: both dialogs share the folder used last.
    QCOMPARE(h.dialogStarts, QStringList{h.path(QStringLiteral("chosen/"))});
}

void WizardInputTest::batchDropFilesAndFolders() {
    WizardHarness h;
    // Of the four files below this folder two are expected in the list, a.docx and sub/c.epub. The
    // text file and the hidden document are left out, and the subfolder is searched as well.
    const QString folder = h.path(QStringLiteral("drop"));
    WriteFile(folder + QStringLiteral("/a.docx"));
    WriteFile(folder + QStringLiteral("/b.txt"));
    WriteFile(folder + QStringLiteral("/.hidden.docx"));
    WriteFile(folder + QStringLiteral("/sub/c.epub"));
    const QString upper = WriteFile(h.path(QStringLiteral("single/UPPER.DOCX")));
    // "ages" occurs in ".pages": the test passes a name it was never meant for.
    const QString wages = WriteFile(h.path(QStringLiteral("single/weekly.wages")));
    const QString ocx = WriteFile(h.path(QStringLiteral("single/control.ocx")));
    const QString txt = WriteFile(h.path(QStringLiteral("single/notes.txt")));
    FrmMain* w = h.open();
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    // The visible area of a Qt item view is its viewport, a widget of its own, and drops are
    // delivered there and not to the list widget around it.
    QWidget* list = h.get<QListWidget>("lwFiles")->viewport();

    QVERIFY(Drop(list, {FileUrl(folder)}));
    // Folders are searched on a worker thread.
    QTRY_VERIFY(!w->isAddingToBatch());
    QCOMPARE(entries(h), (QStringList{"a.docx", "c.epub"}));
    QCOMPARE(w->lstFilesComplete(), (QStringList{folder + "/a.docx", folder + "/sub/c.epub"}));
    QCOMPARE(h.get<QLabel>("lblDocsToProcess")->text(), QStringLiteral("Documents to process (2):"));
    QVERIFY(h.get("cmdNext")->isEnabled());

    // The extension test looks at the last four characters only; dropping
    // the folder again adds nothing twice.
    QVERIFY(Drop(list, {FileUrl(upper), FileUrl(wages), FileUrl(ocx), FileUrl(txt), FileUrl(folder)}));
    QTRY_VERIFY(!w->isAddingToBatch());
    // Four files and a folder add two entries: "DOCX" passes in capitals and "ages" passes by
    // chance, while ".ocx" and ".txt" don't match.
    QCOMPARE(entries(h), (QStringList{"a.docx", "c.epub", "UPPER.DOCX", "weekly.wages"}));
    // A folder dropped before a file keeps its place in the list.
    const QString later = WriteFile(h.path(QStringLiteral("later/z.docx")));
    const QString last = WriteFile(h.path(QStringLiteral("single/last.docx")));
    QVERIFY(Drop(list, {FileUrl(h.path(QStringLiteral("later"))), FileUrl(last)}));
    QTRY_VERIFY(!w->isAddingToBatch());
    // mid(4) skips the entries from the earlier drops. The document found in the folder comes
    // before last.docx although the folder is searched in the background.
    QCOMPARE(w->lstFilesComplete().mid(4), (QStringList{later, last}));
    w->AddBatchDocument(later);
    // The document is in the list already, so the count stays at 6.
    QCOMPARE(w->lstFilesComplete().size(), 6);
    QListWidget* files = h.get<QListWidget>("lwFiles");
    files->clearSelection();
    files->item(4)->setSelected(true);
    files->item(5)->setSelected(true);
    QTest::keyClick(files, Qt::Key_Delete);
    // Removed entries may come back.
    QVERIFY(w->AddBatchDocument(last));
    QCOMPARE(w->lstFilesComplete().last(), last);
    files->clearSelection();
    files->item(4)->setSelected(true);
    QTest::keyClick(files, Qt::Key_Delete);

    // A doubled separator names the same document.
    QVERIFY(w->AddBatchDocument(h.path(QStringLiteral("single//UPPER.DOCX"))));
    QCOMPARE(w->lstFilesComplete().size(), 4);
    // The call returns true for a missing file and for a duplicate alike, so the result doesn't
    // tell whether an entry was added. The count does.
    QVERIFY(w->AddBatchDocument(h.path(QStringLiteral("single/gone.docx"))));
    QCOMPARE(w->lstFilesComplete().size(), 4);
    QCOMPARE(h.get<QLabel>("lblDocsToProcess")->text(), QStringLiteral("Documents to process (4):"));
    QVERIFY(h.messages.isEmpty());
}

void WizardInputTest::batchAddDialog() {
    WizardHarness h;
    // The names are out of alphabetical order on purpose: the list must keep the order in which
    // the dialog gave them and not sort it.
    QStringList three;
    for (const char* name : {"c.docx", "a.odt", "b.epub"})
        three << WriteFile(h.path(QStringLiteral("picked/") + QString::fromLatin1(name)));
    FrmMain* w = h.open();
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();

    h.documentsChoice = three;
    h.get<QPushButton>("cmdAdd")->click();
    h.get<QPushButton>("cmdAdd")->click();  // the same again: no duplicates
    QCOMPARE(entries(h), (QStringList{"c.docx", "a.odt", "b.epub"}));
    QCOMPARE(w->lstFilesComplete(), three);
    // The first use starts in the user's documents folder (never in the
    // application folder, which is the current one), the next in the folder
    // the files came from.
    QVERIFY(!w->systemFolders().DocumentsFolder.isEmpty());
    QCOMPARE(h.dialogStarts, (QStringList{w->systemFolders().DocumentsFolder, h.path(QStringLiteral("picked/"))}));
    QVERIFY(h.get("cmdNext")->isEnabled());
}

void WizardInputTest::addFolderLargeAndCancel() {
    WizardHarness h;
    // 5,000 documents in 50 subfolders, and a file that is no document.
    const QString big = h.path(QStringLiteral("big"));
    // Numbers are padded with zeros so that the order by name is the order by number; unpadded,
    // "10" would come before "2". Each folder holds 100 files, so entry 100 is the first of the
    // second folder, "01/000.docx".
    for (int folder = 0; folder < 50; ++folder)
        for (int file = 0; file < 100; ++file)
            WriteFile(QStringLiteral("%1/%2/%3.docx").arg(big).arg(folder, 2, 10, QLatin1Char('0')).arg(file, 3, 10, QLatin1Char('0')));
    WriteFile(big + QStringLiteral("/notes.txt"));
    FrmMain* w = h.open();
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    auto* addFolder = h.get<QPushButton>("cmdAddFolder");
    auto* list = h.get<QListWidget>("lwFiles");
    auto* info = h.get<QLabel>("lblAddingFolder");
    auto* field = h.get<QLineEdit>("txtBatchOutput");

    // Cancelling the folder dialog adds nothing.
    h.folderChoice = QString();
    QTest::keyClick(addFolder, Qt::Key_Space);
    QVERIFY(!w->isAddingToBatch());
    QCOMPARE(h.chooserStarts, QStringList{w->systemFolders().DocumentsFolder});

    // The click returns at once: the folder is searched on a worker and its
    // documents arrive in portions. Between portions the window takes
    // typing, and the list is seen growing.
    h.folderChoice = big;
    // Created before the click so that no signal is missed. It stays in use to the end of the
    // test, and its count is checked there.
    QSignalSpy done(w, &FrmMain::batchAddingFinished);
    QTest::keyClick(addFolder, Qt::Key_Space);
    QVERIFY(w->isAddingToBatch());
    // Still empty straight after the click: the documents come in through the event loop, which
    // first runs in done.wait() below.
    QCOMPARE(list->count(), 0);
    QVERIFY(info->isVisible());
    QVERIFY(h.get("cmdStopAdding")->isVisible());
    QVERIFY(!h.get("cmdNext")->isEnabled());
    QList<int> seen;
    QString typedWhileAdding;
    QTimer watch;
    // With an interval of 0 the timer fires whenever the event loop gets its turn, so each call is
    // a look at the window between portions. On the third look it types into the output field,
    // once, to show that keys are handled while documents still come in.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!w->isAddingToBatch()) return;
        seen << list->count();
        if (seen.size() == 3) {
            QTest::keyClicks(field, QStringLiteral("/out"));
            typedWhileAdding = field->text();
        }
    });
    watch.start(0);
    QVERIFY(done.wait(60000));
    watch.stop();
    // At least one look must have found the list partly filled. A list filled in one go would show
    // just 0 and 5000.
    QVERIFY2(std::any_of(seen.begin(), seen.end(), [](int n) { return n > 0 && n < 5000; }),
             qPrintable(QStringLiteral("counts seen while adding: %1").arg(seen.size())));
    QCOMPARE(typedWhileAdding, QStringLiteral("/out"));
    QCOMPARE(list->count(), 5000);
    QCOMPARE(w->lstFilesComplete().first(), big + QStringLiteral("/00/000.docx"));
    QCOMPARE(w->lstFilesComplete().at(100), big + QStringLiteral("/01/000.docx"));
    QCOMPARE(w->lstFilesComplete().last(), big + QStringLiteral("/49/099.docx"));
    QCOMPARE(h.get<QLabel>("lblDocsToProcess")->text(), QStringLiteral("Documents to process (5000):"));
    QVERIFY(!info->isVisible());
    QVERIFY(h.get("cmdNext")->isEnabled());

    // The same folder again adds nothing twice.
    h.get<QPushButton>("cmdAddFolder")->click();
    QVERIFY(done.wait(60000));
    QCOMPARE(list->count(), 5000);
    // The next dialog opens in the folder used last.
    QCOMPARE(h.chooserStarts.last(), big + QLatin1Char('/'));

    // Cancel: what arrived stays, nothing arrives after it.
    h.answers = {QMessageBox::Yes};
    list->clearSelection();
    h.get<QPushButton>("cmdRemoveSelected")->click();
    QCOMPARE(list->count(), 0);
    addFolder->click();
    QVERIFY(w->isAddingToBatch());
    // Stopping takes effect within the key press: the next line checks for the end without
    // waiting.
    QTest::keyClick(h.get("cmdStopAdding"), Qt::Key_Space);
    QVERIFY(!w->isAddingToBatch());
    // One signal for each of the two complete runs and one for the cancelled run, so stopping
    // announces the end as well.
    QCOMPARE(done.size(), 3);
    // Gives a portion that was already on its way from the worker time to arrive, so that one let
    // in after the stop would show in the count.
    QTest::qWait(300);
    QCOMPARE(list->count(), 0);
    QVERIFY(w->lstFilesComplete().isEmpty());
    QVERIFY(!info->isVisible());
    // The single message is the question about clearing the list. Neither adding nor stopping
    // brings one up.
    QCOMPARE(h.messages.size(), 1);
}

void WizardInputTest::batchRemoveAndClear() {
    WizardHarness h;
    FrmMain* w = h.open();
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    auto* list = h.get<QListWidget>("lwFiles");
    auto* remove = h.get<QPushButton>("cmdRemoveSelected");
    QStringList paths;
    for (const char* name : {"1.docx", "2.docx", "3.docx", "4.docx"})
        paths << WriteFile(h.path(QStringLiteral("in/") + QString::fromLatin1(name)));

    remove->click();  // an empty list: no question
    QVERIFY(h.messages.isEmpty());

    h.documentsChoice = paths;
    h.get<QPushButton>("cmdAdd")->click();
    QVERIFY(h.get("cmdNext")->isEnabled());
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    remove->click();
    QCOMPARE(entries(h), (QStringList{"1.docx", "3.docx"}));
    QCOMPARE(w->lstFilesComplete(), (QStringList{paths[0], paths[2]}));
    QCOMPARE(h.get<QLabel>("lblDocsToProcess")->text(), QStringLiteral("Documents to process (2):"));

    // The Delete key removes the selection without asking.
    list->item(0)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(w->lstFilesComplete(), QStringList{paths[2]});

    // Nothing selected: the question; No keeps the list, Yes clears it.
    list->clearSelection();
    h.answers = {QMessageBox::No};
    remove->click();
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text, QStringLiteral("No files selected. Do you want to clear the list?"));
    QCOMPARE(h.messages[0].icon, QMessageBox::Question);
    QCOMPARE(h.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // Emptying the list is not what Enter should do.
    QCOMPARE(h.messages[0].defaultButton, QMessageBox::No);
    QCOMPARE(w->lstFilesComplete(), QStringList{paths[2]});
    h.answers = {QMessageBox::Yes};
    remove->click();
    QVERIFY(w->lstFilesComplete().isEmpty());
    QCOMPARE(list->count(), 0);
    QCOMPARE(h.get<QLabel>("lblDocsToProcess")->text(), QStringLiteral("Documents to process (0):"));
    QVERIFY(!h.get("cmdNext")->isEnabled());
}

void WizardInputTest::batchOutputOptions() {
    WizardHarness h;
    QDir().mkpath(h.path(QStringLiteral("target")));
    FrmMain* w = h.open();
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    h.documentsChoice = {WriteFile(h.path(QStringLiteral("in/a.docx")))};
    h.get<QPushButton>("cmdAdd")->click();
    auto* same = h.get<QRadioButton>("optBatchOutput0");
    auto* chosen = h.get<QRadioButton>("optBatchOutput1");
    auto* field = h.get<QLineEdit>("txtBatchOutput");
    QVERIFY(same->isChecked());
    // The option has no caption; a screen reader hears what it chooses.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(chosen);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Save in the chosen folder"));
    QVERIFY(h.get("cmdNext")->isEnabled());

    // Tabbing into the field changes no choice (Tab from the first option
    // lands there); a click into it chooses it, and Next waits for a folder.
    QFocusEvent tabIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &tabIn);
    QVERIFY(same->isChecked());
    QVERIFY(h.get("cmdNext")->isEnabled());
    QFocusEvent clickIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &clickIn);
    QVERIFY(chosen->isChecked());
    QVERIFY(!h.get("cmdNext")->isEnabled());
    QTest::keyClicks(field, QStringLiteral("/x"));
    QVERIFY(h.get("cmdNext")->isEnabled());

    same->click();
    QVERIFY(same->isChecked());
    // The browser: trailing '/' first, then the chosen folder selects the option.
    field->setText(h.path(QStringLiteral("target/")));
    same->click();
    h.folderChoice = h.path(QStringLiteral("target"));
    h.get<QToolButton>("cmdBatchOutput")->click();
    QCOMPARE(h.chooserStarts.last(), h.path(QStringLiteral("target")));
    QCOMPARE(field->text(), h.path(QStringLiteral("target")));
    QVERIFY(chosen->isChecked());

    // The jobs follow the option.
    h.get<QCheckBox>("chkBatchCreateFolders")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(w->jobList().Count(), 1);
    QCOMPARE(QString::fromStdString(w->jobList().at(1).OutputFolder), h.path(QStringLiteral("target")));
    QCOMPARE(w->jobList().at(1).FolderPerDocument, 1);
    QCOMPARE(QString::fromStdString(w->jobList().at(1).BaseName), QStringLiteral("a.docx"));
    h.get<QPushButton>("cmdBack")->click();
    same->click();
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(QString::fromStdString(w->jobList().at(1).OutputFolder), h.path(QStringLiteral("in/")));
}

// A name with control characters would break its entry's line or hide
// them; the list shows it quoted, the job keeps the real path.
void WizardInputTest::batchListQuotesControlCharacters() {
    WizardHarness h;
    const QString odd = WriteFile(h.path(QStringLiteral("in/a\x1b[2Jb\nc.docx")));
    FrmMain* w = h.open();
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    QVERIFY(w->AddBatchDocument(odd));
    QCOMPARE(entries(h).size(), 1);
    QVERIFY2(entries(h).first().contains(QStringLiteral("'a'$'\\033''[2Jb'$'\\n''c.docx'")),
             qPrintable(entries(h).first()));
    QCOMPARE(w->lstFilesComplete(), QStringList{odd});
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so its moc output has to be included below.
QTEST_MAIN(WizardInputTest)
#include "WizardInputTest.moc"
