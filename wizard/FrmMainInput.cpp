// The wizard window: the single-document page, the batch list and the
// controls the settings restore and save.
#include <QApplication>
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
#include "DocumentKinds.h"
#include "FolderBrowser.h"
#include "FolderLister.h"
#include "FrmMain.h"
#include "ListEmu.h"
#include "NativePaths.h"
#include "PathHelpers.h"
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
    // An empty field starts in the documents folder; otherwise the dialog
    // opens where the current document lies.
    const QString start = txtInput_->text().isEmpty()
                              ? SystemFolders_.DocumentsFolder
                              : FromNative(GetParentFolder(ToNative(txtInput_->text())));
    const QString path = seams_.openDocument
                             ? seams_.openDocument(start, DocumentFilter())
                             : QFileDialog::getOpenFileName(this, QString(), start, DocumentFilter());
    if (path.isEmpty()) return;
    BusyPointer busy;
    TakeDocument(path, true);
    UpdateNextButton();
}

void FrmMain::cmdOutput_Click() {
    DropTrailingSeparator(txtOutput_);
    const QString folder = BrowseForFolder(this, QStringLiteral("Select output folder:"), txtOutput_->text(),
                                           SystemFolders_.NetworkShortcutsFolder, seams_.chooseFolder);
    if (!folder.isEmpty()) txtOutput_->setText(folder);
}

// ---- The batch list ----------------------------------------------------

bool FrmMain::AddBatchDocument(const QString& path) {
    try {
        QString full = path;
        while (full.contains(QLatin1String("//"))) full.replace(QLatin1String("//"), QLatin1String("/"));
        if (QFileInfo(full).isFile()) {
            // The full path identifies an entry.
            if (lstFilesComplete_.contains(full)) return true;
            new QListWidgetItem(PictureIcon(QStringLiteral("document")),
                                FromNative(GetDisplayName(ToNative(full))), lwFiles_);
            lstFilesComplete_.append(full);
        }
        UpdateDocsToProcess();
        // Let the list repaint now and then during long additions.
        if (lstFilesComplete_.size() % 9 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    } catch (...) {
        Message(QMessageBox::Critical, QStringLiteral("Error adding file..."));
        return false;
    }
}

void FrmMain::AddDroppedToBatch(const QMimeData* data) {
    BusyPointer busy;
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            const QString path = url.toLocalFile();
            if (path.isEmpty()) continue;
            if (QFileInfo(path).isDir()) {
                if (!FileSystemAvailable_) continue;
                ListEmu files;
                RecursiveGetFolderContent(ToNative(path), files, true, false, true);
                // A failure on one file of a folder does not stop the folder.
                for (std::int32_t i = 0; i < files.ListCount(); ++i)
                    if (PassesExtensionTest(files.List(i))) AddBatchDocument(FromNative(files.List(i)));
            } else if (PassesExtensionTest(ToNative(path))) {
                if (!AddBatchDocument(path)) break;
            }
        }
    }
    UpdateNextButton();
}

void FrmMain::cmdAdd_Click() {
    const QStringList files = seams_.openDocuments
                                  ? seams_.openDocuments(lastAddFolder_, DocumentFilter())
                                  : QFileDialog::getOpenFileNames(this, QString(), lastAddFolder_, DocumentFilter());
    if (files.isEmpty()) return;
    BusyPointer busy;
    lastAddFolder_ = FromNative(GetParentFolder(ToNative(files.first())));
    for (const QString& file : files) AddBatchDocument(file);
    UpdateNextButton();
}

void FrmMain::RemoveSelectedEntries() {
    // Highest row first, so the rows still to remove keep their numbers.
    QList<int> rows;
    for (QListWidgetItem* item : lwFiles_->selectedItems()) rows.append(lwFiles_->row(item));
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        delete lwFiles_->takeItem(row);
        lstFilesComplete_.removeAt(row);
    }
}

void FrmMain::cmdRemoveSelected_Click() {
    if (lwFiles_->count() == 0) return;
    if (lwFiles_->selectedItems().isEmpty()) {
        if (Message(QMessageBox::Question, QStringLiteral("No files selected. Do you want to clear the list?"),
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            lwFiles_->clear();
            lstFilesComplete_.clear();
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
    const QString folder = BrowseForFolder(this, QStringLiteral("Select output folder:"), txtBatchOutput_->text(),
                                           SystemFolders_.NetworkShortcutsFolder, seams_.chooseFolder);
    if (!folder.isEmpty()) txtBatchOutput_->setText(folder);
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
void FrmMain::setTxtInput(const QString& text) { txtInput_->setText(text); }
QString FrmMain::txtOutput() const { return txtOutput_->text(); }
void FrmMain::setTxtOutput(const QString& text) { txtOutput_->setText(text); }
QString FrmMain::txtBasename() const { return txtBasename_->text(); }
void FrmMain::setTxtBasename(const QString& text) { txtBasename_->setText(text); }

}  // namespace glimmer::wizard
