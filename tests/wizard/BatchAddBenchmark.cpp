// Not a test: how long the batch list takes to fill with a folder of 5,000
// documents through Add Folder, from the click to the last entry shown.
// Run it by hand (glimmerdoc_batch_benchmark, offscreen); the promise is
// well under two seconds on an ordinary machine.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "WizardTestSupport.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;

class BatchAddBenchmark : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        for (int folder = 0; folder < 50; ++folder) {
            QDir().mkpath(QStringLiteral("%1/%2").arg(folder_.path()).arg(folder));
            for (int file = 0; file < 100; ++file) {
                QFile f(QStringLiteral("%1/%2/%3.docx").arg(folder_.path()).arg(folder).arg(file));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
    }

    void addFolderOf5000() {
        QBENCHMARK {
            WizardHarness h;
            FrmMain* w = h.open();
            h.get<QCheckBox>("chkBatchMode")->setChecked(true);
            h.get<QPushButton>("cmdNext")->click();
            h.folderChoice = folder_.path();
            QSignalSpy done(w, &FrmMain::batchAddingFinished);
            h.get<QPushButton>("cmdAddFolder")->click();
            QVERIFY(done.wait(60000));
            QCOMPARE(h.get<QListWidget>("lwFiles")->count(), 5000);
        }
    }

private:
    QTemporaryDir folder_;
};

QTEST_MAIN(BatchAddBenchmark)
#include "BatchAddBenchmark.moc"
