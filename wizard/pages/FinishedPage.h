#pragma once
// The last page, beside the splash picture: the run's headline and, in one
// spot, the link to the destination folder or the link to the log, with the
// log box over both once the log is revealed.

#include "PageFrame.h"

class QLabel;
class QPlainTextEdit;

namespace glimmer::wizard {

class LinkLabel;

class FinishedPage : public PageFrame {
    Q_OBJECT
public:
    explicit FinishedPage(QWidget* parent);

    // A run begins: the destination link is offered again.
    void BeginRun();
    // The run's outcome. The log is kept for the log link, which shows it.
    void ShowOutcome(const QString& headline, bool showDestination, bool showLog, const QString& log);
    void RevealLog();

    // lblLinkButton3 (the destination folder) and lblLinkButton5 (the log);
    // the window opens what they stand for.
    LinkLabel* destinationLink() const { return destinationLink_; }
    LinkLabel* logLink() const { return logLink_; }

private:
    QLabel* lblExecuteInfo_ = nullptr;
    QLabel* imgDestinationFolder_ = nullptr;
    QLabel* imgShowLog_ = nullptr;
    QPlainTextEdit* txtBatchLog_ = nullptr;
    LinkLabel* destinationLink_ = nullptr;
    LinkLabel* logLink_ = nullptr;
};

}  // namespace glimmer::wizard
