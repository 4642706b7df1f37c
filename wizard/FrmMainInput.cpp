// The wizard window: the single-document page, the batch list and the
// controls the settings restore and save.
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

#include "BatchFileList.h"
#include "BatchFolderScan.h"
#include "DocumentKinds.h"
#include "FolderBrowser.h"
#include "FrmMain.h"
#include "NativePaths.h"
#include "PathHelpers.h"
#include "PrintableName.h"
#include "Pictures.h"

namespace glimmer::wizard {

namespace {

// Shows the busy pointer for the life of the object.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// The browse buttons first drop a trailing '/' from their field (the root
// keeps its own), and the field stays shortened even when the user cancels.
void DropTrailingSeparator(QLineEdit* field) {
    const QString text = field->text();
    if (text.endsWith(QLatin1Char('/')) && text != QLatin1String("/")) field->setText(text.chopped(1));
}

}  // namespace

// ---- The single-document page ------------------------------------------

void FrmMain::TakeDocument(const QString& path, bool deriveFields) {
    const QString trimmed = path.trimmed();
    const QFileInfo info(trimmed);
    // Hidden files (a leading dot) are no documents to take, and a path
    // without a dot or a folder part names none either.
    if (!info.isFile() || info.isHidden()) return;
    if (!trimmed.contains(QLatin1Char('.')) || !trimmed.contains(QLatin1Char('/'))) return;
    txtInput_->setText(trimmed);
    // Only what the user types is derived again when the field is left; a
    // path the program put there keeps the output folder chosen since.
    txtInputFocusText_ = trimmed;
    if (deriveFields) {
        const std::string native = ToNative(trimmed);
        txtBasename_->setText(FromNative(GetBaseName(native)));
        txtOutput_->setText(FromNative(GetParentFolder(native)));
    }
}

void FrmMain::TakeDroppedDocument(const QMimeData* data) {
    if (!data || !data->hasUrls()) return;
    const QList<QUrl> urls = data->urls();
    if (urls.size() > 1) {
        Message(QMessageBox::Warning, QStringLiteral("You can only drop one file at a time..."));
        return;
    }
    if (urls.size() == 1) TakeDocument(urls.first().toLocalFile(), true);
}

QString FrmMain::DocumentFilter() const {
    QString pattern = QString::fromStdString(SupportedDocumentsPattern());
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    return QStringLiteral("Supported Documents (%1);;All Files (*)").arg(pattern);
}

void FrmMain::cmdInput_Click() {
    // An empty field starts in the folder used last (else the documents
    // folder); otherwise the dialog opens where the current document lies.
    const QString start = txtInput_->text().isEmpty()
                              ? DialogStartFolder()
                              : FromNative(GetParentFolder(ToNative(txtInput_->text())));
    const QString path = seams_.openDocument
                             ? seams_.openDocument(start, DocumentFilter())
                             : QFileDialog::getOpenFileName(this, QString(), start, DocumentFilter());
    if (path.isEmpty()) return;
    BusyPointer busy;
    NoteDialogFolder(FromNative(GetParentFolder(ToNative(path))));
    TakeDocument(path, true);
    UpdateNextButton();
}

void FrmMain::cmdOutput_Click() {
    DropTrailingSeparator(txtOutput_);
    const QString start = txtOutput_->text().isEmpty() ? DialogStartFolder() : txtOutput_->text();
    const QString folder = BrowseForFolder(this, QStringLiteral("Select output folder:"), start,
                                           SystemFolders_.NetworkShortcutsFolder, seams_.chooseFolder);
    if (folder.isEmpty()) return;
    NoteDialogFolder(folder);
    txtOutput_->setText(folder);
}

// ---- The batch list ----------------------------------------------------

bool FrmMain::AddBatchDocument(const QString& path) {
    try {
        QString full = path;
        while (full.contains(QLatin1String("//"))) full.replace(QLatin1String("//"), QLatin1String("/"));
        if (QFileInfo(full).isFile()) {
            // The full path identifies an entry; a folder of thousands of
            // documents must not cost a scan of the list per document.
            if (lstFilesSet_.contains(full)) return true;
            // One icon shared by all entries: drawing it anew (five sizes from
            // the vector picture) cost more than everything else together.
            if (documentIcon_.isNull()) documentIcon_ = PictureIcon(QStringLiteral("document"));
            // A control character in a name would break the entry's line (or hide it).
            lwFiles_->addDocument(documentIcon_, FromNative(PrintableName(GetDisplayName(ToNative(full)))),
                                  FromNative(PrintableName(ToNative(QFileInfo(full).path()))));
            lstFilesComplete_.append(full);
            lstFilesSet_.insert(full);
        }
        UpdateDocsToProcess();
        return true;
    } catch (...) {
        Message(QMessageBox::Critical, QStringLiteral("Error adding file..."));
        return false;
    }
}

void FrmMain::AddDroppedToBatch(const QMimeData* data) {
    if (!data || !data->hasUrls() || !FileSystemAvailable_) return;
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) paths.append(path);
    }
    AddPathsToBatch(paths);
}

void FrmMain::AddPathsToBatch(const QStringList& paths) {
    if (paths.isEmpty()) return;
    batchScan_->enqueue(paths);
    UpdateAddingInfo();
    UpdateNextButton();
}

bool FrmMain::isAddingToBatch() const { return batchScan_->isBusy(); }

void FrmMain::AddScannedDocuments(const QStringList& paths) {
    for (const QString& path : paths) {
        // A failure on one document of a folder does not stop the folder.
        AddBatchDocument(path);
    }
    UpdateAddingInfo();
}

void FrmMain::UpdateAddingInfo() {
    const bool busy = batchScan_->isBusy();
    lblAddingFolder_->setVisible(busy);
    cmdStopAdding_->setVisible(busy);
    if (busy)
        lblAddingFolder_->setText(QStringLiteral("Adding documents: %1 found...").arg(batchScan_->foundCount()));
}

void FrmMain::OnBatchScanFinished() {
    UpdateAddingInfo();
    UpdateDocsToProcess();
    UpdateNextButton();
    emit batchAddingFinished();
}

QString FrmMain::DialogStartFolder() const {
    if (!lastDialogFolder_.isEmpty() && QFileInfo(lastDialogFolder_).isDir()) return lastDialogFolder_;
    // An empty start would open in the current folder, which is the
    // application folder: no place for the user's documents.
    if (!SystemFolders_.DocumentsFolder.isEmpty()) return SystemFolders_.DocumentsFolder;
    return QDir::homePath() + QLatin1Char('/');
}

void FrmMain::NoteDialogFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    lastDialogFolder_ = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void FrmMain::cmdAdd_Click() {
    const QString start = DialogStartFolder();
    const QStringList files = seams_.openDocuments
                                  ? seams_.openDocuments(start, DocumentFilter())
                                  : QFileDialog::getOpenFileNames(this, QString(), start, DocumentFilter());
    if (files.isEmpty()) return;
    BusyPointer busy;
    NoteDialogFolder(FromNative(GetParentFolder(ToNative(files.first()))));
    for (const QString& file : files) AddBatchDocument(file);
    UpdateNextButton();
}

void FrmMain::cmdAddFolder_Click() {
    const QString folder = BrowseForFolder(this, QStringLiteral("Select a folder to add:"), DialogStartFolder(),
                                           SystemFolders_.NetworkShortcutsFolder, seams_.chooseFolder);
    if (folder.isEmpty()) return;
    NoteDialogFolder(folder);
    AddPathsToBatch({folder});
}

void FrmMain::RemoveSelectedEntries() {
    // Highest row first, so the rows still to remove keep their numbers.
    QList<int> rows;
    for (QListWidgetItem* item : lwFiles_->selectedItems()) rows.append(lwFiles_->row(item));
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        delete lwFiles_->takeItem(row);
        lstFilesSet_.remove(lstFilesComplete_.takeAt(row));
    }
}

void FrmMain::cmdRemoveSelected_Click() {
    if (lwFiles_->count() == 0) return;
    if (lwFiles_->selectedItems().isEmpty()) {
        if (Message(QMessageBox::Question, QStringLiteral("No files selected. Do you want to clear the list?"),
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            lwFiles_->clear();
            lstFilesComplete_.clear();
            lstFilesSet_.clear();
        }
    } else {
        RemoveSelectedEntries();
    }
    UpdateDocsToProcess();
    UpdateNextButton();
}

void FrmMain::UpdateDocsToProcess() {
    lblDocsToProcess_->setText(QStringLiteral("Documents to process (%1):").arg(lstFilesComplete_.size()));
}

void FrmMain::txtBatchOutput_Change() {
    // Typing a folder, or only entering the field, means the chosen folder.
    optBatchOutput1_->setChecked(true);
    UpdateNextButton();
}

void FrmMain::cmdBatchOutput_Click() {
    DropTrailingSeparator(txtBatchOutput_);
    const QString start = txtBatchOutput_->text().isEmpty() ? DialogStartFolder() : txtBatchOutput_->text();
    const QString folder = BrowseForFolder(this, QStringLiteral("Select output folder:"), start,
                                           SystemFolders_.NetworkShortcutsFolder, seams_.chooseFolder);
    if (folder.isEmpty()) return;
    NoteDialogFolder(folder);
    txtBatchOutput_->setText(folder);
}

// ---- What the settings read and set --------------------------------------

namespace {
int State(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }
}  // namespace

int FrmMain::chkSkipReadyPage() const { return State(chkSkipReadyPage_); }
void FrmMain::setChkSkipReadyPage(int state) { chkSkipReadyPage_->setChecked(state == 1); }
int FrmMain::chkBatchCreateFolders() const { return State(chkBatchCreateFolders_); }
void FrmMain::setChkBatchCreateFolders(int state) { chkBatchCreateFolders_->setChecked(state == 1); }
int FrmMain::chkCreateFolders() const { return State(chkCreateFolders_); }
void FrmMain::setChkCreateFolders(int state) { chkCreateFolders_->setChecked(state == 1); }
int FrmMain::chkBatchMode() const { return State(chkBatchMode_); }
void FrmMain::setChkBatchMode(int state) { chkBatchMode_->setChecked(state == 1); }
QString FrmMain::txtBatchOutput() const { return txtBatchOutput_->text(); }
void FrmMain::setTxtBatchOutput(const QString& text) { txtBatchOutput_->setText(text); }
int FrmMain::optBatchOutput() const { return optBatchOutput1_->isChecked() ? 1 : 0; }

void FrmMain::selectOptBatchOutput(int index) {
    (index == 1 ? optBatchOutput1_ : optBatchOutput0_)->setChecked(true);
    UpdateNextButton();
}

QString FrmMain::txtInput() const { return txtInput_->text(); }
void FrmMain::setTxtInput(const QString& text) {
    txtInput_->setText(text);
    txtInputFocusText_ = text;
}
QString FrmMain::txtOutput() const { return txtOutput_->text(); }
void FrmMain::setTxtOutput(const QString& text) { txtOutput_->setText(text); }
QString FrmMain::txtBasename() const { return txtBasename_->text(); }
void FrmMain::setTxtBasename(const QString& text) { txtBasename_->setText(text); }

}  // namespace glimmer::wizard
