// The wizard window: the run on its worker thread, the finished page and the
// link labels.
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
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
#include "RunOutcome.h"
#include "WorkFolder.h"
#include "pages/ExtractingPage.h"
#include "pages/FinishedPage.h"

namespace glimmer::wizard {

void FrmMain::RunJobs() {
    finishedPage_->BeginRun();
    extractingPage_->BeginRun(JobList_.Count());
    runBatchMode_ = chkBatchMode_->isChecked();
    runBesideEachDocument_ = optBatchOutput() == 0;
    runFailure_.reset();
    stopRequested_ = false;
    runStopped_ = false;

    EngineOptions options;
    options.WorkFolder = WorkFolder_ ? WorkFolder_->path() : std::string();
    options.AppFolder = ToNative(appFolder_);
    options.PauseMilliseconds = pauseMilliseconds_;
    // Closing the window during a run stops it within a picture.
    options.StopRequested = &stopRequested_;
    options.PasswordNotice = [this](const ExtractionJob& job, const std::string& message) {
        PasswordNotice(job, message);
    };
    // The document in progress, for the page's clock to read.
    std::shared_ptr<RunProgress> progress = extractingPage_->progress();
    options.PictureWritten = [progress](const ExtractionJob&, const PictureProgress& done) {
        progress->expected = done.Expected;
        progress->bytes = done.Bytes;
        progress->pictures = done.Done;
    };
    engine_ = std::make_unique<ExtractionEngine>(std::move(options));

    RunCallbacks callbacks;
    callbacks.Parallel = 1;
    callbacks.StopRequested = &stopRequested_;
    callbacks.JobStarting = [this, progress](int index, int count) {
        progress->Reset();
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
    extractingPage_->Stopping();
}

void FrmMain::AskToStopRun() {
    // The run goes on while the question is up; it may end meanwhile.
    if (Message(QMessageBox::Question, QStringLiteral("Stop extracting? The images saved so far stay."),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        cmdStopRun_Click();
}

void FrmMain::PasswordNotice(const ExtractionJob& job, const std::string& message) {
    // A batch runs unattended: its encrypted documents are lines of the
    // finished page's list, not boxes that wait for a click each.
    if (runBatchMode_ || JobList_.Count() > 1) return;
    // Runs on the worker: the box is shown on the window's thread, and the
    // run waits until it is closed (or the window is gone).
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    const QString text = QString::fromStdString(message) + QStringLiteral("\n\n") + FromNative(job.DocumentPath);
    QMetaObject::invokeMethod(
        this,
        [this, closed, text] {
            // A notice, not an error: the rest of the document is read.
            Message(QMessageBox::Information, text);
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

    RunSetup setup;
    setup.batchMode = runBatchMode_;
    setup.besideEachDocument = runBatchMode_ && runBesideEachDocument_;
    setup.stopped = runStopped_;
    finishedPage_->ShowOutcome(DescribeRun(JobList_, setup));

    WizardPage_ = WizardPage::Finished;
    ShowPage();
    emit runFinished();
}

bool FrmMain::OpenUrl(const QUrl& url) {
    return seams_.openUrl ? seams_.openUrl(url) : QDesktopServices::openUrl(url);
}

void FrmMain::OpenLocalFile(const QString& path, bool folder) {
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        finishedPage_->ShowOpenFailure(QStringLiteral("%1 no longer exists.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (OpenUrl(QUrl::fromLocalFile(path))) return;
    // Without a file manager or viewer the desktop opens nothing and
    // says nothing: the page says it.
    finishedPage_->ShowOpenFailure(
        (folder ? QStringLiteral("The folder %1 could not be opened: no file manager is set up to open folders.")
                : QStringLiteral("%1 could not be opened: no program is set up to show this kind of picture."))
            .arg(QDir::toNativeSeparators(path)));
}

void FrmMain::lblLinkButton_Click(int index) {
    switch (index) {
    case 2:
        OpenUrl(QUrl(QString::fromLatin1(kHomepageUrl)));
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
