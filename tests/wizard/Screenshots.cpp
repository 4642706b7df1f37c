// Saves a picture of every page of the wizard into the folder given as the
// only argument: welcome, input, batch input, ready, extracting, finished
// (single and batch, with the log), and the balloon help. Run it on a real
// display or under Xvfb to see what a user sees. GLIMMERDOC_SCREENSHOT_DARK=1
// takes them in the Fusion style with a dark palette; QT_FONT_DPI=144 shows
// them with large fonts.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEnterEvent>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CTooltip.h"
#include "LinkLabel.h"
#include "WizardTestSupport.h"

using namespace glimmer::wizard;
using namespace glimmer::wizard::test;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: glimmerdoc_screenshots <folder>");
        return 2;
    }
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
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(icon->mapToGlobal(QPoint(2, 2))));
    QCoreApplication::sendEvent(icon, &enter);
    QTest::qWait(400);
    if (QFrame* tip = w->helpTips().at(4)->tipWindow()) tip->grab().save(folder + QStringLiteral("/3-balloon.png"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(icon, &leave);

    h.get<QCheckBox>("chkBatchMode")->click();
    for (const char* name : {"report.odt", "plain.docx", "report.docx"})
        h.documentsChoice << CopyFixture(QString::fromLatin1(name), in);
    // A second report.docx, told apart by its folder.
    h.documentsChoice << CopyFixture(QStringLiteral("report.docx"), in + QStringLiteral("/2026/archive"));
    h.get<QPushButton>("cmdAdd")->click();
    shoot("4-batch-input");
    h.get<QCheckBox>("chkBatchMode")->click();
    h.get<QPushButton>("cmdNext")->click();
    shoot("5-ready");
    QSignalSpy finished(w, &FrmMain::runFinished);
    h.get<QPushButton>("cmdNext")->click();
    QTest::qWait(300);
    shoot("6-extracting");
    finished.wait(30000);
    shoot("7-finished");

    h.get<QPushButton>("cmdBack")->click();
    h.get<QCheckBox>("chkBatchMode")->click();
    h.get<QPushButton>("cmdNext")->click();
    h.get<QPushButton>("cmdNext")->click();
    QTest::qWait(1800);
    shoot("9-extracting-batch");
    finished.wait(60000);
    emit h.get<LinkLabel>("lblLinkButton5")->clicked(5);
    shoot("10-finished-batch-log");
    return 0;
}
