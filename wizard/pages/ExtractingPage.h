#pragma once
// The page of a run: what is being processed, a progress bar, the pictures
// of the document in progress ("picture n of m" where its route knows m, and
// the bytes written), how long the run has taken and about how long is left,
// and Cancel, after which the page says it is stopping until the engine has
// stopped.

#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <memory>

#include "PageFrame.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace glimmer::wizard {

// The line under a batch's progress bar: the time elapsed and, once a
// document is done and until the last, about how long the rest will take at
// the pace so far, rounded up to the second.
QString RunTimesText(qint64 elapsedMilliseconds, int done, int count);

// The document in progress, written by the thread that runs it and read by
// the page's clock, so that a document of thousands of pictures does not
// post thousands of events.
struct RunProgress {
    std::atomic<std::uint64_t> pictures{0};
    std::atomic<std::uint64_t> expected{0};  // 0: the route does not know
    std::atomic<std::uint64_t> bytes{0};
    // A new document: what the former one wrote is forgotten.
    void Reset() {
        pictures = 0;
        expected = 0;
        bytes = 0;
    }
};

// "Picture 3 of 250, 1.2 MiB written"; "Picture 3, ..." when the count is
// not known; "" before the first picture.
QString PictureProgressText(std::uint64_t pictures, std::uint64_t expected, std::uint64_t bytes);

class ExtractingPage : public PageFrame {
    Q_OBJECT
public:
    explicit ExtractingPage(QWidget* parent);

    // A run of count documents begins; its clock starts.
    void BeginRun(int count);
    // index counts from 1.
    void JobStarting(int index, int count);
    void JobFinished(int index);
    void EndRun();
    // Cancel was pressed: the engine finishes the picture it is writing.
    void Stopping();
    // What the engine's thread writes for the document in progress.
    const std::shared_ptr<RunProgress>& progress() const { return progress_; }

    // Cancel (cmdStopRun): the window stops the run when it is clicked.
    QPushButton* cmdStopRun() const { return cmdStopRun_; }

private:
    void UpdateRunTimes();

    QLabel* lblExtractingInfo_ = nullptr;
    QLabel* lblPictureProgress_ = nullptr;
    QProgressBar* prgExtracting_ = nullptr;
    QLabel* lblRunTimes_ = nullptr;
    QPushButton* cmdStopRun_ = nullptr;
    QTimer* tmrRunTimes_ = nullptr;
    QElapsedTimer runClock_;
    int count_ = 0;
    bool stopping_ = false;
    // When the document in progress started, for its own estimate.
    qint64 documentStarted_ = 0;
    std::shared_ptr<RunProgress> progress_ = std::make_shared<RunProgress>();
};

}  // namespace glimmer::wizard
