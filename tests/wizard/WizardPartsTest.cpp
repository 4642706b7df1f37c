// The window's helpers and its start-up and shutdown: the folder browser,
// link labels, balloon help, the large-font check, the run times of a batch,
// system folders, and the settings read at start and written at close.
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>
#include <cmath>

#include "CTooltip.h"
#include "FolderBrowser.h"
#include "LinkLabel.h"
#include "StartupChecks.h"
#include "SystemFolders.h"
#include "WizardTestSupport.h"
#include "pages/ExtractingPage.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;

// Tests the wizard's helpers, partly as plain functions fed from tables and partly on a live
// window. The text and decision functions get values and return a result; the folder browser gets
// a lambda in place of its dialog; the other tests open a harness, send events or clicks and read
// what the widgets, the environment or the settings file then hold. Several tests change state of
// the whole process, such as palette, font, style, TEMP or TMPDIR, and put it back, since later
// tests run in the same process. What a window is to find at start must be in place before the
// harness opens it.
class WizardPartsTest : public QObject {
    Q_OBJECT
private slots:
    void folderBrowser_data();
    void folderBrowser();
    void linkLabels();
    void pagesReadable_data();
    void pagesReadable();
    void balloonHelp();
    void largeFontDecision_data();
    void largeFontDecision();
    void runTimesText_data();
    void runTimesText();
    void systemFolders();
    void startUpAndShutdownSettings();
    void unusableTemporaryFoldersFallBackToTmp();
    void portableModeFoundInAppFolder();
};

// The result is the folder finally used, which is not always the one picked: links and network
// places are followed to their target, and picks that lead to no folder give an empty result.
void WizardPartsTest::folderBrowser_data() {
    QTest::addColumn<QString>("choice");  // below the temporary folder; "-" cancels
    QTest::addColumn<QString>("result");  // "" for none
    QTest::newRow("cancel") << "-" << "";
    QTest::newRow("a folder") << "real" << "real";
    // The path returned is that of the target, so a caller never sees the link's own name.
    QTest::newRow("a link to a folder") << "link" << "real";
    QTest::newRow("a dangling link") << "dangling" << "";
    // A file exists but cannot take output, so it counts like a cancelled dialog.
    QTest::newRow("a file") << "file.txt" << "";
    QTest::newRow("a network place") << "places/server" << "real";
}

void WizardPartsTest::folderBrowser() {
    QFETCH(QString, choice);
    QFETCH(QString, result);
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    QDir().mkpath(root + "real");
    QFile::link(root + "real", root + "link");
    // Nothing creates "gone", which leaves this link without a target.
    QFile::link(root + "gone", root + "dangling");
    WriteFile(root + "file.txt");
    // A place in the network-shortcuts folder stands for the folder its
    // "target" link names.
    QDir().mkpath(root + "places/server");
    QFile::link(root + "real", root + "places/server/target");

    QString title, start;
    // The lambda stands in for the dialog: it notes the title and start folder it was given and
    // answers with the row's choice, so no window opens and the test needs no user.
    const QString chosen = BrowseForFolder(nullptr, QStringLiteral("Select output folder:"), root + "real", root + "places/",
                                           [&](QWidget*, const QString& t, const QString& s) {
                                               title = t;
                                               start = s;
                                               return choice == "-" ? QString() : root + choice;
                                           });
    QCOMPARE(chosen, result.isEmpty() ? QString() : root + result);
    QCOMPARE(title, QStringLiteral("Select output folder:"));
    // The start folder has to reach the dialog unchanged.
    QCOMPARE(start, root + "real");

    // With an empty title the dialog must get the default one. The empty answer cancels, so the
    // title is all there is to check.
    BrowseForFolder(nullptr, {}, {}, {}, [&](QWidget*, const QString& t, const QString&) {
        title = t;
        return QString();
    });
    QCOMPARE(title, QStringLiteral("Select A Directory"));
}

// Takes one label through its colours, blue at rest and red under the pointer, and then clicks it.
void WizardPartsTest::linkLabels() {
    WizardHarness h;
    FrmMain* w = h.open();
    auto* home = h.get<LinkLabel>("lblLinkButton2");
    QCOMPARE(home->palette().color(QPalette::WindowText), QColor(0, 0, 192));

    // The event is made by hand and sent straight to the label, so the colour change does not
    // depend on where the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(home->mapToGlobal(QPoint(2, 2))));
    QCoreApplication::sendEvent(home, &enter);
    QCOMPARE(home->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(home, &leave);
    QCOMPARE(home->palette().color(QPalette::WindowText), QColor(0, 0, 192));

    // A leave that never comes: the restore timer turns the label back once
    // the pointer is elsewhere.
    QCursor::setPos(w->mapToGlobal(QPoint(w->width() - 5, w->height() - 5)));
    // Sending an event is synchronous and leaves it with the caller, so the same object can be
    // used again.
    QCoreApplication::sendEvent(home, &enter);
    QVERIFY(home->isHovered());
    // The timer needs a running event loop, which this check provides while it waits.
    QTRY_VERIFY(!home->isHovered());
    QCOMPARE(home->palette().color(QPalette::WindowText), QColor(0, 0, 192));

    QTest::mouseClick(home, Qt::LeftButton);
    // Comparing the whole list also shows that the click opened one address once and that hovering
    // opened none.
    QCOMPARE(h.openedUrls, QList<QUrl>{QUrl(QString::fromLatin1(kHomepageUrl))});
}

namespace {

// WCAG's contrast ratio: 1 (same colour) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
    // Undoes the sRGB curve for each channel and weighs the results, green most and blue least, as
    // the eye does. Plain averages of the stored values would misjudge dark colours.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Ordering the two by brightness makes the arguments interchangeable. White and black give (1
    // + 0.05) / (0 + 0.05) = 21, and the added 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a label is painted on: that of the nearest ancestor (itself
// included) that fills its background.
QColor Ground(const QWidget* widget) {
    // A widget that does not fill its background lets its parent show through, so the search
    // climbs. A window always ends it; the empty colour is left for a null widget.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow()) return w->palette().color(w->backgroundRole());
    return {};
}

}  // namespace

// Combines both themes with both font sizes, since a dark theme endangers the contrast and a large
// font the space.
void WizardPartsTest::pagesReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("fontScale");
    QTest::newRow("light theme") << false << 1.0;
    QTest::newRow("dark theme") << true << 1.0;
    QTest::newRow("large font") << false << 1.5;
    QTest::newRow("dark theme, large font") << true << 1.5;
}

// Every page in the given theme and font: each text stands out from the
// ground it is painted on and is shown whole (the window grows with the font).
void WizardPartsTest::pagesReadable() {
    QFETCH(bool, dark);
    QFETCH(double, fontScale);
    const QPalette lightPalette = QApplication::palette();
    const QFont normalFont = QApplication::font();
    const QString normalStyle = QApplication::style()->name();
    // A failed check leaves the function early, and the guard still restores the look for the
    // tests that follow.
    auto restore = qScopeGuard([&] {
        QApplication::setPalette(lightPalette);
        QApplication::setFont(normalFont);
        QApplication::setStyle(normalStyle);
    });
    if (dark) {
        // Fusion draws from the palette, so the dark colours take effect whatever style the
        // desktop uses.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }
    QFont font = normalFont;
    font.setPointSizeF(normalFont.pointSizeF() * fontScale);
    // Palette, style and font are all in place before the window is made, as they would be at a
    // real start.
    QApplication::setFont(font);

    WizardHarness h;
    const QString in = h.path(QStringLiteral("in"));
    FrmMain* w = h.open({}, 0);
    // Measures the page that is showing. A failed check ends only this lambda, which is why the
    // callers ask whether the test has failed before they move on.
    auto check = [&](const char* page) {
        // Lets pending layout and polish events run, so that the sizes read below are final.
        QApplication::processEvents();
        QVERIFY2(w->width() >= 600 && w->height() >= 440, page);
        for (QWidget* widget : w->findChildren<QWidget*>()) {
            // Hidden pages have no valid layout yet, and separate windows are not measured against
            // this one.
            if (!widget->isVisible() || widget->window() != w) continue;
            const QString where = QStringLiteral("%1: %2").arg(QString::fromLatin1(page), widget->objectName());
            // Pages nest their widgets, so positions are mapped to the window before they are
            // compared with its area.
            const QRect inWindow(widget->mapTo(w, QPoint(0, 0)), widget->size());
            QVERIFY2(w->rect().contains(inWindow), qPrintable(where + QStringLiteral(" lies outside the window")));
            auto* label = qobject_cast<QLabel*>(widget);
            if (label && !label->text().isEmpty()) {
                const double contrast = Contrast(label->palette().color(label->foregroundRole()), Ground(label));
                // 4.5 is the least contrast WCAG asks for text of normal size at level AA.
                QVERIFY2(contrast >= 4.5, qPrintable(where + QStringLiteral(" '%1' contrast %2").arg(label->text()).arg(contrast)));
                // A wrapped label may be narrower than its text, so its height at the present
                // width decides; the width of one line decides for the others.
                if (label->wordWrap())
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                             qPrintable(where + QStringLiteral(" '%1' cut at the bottom").arg(label->text())));
                else
                    QVERIFY2(label->width() >= label->sizeHint().width() && label->height() >= label->fontMetrics().height(),
                             qPrintable(where + QStringLiteral(" '%1' cut").arg(label->text())));
            }
            auto* button = qobject_cast<QAbstractButton*>(widget);
            if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
                // The box or circle stands out from the ground: some pixel
                // of it (its outline, if nothing else) differs clearly.
                const bool radio = qobject_cast<QRadioButton*>(widget);
                QStyleOptionButton option;
                option.initFrom(widget);
                // Asks the style where it draws the box or circle, so the caption beside it cannot
                // lend its contrast to the result.
                const QRect box = widget->style()->subElementRect(
                    radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, widget);
                QImage image(widget->size(), QImage::Format_ARGB32);
                // The widget is drawn below without its own background, so the image first gets
                // the colour that would show through it.
                image.fill(Ground(widget->parentWidget()));
                widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                // Starts at 1, the ratio of two equal colours, and rises to the clearest pixel
                // found. A single pixel of 1.5 is enough to pass.
                double best = 1;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        if (image.rect().contains(x, y))
                            best = std::max(best, Contrast(image.pixelColor(x, y), Ground(widget->parentWidget())));
                QVERIFY2(best >= 1.5, qPrintable(where + QStringLiteral(" its box hardly shows (contrast %1)").arg(best)));
            }
            // Holds for check boxes and options as well, as they are buttons too.
            if (button && !button->text().isEmpty())
                QVERIFY2(button->width() >= button->sizeHint().width() && button->height() >= button->fontMetrics().height(),
                         qPrintable(where + QStringLiteral(" '%1' cut").arg(button->text())));
        }
        if (dark) {
            // The pages painted like documents take the theme's dark Base.
            for (const char* name : {"picFrameWelcome", "picFrameFinished", "picFrameTop"}) {
                QWidget* frame = h.get(name);
                // Not every frame belongs to the page at hand, so the hidden ones are passed over.
                if (frame->isVisible()) QCOMPARE(Ground(frame), DarkPalette().color(QPalette::Base));
            }
        }
    };
    check("welcome");
    if (QTest::currentTestFailed()) return;
    h.get<QPushButton>("cmdNext")->click();
    w->TakeDocument(CopyFixture(QStringLiteral("report.docx"), in), true);
    check("input");
    if (QTest::currentTestFailed()) return;
    h.get<QCheckBox>("chkBatchMode")->click();
    // The second path was put there by the input page step above; only the other document is
    // copied here.
    h.documentsChoice = {CopyFixture(QStringLiteral("report.odt"), in), in + QStringLiteral("/report.docx")};
    // The harness answers the dialog with the list set just before, so the order of these two
    // lines matters.
    h.get<QPushButton>("cmdAdd")->click();
    check("batch input");
    if (QTest::currentTestFailed()) return;
    h.get<QPushButton>("cmdNext")->click();
    // If the batch page had kept Next disabled, the window would still be there and the ready page
    // would go untested.
    QCOMPARE(w->currentPage(), WizardPage::Ready);
    check("ready");
    if (QTest::currentTestFailed()) return;
    // The spy is connected before the run starts, so that the signal cannot slip by unnoticed.
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    // Waits in the event loop for at most 30 seconds; the finished page is filled in by then.
    QVERIFY(finished.wait(30000));
    emit h.get<LinkLabel>("lblLinkButton5")->clicked(5);
    check("finished");
}

// Follows a help icon from the pointer's arrival through the delay to the balloon and its
// disappearance.
void WizardPartsTest::balloonHelp() {
    WizardHarness h;
    FrmMain* w = h.open();
    // The icon is on the input page, so that page has to show first.
    h.get<QPushButton>("cmdNext")->click();
    QWidget* icon = h.get("picTooltip4");
    QCOMPARE(icon->size(), QSize(15, 15));
    // The number in the icon's name is also the key of its tip in helpTips.
    CTooltip* tip = w->helpTips().at(4);
    QVERIFY(tip);
    QCOMPARE(tip->DelayTime(), 200);
    QCOMPARE(tip->VisibleTime(), 30000);
    QCOMPARE(tip->WrapLength(), 320);

    // Sent by hand, so the real pointer may rest anywhere.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(icon->mapToGlobal(QPoint(2, 2))));
    QCoreApplication::sendEvent(icon, &enter);
    QVERIFY(!tip->isShowing());  // not before the pointer has rested
    // The delay is 200, so 2000 milliseconds leave a slow machine plenty of room.
    QTRY_VERIFY_WITH_TIMEOUT(tip->isShowing(), 2000);
    // Fetched only now that the balloon is showing.
    QFrame* balloon = tip->tipWindow();
    QCOMPARE(balloon->findChild<QLabel*>("balloonTitle")->text(), QStringLiteral("Create folder"));
    QVERIFY(balloon->findChild<QLabel*>("balloonTitle")->font().bold());
    auto* text = balloon->findChild<QLabel*>("balloonText");
    QVERIFY(text->text().startsWith(QStringLiteral("If this is selected, a folder is created in the output folder")));
    QVERIFY(text->wordWrap());
    // The text wraps at 320; the other 40 allow for what surrounds it.
    QVERIFY(balloon->width() <= 320 + 40);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(icon, &leave);
    QVERIFY(!tip->isShowing());

    // The batch page's icon has its own tip.
    QCOMPARE(w->helpTips().at(6)->Title(), QStringLiteral("Create folder for each document"));
}

// The warning is due when four things meet: the platform, the font file, 15 twips and no earlier
// warning. Each row after the first two changes one of them and expects silence.
void WizardPartsTest::largeFontDecision_data() {
    QTest::addColumn<bool>("windows7");
    QTest::addColumn<QString>("font");
    // Twips per pixel: an inch has 1440, which makes 1440 / 96 = 15 at 96 DPI and 1440 / 120 = 12
    // at 120 DPI.
    QTest::addColumn<int>("twips");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("due");
    QTest::newRow("the fault") << true << "SSERIFF.FON" << 15 << false << true;
    // Neither the case of the name nor text after it may hide the match.
    QTest::newRow("lower case, more text") << true << "sseriff.fon,x" << 15 << false << true;
    QTest::newRow("shown before") << true << "SSERIFF.FON" << 15 << true << false;
    QTest::newRow("120 dpi") << true << "SSERIFF.FON" << 12 << false << false;
    QTest::newRow("other font") << true << "SSERIFE.FON" << 15 << false << false;
    QTest::newRow("no value") << true << "" << 15 << false << false;
    QTest::newRow("older platform") << false << "SSERIFF.FON" << 15 << false << false;
}

void WizardPartsTest::largeFontDecision() {
    QFETCH(bool, windows7);
    QFETCH(QString, font);
    QFETCH(int, twips);
    QFETCH(bool, shown);
    QFETCH(bool, due);
    // The decision takes its facts as plain values, which lets the Windows cases be tested on a
    // platform that cannot produce them.
    QCOMPARE(LargeFontWarningDue({windows7, font, twips}, shown), due);
    // This platform never has the fault: the check stays silent.
    QVERIFY(!IsWindows7OrLater());
    // Gathering the facts for real has to agree with the platform check above.
    QVERIFY(!GatherLargeFontFacts(nullptr).windows7OrLater);
}

// The time left is the average per finished document times those still to do. Elapsed time drops
// the part of a second, time left rounds it up.
void WizardPartsTest::runTimesText_data() {
    QTest::addColumn<qint64>("elapsed");  // milliseconds
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // With nothing finished there is no average, so the text leaves the estimate out.
    QTest::newRow("nothing done yet") << qint64(5400) << 0 << 3 << "0:05 elapsed";
    // One document took 10 seconds and two remain, which gives 20 seconds left.
    QTest::newRow("one of three") << qint64(10000) << 1 << 3 << "0:10 elapsed, about 0:20 left";
    // A part of a second left is a second, not "0:00 left".
    QTest::newRow("left rounds up") << qint64(1500) << 1 << 2 << "0:01 elapsed, about 0:02 left";
    QTest::newRow("last done") << qint64(9000) << 3 << 3 << "0:09 elapsed";
    // One millisecond short of an hour must not round up to it.
    QTest::newRow("just under an hour") << qint64(3599999) << 0 << 2 << "59:59 elapsed";
    QTest::newRow("an hour") << qint64(3600000) << 0 << 2 << "1:00:00 elapsed";
    // 3723.5 seconds are 1:02:03 when cut and 1:02:04 when rounded up; one document is done and
    // one is left, so both parts come from the same number.
    QTest::newRow("hours both") << qint64(3723500) << 1 << 2 << "1:02:03 elapsed, about 1:02:04 left";
    // At 60 seconds a document, 60 more take 3600 seconds, which is when the hour field appears
    // and the minutes get two digits.
    QTest::newRow("minutes of an hour padded") << qint64(60000) << 1 << 61 << "1:00 elapsed, about 1:00:00 left";
}

void WizardPartsTest::runTimesText() {
    QFETCH(qint64, elapsed);
    QFETCH(int, done);
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(RunTimesText(elapsed, done, count), text);
}

void WizardPartsTest::systemFolders() {
    // The value is null if TEMP was not set, which is how the end of the test knows whether there
    // is anything to restore.
    const QByteArray saved = qgetenv("TEMP");
    // The blank in the path and the slash at its end must both come through unchanged.
    qputenv("TEMP", "/var/tmp/glimmer x/");
    QCOMPARE(LookUpSystemFolders().TempFolder, QStringLiteral("/var/tmp/glimmer x/"));
    qunsetenv("TEMP");
    const SystemFolders folders = LookUpSystemFolders();
    // A missing TEMP gives an empty string at this level; the fall-back to /tmp is the window's
    // work, tested further below.
    QCOMPARE(folders.TempFolder, QString());
    QVERIFY(folders.DocumentsFolder.endsWith(QLatin1Char('/')));
    QCOMPARE(folders.NetworkShortcutsFolder, QString());
    if (!saved.isNull()) qputenv("TEMP", saved);
}

void WizardPartsTest::unusableTemporaryFoldersFallBackToTmp() {
    // Both variables are saved, as both are made useless below.
    const QByteArray savedTemp = qgetenv("TEMP");
    const QByteArray savedTmpdir = qgetenv("TMPDIR");
    // /proc and /sys are folders in which no one, not even root, can make one.
    for (const char* temp : {"/proc", "/no/such/folder", "relative/folder", ""}) {
        qputenv("TEMP", temp);
        // TMPDIR is spoilt as well, so that the search cannot stop there and has to go on to /tmp.
        qputenv("TMPDIR", "/sys");
        // A new harness in each round, because the work folder is chosen when the window opens.
        WizardHarness h;
        FrmMain* w = h.open();
        QVERIFY2(w->workFolder().startsWith(QStringLiteral("/tmp/glimmerdoc-")), qPrintable(w->workFolder()));
        QVERIFY(QFileInfo(w->workFolder()).isDir());
        // Falling back is ordinary behaviour and must not be reported as a problem.
        QCOMPARE(w->startupProblems(), QStringList());
    }
    // Null means the variable was not set, which differs from set but empty, so the two cases are
    // restored in different ways.
    if (savedTemp.isNull()) qunsetenv("TEMP"); else qputenv("TEMP", savedTemp);
    if (savedTmpdir.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", savedTmpdir);
}

// Writes a settings file, opens the window on it, changes some values by hand and checks what
// closing writes back.
void WizardPartsTest::startUpAndShutdownSettings() {
    WizardHarness h;
    // The document and the batch folder really exist, whereas /somewhere/ does not: a stored
    // output path is kept even so.
    const QString doc = WriteFile(h.path(QStringLiteral("docs/kept.docx")));
    QDir().mkpath(h.path(QStringLiteral("batch out")));
    {
        // The block ends the file's life before the window opens, so the text is flushed to disk
        // by the time it is read.
        QFile ini(h.iniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Glimmerdoc]\r\ntxtInput=%1\r\ntxtOutput=/somewhere/\r\ntxtBasename=base\r\n"
                                 "chkBatchMode=1\r\nchkCreateFolders=1\r\ntxtBatchOutput=%2\r\noptBatchOutput=1\r\n"
                                 "chkSkipReadyPage=1\r\n")
                      .arg(doc, h.path(QStringLiteral("batch out")))
                      .toUtf8());
    }
    FrmMain* w = h.open();
    // Restored while the welcome page shows; batch mode does not switch pages.
    QCOMPARE(w->currentPage(), WizardPage::Welcome);
    QCOMPARE(w->windowTitle(), QStringLiteral("Glimmerdoc 4.01"));
    QCOMPARE(w->txtInput(), doc);
    QCOMPARE(w->txtOutput(), QStringLiteral("/somewhere/"));
    QCOMPARE(w->txtBasename(), QStringLiteral("base"));
    QVERIFY(h.get<QCheckBox>("chkBatchMode")->isChecked());
    QVERIFY(h.get<QCheckBox>("chkCreateFolders")->isChecked());
    QVERIFY(h.get<QCheckBox>("chkSkipReadyPage")->isChecked());
    QVERIFY(h.get<QRadioButton>("optBatchOutput1")->isChecked());
    QCOMPARE(w->txtBatchOutput(), h.path(QStringLiteral("batch out")));
    // The work folder is made at start, before any document is processed.
    QVERIFY(!w->workFolder().isEmpty());
    QVERIFY(QFileInfo(w->workFolder()).isDir());

    h.get<QPushButton>("cmdNext")->click();
    // The restored batch mode takes effect only now, when Next picks the page.
    QCOMPARE(w->currentPage(), WizardPage::BatchInput);
    // Turns batch mode off again, so that the value written at close differs from the one read.
    h.get<QCheckBox>("chkBatchMode")->click();
    w->setTxtInput(QString());
    h.get<QRadioButton>("optBatchOutput0")->click();
    // No run is going, so Cancel closes the window without asking, and closing is what saves the
    // settings.
    h.get<QPushButton>("cmdCancel")->click();
    QVERIFY(!w->isVisible());

    // Every key is written at close, an emptied document too.
    QFile ini(h.iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // The line ends belong to the test: "txtInput=" alone would also match a path that was kept.
    // For the last key its presence is enough.
    for (const char* line : {"txtInput=\r\n", "chkBatchMode=0\r\n", "optBatchOutput=0\r\n", "chkCreateFolders=1\r\n",
                             "txtBasename=base\r\n", "chkSkipReadyPage=1\r\n", "bFontSizeWarningShown="})
        QVERIFY2(text.contains(QString::fromLatin1(line)), line);
}

void WizardPartsTest::portableModeFoundInAppFolder() {
    // Without an injected session the window detects portable mode in its
    // application folder before it reads a setting.
    WizardHarness h;
    WriteFile(h.path(QStringLiteral("PORTABLE")));
    // The setting lies beside the marker file, so finding it shows which folder the window read
    // from.
    WriteFile(h.iniPath(), "[Glimmerdoc]\r\nchkSkipReadyPage=1\r\n");
    WizardStart s = h.start();
    // Without a session in the start values, the window has to make its own and look for the
    // marker itself.
    s.session.reset();
    FrmMain* w = h.open(std::move(s));
    QVERIFY(w->settingsSession().PortableMode());
    QVERIFY(h.get<QCheckBox>("chkSkipReadyPage")->isChecked());
    w->close();
    QFile ini(h.iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The file written above lacks this key, so its presence proves that closing saved to the
    // portable file.
    QVERIFY(ini.readAll().contains("optBatchOutput=0"));
}

QTEST_MAIN(WizardPartsTest)
#include "WizardPartsTest.moc"
