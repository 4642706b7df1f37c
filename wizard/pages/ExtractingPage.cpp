#include "ExtractingPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace glimmer::wizard {

namespace {

QString ClockText(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString RunTimesText(qint64 elapsedMilliseconds, int done, int count) {
    QString text = ClockText(elapsedMilliseconds) + QStringLiteral(" elapsed");
    // Before the first document is done there is nothing to go by.
    if (done > 0 && done < count) {
        const qint64 left = elapsedMilliseconds * (count - done) / done;
        text += QStringLiteral(", about %1 left").arg(ClockText(left + 999));
    }
    return text;
}

ExtractingPage::ExtractingPage(QWidget* parent)
    : PageFrame(QStringLiteral("picFrameExecute"),
                {QStringLiteral("Extracting Images"),
                 QStringLiteral("Please wait while images are being extracted and processed.")},
                parent) {
    QVBoxLayout* column = MakeIconColumn(QStringLiteral("extract"));
    lblExtractingInfo_ = MakeHeading(QStringLiteral("Processing, please wait..."));
    lblExtractingInfo_->setObjectName(QStringLiteral("lblExtractingInfo"));
    column->addWidget(lblExtractingInfo_);
    column->addWidget(MakeText(QStringLiteral("Please wait while the wizard is extracting your images.")));
    prgExtracting_ = new QProgressBar(this);
    prgExtracting_->setObjectName(QStringLiteral("prgExtracting"));
    prgExtracting_->setTextVisible(false);
    column->addSpacing(8);
    column->addWidget(prgExtracting_);
    // Batches say how long they have been running and about how long is left.
    lblRunTimes_ = MakeLabel(QString(), QStringLiteral("lblRunTimes"));
    column->addWidget(lblRunTimes_);
    column->addStretch();
    auto* stopRow = new QHBoxLayout();
    stopRow->addStretch();
    cmdStopRun_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdStopRun_->setObjectName(QStringLiteral("cmdStopRun"));
    cmdStopRun_->setToolTip(QStringLiteral("Stop extracting. Images already saved stay."));
    // Enter must not stop a run by accident; Space on the focused button does.
    cmdStopRun_->setAutoDefault(false);
    stopRow->addWidget(cmdStopRun_);
    column->addLayout(stopRow);

    tmrRunTimes_ = new QTimer(this);
    tmrRunTimes_->setObjectName(QStringLiteral("tmrRunTimes"));
    tmrRunTimes_->setInterval(1000);
    connect(tmrRunTimes_, &QTimer::timeout, this, &ExtractingPage::UpdateRunTimes);
}

void ExtractingPage::BeginRun(int count) {
    count_ = count;
    lblExtractingInfo_->setText(QStringLiteral("Processing, please wait..."));
    // One document shows a busy bar; several show how many are done.
    prgExtracting_->setRange(0, count > 1 ? count : 0);
    prgExtracting_->setValue(0);
    cmdStopRun_->setEnabled(true);
    runClock_.start();
    lblRunTimes_->setVisible(count > 1);
    if (count > 1) {
        UpdateRunTimes();
        tmrRunTimes_->start();
    }
}

void ExtractingPage::JobStarting(int index, int count) {
    if (count > 1)
        lblExtractingInfo_->setText(QStringLiteral("Processing document %1 of %2 ...").arg(index).arg(count));
}

void ExtractingPage::JobFinished(int index) { prgExtracting_->setValue(index); }

void ExtractingPage::EndRun() { tmrRunTimes_->stop(); }

void ExtractingPage::UpdateRunTimes() {
    lblRunTimes_->setText(RunTimesText(runClock_.elapsed(), prgExtracting_->value(), count_));
}

}  // namespace glimmer::wizard
