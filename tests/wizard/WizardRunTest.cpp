// Runs through the window on real documents: the extracting page, the
// finished page's headline, log and links, and the pictures on disk.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QAction>
#include <QClipboard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <zip.h>

#include "BatchFileList.h"
#include "LinkLabel.h"
#include "PictureGrid.h"
#include "RunOutcome.h"
#include "WizardTestSupport.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;

// Lets a data column hold a list of jobs: addColumn and QFETCH carry values through QVariant,
// which needs the element type's metatype. The macro has to stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(std::vector<glimmer::ExtractionJob>)

using PictureMap = QMap<QString, QString>;  // file below the output folder -> fixture it equals

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table of rows for the slot it is named after. A test that needs the window builds a
// WizardHarness of its own, sets the controls by object name, starts the run with cmdNext and
// waits for runFinished in the event loop. It then compares the finished page with the files on
// disk. The two outcomeWording slots use no window and check DescribeRun alone.
class WizardRunTest : public QObject {
    Q_OBJECT
private slots:
    void singleDocumentRun_data();
    void singleDocumentRun();
    void batchRunThenSingleRun();
    void sameNamedDocumentsIntoOneFolder_data();
    void sameNamedDocumentsIntoOneFolder();
    void closingDuringRun();
    void cancelStopsTheBatch();
    void realProgramStartHasNoPause();
    void passwordNoticeWaitsForTheBox();
    void resultsPage_data();
    void resultsPage();
    void picturesOpenFromThePage();
    void manyPicturesShowAFew();
    void outcomeWording_data();
    void outcomeWording();

private:
    // Reads a whole file for a byte comparison. A file that cannot be opened gives an empty array
    // rather than a test failure at this point.
    static QByteArray bytes(const QString& path);
    // The files at any depth below folder as sorted relative paths, ready to compare with the keys
    // of a PictureMap, which QMap also returns in ascending order. Folders are not listed
    // themselves, so an empty one leaves no trace here.
    static QStringList filesBelow(const QString& folder);
};

namespace {

// A Word package holding pictures at word/media/<name>; the names in locked
// are encrypted with a password.
bool WritePackage(const QString& path, const QList<QPair<QString, QByteArray>>& pictures,
                  const QStringList& locked = {}) {
    // libzip creates the archive file but not the folder it goes in, so the parent folder has to
    // exist before zip_open.
    QDir().mkpath(QFileInfo(path).path());
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, data] : pictures) {
        // The last argument, 0, tells libzip not to free the buffer. It does not copy the bytes
        // either and reads them only in zip_close, so the caller's list has to stay alive and
        // unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const QByteArray entry = "word/media/" + name.toUtf8();
        // Once this succeeds the archive owns the source. The index it returns names the entry for
        // the encryption call below; a second picture of the same name would replace the first and
        // not add another entry.
        const zip_int64_t index = zip_file_add(archive, entry.constData(), source, ZIP_FL_OVERWRITE);
        if (index < 0) return false;
        // Encryption is set entry by entry, so one package can mix readable and locked pictures:
        // with image2.jpg in locked, image1.png stays plain, which is how the partly readable
        // document is made.
        if (locked.contains(name) && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret") != 0)
            return false;
    }
    // The archive is written to disk here, so an error in reading a source, encrypting or writing
    // shows up only in this result.
    return zip_close(archive) == 0;
}

// The bytes of a fixture for the code outside the class, which cannot call the private bytes(). It
// too gives an empty array when the file cannot be read.
QByteArray FixtureBytes(const char* name) {
    QFile file(FixturePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of the list of documents not read in full: "name|status".
QStringList TroubleRows(WizardHarness& h) {
    // Only the first two columns are joined. The third, the reason, varies in its wording and is
    // checked separately by resultsPage.
    QStringList rows;
    auto* list = h.get<QTreeWidget>("lstTroubles");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
    return rows;
}

// Runs the documents through the window: one on the document page, several
// (or batch set) through the batch list, each document's pictures beside it.
void RunThrough(WizardHarness& h, const QStringList& documents, bool batch) {
    // With batch false only the first document is used. A failed QVERIFY in here returns from this
    // function alone, so a caller has to ask QTest::currentTestFailed() before it goes on to read
    // the finished page.
    FrmMain* w = h.window.get();
    h.get<QCheckBox>("chkBatchMode")->setChecked(batch);
    // With the ready page skipped, the second click on Next below starts the run straight away;
    // tests that leave this box alone need one click more.
    h.get<QCheckBox>("chkSkipReadyPage")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    if (batch) {
        // The choice has to be in place before the click on Add, which takes its documents from it
        // where a user would pick them in a dialog.
        h.documentsChoice = documents;
        h.get<QPushButton>("cmdAdd")->click();
    } else {
        w->TakeDocument(documents.first(), true);
    }
    // The spy has to exist before the click that starts the run: it records only signals emitted
    // after it was made.
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    QVERIFY(finished.wait(30000));
}

}  // namespace

QByteArray WizardRunTest::bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList WizardRunTest::filesBelow(const QString& folder) {
    QStringList found;
    // The iterator promises no order, hence the sort after the loop. A folder that does not exist
    // yields no files and so an empty list.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

void WizardRunTest::singleDocumentRun_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("folderPerDocument");
    QTest::addColumn<bool>("outputBlocked");  // a file stands where the output folder would go
    QTest::addColumn<QString>("headline");
    QTest::addColumn<PictureMap>("pictures");
    // Without a folder per document, a single run puts the document's base name before the
    // picture's own name: image1.png from report.docx becomes report-image1.png.
    QTest::newRow("docx") << "report.docx" << false << false << "2 images extracted!"
                          << PictureMap{{"report-image1.png", "red.png"}, {"report-image2.jpeg", "photo.jpg"}};
    // With a folder per document the folder carries the document's name, so the pictures keep the
    // names they have in the package, without a prefix.
    QTest::newRow("odt, folder per document, thumbnail skipped")
        << "report.odt" << true << false << "2 images extracted!"
        << PictureMap{{"report/100000000000001400000014750B11A7B61DD038.jpg", "photo.jpg"},
                      {"report/1000000000000018000000100DF975508C58C230.png", "red.png"}};
    QTest::newRow("no pictures") << "plain.docx" << false << false << "No images to extract..." << PictureMap{};
    // This row needs folderPerDocument as well: the blocking file is out/report, which is in the
    // way only if a folder of that name has to be made.
    QTest::newRow("output cannot be made") << "report.docx" << true << true << "A program error occurred..."
                                           << PictureMap{};
}

// Takes one document through each page of the wizard, including the ready page, and compares the
// finished page and the output folder with the row.
void WizardRunTest::singleDocumentRun() {
    QFETCH(QString, fixture);
    QFETCH(bool, folderPerDocument);
    QFETCH(bool, outputBlocked);
    QFETCH(QString, headline);
    QFETCH(PictureMap, pictures);
    WizardHarness h;
    // The copy is named report whatever the fixture is called, so plain.docx is run as
    // in/report.docx and the expected file names can all start from one base name.
    const QString doc = CopyFixture(fixture, h.path(QStringLiteral("in")), QStringLiteral("report.") + QFileInfo(fixture).suffix());
    const QString out = h.path(QStringLiteral("out"));
    if (outputBlocked) WriteFile(out + QStringLiteral("/report"));
    // The pause of 300 milliseconds keeps the run from ending before the checks of the extracting
    // page below; with no pause they would race against the engine.
    FrmMain* w = h.open({}, 300);
    h.get<QPushButton>("cmdNext")->click();
    w->TakeDocument(doc, true);
    w->setTxtOutput(out);
    h.get<QCheckBox>("chkCreateFolders")->setChecked(folderPerDocument);
    h.get<QPushButton>("cmdNext")->click();
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();  // Start >

    QCOMPARE(w->currentPage(), WizardPage::Extracting);
    QCOMPARE(h.get<QLabel>("lblExtractingInfo")->text(), QStringLiteral("Processing, please wait..."));
    // These checks come right after the click, before the event loop runs again, so the buttons
    // have to be disabled by the click itself and not by a later signal from the run.
    QVERIFY(!h.get("cmdNext")->isEnabled() && !h.get("cmdBack")->isEnabled() && !h.get("cmdCancel")->isEnabled());
    QVERIFY(finished.wait(30000));

    QCOMPARE(w->currentPage(), WizardPage::Finished);
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(), headline);
    // An empty map covers both the document without pictures and the blocked output folder:
    // neither has a place to show, so the button, the destination line and the picture list depend
    // on this one value.
    const bool destination = !pictures.isEmpty();
    QCOMPARE(h.get("cmdShowFiles")->isEnabled(), destination);
    QCOMPARE(h.get("lblDestination")->isVisible(), destination);
    QCOMPARE(h.get("lstPictures")->isVisible(), destination);
    // A document whose pictures could not be written is a line of the list.
    QCOMPARE(h.get("lstTroubles")->isVisible(), outputBlocked);
    // The link to the log, the log itself and the run times have no place on the finished page of
    // this single run, whatever its outcome.
    QVERIFY(!h.get("lblLinkButton5")->isVisible());
    QVERIFY(!h.get("txtBatchLog")->isVisible());
    QVERIFY(!h.get("lblRunTimes")->isVisible());

    // QMap returns its keys in ascending order, the order filesBelow sorts into. In the blocked
    // case the only file left is the one the test put there, which shows that the run neither
    // replaced it nor wrote beside it.
    QStringList expectedFiles = pictures.keys();
    if (outputBlocked) expectedFiles = {QStringLiteral("report")};
    QCOMPARE(filesBelow(out), expectedFiles);
    // The comparison is byte for byte, so a picture that was decoded and saved again would fail
    // even if it looked the same.
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        QVERIFY2(bytes(out + QLatin1Char('/') + it.key()) == bytes(FixturePath(it.value())), qPrintable(it.key()));

    if (destination) {
        // Show the Files opens the folder the pictures are in, which is
        // below the one typed when the document has a folder of its own.
        const QString folder = folderPerDocument ? out + QStringLiteral("/report") : out;
        QCOMPARE(h.get<QLabel>("lblDestination")->text(), QStringLiteral("Saved in: ") + folder);
        h.get<QPushButton>("cmdShowFiles")->click();
        QCOMPARE(h.openedUrls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }
}

// A batch with two good documents, one without pictures and one that fails, then a single run in
// the same window, to show that the state of the first run does not leak into the second.
void WizardRunTest::batchRunThenSingleRun() {
    WizardHarness h;
    const QString in = h.path(QStringLiteral("in"));
    // report.docx and report.odt share the base name report, so their picture folders would
    // collide. broken.docx is a good copy of report.docx under another name; it fails only because
    // of the file in the way of its folder.
    const QStringList docs{CopyFixture(QStringLiteral("report.docx"), in), CopyFixture(QStringLiteral("report.odt"), in),
                           CopyFixture(QStringLiteral("plain.docx"), in),
                           CopyFixture(QStringLiteral("report.docx"), in + QStringLiteral("/sub"), QStringLiteral("broken.docx"))};
    // A file where broken.docx's picture folder would go makes that document fail.
    WriteFile(in + QStringLiteral("/sub/broken"));
    FrmMain* w = h.open({}, 100);
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QCheckBox>("chkBatchCreateFolders")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    h.documentsChoice = docs.mid(0, 3);
    h.get<QPushButton>("cmdAdd")->click();
    // The fourth document is added by a second click, which has to extend the list and not replace
    // it: the captions count to 4, and the complete list is compared with docs after the run.
    h.documentsChoice = docs.mid(3);
    h.get<QPushButton>("cmdAdd")->click();
    h.get<QPushButton>("cmdNext")->click();

    // Watch the caption as a user would.
    QStringList captions;
    // A caption stays up for at least the 100 millisecond pause at the start of its document, so a
    // timer of 5 milliseconds gets about twenty chances to see it. The timer fires only while the
    // event loop runs, which is inside finished.wait.
    QTimer watch;
    auto* caption = h.get<QLabel>("lblExtractingInfo");
    connect(&watch, &QTimer::timeout, this, [&] {
        // Only a change is recorded, so the list holds the sequence of captions and not one entry
        // for each tick.
        if (captions.isEmpty() || captions.last() != caption->text()) captions << caption->text();
    });
    watch.start(5);
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    QVERIFY(finished.wait(60000));
    watch.stop();

    // Asks only that each of the four captions was seen. Other texts sampled before or after them
    // do no harm, and the whole list is printed when one is missing.
    for (int i = 1; i <= 4; ++i)
        QVERIFY2(captions.contains(QStringLiteral("Processing document %1 of 4 ...").arg(i)),
                 qPrintable(captions.join(QStringLiteral(" | "))));
    // The sum is 2 + 2 + 0 pictures. plain.docx was read but had none, so it is not among the 2
    // documents, and broken.docx is the 1 error.
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(),
             QStringLiteral("4 images extracted from 2 documents! 1 errors occurred..."));
    // Pictures beside each document: Show the Files opens the first one's folder.
    QCOMPARE(h.get<QLabel>("lblDestination")->text(), QStringLiteral("Saved beside each document."));
    QVERIFY(h.get("cmdShowFiles")->isEnabled());
    QVERIFY(h.get("lblLinkButton5")->isVisible());
    QVERIFY(h.get("imgShowLog")->isVisible());
    QVERIFY(!h.get("txtBatchLog")->isVisible());
    // The signal is emitted directly in place of a mouse click on the link, with the number the
    // link passes on. The log has to be hidden before it and visible after it.
    emit h.get<LinkLabel>("lblLinkButton5")->clicked(5);
    QVERIFY(h.get("txtBatchLog")->isVisible());
    // Empty parts are dropped so that a line break at the end of the log does not count as a fifth
    // line.
    const QStringList log =
        h.get<QPlainTextEdit>("txtBatchLog")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.mid(0, 3), (QStringList{"[report.docx] 2 images extracted!", "[report (2).odt] 2 images extracted!",
                                         "[plain.docx] No images to extract..."}));
    // The failed document says why, as the command line does.
    QVERIFY2(log[3].startsWith(QStringLiteral("[broken.docx] failed: ")) && log[3].contains(QStringLiteral("broken")),
             qPrintable(log[3]));
    // Each document's pictures beside it, in a folder named after it;
    // report.odt, whose folder name report.docx holds, takes the next one.
    QCOMPARE(filesBelow(in + QStringLiteral("/report")),
             (QStringList{QStringLiteral("image1.png"), QStringLiteral("image2.jpeg")}));
    QCOMPARE(filesBelow(in + QStringLiteral("/report (2)")).size(), 2);
    QVERIFY(bytes(in + QStringLiteral("/report/image1.png")) == bytes(FixturePath(QStringLiteral("red.png"))));

    // Back keeps the list; a single run afterwards shows no trace of the batch.
    h.get<QPushButton>("cmdBack")->click();
    QCOMPARE(w->currentPage(), WizardPage::BatchInput);
    QCOMPARE(w->lstFilesComplete(), docs);
    // click() unchecks the box, since the batch left it checked. Unlike setChecked(), it also
    // emits clicked(), as a user's click would.
    h.get<QCheckBox>("chkBatchMode")->click();
    w->TakeDocument(docs[0], true);
    w->setTxtOutput(h.path(QStringLiteral("single")));
    h.get<QPushButton>("cmdNext")->click();
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(caption->text(), QStringLiteral("Processing, please wait..."));
    // The spy of the batch run serves again: wait() returns true only for a signal that arrives
    // during the call, so the earlier runFinished does not satisfy it.
    QVERIFY(finished.wait(30000));
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(), QStringLiteral("2 images extracted!"));
    QVERIFY(!h.get("lblLinkButton5")->isVisible());
    QVERIFY(!h.get("txtBatchLog")->isVisible());
    QVERIFY(!h.get("lstTroubles")->isVisible());
    QVERIFY(h.get("cmdShowFiles")->isEnabled());
}

void WizardRunTest::sameNamedDocumentsIntoOneFolder_data() {
    QTest::addColumn<bool>("folderPerDocument");
    QTest::addColumn<PictureMap>("pictures");  // file below the output folder -> the document it comes from
    // In a batch into one folder the prefix is the full file name with its extension, where a
    // single run uses the base name. The number that tells the second document apart goes before
    // the extension: report (2).docx-image1.png.
    QTest::newRow("prefixed names") << false
                                    << PictureMap{{"report.docx-image1.png", "a"},
                                                  {"report.docx-image2.jpeg", "a"},
                                                  {"report (2).docx-image1.png", "b"},
                                                  {"report (2).docx-image2.jpeg", "b"}};
    // Here the number goes on the folder, and the pictures keep their own names inside it.
    QTest::newRow("a folder per document") << true
                                           << PictureMap{{"report/image1.png", "a"},
                                                         {"report/image2.jpeg", "a"},
                                                         {"report (2)/image1.png", "b"},
                                                         {"report (2)/image2.jpeg", "b"}};
}

// Two documents of one name from two folders into one chosen folder: the
// list tells them apart by their folders, and neither loses a picture to
// the other.
void WizardRunTest::sameNamedDocumentsIntoOneFolder() {
    QFETCH(bool, folderPerDocument);
    QFETCH(PictureMap, pictures);
    WizardHarness h;
    const QString a = CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in/a")));
    const QString b = CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in/b")));
    // b holds pictures of its own bytes under the same entry names.
    QMap<QString, QMap<QString, QByteArray>> expected;  // document -> own picture name -> bytes
    for (const QString& doc : {QStringLiteral("a"), QStringLiteral("b")}) {
        // Extra bytes at the end make b's pictures differ from a's under the same names. Without
        // them, a picture of one document written over that of the other would go unnoticed.
        const QByteArray tail = doc == QStringLiteral("b") ? QByteArray("-b's own bytes") : QByteArray();
        expected[doc][QStringLiteral("image1.png")] = bytes(FixturePath(QStringLiteral("red.png"))) + tail;
        expected[doc][QStringLiteral("image2.jpeg")] = bytes(FixturePath(QStringLiteral("photo.jpg"))) + tail;
    }
    {
        int error = 0;
        // No flags: the copied package is opened as it is, and opening fails if it is missing. The
        // adds below replace its two pictures and leave the other entries alone.
        zip_t* archive = zip_open(QFile::encodeName(b).constData(), 0, &error);
        QVERIFY(archive);
        for (auto it = expected[QStringLiteral("b")].cbegin(); it != expected[QStringLiteral("b")].cend(); ++it) {
            // expected owns these bytes and is not changed before zip_close, which is when libzip
            // reads them.
            zip_source_t* source = zip_source_buffer(archive, it.value().constData(), it.value().size(), 0);
            const QByteArray entry = "word/media/" + it.key().toUtf8();
            QVERIFY(zip_file_add(archive, entry.constData(), source, ZIP_FL_OVERWRITE) >= 0);
        }
        QCOMPARE(zip_close(archive), 0);
    }
    const QString out = h.path(QStringLiteral("out"));
    FrmMain* w = h.open({}, 0);
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QCheckBox>("chkBatchCreateFolders")->setChecked(folderPerDocument);
    h.get<QPushButton>("cmdNext")->click();
    h.documentsChoice = {a, b};
    h.get<QPushButton>("cmdAdd")->click();
    h.get<QLineEdit>("txtBatchOutput")->setText(out);
    // The test never clicks this option: with a folder entered in the field, it has to be the one
    // checked.
    QVERIFY(h.get<QRadioButton>("optBatchOutput1")->isChecked());

    // Two entries of one name, each with the folder it lives in.
    auto* list = h.get<QListWidget>("lwFiles");
    QCOMPARE(list->count(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(list->item(i)->text(), QStringLiteral("report.docx"));
        // Both rows show the same text, so the folder held under FolderRole is what tells them
        // apart, in the order the documents were added.
        QCOMPARE(list->item(i)->data(BatchFileList::FolderRole).toString(), QFileInfo(i == 0 ? a : b).path());
    }

    h.get<QPushButton>("cmdNext")->click();
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();  // Start >
    QVERIFY(finished.wait(30000));

    const QStringList onDisk = filesBelow(out);
    QCOMPARE(onDisk, pictures.keys());
    // The value names the document and the key gives the picture's own name: the part of the file
    // name after its last hyphen. So report (2).docx-image1.png leads to image1.png of b; report
    // (2)/image1.png has no hyphen in its file name, which is then taken whole.
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        QVERIFY2(bytes(out + QLatin1Char('/') + it.key()) == expected[it.value()][QFileInfo(it.key()).fileName().section(QLatin1Char('-'), -1)],
                 qPrintable(it.key()));
    // The headline counts what is on disk.
    const QString headline = h.get<QLabel>("lblExecuteInfo")->text();
    QCOMPARE(headline, QStringLiteral("4 images extracted from 2 documents!"));
    // The first word of the headline is its number, compared with the files found and not with the
    // expected map, so a picture counted but overwritten would show.
    QCOMPARE(headline.section(QLatin1Char(' '), 0, 0).toInt(), onDisk.size());
    emit h.get<LinkLabel>("lblLinkButton5")->clicked(5);
    QCOMPARE(h.get<QPlainTextEdit>("txtBatchLog")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"[report.docx] 2 images extracted!", "[report (2).docx] 2 images extracted!"}));
}

// Closes the window while the first of three documents is being processed. The order matters: the
// engine stops first, then the settings are saved and the window goes.
void WizardRunTest::closingDuringRun() {
    WizardHarness h;
    const QString in = h.path(QStringLiteral("in"));
    FrmMain* w = h.open({}, 400);
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QCheckBox>("chkSkipReadyPage")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    for (const char* name : {"one.docx", "two.docx", "three.docx"})
        h.documentsChoice << CopyFixture(QStringLiteral("report.docx"), in, QString::fromLatin1(name));
    h.get<QPushButton>("cmdAdd")->click();
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(w->currentPage(), WizardPage::Extracting);
    // Waits until the engine has really begun the first document, so that the close below falls
    // within its run and not before it.
    QTRY_COMPARE(h.get<QLabel>("lblExtractingInfo")->text(), QStringLiteral("Processing document 1 of 3 ..."));

    w->close();
    // The document being processed stops before its next picture; the
    // window waits for that.
    QVERIFY(w->isVisible());
    // Looks for the batch setting made above in the settings file. A file that does not exist yet
    // counts as not saved, so the same check serves before and after the close.
    auto saved = [&] {
        QFile ini(h.iniPath());
        return ini.open(QIODevice::ReadOnly) && ini.readAll().contains("chkBatchMode=1");
    };
    // Without this check, settings saved earlier in the run would make the last check of the test
    // pass for the wrong reason.
    QVERIFY(!saved());
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);
    QVERIFY(!w->isRunning());
    // The job list counts from 1, so at(1) is the document being processed and at(3) the last one.
    // Both end as Stopped; the empty result message marks the last as one that never started.
    QCOMPARE(w->jobList().at(1).Status, glimmer::JobStatus::Stopped);
    QCOMPARE(w->jobList().at(3).Status, glimmer::JobStatus::Stopped);
    QVERIFY(w->jobList().at(3).ResultMessage.empty());
    QVERIFY(!QFileInfo::exists(in + QStringLiteral("/three-image1.png")));
    // The settings were saved on the way out.
    QVERIFY(saved());
}

// Presses Cancel at a known point of a batch of five and checks that the headline, the detail
// line, the log and the files all agree on how far the run got.
void WizardRunTest::cancelStopsTheBatch() {
    WizardHarness h;
    const QString in = h.path(QStringLiteral("in"));
    QStringList docs;
    for (const char* name : {"one.docx", "two.docx", "three.docx", "four.docx", "five.docx"})
        docs << CopyFixture(QStringLiteral("report.docx"), in, QString::fromLatin1(name));
    // A pause of half a second at the start of each document gives every
    // document a second or more: the clock ticks during the run.
    FrmMain* w = h.open({}, 500);
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QCheckBox>("chkSkipReadyPage")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    h.documentsChoice = docs;
    h.get<QPushButton>("cmdAdd")->click();
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    QCOMPARE(w->currentPage(), WizardPage::Extracting);
    auto* stop = h.get<QPushButton>("cmdStopRun");
    QCOMPARE(stop->text(), QStringLiteral("&Cancel"));
    QVERIFY(stop->isEnabled());
    // The focus has to be on the stop button when the extracting page appears, so that a user can
    // stop the run from the keyboard without tabbing to it.
    QCOMPARE(w->focusWidget(), stop);

    // Elapsed time from the first tick; once a document is done, the time
    // left as well.
    auto* times = h.get<QLabel>("lblRunTimes");
    QVERIFY(times->isVisible());
    // The time left appears only once a document is done, so a match means that the second
    // document or a later one is running. The pattern accepts times below ten seconds only.
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(QStringLiteral("^0:0\\d elapsed, about 0:0\\d left$"))
                                 .match(times->text())
                                 .hasMatch(),
                             10000);

    // Stop right after a document has started (within its pause): the
    // documents before it are complete, it and the rest are not.
    auto* caption = h.get<QLabel>("lblExtractingInfo");
    // Finds out which document is running, as this depends on the speed of the machine. A run
    // already past the third is refused, because the test needs another document to stop in and
    // one after it that never starts.
    int running = 0;
    for (int i = 2; i <= 3 && running == 0; ++i)
        if (caption->text() == QStringLiteral("Processing document %1 of 5 ...").arg(i)) running = i;
    QVERIFY2(running != 0, qPrintable(caption->text()));
    // Waits for the next caption because the current document may be past its pause and already
    // writing. When the caption changes, the new document has just entered its half second, time
    // enough to press the button before it writes a picture.
    QTRY_COMPARE_WITH_TIMEOUT(caption->text(), QStringLiteral("Processing document %1 of 5 ...").arg(running + 1), 10000);
    QTest::keyClick(stop, Qt::Key_Space);
    // Disabled at once, so a second press cannot ask for another stop while the first is being
    // carried out.
    QVERIFY(!stop->isEnabled());
    // Said until the engine has stopped.
    QCOMPARE(caption->text(), QStringLiteral("Stopping\u2026"));
    QVERIFY(finished.wait(30000));
    // The documents before the one that was stopped. With running 2, the stop came in document 3,
    // so 2 are complete and 4 pictures are expected.
    const int complete = running;

    QCOMPARE(w->currentPage(), WizardPage::Finished);
    QCOMPARE(h.get<QLabel>("lblFinishedHeading")->text(), QStringLiteral("Stopped"));
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(),
             QStringLiteral("%1 images extracted from %2 documents!").arg(2 * complete).arg(complete));
    QCOMPARE(h.get<QLabel>("lblExecuteDetail")->text(),
             QStringLiteral("Stopped after %1 of 5 documents; %2 pictures kept.").arg(complete).arg(2 * complete));
    // The kept pictures can be opened from here.
    QVERIFY(h.get("cmdShowFiles")->isEnabled());
    // The pictures lie beside their documents, but those share one folder, so the page can name it
    // where batchRunThenSingleRun expects only the general wording.
    QCOMPARE(h.get<QLabel>("lblDestination")->text(), QStringLiteral("Saved in: ") + in);
    QVERIFY(h.get("lblLinkButton5")->isVisible());
    emit h.get<LinkLabel>("lblLinkButton5")->clicked(5);
    const QStringList log =
        h.get<QPlainTextEdit>("txtBatchLog")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList names{"one", "two", "three", "four", "five"};
    // A line per document done and for the one stopped, then how far the
    // run got; the documents the stop kept from starting are not listed.
    QCOMPARE(log.size(), complete + 2);
    QCOMPARE(log.first(), QStringLiteral("[one.docx] 2 images extracted!"));
    // Both lists count from 0, so the index complete is the entry just after the last complete
    // document, the one that was stopped.
    QVERIFY2(log.at(complete).startsWith(QStringLiteral("[%1.docx] ").arg(names[complete])), qPrintable(log.at(complete)));
    QCOMPARE(log.last(), QStringLiteral("Stopped after %1 of 5 documents.").arg(complete));
    // The complete documents' pictures are all there, byte for byte; the
    // document being started when the run stopped wrote none.
    for (int i = 0; i < 5; ++i) {
        const bool done = i < complete;
        // Checks both ways: a complete document must have its picture, and the others must not
        // have one.
        QCOMPARE(QFileInfo::exists(in + QLatin1Char('/') + names[i] + QStringLiteral(".docx-image1.png")), done);
        if (done)
            QVERIFY(bytes(in + QLatin1Char('/') + names[i] + QStringLiteral(".docx-image2.jpeg")) ==
                    bytes(FixturePath(QStringLiteral("photo.jpg"))));
    }
    QVERIFY(!w->isRunning());
}

// The start main() makes leaves the pause at its default: the engine waits
// nowhere in the real program (tests pass a pause to watch the pages).
void WizardRunTest::realProgramStartHasNoPause() {
    QCOMPARE(WizardStart{}.pauseMilliseconds, 0);
    WizardHarness h;
    WizardStart start = h.start();
    // Puts the default pause in place of whatever the harness chose, so this run waits no longer
    // than one begun by the real program.
    start.pauseMilliseconds = WizardStart{}.pauseMilliseconds;
    const QString in = h.path(QStringLiteral("in"));
    FrmMain* w = h.open(std::move(start));
    h.get<QCheckBox>("chkBatchMode")->setChecked(true);
    h.get<QCheckBox>("chkSkipReadyPage")->setChecked(true);
    h.get<QPushButton>("cmdNext")->click();
    for (const char* name : {"a.docx", "b.docx", "c.docx"})
        h.documentsChoice << CopyFixture(QStringLiteral("report.docx"), in, QString::fromLatin1(name));
    h.get<QPushButton>("cmdAdd")->click();
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    QVERIFY(finished.wait(30000));
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(), QStringLiteral("6 images extracted from 3 documents!"));
}

// The notice about a locked picture must hold up the run, and the run must go on with the next
// picture once it is answered.
void WizardRunTest::passwordNoticeWaitsForTheBox() {
    if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        QSKIP("this libzip cannot write encrypted entries");
    WizardHarness h;
    const QString doc = h.path(QStringLiteral("locked.docx"));
    const QByteArray picture = bytes(FixturePath(QStringLiteral("red.png")));
    {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(doc).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(archive);
        for (const char* name : {"word/media/image1.png", "word/media/image2.png"}) {
            zip_source_t* source = zip_source_buffer(archive, picture.constData(), picture.size(), 0);
            const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
            QVERIFY(index >= 0);
            // Matches image1.png only. The locked picture comes first in the package, so there is
            // still a readable one to wait for when the box appears.
            if (QByteArray(name).endsWith("1.png"))
                QCOMPARE(zip_file_set_encryption(archive, index, ZIP_EM_AES_256, "secret"), 0);
        }
        QCOMPARE(zip_close(archive), 0);
    }
    FrmMain* w = h.open({}, 0);
    bool runWaited = false;
    // Keeps a copy of the harness's own handler, since the line below replaces it. The new handler
    // calls the copy in the end, and so the request is still recorded in h.messages and answered
    // in the usual way.
    auto answer = w->seams().answerMessage;
    const QString laterPicture = h.path(QStringLiteral("locked-image2.png"));
    w->seams().answerMessage = [&](const MessageRequest& request) {
        // While the box is up the run waits: the picture after the locked
        // one is not written until the box is answered.
        QTest::qWait(300);
        // Taken after 300 milliseconds of a running event loop: an engine that did not wait would
        // have had time to write image2.png. The flag is checked after the run, because a QVERIFY
        // in here could not end the test slot.
        runWaited = w->isRunning() && !QFileInfo::exists(laterPicture);
        return answer(request);
    };
    h.get<QPushButton>("cmdNext")->click();
    w->TakeDocument(doc, true);
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    h.get<QPushButton>("cmdNext")->click();
    QVERIFY(finished.wait(30000));
    QCOMPARE(h.messages.size(), 1);
    // A notice that names the document, not an error.
    QCOMPARE(h.messages[0].icon, QMessageBox::Information);
    QVERIFY2(h.messages[0].text.startsWith(QStringLiteral("Password protected documents are not yet supported")),
             qPrintable(h.messages[0].text));
    QVERIFY2(h.messages[0].text.contains(doc), qPrintable(h.messages[0].text));
    QVERIFY(runWaited);
    QVERIFY(QFileInfo::exists(laterPicture));
}

void WizardRunTest::resultsPage_data() {
    QTest::addColumn<QStringList>("documents");  // ok, none, damaged, locked (all encrypted), half (one of two)
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("subline");
    QTest::addColumn<QStringList>("troubles");  // "name|status"
    QTest::addColumn<int>("pictures");
    QTest::newRow("ok") << QStringList{"ok"} << false << "2 images extracted!" << "" << QStringList{} << 2;
    QTest::newRow("without pictures") << QStringList{"none"} << false << "No images to extract..." << "" << QStringList{} << 0;
    // A document that could not be read is not one without pictures.
    QTest::newRow("damaged") << QStringList{"damaged"} << false << "No images extracted..."
                             << "The document could not be read in full." << QStringList{"damaged|damaged"} << 0;
    // Both pictures are locked, so none is saved. The headline differs from that of a document
    // without pictures, and the line under it says why.
    QTest::newRow("encrypted") << QStringList{"locked"} << false << "No images extracted..."
                               << "The document could not be read in full." << QStringList{"locked|encrypted"} << 0;
    QTest::newRow("partial") << QStringList{"half"} << false << "1 image extracted!"
                             << "The document could not be read in full." << QStringList{"half|partial"} << 1;
    // The 3 pictures are 2 from ok and 1 from half, which makes 2 documents. half counts again
    // among the 4 not read in full, beside damaged, locked and locked2. A batch lists documents
    // with their extension, a single run without it.
    QTest::newRow("mixed batch") << QStringList{"ok", "none", "damaged", "locked", "half", "locked2"} << true
                                 << "3 images extracted from 2 documents!" << "4 documents could not be read in full."
                                 << QStringList{"damaged.docx|damaged", "locked.docx|encrypted", "half.docx|partial",
                                                "locked2.docx|encrypted"}
                                 << 3;
}

// The finished page after runs that end every way: the headline, the line
// under it, the list of documents not read in full with their reasons, the
// pictures and Show the Files; and no box stops a batch.
void WizardRunTest::resultsPage() {
    QFETCH(QStringList, documents);
    QFETCH(bool, batch);
    QFETCH(QString, headline);
    QFETCH(QString, subline);
    QFETCH(QStringList, troubles);
    QFETCH(int, pictures);
    if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) QSKIP("this libzip cannot write encrypted entries");
    WizardHarness h;
    const QString in = h.path(QStringLiteral("in"));
    const QByteArray red = FixtureBytes("red.png");
    const QByteArray photo = FixtureBytes("photo.jpg");
    QStringList paths;
    for (const QString& kind : documents) {
        const QString path = in + QLatin1Char('/') + kind + QStringLiteral(".docx");
        // The name of a kind is also the file's base name, so a kind can appear only once in a
        // row; hence locked2, which the prefix test treats like locked. The damaged file starts
        // like an archive but lacks the directory libzip needs to open one.
        if (kind == QLatin1String("ok"))
            QVERIFY(WritePackage(path, {{"image1.png", red}, {"image2.jpg", photo}}));
        else if (kind == QLatin1String("none"))
            CopyFixture(QStringLiteral("plain.docx"), in, QStringLiteral("none.docx"));
        else if (kind == QLatin1String("damaged"))
            WriteFile(path, "PK\x03\x04 this is no ZIP archive past its first bytes");
        else if (kind.startsWith(QLatin1String("locked")))
            QVERIFY(WritePackage(path, {{"image1.png", red}, {"image2.jpg", photo}}, {"image1.png", "image2.jpg"}));
        else if (kind == QLatin1String("half"))
            QVERIFY(WritePackage(path, {{"image1.png", red}, {"image2.jpg", photo}}, {"image2.jpg"}));
        paths << path;
    }
    FrmMain* w = h.open({}, 0);
    RunThrough(h, paths, batch);
    if (QTest::currentTestFailed()) return;

    QCOMPARE(h.get<QLabel>("lblFinishedHeading")->text(), QStringLiteral("Finished!"));
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(), headline);
    QCOMPARE(h.get<QLabel>("lblExecuteDetail")->text(), subline);
    QCOMPARE(h.get("lblExecuteDetail")->isVisible(), !subline.isEmpty());
    QCOMPARE(TroubleRows(h), troubles);
    QCOMPARE(h.get("lstTroubles")->isVisible(), !troubles.isEmpty());
    QCOMPARE(h.get<PictureGrid>("lstPictures")->count(), pictures);
    QCOMPARE(h.get("cmdShowFiles")->isEnabled(), pictures > 0);
    QCOMPARE(h.get("lblDestination")->isVisible(), pictures > 0);
    if (pictures > 0) QCOMPARE(h.get<QLabel>("lblDestination")->text(), QStringLiteral("Saved in: ") + in);

    // Each reason is the engine's own.
    auto* list = h.get<QTreeWidget>("lstTroubles");
    // damaged and partial have a known start to their reason, and partial also has to name the
    // picture that was lost. For encrypted it is enough that some reason is given.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        const QString reason = row->text(2);
        if (row->text(1) == QLatin1String("damaged"))
            QVERIFY2(reason.startsWith(QStringLiteral("not a readable ZIP archive")), qPrintable(reason));
        else if (row->text(1) == QLatin1String("partial"))
            QVERIFY2(reason.startsWith(QStringLiteral("1 picture saved; ")) && reason.contains(QStringLiteral("image2.jpg")),
                     qPrintable(reason));
        else
            QVERIFY2(!reason.isEmpty(), qPrintable(row->text(0)));
    }

    // A batch asks nothing; one encrypted document gets its notice.
    const bool notice = !batch && (documents.first().startsWith(QLatin1String("locked")) || documents.first() == QLatin1String("half"));
    QCOMPARE(h.messages.size(), notice ? 1 : 0);

    if (!troubles.isEmpty()) {
        // The list is copied as lines of tab-separated columns: the
        // selected rows, or all of them when none is selected.
        QApplication::clipboard()->clear();
        list->clearSelection();
        list->findChild<QAction*>(QStringLiteral("actCopyTroubles"))->trigger();
        const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), troubles.size());
        // The first two columns match the expected row once its bar is a tab, as in damaged, tab,
        // damaged. The rest of the line, from the third column on, has to be the reason shown in
        // the list.
        QCOMPARE(copied.first().section(QLatin1Char('\t'), 0, 1), QString(troubles.first()).replace(QLatin1Char('|'), QLatin1Char('\t')));
        QCOMPARE(copied.first().section(QLatin1Char('\t'), 2), list->topLevelItem(0)->text(2));
        // Only the last row is selected now, so the copy has to start with its name: in the mixed
        // batch with locked2.docx and no longer with damaged.docx.
        list->topLevelItem(list->topLevelItemCount() - 1)->setSelected(true);
        list->findChild<QAction*>(QStringLiteral("actCopyTroubles"))->trigger();
        QVERIFY(QApplication::clipboard()->text().startsWith(list->topLevelItem(list->topLevelItemCount() - 1)->text(0) + QLatin1Char('\t')));
    }
    Q_UNUSED(w);
}

// The thumbnails are read in the background; a click, Enter or Space opens
// a picture with the desktop's program, and a desktop without one is said
// on the page.
void WizardRunTest::picturesOpenFromThePage() {
    WizardHarness h;
    const QString doc = CopyFixture(QStringLiteral("report.docx"), h.path(QStringLiteral("in")));
    FrmMain* w = h.open({}, 0);
    RunThrough(h, {doc}, false);
    if (QTest::currentTestFailed()) return;
    auto* grid = h.get<PictureGrid>("lstPictures");
    QCOMPARE(grid->count(), 2);
    // The run can finish before the background reading does, so the test polls here. The count on
    // the next line then shows that both pictures were really loaded.
    QTRY_VERIFY(grid->allThumbnailsDone());
    QCOMPARE(grid->thumbnailsLoaded(), 2);
    const QString first = h.path(QStringLiteral("in/report-image1.png"));
    const QString second = h.path(QStringLiteral("in/report-image2.jpeg"));
    QCOMPARE(grid->item(0)->data(PictureGrid::PathRole).toString(), first);
    // The thumbnail is the picture, not the placeholder: red at the top.
    const QImage picture(first);
    // The icon is asked for at the picture's own size and one pixel is compared, in the middle
    // near the top. The differences of the three colour channels may add up to 47, which leaves
    // room for scaling.
    const QImage thumbnail = grid->item(0)->icon().pixmap(picture.size()).toImage();
    const QColor top = thumbnail.pixelColor(thumbnail.width() / 2, 1);
    const QColor expected = picture.pixelColor(picture.width() / 2, 1);
    QVERIFY2(std::abs(top.red() - expected.red()) + std::abs(top.green() - expected.green()) +
                     std::abs(top.blue() - expected.blue()) < 48,
             qPrintable(top.name() + QStringLiteral(" for ") + expected.name()));

    // Moving the current row opens nothing by itself; the key press does. The mouse click goes to
    // the viewport, since that is the widget an item view receives mouse events on.
    grid->setCurrentRow(1);
    QTest::keyClick(grid, Qt::Key_Return);
    grid->setCurrentRow(0);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1)).center());
    QCOMPARE(h.openedUrls, (QList<QUrl>{QUrl::fromLocalFile(second), QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QVERIFY(!h.get("lblOpenFailed")->isVisible());

    // From here the desktop refuses to open anything. The address is still recorded, which shows
    // that the program did try before it put the message on the page.
    h.desktopOpens = false;
    h.get<QPushButton>("cmdShowFiles")->click();
    QCOMPARE(h.openedUrls.last(), QUrl::fromLocalFile(h.path(QStringLiteral("in"))));
    QVERIFY(h.get("lblOpenFailed")->isVisible());
    QVERIFY2(h.get<QLabel>("lblOpenFailed")->text().contains(QStringLiteral("no file manager")),
             qPrintable(h.get<QLabel>("lblOpenFailed")->text()));
    // A picture removed since the run is said as such, not handed on.
    QFile::remove(first);
    // Remembers the count so that the check after the key press can show that no attempt was made
    // for the missing file, as opposed to one that failed.
    const qsizetype opened = h.openedUrls.size();
    grid->setCurrentRow(0);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(h.openedUrls.size(), opened);
    QVERIFY(h.get<QLabel>("lblOpenFailed")->text().contains(QStringLiteral("no longer exists")));
    // Neither failure brought up a box: both were told in the label on the page.
    QVERIFY(h.messages.isEmpty());
    Q_UNUSED(w);
}

// A document of hundreds of pictures: the page shows a few hundred and
// counts the rest, and the extracting page counted them as they came.
void WizardRunTest::manyPicturesShowAFew() {
    WizardHarness h;
    const QByteArray red = FixtureBytes("red.png");
    QList<QPair<QString, QByteArray>> pictures;
    // One fixture under 305 names is enough, since the pictures are only counted here. The number
    // is chosen to go 5 over the limit of the grid.
    for (int i = 1; i <= 305; ++i) pictures.append({QStringLiteral("image%1.png").arg(i), red});
    const QString doc = h.path(QStringLiteral("in/album.docx"));
    QVERIFY(WritePackage(doc, pictures));
    FrmMain* w = h.open({}, 0);
    RunThrough(h, {doc}, false);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(h.get<QLabel>("lblExecuteInfo")->text(), QStringLiteral("305 images extracted!"));
    // The grid stops at its limit while the headline gives the full 305. Together with the 5 in
    // the label below, this holds only for a limit of 300.
    QCOMPARE(h.get<PictureGrid>("lstPictures")->count(), PictureGrid::kMostShown);
    QCOMPARE(h.get<QLabel>("lblMorePictures")->text(), QStringLiteral("and 5 more pictures"));
    QVERIFY(h.get("lblMorePictures")->isVisible());
    const QString progress = h.get<QLabel>("lblPictureProgress")->text();
    // The label keeps its last text after the page has changed, so the final count can still be
    // read here. The amount written is left open between the fixed start and end.
    QVERIFY2(progress.startsWith(QStringLiteral("Picture 305 of 305, ")), qPrintable(progress));
    QVERIFY2(progress.endsWith(QStringLiteral(" written")), qPrintable(progress));
    Q_UNUSED(w);
}

void WizardRunTest::outcomeWording_data() {
    using glimmer::ExtractionJob;
    using glimmer::JobStatus;
    // Builds a job as the engine would leave it, with as many picture paths as its count says. No
    // file is made at these paths. The message must not be null, as it goes into a std::string; an
    // empty text stands for none.
    auto job = [](const char* name, JobStatus status, int images, const char* message) {
        ExtractionJob j;
        j.BaseName = name;
        j.DocumentPath = std::string("/docs/") + name;
        j.Status = status;
        j.ImageCount = images;
        j.ResultMessage = message;
        for (int i = 1; i <= images; ++i) {
            glimmer::WrittenPicture p;
            p.Path = "/docs/" + std::string(name) + "-image" + std::to_string(i) + ".png";
            j.Pictures.push_back(p);
        }
        return j;
    };
    QTest::addColumn<std::vector<glimmer::ExtractionJob>>("jobs");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("beside");  // batch: beside each document, else one chosen folder
    QTest::addColumn<QStringList>("said");  // heading, headline, subline, destination, first trouble's reason

    ExtractionJob failed = job("a.docx", JobStatus::Failed, 0, "A program error occurred...");
    // The headline takes the job's result message, while the reason in the list comes from the
    // error detail.
    failed.HasError = true;
    failed.ErrorDetail = "cannot make the folder /out/a";
    QTest::newRow("failed") << std::vector{failed} << false << false << false
                            << QStringList{"Finished!", "A program error occurred...", "The document could not be read in full.",
                                           "", "cannot make the folder /out/a"};
    // The job's own message would claim that the document has no images, which a stopped run
    // cannot know. The headline expected here says instead that none were saved before the stop.
    QTest::newRow("stopped before a picture")
        << std::vector{job("comic.cbz", JobStatus::Stopped, 0, "No images to extract...")} << false << true << false
        << QStringList{"Stopped", "No images were saved before the stop.", "Stopped; 0 pictures kept.", "",
                       "stopped by Cancel before any picture was saved"};
    QTest::newRow("stopped after one")
        << std::vector{job("comic.cbz", JobStatus::Stopped, 1, "1 image extracted!")} << false << true << false
        << QStringList{"Stopped", "1 image extracted!", "Stopped; 1 picture kept.", "Saved in: /docs",
                       "stopped by Cancel; 1 picture kept"};
    ExtractionJob partial = job("b.docx", JobStatus::Partial, 3, "3 images extracted!");
    // Two notes, of which only the first appears in the expected reason, after the number of
    // pictures saved.
    partial.Notes = {"word/media/image4.png: encrypted", "another note"};
    ExtractionJob elsewhere = job("c.docx", JobStatus::Ok, 1, "1 images extracted!");
    // The first document's pictures are in /docs and this one is in /other, so there is no single
    // folder to name and the general wording is expected.
    elsewhere.Pictures[0].Path = "/other/c.docx-image1.png";
    QTest::newRow("beside each document") << std::vector{partial, elsewhere} << true << false << true
                                          << QStringList{"Finished!", "4 images extracted from 2 documents!",
                                                         "1 document could not be read in full.",
                                                         "Saved beside each document.",
                                                         "3 pictures saved; word/media/image4.png: encrypted"};
    // The pictures lie in /out/a and /out/b, one level below the chosen folder, so the destination
    // has to be their common parent /out and not the folder of the first picture.
    ExtractionJob inA = job("a.docx", JobStatus::Ok, 1, "1 images extracted!");
    inA.Pictures[0].Path = "/out/a/image1.png";
    ExtractionJob inB = job("b.docx", JobStatus::Ok, 1, "1 images extracted!");
    inB.Pictures[0].Path = "/out/b/image1.png";
    // An empty message and no pictures: the mark of a document the stop kept from starting. It
    // counts towards the 3 documents but gives no reason, so the last expected text is empty.
    ExtractionJob unstarted = job("c.docx", JobStatus::Stopped, 0, "");
    QTest::newRow("a folder each, stopped") << std::vector{inA, inB, unstarted} << true << true << false
                                            << QStringList{"Stopped", "2 images extracted from 2 documents!",
                                                           "Stopped after 2 of 3 documents; 2 pictures kept.",
                                                           "Saved in: /out", ""};
}

// The wording of the finished page on jobs made by hand, for the outcomes
// that are slow or hard to bring about through the window.
void WizardRunTest::outcomeWording() {
    QFETCH(std::vector<glimmer::ExtractionJob>, jobs);
    QFETCH(bool, batch);
    QFETCH(bool, stopped);
    QFETCH(bool, beside);
    QFETCH(QStringList, said);
    RunSetup setup;
    setup.batchMode = batch;
    setup.besideEachDocument = beside;
    setup.stopped = stopped;
    const RunOutcome outcome = DescribeRun(glimmer::JobList(jobs), setup);
    QCOMPARE(outcome.heading, said[0]);
    QCOMPARE(outcome.headline, said[1]);
    QCOMPARE(outcome.subline, said[2]);
    QCOMPARE(outcome.destinationText, said[3]);
    // Text and folder go together: whenever the page names a destination there has to be a folder
    // for Show the Files to open, and otherwise neither.
    QCOMPARE(outcome.destinationFolder.isEmpty(), said[3].isEmpty());
    QCOMPARE(outcome.troubles.isEmpty() ? QString() : outcome.troubles.first().reason, said[4]);
    // A document the stop kept from starting is in no list.
    for (const DocumentTrouble& trouble : outcome.troubles) QVERIFY(trouble.document != QLatin1String("c.docx") || !stopped);
    // c.docx is the unstarted document only in the stopped batch. In the row where it was read
    // normally the run was not stopped, so its line may be in the log.
    if (outcome.showLog) QVERIFY(!outcome.log.contains(QStringLiteral("[c.docx]")) || !stopped);
}

// The windows need an application object, which this macro creates before it runs the slots. The
// .moc file has to be included after the class, because Q_OBJECT is used in a source file and not
// in a header.
QTEST_MAIN(WizardRunTest)
#include "WizardRunTest.moc"
