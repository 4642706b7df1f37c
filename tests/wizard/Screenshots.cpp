// Saves a picture of every page of the wizard into the folder given as the
// only argument: welcome, input, batch input, ready, extracting, finished
// (single and batch, with the log), the balloon help, and the pages of
// three runs on real documents: the finished page of a mixed batch of 30
// (damaged and encrypted ones among them) with its thumbnails, the same
// batch stopped by Cancel, and the extracting page of one large comic.
// Run it on a real display or under Xvfb to see what a user sees.
// GLIMMERDOC_SCREENSHOT_DARK=1 takes them in the Fusion style with a dark
// palette; QT_FONT_DPI=144 shows them with large fonts.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEnterEvent>
#include <QFrame>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

#include "PictureGrid.h"

#include "CTooltip.h"
#include "LinkLabel.h"
#include "WizardTestSupport.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;

// Drives the wizard through its own buttons and saves a PNG at each stop, using four harnesses in
// turn: one for the single pages and small runs, one for the mixed batch, one for the same batch
// cancelled, one for a large comic. The steps depend on each other, since each click starts from
// the page the last one left, and the cancelled batch reuses the documents written for the mixed
// one. Waits run the event loop, which lets the wizard work between clicks. A wait that times out
// does not change the exit code; only a wrong argument count gives 2.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: glimmerdoc_screenshots <folder>");
        return 2;
    }
    // An unset or non-numeric variable reads as 0, so the normal look stays. Style and palette are
    // set before the first window opens, and Fusion is chosen because native styles may ignore
    // parts of a custom palette.
    if (qEnvironmentVariableIntValue("GLIMMERDOC_SCREENSHOT_DARK") == 1) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    WizardHarness h;
    FrmMain* w = h.open({}, 1500);
    w->activateWindow();
    QTest::qWait(300);
    // The 150 ms let pending layout and updates happen before the grab. The lambda is tied to w,
    // so it can't be used once that window is gone; later runs pass their window to shootWindow.
    auto shoot = [&](const char* name) {
        QTest::qWait(150);
        w->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    const QString in = h.path(QStringLiteral("Documents"));
    const QString doc = CopyFixture(QStringLiteral("report.docx"), in, QStringLiteral("Quarterly report.docx"));

    shoot("1-welcome");
    h.get<QPushButton>("cmdNext")->click();
    w->TakeDocument(doc, true);
    shoot("2-input");
    // The balloon of the input page's help icon, grabbed on its own.
    QWidget* icon = h.get("picTooltip4");
    // The pointer is not moved: a made-up enter event, 2 pixels inside the icon, is sent straight
    // to it. The leave event further down ends the hover, so that the balloon does not linger into
    // the next pictures.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(icon->mapToGlobal(QPoint(2, 2))));
    QCoreApplication::sendEvent(icon, &enter);
    QTest::qWait(400);
    // Entry 4 belongs to picTooltip4. Without a tip window no balloon picture is saved and the run
    // goes on.
    if (QFrame* tip = w->helpTips().at(4)->tipWindow()) tip->grab().save(folder + QStringLiteral("/3-balloon.png"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(icon, &leave);

    h.get<QCheckBox>("chkBatchMode")->click();
    // The choice has to be filled before cmdAdd is clicked, as the harness supplies it in place of
    // a user's selection.
    for (const char* name : {"report.odt", "plain.docx", "report.docx"})
        h.documentsChoice << CopyFixture(QString::fromLatin1(name), in);
    // A second report.docx, told apart by its folder.
    h.documentsChoice << CopyFixture(QStringLiteral("report.docx"), in + QStringLiteral("/2026/archive"));
    h.get<QPushButton>("cmdAdd")->click();
    shoot("4-batch-input");
    // A click toggles the box, so this second one returns to single mode for pictures 5 to 7; a
    // third, after Back, turns batch mode on again.
    h.get<QCheckBox>("chkBatchMode")->click();
    h.get<QPushButton>("cmdNext")->click();
    shoot("5-ready");
    // Connected before the click that starts the run, and used for the batch run below as well.
    // Each wait() returns on a signal that arrives after it was called, not on one already
    // recorded.
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    QTest::qWait(300);
    shoot("6-extracting");
    finished.wait(30000);
    shoot("7-finished");

    h.get<QPushButton>("cmdBack")->click();
    h.get<QCheckBox>("chkBatchMode")->click();
    // Two clicks are needed here: the first leads to the ready page, the second starts the run.
    // runBatch needs only one there because it ticks chkSkipReadyPage.
    h.get<QPushButton>("cmdNext")->click();
    h.get<QPushButton>("cmdNext")->click();
    QTest::qWait(1800);
    shoot("9-extracting-batch");
    finished.wait(60000);
    emit h.get<LinkLabel>("lblLinkButton5")->clicked(5);
    shoot("10-finished-batch-log");
    w->close();
    h.window.reset();

    // A mixed batch of 30: the documents of every route, two damaged and
    // two encrypted among them.
    const QString source = QStringLiteral(GLIMMERDOC_SOURCE_DIR "/");
    const QStringList kinds{"samples/field-report.docx", "samples/travel-notes.odt", "samples/story.epub",
                            "samples/harbour-comic.cbz", "tests/data/doc/testPictures.doc",
                            "tests/data/ppt/pictures.ppt", "tests/data/fb2/two-pictures.fb2",
                            "tests/data/chm/manual.chm", "tests/data/swf/DefineBitsLossless.swf"};
    WizardHarness batch;
    const QString mixed = batch.path(QStringLiteral("Reports"));
    QDir().mkpath(mixed);
    QStringList documents;
    // Cycles through the nine kinds until there are 26 copies: i = 25 gives kind 25 % 9 = 7, saved
    // as 26-manual.chm. The two-digit prefix keeps repeated kinds from sharing a name.
    for (int i = 0; documents.size() < 26; ++i) {
        const QString from = source + kinds[i % kinds.size()];
        const QString to = mixed + QStringLiteral("/%1-").arg(i + 1, 2, 10, QLatin1Char('0')) + QFileInfo(from).fileName();
        QFile::copy(from, to);
        documents << to;
    }
    QFile whole(source + QStringLiteral("samples/field-report.docx"));
    whole.open(QIODevice::ReadOnly);
    const QByteArray report = whole.readAll();
    // Keeps the first 60 percent, for example 600 of 1000 bytes. A ZIP archive has its central
    // directory at the end, so the cut removes it.
    documents << WriteFile(mixed + QStringLiteral("/27-cut-off.docx"), report.left(report.size() * 6 / 10));
    documents << WriteFile(mixed + QStringLiteral("/28-not-a-document.docx"), "PK\x03\x04 not a ZIP archive");
    for (const char* name : {"/29-locked.docx", "/30-locked-too.docx"}) {
        const QString path = mixed + QString::fromLatin1(name);
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so report must stay alive and unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, report.constData(), zip_uint64_t(report.size()), 0);
        const zip_int64_t index = zip_file_add(archive, "word/media/image1.png", data, ZIP_FL_OVERWRITE);
        zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret");
        zip_close(archive);
        documents << path;
    }
    auto shootWindow = [&](FrmMain* window, const char* name) {
        QTest::qWait(150);
        window->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    // Starts a batch run and returns without waiting for its end; the caller waits for
    // runFinished. The window belongs to the harness passed in, so the pointer is good only as
    // long as that harness keeps it.
    auto runBatch = [&](WizardHarness& harness, int pause) {
        WizardStart start = harness.start({}, pause);
        // The converters of the build, for the legacy documents.
        start.appFolder = QStringLiteral(GLIMMERDOC_APP_FOLDER);
        FrmMain* window = harness.open(std::move(start));
        harness.get<QCheckBox>("chkBatchMode")->setChecked(true);
        harness.get<QCheckBox>("chkSkipReadyPage")->setChecked(true);
        harness.get<QPushButton>("cmdNext")->click();
        harness.documentsChoice = documents;
        harness.get<QPushButton>("cmdAdd")->click();
        harness.get<QPushButton>("cmdNext")->click();
        return window;
    };
    {
        FrmMain* window = runBatch(batch, 0);
        QSignalSpy done(window, &FrmMain::runFinished);
        done.wait(60000);
        // Started after the wait for the run, so the time logged covers the thumbnails alone and
        // not the extraction.
        QElapsedTimer clock;
        clock.start();
        auto* grid = batch.get<PictureGrid>("lstPictures");
        if (!QTest::qWaitFor([&] { return grid->allThumbnailsDone(); }, 20000)) qWarning("the wait timed out: the picture below shows what came instead");
        qInfo("mixed batch: %d thumbnails of %d read %lld ms after the finished page was up; %lld boxes shown",
              grid->thumbnailsLoaded(), int(grid->count()), clock.elapsed(), qint64(batch.messages.size()));
        shootWindow(window, "11-mixed-batch-30");
        window->close();
        batch.window.reset();
    }
    {
        // The same batch, stopped by Cancel in its fifth document.
        for (const QString& document : documents)
            for (const QString& picture : QDir(mixed).entryList({QFileInfo(document).fileName() + QStringLiteral("-*")}))
                QFile::remove(mixed + QLatin1Char('/') + picture);
        WizardHarness again;
        FrmMain* window = runBatch(again, 200);
        QSignalSpy done(window, &FrmMain::runFinished);
        auto* caption = again.get<QLabel>("lblExtractingInfo");
        // The number 30 is the 26 copies plus two damaged and two encrypted files; the text must
        // match exactly, so a change to the list or the caption has to be repeated here.
        if (!QTest::qWaitFor([&] { return caption->text() == QStringLiteral("Processing document 5 of 30 ..."); }, 20000)) qWarning("the wait timed out: the picture below shows what came instead");
        again.get<QPushButton>("cmdStopRun")->click();
        // Taken before waiting for runFinished, to catch the window between the click on Cancel
        // and the end of the run.
        shootWindow(window, "12-stopping");
        done.wait(30000);
        if (!QTest::qWaitFor([&] { return again.get<PictureGrid>("lstPictures")->allThumbnailsDone(); }, 20000)) qWarning("the wait timed out: the picture below shows what came instead");
        shootWindow(window, "13-after-cancel");
        window->close();
        again.window.reset();
    }
    {
        // One large comic: 20000 pages.
        WizardHarness big;
        const QString comic = big.path(QStringLiteral("Comics/The long voyage.cbz"));
        QDir().mkpath(QFileInfo(comic).path());
        QFile page(FixturePath(QStringLiteral("photo.jpg")));
        page.open(QIODevice::ReadOnly);
        const QByteArray jpeg = page.readAll();
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(comic).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // All entries share the one jpeg buffer, which must outlive zip_close. Five digits, from
        // 00001 to 20000, make the order by name the same as the order by number.
        for (int i = 1; i <= 20000; ++i) {
            zip_source_t* data = zip_source_buffer(archive, jpeg.constData(), zip_uint64_t(jpeg.size()), 0);
            zip_file_add(archive, QStringLiteral("pages/%1.jpg").arg(i, 5, 10, QLatin1Char('0')).toUtf8().constData(),
                         data, ZIP_FL_OVERWRITE);
        }
        zip_close(archive);
        FrmMain* window = big.open({}, 0);
        big.get<QCheckBox>("chkSkipReadyPage")->setChecked(true);
        big.get<QPushButton>("cmdNext")->click();
        window->TakeDocument(comic, true);
        QSignalSpy done(window, &FrmMain::runFinished);
        big.get<QPushButton>("cmdNext")->click();
        // A filled progress label shows that pictures are being reported; the further 600 ms let
        // the run move on before the grab.
        if (!QTest::qWaitFor([&] { return !big.get<QLabel>("lblPictureProgress")->text().isEmpty(); }, 20000)) qWarning("the wait timed out: the picture below shows what came instead");
        QTest::qWait(600);
        shootWindow(window, "14-extracting-large-comic");
        done.wait(120000);
        window->close();
        big.window.reset();
    }
    return 0;
}
