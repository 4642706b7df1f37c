#pragma once
// The page of a run: what is being processed, a progress bar (busy for one
// document, counting for several), for batches how long the run has taken
// and about how long is left, and Cancel.

#include <QElapsedTimer>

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

    // Cancel (cmdStopRun): the window stops the run when it is clicked.
    QPushButton* cmdStopRun() const { return cmdStopRun_; }

private:
    void UpdateRunTimes();

    QLabel* lblExtractingInfo_ = nullptr;
    QProgressBar* prgExtracting_ = nullptr;
    QLabel* lblRunTimes_ = nullptr;
    QPushButton* cmdStopRun_ = nullptr;
    QTimer* tmrRunTimes_ = nullptr;
    QElapsedTimer runClock_;
    int count_ = 0;
};

}  // namespace glimmer::wizard
