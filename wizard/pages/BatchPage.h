#pragma once
// The batch page: the list of documents to process, filled from the add
// dialogs and from drops (folders are searched on a worker thread and their
// documents arrive in portions), where the pictures go, and whether each
// document gets a folder of its own.

#include <QIcon>
#include <QSet>
#include <QStringList>

#include "PageFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace glimmer::wizard {

class BatchFileList;
class BatchFolderScan;
class WizardDialogs;

class BatchPage : public PageFrame {
    Q_OBJECT
public:
    BatchPage(WizardDialogs& dialogs, QWidget* parent);

    // Whether Next may be pressed: documents in the list, no folder still
    // being searched (the jobs would miss its documents), and a folder
    // typed when the chosen folder is selected.
    bool isComplete() const;

    // Adds one document unless it is in the list already; a path that is
    // no file adds nothing. Returns false after a failure (already reported).
    bool AddDocument(const QString& path);
    // Queues documents and folders for the list, in order.
    void AddPaths(const QStringList& paths);
    bool isAdding() const;
    // The full paths of the list's entries, in its order.
    const QStringList& documents() const { return lstFilesComplete_; }

    // The control the page opens with: the list once it holds documents,
    // else Add Files.
    QWidget* firstFocus() const;
    QPushButton* cmdAdd() const { return cmdAdd_; }
    QCheckBox* chkBatchCreateFolders() const { return chkBatchCreateFolders_; }
    QLabel* createFoldersHelpIcon() const { return picTooltip6_; }
    QLineEdit* txtBatchOutput() const { return txtBatchOutput_; }
    // 0: each document's own folder, 1: the folder typed.
    int outputChoice() const;
    void selectOutputChoice(int index);

signals:
    // What isComplete answers may have changed.
    void completeChanged();
    // Files or folders were dropped on the list; the copy outlives the drop.
    void listDropped(const QMimeData* data);
    // A folder search has ended, completed or cancelled.
    void addingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddFiles();
    void AddFolder();
    void RemoveSelected();
    void RemoveSelectedEntries();
    void UpdateDocsToProcess();
    void ChooseTypedFolder();
    void AddScannedDocuments(const QStringList& paths);
    void UpdateAddingInfo();
    void OnScanFinished();

    WizardDialogs& dialogs_;
    BatchFileList* lwFiles_ = nullptr;
    QLabel* lblDocsToProcess_ = nullptr;
    QPushButton* cmdAdd_ = nullptr;
    QPushButton* cmdAddFolder_ = nullptr;
    QPushButton* cmdRemoveSelected_ = nullptr;
    QLabel* lblAddingFolder_ = nullptr;
    QPushButton* cmdStopAdding_ = nullptr;
    QRadioButton* optBatchOutput0_ = nullptr;
    QRadioButton* optBatchOutput1_ = nullptr;
    QLineEdit* txtBatchOutput_ = nullptr;
    QToolButton* cmdBatchOutput_ = nullptr;
    QCheckBox* chkBatchCreateFolders_ = nullptr;
    QLabel* picTooltip6_ = nullptr;

    BatchFolderScan* batchScan_ = nullptr;
    QStringList lstFilesComplete_;
    // The same paths for the duplicate test, which must not scan the list.
    QSet<QString> lstFilesSet_;
    QIcon documentIcon_;
};

}  // namespace glimmer::wizard
