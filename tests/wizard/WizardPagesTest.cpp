// The page model: what each page shows and enables, where Next and Back
// lead, the batch-mode switch, skipping the ready page, and the Next rules.
#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QSignalSpy>
#include <QtTest>

#include "CTooltip.h"
#include "WizardTestSupport.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;

// Drives a live wizard window through short scripts and compares the widgets on screen with what a
// table row expects. A script is a string of words parted by spaces; perform turns one word into a
// click or a call on the window, and the test function then checks page, captions, focus or button
// states. A fresh harness and window for each row keep the rows from affecting one another.
// Because a Qt Test check returns only from the function or lambda it stands in, pageTable and
// keyboardConventions ask QTest::currentTestFailed() after a step before they go on.
class WizardPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot ending in _data with the slot of the same name without the ending, and
    // runs that one once per row.
    void pageTable_data();
    void pageTable();
    void inputNextRule_data();
    void inputNextRule();
    void batchNextRule_data();
    void batchNextRule();
    void escapeAndEnter();
    void keyboardOnly();
    void keyboardConventions_data();
    void keyboardConventions();
    void fitsSmallScreens_data();
    void fitsSmallScreens();

private:
    // Kept out of the slots so that Qt Test does not look at it as a test.
    void perform(WizardHarness& h, const QString& step);
};

// Carries out one word of a script. Only the finish step waits here; the others act and return. A
// failed check ends this function but not the test that called it.
void WizardPagesTest::perform(WizardHarness& h, const QString& step) {
    FrmMain* w = h.window.get();
    if (step == QLatin1String("doc")) {
        // Rows using this step expect Next to be enabled with no step for the output, so an output
        // folder has to be set as well once the document is taken.
        w->TakeDocument(CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in"))), true);
    } else if (step == QLatin1String("batchdoc")) {
        w->AddBatchDocument(CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in"))));
    } else if (step == QLatin1String("batchbroken")) {
        // The file starts with the signature of a ZIP archive but holds no archive after it, so a
        // look at its first bytes is not enough to reject it. The space after \x04 also ends the
        // hex escape.
        w->AddBatchDocument(WriteFile(h.path(QStringLiteral("in/broken.docx")), "PK\x03\x04 no archive"));
        // As the add dialog does after its documents.
        w->UpdateNextButton();
    } else if (step == QLatin1String("batchmode")) {
        // setChecked names the wanted state and changes nothing if the box is ticked already; the
        // toggle step below flips the box whatever its state.
        h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    } else if (step == QLatin1String("skip")) {
        h.get<QCheckBox>("chkSkipReadyPage")->setChecked(true);
    } else if (step == QLatin1String("toggle")) {
        // click() also works on a hidden box. The welcome rows depend on that, as the box is not
        // visible on that page.
        h.get<QCheckBox>("chkBatchMode")->click();
    } else if (step == QLatin1String("next")) {
        // click() does nothing on a disabled button, so a script that presses Next too early stays
        // on its page and fails the page check afterwards.
        h.get<QPushButton>("cmdNext")->click();
    } else if (step == QLatin1String("back")) {
        h.get<QPushButton>("cmdBack")->click();
    } else if (step == QLatin1String("finish")) {
        // Keeps the event loop running until the run has ended and its page is up, or fails after
        // 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(w->currentPage() == WizardPage::Finished, 20000);
    } else {
        // A mistyped word must fail the row; if it were passed over, the row would test another
        // script than the one it shows.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// A row gives the script, the pause for the harness and then the whole expected look of the
// window. The values are matched to the columns by position, so both must keep the same order and
// types.
void WizardPagesTest::pageTable_data() {
    QTest::addColumn<QString>("steps");
    // Rows that must catch the extracting page give 1500, so that the run is still going when the
    // checks are made; the others give 0.
    QTest::addColumn<int>("pause");
    QTest::addColumn<WizardPage>("page");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("title");  // empty: the banner is hidden
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("nextText");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("cancelText");
    QTest::addColumn<bool>("batchBox");

    const QString in = QStringLiteral("Input & Output");
    const QString batch = QStringLiteral("Batch Input & Output");
    const QString next = QStringLiteral("Next >");
    const QString exit = QStringLiteral("Exit");
    const auto W = WizardPage::Welcome, I = WizardPage::Input, B = WizardPage::BatchInput,
               R = WizardPage::Ready, E = WizardPage::Extracting, F = WizardPage::Finished;

    // The welcome page asks for nothing, so Next is enabled from the start and Back has nowhere to
    // lead.
    QTest::newRow("welcome") << "" << 0 << W << "picFrameWelcome" << "" << false << true << next << true << exit << false;
    QTest::newRow("input, empty") << "next" << 0 << I << "picFrameInput" << in << true << false << next << true << exit << true;
    // The document is taken while the welcome page still shows; the input page must pick it up
    // when it opens.
    QTest::newRow("input, document taken") << "doc next" << 0 << I << "picFrameInput" << in << true << true << next << true << exit << true;
    QTest::newRow("back from input") << "next back" << 0 << W << "picFrameWelcome" << "" << false << true << next << true << exit << false;
    QTest::newRow("batch mode at start") << "batchmode next" << 0 << B << "picFrameBatchInput" << batch << true << false << next << true << exit << true;
    QTest::newRow("batch input, one document") << "batchmode batchdoc next" << 0 << B << "picFrameBatchInput" << batch << true << true << next << true << exit << true;
    // Ticking the box on an input page changes the page at once. The batch list is still empty
    // there, so Next is disabled.
    QTest::newRow("switch to batch") << "next toggle" << 0 << B << "picFrameBatchInput" << batch << true << false << next << true << exit << true;
    // Two toggles lead back to the input page, where Next is enabled again: the document taken
    // earlier has survived the detour.
    QTest::newRow("switch back") << "doc next toggle toggle" << 0 << I << "picFrameInput" << in << true << true << next << true << exit << true;
    QTest::newRow("switch on welcome only ticks") << "toggle" << 0 << W << "picFrameWelcome" << "" << false << true << next << true << exit << false;
    QTest::newRow("ticked on welcome, then next") << "toggle next" << 0 << B << "picFrameBatchInput" << batch << true << false << next << true << exit << true;
    // On the ready page Next becomes the start button, which shows in its caption alone; it is the
    // same cmdNext.
    QTest::newRow("ready") << "doc next next" << 0 << R << "picFrameBegin" << "Ready to Start" << true << true << "Start >" << true << exit << false;
    QTest::newRow("back from ready") << "doc next next back" << 0 << I << "picFrameInput" << in << true << true << next << true << exit << true;
    QTest::newRow("back from ready, batch") << "batchmode batchdoc next next back" << 0 << B << "picFrameBatchInput" << batch << true << true << next << true << exit << true;
    // Three presses go from welcome through input and ready to the run. While it lasts, Back and
    // Next are disabled but Exit stays enabled or not as the page decides: here it is disabled
    // too.
    QTest::newRow("extracting") << "doc next next next" << 1500 << E << "picFrameExecute" << "Extracting Images" << false << false << "Start >" << false << exit << false;
    // Next keeps the caption it had on the page before.
    QTest::newRow("skip ready page") << "skip doc next next" << 1500 << E << "picFrameExecute" << "Extracting Images" << false << false << next << false << exit << false;
    // After a run the way on is Back or Close; Next keeps its last caption but is disabled.
    QTest::newRow("finished") << "doc next next next finish" << 0 << F << "picFrameFinished" << "" << true << false << "Start >" << true << "Close" << false;
    // Back skips the ready and extracting pages and returns to the input page with its document
    // still in place.
    QTest::newRow("back from finished") << "doc next next next finish back" << 0 << I << "picFrameInput" << in << true << true << next << true << exit << true;
    // Batch mode decides which of the two input pages Back returns to.
    QTest::newRow("back from finished, batch") << "batchmode batchdoc next next next finish back" << 0 << B << "picFrameBatchInput" << batch << true << true << next << true << exit << true;
}

// Plays the script and then compares every part of the frame around the page, so a page change
// that forgets one widget shows up in some row.
void WizardPagesTest::pageTable() {
    QFETCH(QString, steps);
    QFETCH(int, pause);
    QFETCH(WizardPage, page);
    QFETCH(QString, frame);
    QFETCH(QString, title);
    QFETCH(bool, back);
    QFETCH(bool, next);
    QFETCH(QString, nextText);
    QFETCH(bool, cancel);
    QFETCH(QString, cancelText);
    QFETCH(bool, batchBox);

    WizardHarness h;
    h.open({}, pause);
    // The welcome row has an empty script. Without SkipEmptyParts the split would yield one empty
    // word, which perform rejects as unknown.
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        perform(h, step);
        if (QTest::currentTestFailed()) return;
    }
    FrmMain* w = h.window.get();
    QCOMPARE(w->currentPage(), page);

    // Expects the named frame to be visible and the other five hidden, which catches two pages
    // showing at once as well as the wrong one.
    const char* frames[] = {"picFrameWelcome", "picFrameInput", "picFrameBatchInput",
                            "picFrameBegin", "picFrameExecute", "picFrameFinished"};
    for (const char* name : frames)
        QVERIFY2(h.get(name)->isVisible() == (frame == QLatin1String(name)), name);
    // Welcome and finished share one layout: the splash picture shows, while the banner and the
    // two lines checked next are hidden.
    const bool splash = page == WizardPage::Welcome || page == WizardPage::Finished;
    QCOMPARE(h.get("picSplash")->isVisible(), splash);
    QCOMPARE(h.get("picFrameTop")->isVisible(), !title.isEmpty());
    QCOMPARE(h.get("Line1")->isVisible(), !splash);
    QCOMPARE(h.get("Line2")->isVisible(), !splash);
    // Unlike Line1 and Line2, these two stay visible on all pages.
    QVERIFY(h.get("Line3")->isVisible());
    QVERIFY(h.get("Line4")->isVisible());
    if (!title.isEmpty()) QCOMPARE(h.get<QLabel>("lblTopTitle")->text(), title);

    QCOMPARE(h.get("cmdBack")->isEnabled(), back);
    QCOMPARE(h.get("cmdNext")->isEnabled(), next);
    // The captions carry a mnemonic each; on screen the '&' is an underline.
    QCOMPARE(h.get<QPushButton>("cmdNext")->text().remove(QLatin1Char('&')), nextText);
    QCOMPARE(h.get("cmdCancel")->isEnabled(), cancel);
    QCOMPARE(h.get<QPushButton>("cmdCancel")->text().remove(QLatin1Char('&')), cancelText);
    // The tables expect the box on the two input pages only, though its state counts on the others
    // too.
    QCOMPARE(h.get("chkBatchMode")->isVisible(), batchBox);
    // Not a column, since the caption of Back is the same in every row.
    QCOMPARE(h.get<QPushButton>("cmdBack")->text().remove(QLatin1Char('&')), QStringLiteral("< Back"));
}

// Next needs a document that exists and is a file, and an output path that is not empty. The
// output folder itself may still be missing.
void WizardPagesTest::inputNextRule_data() {
    QTest::addColumn<QString>("input");   // relative to the harness folder; "" stays empty
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("document and output") << "in/report.docx" << "out/" << true;
    QTest::newRow("output need not exist") << "in/report.docx" << "not/yet/there" << true;
    // A leading dot hides a file on Unix, so an existence test that leaves out hidden files would
    // wrongly disable Next here.
    QTest::newRow("hidden document counts") << "in/.hidden.docx" << "out/" << true;
    QTest::newRow("empty document") << "" << "out/" << false;
    QTest::newRow("empty output") << "in/report.docx" << "" << false;
    // The folder exists, so checking for mere existence would let this row through.
    QTest::newRow("folder as document") << "in" << "out/" << false;
    QTest::newRow("missing document") << "in/missing.docx" << "out/" << false;
}

// Both copies are made for every row, so the rows differ in the two field values alone.
void WizardPagesTest::inputNextRule() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(bool, enabled);
    WizardHarness h;
    CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in")));
    CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in")), QStringLiteral(".hidden.docx"));
    FrmMain* w = h.open();
    // Next obeys the rule of the page that is showing, so the input page has to be open before the
    // fields are filled.
    h.get<QPushButton>("cmdNext")->click();
    // Typing into the fields runs the rule through their change handling.
    w->setTxtInput(input.isEmpty() ? QString() : h.path(input));
    w->setTxtOutput(output.isEmpty() ? QString() : h.path(output));
    QCOMPARE(h.get("cmdNext")->isEnabled(), enabled);
}

// The list must hold a document in any case; the folder text counts only when option 1, the chosen
// folder, is selected.
void WizardPagesTest::batchNextRule_data() {
    QTest::addColumn<bool>("withDocument");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty list") << false << 0 << "" << false;
    QTest::newRow("each file's folder") << true << 0 << "" << true;
    QTest::newRow("chosen folder, empty") << true << 1 << "" << false;
    // As on the single input page, the folder has to be named but need not exist.
    QTest::newRow("chosen folder, given") << true << 1 << "/nowhere/yet" << true;
    QTest::newRow("chosen folder, empty list") << false << 1 << "/nowhere/yet" << false;
}

void WizardPagesTest::batchNextRule() {
    QFETCH(bool, withDocument);
    QFETCH(int, option);
    QFETCH(QString, folder);
    QFETCH(bool, enabled);
    WizardHarness h;
    FrmMain* w = h.open();
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    // Makes sure that the Next state checked at the end belongs to the batch page.
    QCOMPARE(w->currentPage(), WizardPage::BatchInput);
    if (withDocument) w->AddBatchDocument(CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in"))));
    // The text goes in before the option is clicked, so the click is the last change and Next has
    // to reflect list, text and option together.
    h.get<QLineEdit>("txtBatchOutput")->setText(folder);
    (option == 1 ? h.get<QRadioButton>("optBatchOutput1") : h.get<QRadioButton>("optBatchOutput0"))->click();
    QCOMPARE(h.get("cmdNext")->isEnabled(), enabled);
}

// Follows one window through a full run and a stopped one, so the count of messages and the
// document carry over from the first half to the second.
void WizardPagesTest::escapeAndEnter() {
    WizardHarness h;
    // The pause keeps the run going long enough for Esc to arrive in the middle of it.
    FrmMain* w = h.open({}, 1500);
    // Enter presses the default button, Next.
    QTest::keyClick(w, Qt::Key_Return);
    QCOMPARE(w->currentPage(), WizardPage::Input);
    w->TakeDocument(CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in"))), true);
    h.get<QPushButton>("cmdNext")->click();
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(w->currentPage(), WizardPage::Extracting);
    // During a run Esc asks whether to stop, No being the default; No goes
    // on with the run.
    h.answers = {QMessageBox::No};
    QTest::keyClick(w, Qt::Key_Escape);
    // The list of messages grows over the whole test: one after this question, two after the next.
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].icon, QMessageBox::Question);
    QCOMPARE(h.messages[0].defaultButton, QMessageBox::No);
    QVERIFY(w->isVisible());
    // Refusing to stop must leave both the window and the run alive.
    QVERIFY(w->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(w->currentPage() == WizardPage::Finished, 20000);
    QCOMPARE(h.get<QLabel>("lblFinishedHeading")->text(), QStringLiteral("Finished!"));
    // The fixture yields two images, so this count shows that the interrupted question cost the
    // run nothing.
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(), QStringLiteral("2 images extracted!"));
    // Yes stops it as Cancel does.
    h.get<QPushButton>("cmdBack")->click();
    // Back led from finished to the input page; these two presses pass the ready page and start
    // the second run.
    h.get<QPushButton>("cmdNext")->click();
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(w->currentPage(), WizardPage::Extracting);
    h.answers = {QMessageBox::Yes};
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(h.messages.size(), 2);
    // A run does not end the moment Yes is given. This text has to be read before the wait below
    // lets the event loop carry the window on to the finished page.
    QCOMPARE(h.get<QLabel>("lblExtractingInfo")->text(), QStringLiteral("Stopping\u2026"));
    QTRY_VERIFY_WITH_TIMEOUT(w->currentPage() == WizardPage::Finished, 20000);
    // The heading tells a stopped run from a complete one, as both end on the same page.
    QCOMPARE(h.get<QLabel>("lblFinishedHeading")->text(), QStringLiteral("Stopped"));
    // On the finished page Esc presses Close.
    QTest::keyClick(w, Qt::Key_Escape);
    // Close works by closing the window, after which it is no longer visible.
    QVERIFY(!w->isVisible());
}

// The whole wizard by keys, each delivered where the focus is, as typing
// would deliver it.
void WizardPagesTest::keyboardOnly() {
    WizardHarness h;
    const QString doc = CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in")));
    FrmMain* w = h.open();
    w->activateWindow();
    // Qt reports no focus widget while the application has no active window, so the keys below
    // would have no target.
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Looks the focus up anew at each press, since a key may change the page and move it.
    auto press = [&](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key);
    };

    QCOMPARE(QApplication::focusWidget(), h.get("cmdNext"));
    press(Qt::Key_Return);
    QCOMPARE(w->currentPage(), WizardPage::Input);
    // The input page opens in the document field, not on Exit.
    QCOMPARE(QApplication::focusWidget(), h.get("txtInput"));
    // Sends the path character by character, as a user types it, instead of setting the field's
    // text.
    QTest::keyClicks(QApplication::focusWidget(), doc);
    // Enter after typing takes the path (output folder derived) and moves on.
    press(Qt::Key_Return);
    QCOMPARE(w->currentPage(), WizardPage::Ready);
    // The derived output is the folder of the document, with a slash at its end.
    QCOMPARE(w->txtOutput(), h.path(QStringLiteral("in/")));
    // With the focus on Back, Enter could press that button instead of the default one.
    QVERIFY(QApplication::focusWidget() != h.get("cmdBack"));
    QVERIFY(h.get<QPushButton>("cmdNext")->isDefault());
    // A second Enter starts, it does not go back.
    QSignalSpy finished(w, &FrmMain::runFinished);
    press(Qt::Key_Return);
    // Either page shows that Enter started the run; another page would mean that it pressed
    // something else.
    QVERIFY(w->currentPage() == WizardPage::Extracting || w->currentPage() == WizardPage::Finished);
    QVERIFY(finished.wait(30000));
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(), QStringLiteral("2 images extracted!"));

    // Back to the input page, then the batch page: empty, it opens on Add
    // Files; with documents, on the list, and Enter there moves on.
    h.get<QPushButton>("cmdBack")->click();
    QCOMPARE(QApplication::focusWidget(), h.get("txtInput"));
    h.get<QCheckBox>("chkBatchMode")->click();
    QCOMPARE(w->currentPage(), WizardPage::BatchInput);
    QCOMPARE(QApplication::focusWidget(), h.get("cmdAdd"));
    // Has to be set before Add Files is pressed, because the harness gives this list as the answer
    // to the document dialog.
    h.documentsChoice = {doc};
    // Space presses the button that has the focus, whichever button is the default one.
    press(Qt::Key_Space);
    QCOMPARE(w->lstFilesComplete(), QStringList{doc});
    // The page chooses its focus when it opens, so it is left and entered again now that its list
    // has an entry.
    h.get<QPushButton>("cmdBack")->click();
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(w->currentPage(), WizardPage::BatchInput);
    QCOMPARE(QApplication::focusWidget(), h.get("lwFiles"));
    press(Qt::Key_Return);
    QCOMPARE(w->currentPage(), WizardPage::Ready);
    QCOMPARE(QApplication::focusWidget(), h.get("cmdNext"));
}

namespace {

// What the settings hold, as one text: tabbing must leave it as it was.
QString SettingsSnapshot(FrmMain* w) {
    // The separator keeps neighbouring values apart: "a" followed by nothing gives "a|" and
    // nothing followed by "a" gives "|a", so text moving between fields is noticed.
    return QStringList{QString::number(w->chkSkipReadyPage()), QString::number(w->chkBatchCreateFolders()),
                       QString::number(w->chkCreateFolders()), QString::number(w->chkBatchMode()),
                       w->txtBatchOutput(), QString::number(w->optBatchOutput()), w->txtInput(), w->txtOutput(),
                       w->txtBasename()}
        .join(QLatin1Char('|'));
}

}  // namespace

// The scripts fill the pages before they are checked, so that controls which need a document are
// enabled and take part in the tab order.
void WizardPagesTest::keyboardConventions_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<WizardPage>("page");
    QTest::newRow("welcome") << "" << WizardPage::Welcome;
    QTest::newRow("input") << "next doc" << WizardPage::Input;
    QTest::newRow("batch input") << "batchmode next batchdoc" << WizardPage::BatchInput;
    QTest::newRow("ready") << "next doc next" << WizardPage::Ready;
    // One readable and one broken document make a run with both results, so the finished page is
    // tested with both kinds of content.
    QTest::newRow("finished, with pictures and troubles") << "batchmode next batchdoc batchbroken next next finish"
                                                          << WizardPage::Finished;
}

// On every page: Tab reaches every control (links and help icons too) and
// changes no setting on its way, and each button, check box and caption
// of a field has a mnemonic of its own.
void WizardPagesTest::keyboardConventions() {
    QFETCH(QString, steps);
    QFETCH(WizardPage, page);
    WizardHarness h;
    FrmMain* w = h.open({}, 0);
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        perform(h, step);
        if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(w->currentPage(), page);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // One pass over the widgets gathers both: the stops Tab has to reach, and the text that first
    // claimed each mnemonic.
    QList<QWidget*> expected;
    QMap<QKeySequence, QString> mnemonics;
    for (QWidget* widget : w->findChildren<QWidget*>()) {
        // The search finds widgets of hidden pages and of separate windows owned by this one;
        // neither belongs to this page's tab order.
        if (!widget->isVisible() || widget->window() != w) continue;
        auto* radio = qobject_cast<QRadioButton*>(widget);
        // Tab enters a group of options at the chosen one; the arrows move
        // the choice, which is theirs to change.
        const bool tabStop = widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !(radio && !radio->isChecked());
        if (tabStop) expected << widget;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        // A label's mnemonic works only through its buddy, so labels without one are left out.
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) text = label->text();
        if (text.isEmpty()) continue;
        const QKeySequence key = QKeySequence::mnemonic(text);
        // Tool buttons may go without a mnemonic, but one they do have must still not clash with
        // another.
        const bool wanted = qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QToolButton*>(widget);
        QVERIFY2(!wanted || !key.isEmpty(), qPrintable(widget->objectName() + QStringLiteral(" '") + text + "' has no mnemonic"));
        if (key.isEmpty()) continue;
        QVERIFY2(!mnemonics.contains(key), qPrintable(QStringLiteral("'%1' and '%2' share %3")
                                                          .arg(text, mnemonics.value(key), key.toString())));
        mnemonics.insert(key, text);
    }
    // With nothing expected, the loops below would pass without testing anything.
    QVERIFY(!expected.isEmpty());

    const QString before = SettingsSnapshot(w);
    QSet<QWidget*> visited;
    // Goes round more than twice, for example 12 presses for 5 controls, so it matters neither
    // where the focus starts nor whether a few further stops lie on the way.
    for (int i = 0; i < 2 * expected.size() + 2; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Recorded before Tab is pressed, so the control that had the focus at the start counts
        // too.
        visited.insert(focus);
        if (focus->objectName() == QLatin1String("picTooltip4"))
            QVERIFY2(w->helpTips().at(4)->isShowing(), "the help shows while its icon has the focus");
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (QWidget* widget : expected)
        QVERIFY2(visited.contains(widget), qPrintable(QStringLiteral("Tab never reaches ") + widget->objectName() +
                                                      QLatin1Char(' ') + widget->metaObject()->className()));
    // A control that changes its value merely on gaining or losing the focus would show here.
    QCOMPARE(SettingsSnapshot(w), before);
    QCOMPARE(w->currentPage(), page);
}

void WizardPagesTest::fitsSmallScreens_data() {
    QTest::addColumn<double>("fontScale");
    // Of the 800 pixels in height 60 are set aside, which leaves 740; scaling by 2 halves 1280 by
    // 740 to 640 by 370.
    QTest::addColumn<QSize>("screen");  // in the window's pixels, less the desktop's panels and the title bar
    // A 1280 by 800 screen at 192 DPI: twice the fonts in the same
    // pixels, or the same fonts in half the pixels when the desktop scales.
    QTest::newRow("fonts at 192 DPI") << 2.0 << QSize(1280, 740);
    QTest::newRow("scaled by 2") << 1.0 << QSize(640, 370);
}

// However large the fonts, the window can be made small enough for the
// screen: its pages scroll rather than push the buttons off it.
void WizardPagesTest::fitsSmallScreens() {
    QFETCH(double, fontScale);
    QFETCH(QSize, screen);
    const QFont normalFont = QApplication::font();
    // The font belongs to the whole application. The guard puts it back even when a check returns
    // early, so later tests start from the normal one.
    auto restore = qScopeGuard([&] { QApplication::setFont(normalFont); });
    QFont font = normalFont;
    font.setPointSizeF(normalFont.pointSizeF() * fontScale);
    // Set before the window is made, so that it is built with the large font from the start.
    QApplication::setFont(font);
    WizardHarness h;
    FrmMain* w = h.open({}, 0);
    auto check = [&](const char* page) {
        // Layout changes wait in the event queue; without this the size measured could be that of
        // the page before.
        QApplication::processEvents();
        // The window takes the size its page wants within the screen; on a
        // screen smaller than that it gets no smaller than this.
        const QSize least = w->layout()->totalMinimumSize();
        // The size comes from the layout, not from the window, so the fixed size given for one
        // page does not distort the measurement of the next.
        QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1: at least %2x%3").arg(QString::fromLatin1(page)).arg(least.width()).arg(least.height())));
        // The buttons stay inside a window of that least size.
        w->setFixedSize(least);
        // Lets the new size reach the nested layouts before the buttons are located.
        QApplication::processEvents();
        for (const char* name : {"cmdBack", "cmdNext", "cmdCancel"}) {
            QWidget* button = h.get(name);
            QVERIFY2(w->rect().contains(QRect(button->mapTo(w, QPoint(0, 0)), button->size())),
                     qPrintable(QStringLiteral("%1: %2 off the window").arg(QString::fromLatin1(page), QString::fromLatin1(name))));
        }
    };
    check("welcome");
    for (const QString& step : {QStringLiteral("next"), QStringLiteral("doc")}) perform(h, step);
    check("input");
    for (const QString& step : {QStringLiteral("toggle"), QStringLiteral("batchdoc"), QStringLiteral("batchbroken")})
        perform(h, step);
    // The toggle must have changed the page, or the next check would measure the input page a
    // second time.
    QCOMPARE(w->currentPage(), WizardPage::BatchInput);
    check("batch input");
    // The broken document in the list does not hold Next back, as a document was added before it.
    perform(h, QStringLiteral("next"));
    check("ready");
    perform(h, QStringLiteral("next"));
    perform(h, QStringLiteral("finish"));
    check("finished");
}

// Supplies the QApplication the widgets need. The include after it is required because a class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(WizardPagesTest)
#include "WizardPagesTest.moc"
