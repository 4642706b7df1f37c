// The wizard window: what it hands on to the input pages, and the controls
// the settings restore and save.
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "FrmMain.h"
#include "pages/BatchPage.h"
#include "pages/InputPage.h"
#include "pages/ReadyPage.h"

namespace glimmer::wizard {

// ---- The single-document page ------------------------------------------

void FrmMain::TakeDocument(const QString& path, bool deriveFields) { inputPage_->TakeDocument(path, deriveFields); }

void FrmMain::TakeDroppedDocument(const QMimeData* data) { inputPage_->TakeDroppedDocument(data); }

// ---- The batch list ----------------------------------------------------

bool FrmMain::AddBatchDocument(const QString& path) { return batchPage_->AddDocument(path); }

void FrmMain::AddDroppedToBatch(const QMimeData* data) {
    if (!data || !data->hasUrls() || !FileSystemAvailable_) return;
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) paths.append(path);
    }
    AddPathsToBatch(paths);
}

void FrmMain::AddPathsToBatch(const QStringList& paths) { batchPage_->AddPaths(paths); }

bool FrmMain::isAddingToBatch() const { return batchPage_->isAdding(); }

const QStringList& FrmMain::lstFilesComplete() const { return batchPage_->documents(); }

// ---- What the settings read and set --------------------------------------

namespace {
int State(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }
}  // namespace

int FrmMain::chkSkipReadyPage() const { return State(readyPage_->chkSkipReadyPage()); }
void FrmMain::setChkSkipReadyPage(int state) { readyPage_->chkSkipReadyPage()->setChecked(state == 1); }
int FrmMain::chkBatchCreateFolders() const { return State(batchPage_->chkBatchCreateFolders()); }
void FrmMain::setChkBatchCreateFolders(int state) { batchPage_->chkBatchCreateFolders()->setChecked(state == 1); }
int FrmMain::chkCreateFolders() const { return State(inputPage_->chkCreateFolders()); }
void FrmMain::setChkCreateFolders(int state) { inputPage_->chkCreateFolders()->setChecked(state == 1); }
int FrmMain::chkBatchMode() const { return State(chkBatchMode_); }
void FrmMain::setChkBatchMode(int state) { chkBatchMode_->setChecked(state == 1); }
QString FrmMain::txtBatchOutput() const { return batchPage_->txtBatchOutput()->text(); }
void FrmMain::setTxtBatchOutput(const QString& text) { batchPage_->txtBatchOutput()->setText(text); }
int FrmMain::optBatchOutput() const { return batchPage_->outputChoice(); }
void FrmMain::selectOptBatchOutput(int index) { batchPage_->selectOutputChoice(index); }
QString FrmMain::txtInput() const { return inputPage_->txtInput()->text(); }
void FrmMain::setTxtInput(const QString& text) { inputPage_->setInputText(text); }
QString FrmMain::txtOutput() const { return inputPage_->txtOutput()->text(); }
void FrmMain::setTxtOutput(const QString& text) { inputPage_->txtOutput()->setText(text); }
QString FrmMain::txtBasename() const { return inputPage_->txtBasename()->text(); }
void FrmMain::setTxtBasename(const QString& text) { inputPage_->txtBasename()->setText(text); }

}  // namespace glimmer::wizard
