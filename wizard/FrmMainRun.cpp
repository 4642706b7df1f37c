// The wizard window: the run on its worker thread, the finished page and the
// link labels.
#include <QCheckBox>
#include <QCursor>
#include <QDesktopServices>
#include <QThread>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <future>

#include "FrmMain.h"
#include "DeadRunCleanup.h"
#include "JobRunner.h"
#include "LinkLabel.h"
#include "NativePaths.h"
#include "RunSummary.h"
#include "WorkFolder.h"
#include "pages/ExtractingPage.h"
#include "pages/FinishedPage.h"

namespace glimmer::wizard {

void FrmMain::RunJobs() {
    finishedPage_->BeginRun();
    extractingPage_->BeginRun(JobList_.Count());
    runBatchMode_ = chkBatchMode_->isChecked();
    runFailure_.reset();
    stopRequested_ = false;
    runStopped_ = false;

    EngineOptions options;
    options.WorkFolder = WorkFolder_ ? WorkFolder_->path() : std::string();
    options.AppFolder = ToNative(appFolder_);
    options.PauseMilliseconds = pauseMilliseconds_;
    // Closing the window during a run stops it within a picture.
    options.StopRequested = &stopRequested_;
    options.PasswordNotice = [this](const ExtractionJob&, const std::string& message) {
        PasswordNotice(message);
    };
    engine_ = std::make_unique<ExtractionEngine>(std::move(options));

    RunCallbacks callbacks;
    callbacks.Parallel = 1;
    callbacks.StopRequested = &stopRequested_;
    callbacks.JobStarting = [this](int index, int count) {
        QMetaObject::invokeMethod(this, [this, index, count] { extractingPage_->JobStarting(index, count); },
                                  Qt::QueuedConnection);
    };
    callbacks.JobFinished = [this](int index) {
        QMetaObject::invokeMethod(this, [this, index] { extractingPage_->JobFinished(index); },
                                  Qt::QueuedConnection);
    };

    worker_ = QThread::create([this, callbacks] {
        try {
            // Half-written pictures of a killed run would lie in these
            // folders for ever; a live run's are kept.
            glimmer::RemoveDeadRunLeftovers(JobList_);
            glimmer::RunJobs(JobList_, *engine_, callbacks);
        } catch (const std::exception& e) {
            runFailure_ = QString::fromLocal8Bit(e.what());
        } catch (...) {
            runFailure_ = QStringLiteral("Unknown failure");
        }
    });
    worker_->setObjectName(QStringLiteral("extraction worker"));
    // finished is emitted on the worker; the connection queues it behind the
    // progress calls already posted.
    connect(worker_, &QThread::finished, this, &FrmMain::OnRunFinished, Qt::QueuedConnection);
    worker_->start();
}

void FrmMain::cmdStopRun_Click() {
    if (!worker_) return;
    // The engine stops within the picture it is writing; the pictures
    // written so far stay, and the finished page tells how far it got.
    stopRequested_ = true;
    runStopped_ = true;
    extractingPage_->cmdStopRun()->setEnabled(false);
}

void FrmMain::PasswordNotice(const std::string& message) {
    // Runs on the worker: the box is shown on the window's thread, and the
    // run waits until it is closed (or the window is gone).
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    const QString text = QString::fromStdString(message);
    QMetaObject::invokeMethod(
        this,
        [this, closed, text] {
            Message(QMessageBox::Critical, text);
            closed->set_value();
        },
        Qt::QueuedConnection);
    std::shared_ptr<std::atomic<bool>> gone = windowGone_;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (*gone) return;
}

void FrmMain::OnRunFinished() {
    if (!worker_) return;
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    engine_.reset();
    extractingPage_->EndRun();

    if (closePending_) {
        close();
        return;
    }
    if (runFailure_) {
        // The page stays as reached; only closing the window is left.
        ReportRunTimeError(5, *runFailure_);
        return;
    }

    RunSummary summary = SummarizeRun(JobList_, runBatchMode_);
    int completed = 0;
    bool stopped = false;
    for (int index = JobList_.Count(); index >= 1; --index) {
        const ExtractionJob& job = JobList_.at(index);
        if (job.Status != JobStatus::Stopped) {
            ++completed;
        } else {
            stopped = true;
            // A document the stop kept from starting has nothing to say.
            if (job.ResultMessage.empty())
                summary.LogLines.erase(summary.LogLines.begin() + (index - 1));
        }
    }
    stopped = stopped && runStopped_;
    // A stopped run always offers the log, which says how far it got.
    const bool showLog = summary.ShowLogLink || stopped;
    const bool showDestination = summary.ShowDestinationLink && !stopped;
    QString log;
    if (showLog) {
        log = QString::fromStdString(JoinLogLines(summary, "\n"));
        if (stopped)
            log += QStringLiteral("Stopped after %1 of %2 documents.\n").arg(completed).arg(JobList_.Count());
    }
    finishedPage_->ShowOutcome(QString::fromStdString(summary.Headline), showDestination, showLog, log);

    WizardPage_ = WizardPage::Finished;
    ShowPage();
    emit runFinished();
}

void FrmMain::OpenUrl(const QUrl& url) {
    // Whether the desktop could open it is not examined: a vanished folder
    // or a missing browser simply opens nothing.
    if (seams_.openUrl)
        seams_.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void FrmMain::lblLinkButton_Click(int index) {
    switch (index) {
    case 2:
        OpenUrl(QUrl(QString::fromLatin1(kHomepageUrl)));
        break;
    case 3:
        OpenUrl(QUrl::fromLocalFile(txtOutput()));
        break;
    case 5:
        finishedPage_->RevealLog();
        break;
    default:
        break;
    }
}

void FrmMain::tmrRestoreLinkLabels_Timer() {
    // A backstop for leave events that never come (the pointer left the
    // window too fast): every red label not under the pointer turns back.
    bool anyHovered = false;
    const QPoint pointer = QCursor::pos();
    for (LinkLabel* link : lblLinkButton_) {
        if (!link || !link->isHovered()) continue;
        if (link->isVisible() && link->containsGlobalPoint(pointer))
            anyHovered = true;
        else
            link->setHovered(false);
    }
    if (!anyHovered) tmrRestoreLinkLabels_->stop();
}

}  // namespace glimmer::wizard
