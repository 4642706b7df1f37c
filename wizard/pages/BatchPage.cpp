/*
 * Builds the page on which a batch of documents and their output folder are chosen, and keeps the
 * list of full paths behind it. Files from the open dialog go straight to AddDocument; folders go
 * through AddPaths to the scan, whose found signal brings their documents to AddDocument later.
 * The visible rows, lstFilesComplete_ and lstFilesSet_ describe the same documents and must change
 * together. Whatever may alter the answer of isComplete is followed by completeChanged, and drops
 * are only passed on as listDropped.
 */
#include "BatchPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "BatchFileList.h"
#include "BatchFolderScan.h"
#include "NativePaths.h"
#include "PathHelpers.h"
#include "Pictures.h"
#include "PrintableName.h"
#include "WizardDialogs.h"

namespace glimmer::wizard {

BatchPage::BatchPage(WizardDialogs& dialogs, QWidget* parent)
    : PageFrame(QStringLiteral("picFrameBatchInput"),
                {QStringLiteral("Batch Input & Output"),
                 QStringLiteral("Add one or more document to the batch processing list. Use the add button, "
                                "or drop files and folders onto the list.")},
                parent),
      dialogs_(dialogs) {
    QGridLayout* grid = MakeGrid(10, 8, 8);

    lblDocsToProcess_ = MakeLabel(QStringLiteral("Documents to process:"), QStringLiteral("lblDocsToProcess"));
    grid->addWidget(lblDocsToProcess_, 0, 0, 1, 2);

    lwFiles_ = new BatchFileList(this);
    lwFiles_->setToolTip(QStringLiteral("Drop files or folders here..."));
    lwFiles_->setIconSize(QSize(16, 16));
    grid->addWidget(lwFiles_, 1, 0);

    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(6);
    cmdAdd_ = new QPushButton(PictureIcon(QStringLiteral("add")), QStringLiteral("&Add Files"), this);
    cmdAdd_->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd_->setToolTip(QStringLiteral(
        "Add documents to the list. To add all files in a folder, drop the folder onto the list."));
    cmdAddFolder_ = new QPushButton(PictureIcon(QStringLiteral("add")), QStringLiteral("Add Fo&lder..."), this);
    cmdAddFolder_->setObjectName(QStringLiteral("cmdAddFolder"));
    cmdAddFolder_->setToolTip(QStringLiteral("Add every document in a folder and its subfolders to the list."));
    cmdRemoveSelected_ = new QPushButton(PictureIcon(QStringLiteral("remove")), QStringLiteral("&Remove"), this);
    cmdRemoveSelected_->setObjectName(QStringLiteral("cmdRemoveSelected"));
    cmdRemoveSelected_->setToolTip(
        QStringLiteral("Remove the selected items from the list, or all items if none is selected."));
    // Inside a QDialog, an auto-default push button with the focus is the one Enter presses;
    // switching that off keeps Enter from opening a file dialog or removing entries.
    for (QPushButton* b : {cmdAdd_, cmdAddFolder_, cmdRemoveSelected_}) {
        b->setMinimumWidth(104);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);

    // Shown while folders are being searched for documents.
    auto* adding = new QHBoxLayout();
    adding->setSpacing(8);
    lblAddingFolder_ = MakeLabel(QString(), QStringLiteral("lblAddingFolder"));
    adding->addWidget(lblAddingFolder_, 1);
    cmdStopAdding_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdStopAdding_->setObjectName(QStringLiteral("cmdStopAdding"));
    cmdStopAdding_->setToolTip(QStringLiteral("Stop adding documents; those already in the list stay."));
    cmdStopAdding_->setAutoDefault(false);
    adding->addWidget(cmdStopAdding_);
    // Both stay hidden until UpdateAddingInfo finds the scan busy.
    lblAddingFolder_->hide();
    cmdStopAdding_->hide();
    grid->addLayout(adding, 2, 0, 1, 2);

    QLabel* outputCaption = MakeLabel(QStringLiteral("&Output folder:"));
    grid->addWidget(outputCaption, 3, 0, 1, 2);
    optBatchOutput0_ = new QRadioButton(QStringLiteral("Same as each &file's input folder"), this);
    optBatchOutput0_->setObjectName(QStringLiteral("optBatchOutput0"));
    // The two options share this page as parent, which makes Qt treat them as one exclusive group:
    // checking either one unchecks the other, though they sit in different layouts.
    optBatchOutput0_->setChecked(true);
    grid->addWidget(optBatchOutput0_, 4, 0, 1, 2);
    auto* chosen = new QHBoxLayout();
    chosen->setSpacing(4);
    optBatchOutput1_ = new QRadioButton(this);
    optBatchOutput1_->setObjectName(QStringLiteral("optBatchOutput1"));
    // The option has no caption of its own (the folder field beside it is
    // its caption), so a screen reader needs to be told what it chooses.
    optBatchOutput1_->setAccessibleName(QStringLiteral("Save in the chosen folder"));
    optBatchOutput1_->setAccessibleDescription(QStringLiteral("Save the extracted images of every document in the folder typed beside it"));
    chosen->addWidget(optBatchOutput1_);
    txtBatchOutput_ = new QLineEdit(this);
    txtBatchOutput_->setObjectName(QStringLiteral("txtBatchOutput"));
    // A line edit would otherwise insert dropped text or links into the folder path.
    txtBatchOutput_->setAcceptDrops(false);
    txtBatchOutput_->installEventFilter(this);
    chosen->addWidget(txtBatchOutput_);
    // The caption's shortcut moves the focus into the field with a shortcut reason, not a mouse
    // reason, so by itself it leaves the output choice as it was.
    outputCaption->setBuddy(txtBatchOutput_);
    cmdBatchOutput_ = MakeBrowseButton(QStringLiteral("cmdBatchOutput"),
                                       QStringLiteral("Browse for a folder to save the extracted images in..."));
    chosen->addWidget(cmdBatchOutput_);
    grid->addLayout(chosen, 5, 0, 1, 2);

    grid->addWidget(MakeLabel(QStringLiteral("Options:")), 6, 0, 1, 2);
    chkBatchCreateFolders_ = new QCheckBox(QStringLiteral("Create a folder for &each document"), this);
    chkBatchCreateFolders_->setObjectName(QStringLiteral("chkBatchCreateFolders"));
    picTooltip6_ = MakeHelpIcon(QStringLiteral("picTooltip6"));
    grid->addLayout(MakeOptionRow(chkBatchCreateFolders_, picTooltip6_), 7, 0, 1, 2);
    // Row 1 holds the document list, so it takes the spare height when the window grows.
    grid->setRowStretch(1, 1);

    connect(cmdAdd_, &QPushButton::clicked, this, &BatchPage::AddFiles);
    connect(cmdAddFolder_, &QPushButton::clicked, this, &BatchPage::AddFolder);
    // batchScan_ is read when the click arrives, so creating it on the next line is early enough.
    connect(cmdStopAdding_, &QPushButton::clicked, this, [this] { batchScan_->cancel(); });
    batchScan_ = new BatchFolderScan(this);
    connect(batchScan_, &BatchFolderScan::found, this, &BatchPage::AddScannedDocuments);
    connect(batchScan_, &BatchFolderScan::finished, this, &BatchPage::OnScanFinished);
    connect(cmdRemoveSelected_, &QPushButton::clicked, this, &BatchPage::RemoveSelected);
    connect(cmdBatchOutput_, &QToolButton::clicked, this, [this] { dialogs_.ChooseOutputFolder(txtBatchOutput_); });
    connect(optBatchOutput0_, &QRadioButton::clicked, this, &BatchPage::completeChanged);
    connect(optBatchOutput1_, &QRadioButton::clicked, this, &BatchPage::completeChanged);
    // This fires for text set by code as well as for typing. Code that fills the field and wants
    // the first option must call selectOutputChoice(0) afterwards, or the fill will have switched
    // to the second.
    connect(txtBatchOutput_, &QLineEdit::textChanged, this, &BatchPage::ChooseTypedFolder);
    connect(lwFiles_, &BatchFileList::dropped, this, [this](const QMimeData* data) {
        // Handled after the drag has completed: a message box or a long
        // folder search inside the drop would hold up the program the drag
        // came from.
        auto copy = std::make_shared<QMimeData>();
        // The drag's own data cannot be relied on once the drop handler returns, so the links are
        // copied. The copy lives until the listDropped handlers return; a receiver must not keep
        // the pointer.
        copy->setUrls(data->urls());
        QTimer::singleShot(0, this, [this, copy] { emit listDropped(copy.get()); });
    });
    connect(lwFiles_, &BatchFileList::keyReleased, this, [this](int key) {
        if (key == Qt::Key_Delete) {
            // Unlike the Remove button, the Delete key does nothing to the list when no entry is
            // selected, and it never asks to clear it.
            RemoveSelectedEntries();
            UpdateDocsToProcess();
            emit completeChanged();
        } else {
            UpdateDocsToProcess();
        }
    });
}

// Three conditions must hold: at least one document, no scan running, and, for the chosen folder
// only, some text in its field. With 3 documents and the second option checked over an empty field
// the answer is false. Whether the folder exists is not tested here.
bool BatchPage::isComplete() const {
    return !lstFilesComplete_.isEmpty() && !batchScan_->isBusy() &&
           (!optBatchOutput1_->isChecked() || !txtBatchOutput_->text().isEmpty());
}

QWidget* BatchPage::firstFocus() const {
    // The cast gives both branches a common type, since two different widget pointers do not
    // convert to each other.
    return lwFiles_->count() > 0 ? static_cast<QWidget*>(lwFiles_) : cmdAdd_;
}

int BatchPage::outputChoice() const { return optBatchOutput1_->isChecked() ? 1 : 0; }

void BatchPage::selectOutputChoice(int index) {
    (index == 1 ? optBatchOutput1_ : optBatchOutput0_)->setChecked(true);
    // setChecked does not emit clicked, which is the signal connected to completeChanged, so it
    // has to be emitted here. An index other than 1 selects the first option.
    emit completeChanged();
}

// Adds one file and returns false only when an exception was caught. A path that is no existing
// file, such as a folder, is skipped without a message and still gives true, as does a duplicate.
bool BatchPage::AddDocument(const QString& path) {
    try {
        // The loop is needed because one pass only halves a run of slashes: a////b becomes a//b,
        // then a/b. Without it the same file could be entered twice under two spellings.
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
            // The position here must equal the row just added, because RemoveSelectedEntries uses
            // the row number as the index into this list. The unaltered path is stored, while the
            // row shows the printable form.
            lstFilesComplete_.append(full);
            lstFilesSet_.insert(full);
        }
        UpdateDocsToProcess();
        return true;
    } catch (...) {
        dialogs_.Message(QMessageBox::Critical, QStringLiteral("Error adding file..."));
        return false;
    }
}

void BatchPage::AddPaths(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Only queues the paths; the documents arrive afterwards through AddScannedDocuments. The page
    // is told to re-evaluate itself now because isComplete is false while the scan is busy.
    batchScan_->enqueue(paths);
    UpdateAddingInfo();
    emit completeChanged();
}

bool BatchPage::isAdding() const { return batchScan_->isBusy(); }

void BatchPage::AddScannedDocuments(const QStringList& paths) {
    for (const QString& path : paths) {
        // A failure on one document of a folder does not stop the folder.
        AddDocument(path);
    }
    // Run once per batch of results, after the loop, so the progress text is not redrawn for each
    // document.
    UpdateAddingInfo();
}

void BatchPage::UpdateAddingInfo() {
    const bool busy = batchScan_->isBusy();
    lblAddingFolder_->setVisible(busy);
    cmdStopAdding_->setVisible(busy);
    if (busy)
        lblAddingFolder_->setText(QStringLiteral("Adding documents: %1 found...").arg(batchScan_->foundCount()));
}

// The label and the completeness are brought up to date before addingFinished goes out, so its
// receivers find the page in its final state.
void BatchPage::OnScanFinished() {
    UpdateAddingInfo();
    UpdateDocsToProcess();
    emit completeChanged();
    emit addingFinished();
}

void BatchPage::AddFiles() {
    const QStringList files = dialogs_.OpenDocuments(dialogs_.StartFolder());
    if (files.isEmpty()) return;
    // Created after the dialog has closed, so the busy pointer covers only the adding and goes
    // away on return.
    BusyPointer busy;
    // The dialog picks its files from one folder, so the first file's parent stands for them all.
    dialogs_.NoteFolder(FromNative(GetParentFolder(ToNative(files.first()))));
    for (const QString& file : files) AddDocument(file);
    emit completeChanged();
}

void BatchPage::AddFolder() {
    const QString folder = dialogs_.ChooseFolder(QStringLiteral("Select a folder to add:"), dialogs_.StartFolder());
    if (folder.isEmpty()) return;
    dialogs_.NoteFolder(folder);
    AddPaths({folder});
}

void BatchPage::RemoveSelectedEntries() {
    // Highest row first, so the rows still to remove keep their numbers.
    QList<int> rows;
    for (QListWidgetItem* item : lwFiles_->selectedItems()) rows.append(lwFiles_->row(item));
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        // takeItem hands the item over to the caller, so it must be deleted here.
        delete lwFiles_->takeItem(row);
        // takeAt returns the path it removes, which then takes the same document out of the set; a
        // path left behind there would make AddDocument treat it as a duplicate and refuse to list
        // it again.
        lstFilesSet_.remove(lstFilesComplete_.takeAt(row));
    }
}

void BatchPage::RemoveSelected() {
    if (lwFiles_->count() == 0) return;
    if (lwFiles_->selectedItems().isEmpty()) {
        // No is the default button, so pressing Enter by habit keeps the list.
        if (dialogs_.Message(QMessageBox::Question, QStringLiteral("No files selected. Do you want to clear the list?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
            // All three are emptied together; clear also deletes the widget's items.
            lwFiles_->clear();
            lstFilesComplete_.clear();
            lstFilesSet_.clear();
        }
    } else {
        RemoveSelectedEntries();
    }
    UpdateDocsToProcess();
    emit completeChanged();
}

void BatchPage::UpdateDocsToProcess() {
    // Counts the stored paths: three documents give "Documents to process (3):".
    lblDocsToProcess_->setText(QStringLiteral("Documents to process (%1):").arg(lstFilesComplete_.size()));
}

void BatchPage::ChooseTypedFolder() {
    // A folder typed or chosen, or a click into the field, means the chosen
    // folder.
    optBatchOutput1_->setChecked(true);
    emit completeChanged();
}

bool BatchPage::eventFilter(QObject* watched, QEvent* event) {
    // Only a click: tabbing through the page must not change the choice
    // (Tab from "Same as each file's input folder" lands in this field).
    if (watched == txtBatchOutput_ && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
        ChooseTypedFolder();
    // The event is passed on in every case, so the field still receives its focus and places the
    // cursor.
    return PageFrame::eventFilter(watched, event);
}

}  // namespace glimmer::wizard
