#pragma once
// The last page, beside the splash picture: what the run did. The heading
// (finished, or stopped), the run's headline and a line under it for what
// the headline leaves out, where the pictures went with a button that opens
// that folder, the pictures themselves as thumbnails, the documents that did
// not end well with their status and reason (selectable, copyable), and for
// runs of several documents the link that reveals the log.

#include "PageFrame.h"
#include "RunOutcome.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace glimmer::wizard {

class LinkLabel;
class PictureGrid;

class FinishedPage : public PageFrame {
    Q_OBJECT
  public:
    explicit FinishedPage(QWidget* parent);

    // A run begins: the former run's pictures are let go.
    void BeginRun();
    void ShowOutcome(const RunOutcome& outcome);
    void RevealLog();
    // Opening a picture or the folder failed: said on the page, not in a box.
    void ShowOpenFailure(const QString& text);

    // lblLinkButton5 (the log); the window opens what it stands for.
    LinkLabel* logLink() const { return logLink_; }
    PictureGrid* pictureGrid() const { return lstPictures_; }
    QPushButton* cmdShowFiles() const { return cmdShowFiles_; }
    const QString& destinationFolder() const { return destinationFolder_; }
    // The troubles listed, as copying them gives them.
    QString troublesText(bool selectedOnly) const;

  signals:
    void showFilesClicked(const QString& folder);
    void pictureOpened(const QString& path);

  private:
    QLabel* lblFinishedHeading_ = nullptr;
    QLabel* lblExecuteInfo_ = nullptr;
    QLabel* lblExecuteDetail_ = nullptr;
    QLabel* lblDestination_ = nullptr;
    QLabel* lblPictures_ = nullptr;
    PictureGrid* lstPictures_ = nullptr;
    QLabel* lblMorePictures_ = nullptr;
    QLabel* lblTroubles_ = nullptr;
    QTreeWidget* lstTroubles_ = nullptr;
    QPushButton* cmdShowFiles_ = nullptr;
    QLabel* lblOpenFailed_ = nullptr;
    QLabel* imgShowLog_ = nullptr;
    QPlainTextEdit* txtBatchLog_ = nullptr;
    LinkLabel* logLink_ = nullptr;
    QString destinationFolder_;
};

}  // namespace glimmer::wizard
