#include "ExtractingPage.h"

#include <QHBoxLayout>
#include <QLocale>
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

QString PictureProgressText(std::uint64_t pictures, std::uint64_t expected, std::uint64_t bytes) {
    if (pictures == 0) return {};
    // Embedded documents' pictures come on top of what the route expected.
    QString text = expected >= pictures ? QStringLiteral("Picture %1 of %2").arg(pictures).arg(expected)
                                        : QStringLiteral("Picture %1").arg(pictures);
    return text + QStringLiteral(", %1 written").arg(QLocale().formattedDataSize(qint64(bytes)));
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
    lblPictureProgress_ = MakeLabel(QString(), QStringLiteral("lblPictureProgress"));
    column->addWidget(lblPictureProgress_);
    // How long the run has been going and about how long is left.
    lblRunTimes_ = MakeLabel(QString(), QStringLiteral("lblRunTimes"));
    column->addWidget(lblRunTimes_);
    column->addStretch();
    auto* stopRow = new QHBoxLayout();
    stopRow->addStretch();
    cmdStopRun_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdStopRun_->setObjectName(QStringLiteral("cmdStopRun"));
    cmdStopRun_->setToolTip(QStringLiteral("Stop extracting. Images already saved stay."));
    // Enter must not stop a run by accident; Space on the focused button does.
    cmdStopRun_->setAutoDefault(false);
    stopRow->addWidget(cmdStopRun_);
    column->addLayout(stopRow);

    tmrRunTimes_ = new QTimer(this);
    tmrRunTimes_->setObjectName(QStringLiteral("tmrRunTimes"));
    // Often enough for the pictures of a document to count up smoothly.
    tmrRunTimes_->setInterval(250);
    connect(tmrRunTimes_, &QTimer::timeout, this, &ExtractingPage::UpdateRunTimes);
}

void ExtractingPage::BeginRun(int count) {
    count_ = count;
    stopping_ = false;
    progress_->Reset();
    lblExtractingInfo_->setText(QStringLiteral("Processing, please wait..."));
    // One document shows a busy bar until its route says how many pictures
    // it holds; several show how many documents are done.
    prgExtracting_->setRange(0, count > 1 ? count : 0);
    prgExtracting_->setValue(0);
    cmdStopRun_->setEnabled(true);
    runClock_.start();
    documentStarted_ = 0;
    lblPictureProgress_->clear();
    UpdateRunTimes();
    tmrRunTimes_->start();
}

void ExtractingPage::JobStarting(int index, int count) {
    documentStarted_ = runClock_.elapsed();
    if (count > 1 && !stopping_)
        lblExtractingInfo_->setText(QStringLiteral("Processing document %1 of %2 ...").arg(index).arg(count));
}

void ExtractingPage::JobFinished(int index) {
    if (count_ > 1) prgExtracting_->setValue(index);
}

void ExtractingPage::EndRun() {
    tmrRunTimes_->stop();
    // The last figures, not those of the last tick.
    UpdateRunTimes();
}

void ExtractingPage::Stopping() {
    stopping_ = true;
    cmdStopRun_->setEnabled(false);
    lblExtractingInfo_->setText(QStringLiteral("Stopping\u2026"));
}

void ExtractingPage::UpdateRunTimes() {
    const std::uint64_t pictures = progress_->pictures;
    const std::uint64_t expected = progress_->expected;
    lblPictureProgress_->setText(PictureProgressText(pictures, expected, progress_->bytes));
    if (count_ > 1) {
        lblRunTimes_->setText(RunTimesText(runClock_.elapsed(), prgExtracting_->value(), count_));
        return;
    }
    // One document: its pictures are the measure, where the route knows
    // how many there are.
    const bool known = expected > 0 && pictures <= expected;
    if (known && prgExtracting_->maximum() != int(expected)) prgExtracting_->setRange(0, int(expected));
    if (known) prgExtracting_->setValue(int(pictures));
    lblRunTimes_->setText(RunTimesText(runClock_.elapsed() - documentStarted_, known ? int(pictures) : 0,
                                       known ? int(expected) : 1));
}

}  // namespace glimmer::wizard
