// The wizard window: the pages, what each shows, and the moves between them.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <system_error>

#include "BatchFileList.h"
#include "BatchFolderScan.h"
#include "DocumentKinds.h"
#include "FrmMain.h"
#include "LinkLabel.h"
#include "NativePaths.h"
#include "PathHelpers.h"
#include "Pictures.h"

namespace glimmer::wizard {

namespace {

// Works on a copy, so the caller's font stays as it is. Qt tries the families from left to right,
// with the base family as the last resort. The size is fixed in points and doesn't follow the base
// font's own size.
QFont HeadingFont(const QFont& base) {
    QFont font = base;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), base.family()});
    font.setPointSizeF(14.25);
    return font;
}

// Plain text format keeps Qt from guessing at rich text, so a path or message containing "<b>" is
// shown as typed. Without a name the label gets no object name and can't be found by one.
QLabel* MakeLabel(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QLabel* MakeHeading(const QString& text, QWidget* parent) {
    QLabel* label = MakeLabel(text, parent);
    label->setFont(HeadingFont(label->font()));
    return label;
}

// The side is in device-independent pixels. The parent's pixel ratio goes to Picture() along with
// it, and the label is fixed to the same side, so the layout can't stretch or squeeze it.
QLabel* MakeImage(const QString& picture, int side, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(parent);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setFixedSize(side, side);
    label->setPixmap(Picture(picture, QSize(side, side), parent->devicePixelRatioF()));
    return label;
}

// The ready and extracting pages: a large picture on the left, a column of
// texts beside it, which the caller fills.
QVBoxLayout* MakeIconPageColumn(QWidget* frame, const QString& picture) {
    // Constructing the layout with the frame installs it as the frame's layout, so the frame must
    // not have one already. The returned column belongs to this row; callers only add to it.
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(24, 18, 24, 12);
    row->setSpacing(16);
    row->addWidget(MakeImage(picture, 48, frame), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(10);
    // Only the column has a stretch factor, so extra width goes to the texts and the picture keeps
    // its place.
    row->addLayout(column, 1);
    return column;
}

// The button has an icon and no caption, so the tip is what tells the user its purpose. The caller
// connects the click.
QToolButton* MakeBrowseButton(const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(PictureIcon(QStringLiteral("browse")));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(28, 24);
    return button;
}

QLabel* MakeHelpIcon(const QString& name, QWidget* parent) {
    // 15 by 15 pixels, as the balloon help expects its icons.
    QLabel* icon = MakeImage(QStringLiteral("help"), 15, parent, name);
    icon->setCursor(Qt::WhatsThisCursor);
    return icon;
}

}  // namespace

void FrmMain::BuildWelcomePage() {
    // The true asks for a frame beside the splash picture. It goes with ShowPage, which shows
    // picSplash_ on the welcome and finished pages; the frames built with false go with the banner
    // instead.
    picFrameWelcome_ = MakeContentFrame(QStringLiteral("picFrameWelcome"), true);
    auto* layout = new QVBoxLayout(picFrameWelcome_);
    layout->setContentsMargins(22, 24, 22, 12);
    layout->setSpacing(10);
    layout->addWidget(MakeHeading(QStringLiteral("Welcome to Glimmerdoc!"), picFrameWelcome_));

    auto* homepage = new QHBoxLayout();
    homepage->setSpacing(0);
    QLabel* label32 = MakeLabel(QStringLiteral("Homepage:"), picFrameWelcome_, QStringLiteral("Label32"));
    homepage->addWidget(label32);
    homepage->addSpacing(3);  // the link sits just right of its caption
    // The first argument is the link's index. The finished page makes links 3 and 5 and then
    // reaches one as lblLinkButton_[5], so an index must not be used for two links.
    homepage->addWidget(MakeLink(2, QString::fromLatin1(kHomepageCaption), picFrameWelcome_));
    homepage->addStretch();
    layout->addLayout(homepage);

    auto* line = new QFrame(picFrameWelcome_);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    QLabel* text = MakeLabel(
        QStringLiteral("This program allows you to easily extract raw images from various documents "
                       "types and e-book file formats. Click 'next' to begin."),
        picFrameWelcome_);
    // A wrapped label's height depends on its width. FitWindowToContent therefore asks the layout
    // for its height at the window's width and doesn't rely on the plain minimum size.
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
}

// The grid has two columns, fields and browse buttons; captions and options span both. The signals
// are connected last, once every field exists, because UpdateNextButton reads the input and the
// output field together.
void FrmMain::BuildInputPage() {
    picFrameInput_ = MakeContentFrame(QStringLiteral("picFrameInput"), false);
    auto* grid = new QGridLayout(picFrameInput_);
    grid->setContentsMargins(24, 14, 24, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    grid->addWidget(MakeLabel(QStringLiteral("Document:"), picFrameInput_, QStringLiteral("Label4")), 0, 0, 1, 2);
    txtInput_ = new QLineEdit(picFrameInput_);
    txtInput_->setObjectName(QStringLiteral("txtInput"));
    txtInput_->setToolTip(QStringLiteral(
        "This is the document you want to extract images from. Most common document formats are "
        "supported."));
    // Dropped files go to the page, not into the text.
    txtInput_->setAcceptDrops(false);
    // The window's eventFilter sees this field's events before the field itself does. It must stay
    // installed for the window to notice the user entering or leaving the field.
    txtInput_->installEventFilter(this);
    grid->addWidget(txtInput_, 1, 0);
    cmdInput_ = MakeBrowseButton(
        QStringLiteral("cmdInput"),
        QStringLiteral("Browse to select the document file you want to extract images from..."),
        picFrameInput_);
    grid->addWidget(cmdInput_, 1, 1);

    // A string view need not end in a zero byte, so its length is passed along with its data.
    const std::string_view caption = kSupportedFormatsCaption;
    QLabel* formats = MakeLabel(QString::fromUtf8(caption.data(), qsizetype(caption.size())),
                                picFrameInput_, QStringLiteral("Label33"));
    formats->setWordWrap(true);
    formats->setProperty("secondaryText", true);  // greyed by ApplyPagePalettes
    grid->addWidget(formats, 2, 0, 1, 2);
    // Row 3 holds no widget; its least height is the gap between the document half and the output
    // half.
    grid->setRowMinimumHeight(3, 14);

    grid->addWidget(MakeLabel(QStringLiteral("Output folder:"), picFrameInput_, QStringLiteral("Label8")), 4, 0, 1, 2);
    txtOutput_ = new QLineEdit(picFrameInput_);
    txtOutput_->setObjectName(QStringLiteral("txtOutput"));
    txtOutput_->setToolTip(QStringLiteral("This is the folder where all extracted images are saved."));
    txtOutput_->setAcceptDrops(false);
    grid->addWidget(txtOutput_, 5, 0);
    cmdOutput_ = MakeBrowseButton(QStringLiteral("cmdOutput"),
                                  QStringLiteral("Browse for a folder to save the extracted images in..."),
                                  picFrameInput_);
    grid->addWidget(cmdOutput_, 5, 1);

    auto* options = new QHBoxLayout();
    options->setSpacing(4);
    chkCreateFolders_ = new QCheckBox(QStringLiteral("Create a folder here"), picFrameInput_);
    chkCreateFolders_->setObjectName(QStringLiteral("chkCreateFolders"));
    chkCreateFolders_->setToolTip(QStringLiteral("Select this to create a folder to save extracted files in"));
    options->addWidget(chkCreateFolders_);
    picTooltip4_ = MakeHelpIcon(QStringLiteral("picTooltip4"), picFrameInput_);
    options->addWidget(picTooltip4_);
    options->addStretch();
    grid->addLayout(options, 6, 0, 1, 2);
    // The empty row 7 takes the spare height, which keeps the rows above it together at the top
    // when the window grows.
    grid->setRowStretch(7, 1);

    // Never shown; it keeps the base name of the pictures.
    txtBasename_ = new QLineEdit(picFrameInput_);
    // TakeDocument fills this field from the document's name and the settings through
    // setTxtBasename. cmdNext_Click passes it on to BuildSingleDocumentJobList, so it is working
    // state although the user can't see it.
    txtBasename_->setObjectName(QStringLiteral("txtBasename"));
    txtBasename_->hide();

    // textChanged also fires when the program sets the text, so a browsed or dropped document
    // refreshes Next too. TakeDocument sets the input field first and the output folder last: with
    // the folder still empty the first signal leaves Next disabled, and the last one enables it.
    connect(txtInput_, &QLineEdit::textChanged, this, &FrmMain::UpdateNextButton);
    connect(txtOutput_, &QLineEdit::textChanged, this, &FrmMain::UpdateNextButton);
    connect(txtBasename_, &QLineEdit::textChanged, this, &FrmMain::UpdateNextButton);
    connect(cmdInput_, &QToolButton::clicked, this, &FrmMain::cmdInput_Click);
    connect(cmdOutput_, &QToolButton::clicked, this, &FrmMain::cmdOutput_Click);
}

// Besides the controls this makes batchScan_, which isAddingToBatch, UpdateAddingInfo and
// UpdateNextButton on the batch page use without a null test. It must therefore have run before
// any of them is called.
void FrmMain::BuildBatchInputPage() {
    picFrameBatchInput_ = MakeContentFrame(QStringLiteral("picFrameBatchInput"), false);
    auto* grid = new QGridLayout(picFrameBatchInput_);
    grid->setContentsMargins(24, 10, 24, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);

    // This caption has no number yet; UpdateDocsToProcess replaces it with one that counts
    // lstFilesComplete_.
    lblDocsToProcess_ = MakeLabel(QStringLiteral("Documents to process:"), picFrameBatchInput_,
                                  QStringLiteral("lblDocsToProcess"));
    grid->addWidget(lblDocsToProcess_, 0, 0, 1, 2);

    // Row n of this list and entry n of lstFilesComplete_ are the same document: AddBatchDocument
    // appends to both, and RemoveSelectedEntries takes the same row from both. Sorting or
    // reordering the list alone would make a removal drop the wrong path.
    lwFiles_ = new BatchFileList(picFrameBatchInput_);
    lwFiles_->setToolTip(QStringLiteral("Drop files or folders here..."));
    lwFiles_->setIconSize(QSize(16, 16));
    grid->addWidget(lwFiles_, 1, 0);

    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(6);
    cmdAdd_ = new QPushButton(PictureIcon(QStringLiteral("add")), QStringLiteral("Add Files"), picFrameBatchInput_);
    cmdAdd_->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd_->setToolTip(QStringLiteral(
        "Add documents to the list. To add all files in a folder, drop the folder onto the list."));
    cmdAddFolder_ = new QPushButton(PictureIcon(QStringLiteral("add")), QStringLiteral("Add Folder..."),
                                    picFrameBatchInput_);
    cmdAddFolder_->setObjectName(QStringLiteral("cmdAddFolder"));
    cmdAddFolder_->setToolTip(QStringLiteral("Add every document in a folder and its subfolders to the list."));
    cmdRemoveSelected_ = new QPushButton(PictureIcon(QStringLiteral("remove")), QStringLiteral("Remove"),
                                         picFrameBatchInput_);
    cmdRemoveSelected_->setObjectName(QStringLiteral("cmdRemoveSelected"));
    cmdRemoveSelected_->setToolTip(
        QStringLiteral("Remove the selected items from the list, or all items if none is selected."));
    for (QPushButton* b : {cmdAdd_, cmdAddFolder_, cmdRemoveSelected_}) {
        b->setMinimumWidth(104);
        // In a dialog, push buttons react to Enter by default. With this off, Enter on a focused
        // button doesn't open a file dialog or remove entries; Space still presses it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);

    // Shown while folders are being searched for documents.
    auto* adding = new QHBoxLayout();
    adding->setSpacing(8);
    lblAddingFolder_ = MakeLabel(QString(), picFrameBatchInput_, QStringLiteral("lblAddingFolder"));
    adding->addWidget(lblAddingFolder_, 1);
    cmdStopAdding_ = new QPushButton(QStringLiteral("Cancel"), picFrameBatchInput_);
    cmdStopAdding_->setObjectName(QStringLiteral("cmdStopAdding"));
    cmdStopAdding_->setToolTip(QStringLiteral("Stop adding documents; those already in the list stay."));
    cmdStopAdding_->setAutoDefault(false);
    adding->addWidget(cmdStopAdding_);
    // UpdateAddingInfo shows and hides the label and its Cancel button together, following
    // batchScan_->isBusy(). While hidden they take no room in the grid.
    lblAddingFolder_->hide();
    cmdStopAdding_->hide();
    grid->addLayout(adding, 2, 0, 1, 2);

    grid->addWidget(MakeLabel(QStringLiteral("Output folder:"), picFrameBatchInput_), 3, 0, 1, 2);
    optBatchOutput0_ = new QRadioButton(QStringLiteral("Same as each file's input folder"), picFrameBatchInput_);
    optBatchOutput0_->setObjectName(QStringLiteral("optBatchOutput0"));
    // The two options exclude each other because they share a parent, though they sit in different
    // layouts. Checking this one at the start means one of them is chosen from the outset, and
    // optBatchOutput() gives 0.
    optBatchOutput0_->setChecked(true);
    grid->addWidget(optBatchOutput0_, 4, 0, 1, 2);
    auto* chosen = new QHBoxLayout();
    chosen->setSpacing(4);
    optBatchOutput1_ = new QRadioButton(picFrameBatchInput_);
    optBatchOutput1_->setObjectName(QStringLiteral("optBatchOutput1"));
    // The option has no caption of its own (the folder field beside it is
    // its caption), so a screen reader needs to be told what it chooses.
    optBatchOutput1_->setAccessibleName(QStringLiteral("Save in the chosen folder"));
    optBatchOutput1_->setAccessibleDescription(QStringLiteral("Save the extracted images of every document in the folder typed beside it"));
    chosen->addWidget(optBatchOutput1_);
    txtBatchOutput_ = new QLineEdit(picFrameBatchInput_);
    txtBatchOutput_->setObjectName(QStringLiteral("txtBatchOutput"));
    txtBatchOutput_->setAcceptDrops(false);
    txtBatchOutput_->installEventFilter(this);
    chosen->addWidget(txtBatchOutput_);
    cmdBatchOutput_ = MakeBrowseButton(QStringLiteral("cmdBatchOutput"),
                                       QStringLiteral("Browse for a folder to save the extracted images in..."),
                                       picFrameBatchInput_);
    chosen->addWidget(cmdBatchOutput_);
    grid->addLayout(chosen, 5, 0, 1, 2);

    grid->addWidget(MakeLabel(QStringLiteral("Options:"), picFrameBatchInput_), 6, 0, 1, 2);
    auto* options = new QHBoxLayout();
    options->setSpacing(4);
    chkBatchCreateFolders_ = new QCheckBox(QStringLiteral("Create a folder for each document"), picFrameBatchInput_);
    chkBatchCreateFolders_->setObjectName(QStringLiteral("chkBatchCreateFolders"));
    options->addWidget(chkBatchCreateFolders_);
    picTooltip6_ = MakeHelpIcon(QStringLiteral("picTooltip6"), picFrameBatchInput_);
    options->addWidget(picTooltip6_);
    options->addStretch();
    grid->addLayout(options, 7, 0, 1, 2);
    // The spare height goes to the row with the file list; the other rows keep their natural
    // height.
    grid->setRowStretch(1, 1);

    connect(cmdAdd_, &QPushButton::clicked, this, &FrmMain::cmdAdd_Click);
    connect(cmdAddFolder_, &QPushButton::clicked, this, &FrmMain::cmdAddFolder_Click);
    // The lambda reads batchScan_ when the button is clicked, not when it is connected, so the
    // scan object may be made after this line.
    connect(cmdStopAdding_, &QPushButton::clicked, this, [this] { batchScan_->cancel(); });
    batchScan_ = new BatchFolderScan(this);
    // Each portion found goes through AddBatchDocument, which skips paths already listed, so
    // overlapping folders add a document once. Only the finished signal leads to UpdateNextButton,
    // and that is what lets Next come back after a scan.
    connect(batchScan_, &BatchFolderScan::found, this, &FrmMain::AddScannedDocuments);
    connect(batchScan_, &BatchFolderScan::finished, this, &FrmMain::OnBatchScanFinished);
    connect(cmdRemoveSelected_, &QPushButton::clicked, this, &FrmMain::cmdRemoveSelected_Click);
    connect(cmdBatchOutput_, &QToolButton::clicked, this, &FrmMain::cmdBatchOutput_Click);
    // clicked reports only what the user does, not setChecked. Code that switches the option
    // itself, such as selectOptBatchOutput and txtBatchOutput_Change, therefore calls
    // UpdateNextButton on its own.
    connect(optBatchOutput0_, &QRadioButton::clicked, this, &FrmMain::UpdateNextButton);
    connect(optBatchOutput1_, &QRadioButton::clicked, this, &FrmMain::UpdateNextButton);
    // This fires for setText as well, and txtBatchOutput_Change then checks option 1. A caller
    // restoring both values must set the text first and the option afterwards: selecting 0 and
    // then setting a new folder text ends with option 1.
    connect(txtBatchOutput_, &QLineEdit::textChanged, this, &FrmMain::txtBatchOutput_Change);
    // The mime data belongs to the drag and can't be relied on once the drop handler has returned.
    // The URLs are copied because they are all AddDroppedToBatch reads, and the shared pointer
    // keeps the copy alive until the delayed call has run.
    connect(lwFiles_, &BatchFileList::dropped, this, [this](const QMimeData* data) {
        auto copy = std::make_shared<QMimeData>();
        copy->setUrls(data->urls());
        // A delay of zero runs the call on the next turn of the event loop, after the drop has
        // been answered, so the program the files come from isn't kept waiting. With the window as
        // context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, copy] { AddDroppedToBatch(copy.get()); });
    });
    connect(lwFiles_, &BatchFileList::keyReleased, this, [this](int key) {
        // Delete removes the selected entries without asking. With nothing selected it removes
        // nothing, unlike the Remove button, which then offers to clear the whole list.
        if (key == Qt::Key_Delete) {
            RemoveSelectedEntries();
            UpdateDocsToProcess();
            UpdateNextButton();
        } else {
            UpdateDocsToProcess();
        }
    });
}

void FrmMain::BuildReadyPage() {
    picFrameBegin_ = MakeContentFrame(QStringLiteral("picFrameBegin"), false);
    QVBoxLayout* column = MakeIconPageColumn(picFrameBegin_, QStringLiteral("ready"));
    column->addWidget(MakeHeading(QStringLiteral("Ready to start"), picFrameBegin_));
    QLabel* text = MakeLabel(
        QStringLiteral("The wizard has now collected enough information to begin the image extracting process."),
        picFrameBegin_);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addWidget(MakeLabel(QStringLiteral("Press 'start' to begin!"), picFrameBegin_));
    column->addStretch();
    // cmdNext_Click reads this box when it leaves an input page. Once it is checked, Next there
    // goes straight to the extracting page.
    chkSkipReadyPage_ = new QCheckBox(QStringLiteral("Skip this page in the future."), picFrameBegin_);
    chkSkipReadyPage_->setObjectName(QStringLiteral("chkSkipReadyPage"));
    column->addWidget(chkSkipReadyPage_);
}

void FrmMain::BuildExecutePage() {
    picFrameExecute_ = MakeContentFrame(QStringLiteral("picFrameExecute"), false);
    QVBoxLayout* column = MakeIconPageColumn(picFrameExecute_, QStringLiteral("extract"));
    lblExtractingInfo_ = MakeHeading(QStringLiteral("Processing, please wait..."), picFrameExecute_);
    lblExtractingInfo_->setObjectName(QStringLiteral("lblExtractingInfo"));
    column->addWidget(lblExtractingInfo_);
    QLabel* text = MakeLabel(QStringLiteral("Please wait while the wizard is extracting your images."), picFrameExecute_);
    text->setWordWrap(true);
    column->addWidget(text);
    prgExtracting_ = new QProgressBar(picFrameExecute_);
    prgExtracting_->setObjectName(QStringLiteral("prgExtracting"));
    prgExtracting_->setTextVisible(false);
    column->addSpacing(8);
    column->addWidget(prgExtracting_);
    // Batches say how long they have been running and about how long is left.
    lblRunTimes_ = MakeLabel(QString(), picFrameExecute_, QStringLiteral("lblRunTimes"));
    column->addWidget(lblRunTimes_);
    column->addStretch();
    auto* stopRow = new QHBoxLayout();
    stopRow->addStretch();
    cmdStopRun_ = new QPushButton(QStringLiteral("Cancel"), picFrameExecute_);
    cmdStopRun_->setObjectName(QStringLiteral("cmdStopRun"));
    cmdStopRun_->setToolTip(QStringLiteral("Stop extracting. Images already saved stay."));
    // Enter must not stop a run by accident; Space on the focused button does.
    cmdStopRun_->setAutoDefault(false);
    stopRow->addWidget(cmdStopRun_);
    column->addLayout(stopRow);
    connect(cmdStopRun_, &QPushButton::clicked, this, &FrmMain::cmdStopRun_Click);
}

void FrmMain::BuildFinishedPage() {
    picFrameFinished_ = MakeContentFrame(QStringLiteral("picFrameFinished"), true);
    auto* layout = new QVBoxLayout(picFrameFinished_);
    layout->setContentsMargins(22, 24, 22, 12);
    layout->setSpacing(10);
    layout->addWidget(MakeHeading(QStringLiteral("Finished!"), picFrameFinished_));
    lblExecuteInfo_ = MakeLabel(QString(), picFrameFinished_, QStringLiteral("lblExecuteInfo"));
    QFont bold = lblExecuteInfo_->font();
    bold.setBold(true);
    // font() gives a copy, so the bold setting takes effect only when the font is set again.
    lblExecuteInfo_->setFont(bold);
    lblExecuteInfo_->setWordWrap(true);
    layout->addWidget(lblExecuteInfo_);

    // The link spot: the destination-folder link or the log link, and the
    // log box over both once it is revealed.
    auto* spot = new QGridLayout();
    spot->setContentsMargins(0, 0, 0, 0);
    auto* destinationRow = new QHBoxLayout();
    imgDestinationFolder_ = MakeImage(QStringLiteral("folder"), 16, picFrameFinished_, QStringLiteral("imgDestinationFolder"));
    destinationRow->addWidget(imgDestinationFolder_);
    destinationRow->addWidget(MakeLink(3, QStringLiteral("Click here to open destination folder..."), picFrameFinished_));
    destinationRow->addStretch();
    auto* logRow = new QHBoxLayout();
    imgShowLog_ = MakeImage(QStringLiteral("log"), 16, picFrameFinished_, QStringLiteral("imgShowLog"));
    logRow->addWidget(imgShowLog_);
    logRow->addWidget(MakeLink(5, QStringLiteral("Show log..."), picFrameFinished_));
    logRow->addStretch();
    // Both link rows lie in the same grid cell, on top of each other. At most one of them may be
    // visible at a time, or they are drawn over one another.
    spot->addLayout(destinationRow, 0, 0, Qt::AlignTop);
    spot->addLayout(logRow, 0, 0, Qt::AlignTop);
    txtBatchLog_ = new QPlainTextEdit(picFrameFinished_);
    txtBatchLog_->setObjectName(QStringLiteral("txtBatchLog"));
    // Each log line stays on one row however long its path is; the horizontal bar reaches the
    // rest.
    txtBatchLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtBatchLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtBatchLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log box shares the links' cell but has no alignment, so it fills the whole cell where
    // they keep to its top edge.
    spot->addWidget(txtBatchLog_, 0, 0);
    spot->setRowStretch(0, 1);
    layout->addLayout(spot, 1);
    // The page starts with the destination link showing and the log parts hidden. Index 5 is valid
    // here only because MakeLink(5, ...) was called above.
    txtBatchLog_->hide();
    imgShowLog_->hide();
    lblLinkButton_[5]->hide();
}

// Turns WizardPage_ into what is on screen: callers set the page first and then call this. It
// hides all page parts, lets the case for the page show its own and set the buttons, and finally
// fits the window and places the focus. It can be entered a second time from within, through
// UpdateNextButton.
void FrmMain::ShowPage() {
    picSplash_->hide();
    picFrameTop_->hide();
    for (QFrame* frame : {picFrameWelcome_, picFrameInput_, picFrameBatchInput_, picFrameBegin_,
                          picFrameExecute_, picFrameFinished_})
        frame->hide();
    // The lines are the reverse of the frames: shown by default, with the two splash pages hiding
    // Line1_ and Line2_ again.
    for (QFrame* line : {Line1_, Line2_, Line3_, Line4_}) line->show();
    chkBatchMode_->hide();

    // Used by the pages without the splash picture. The welcome and finished pages don't call it,
    // so the top frame stays hidden there.
    auto banner = [this](const QString& title, const QString& text) {
        picFrameTop_->show();
        lblTopTitle_->setText(title);
        lblTopText_->setText(text);
    };

    switch (WizardPage_) {
    case WizardPage::Welcome:
        picSplash_->show();
        picFrameWelcome_->show();
        Line1_->hide();
        Line2_->hide();
        cmdBack_->setEnabled(false);
        cmdNext_->setEnabled(true);
        // Captions outlast a page change, so this undoes the "Start >" of the ready page. The
        // input pages do the same, since Back leads from the ready page to them.
        cmdNext_->setText(QStringLiteral("Next >"));
        cmdCancel_->setEnabled(true);
        break;
    case WizardPage::Input:
        banner(QStringLiteral("Input & Output"),
               QStringLiteral("What document do you want to extract images from, and where should the "
                              "wizard place the extracted image files?"));
        picFrameInput_->show();
        chkBatchMode_->show();
        cmdBack_->setEnabled(true);
        cmdNext_->setText(QStringLiteral("Next >"));
        cmdCancel_->setEnabled(true);
        // Back from the finished page leads to an input page, where the "Close" set there has to
        // become "Exit" again.
        cmdCancel_->setText(QStringLiteral("Exit"));
        // Next depends on the fields here, so it isn't simply enabled. With batch mode checked,
        // this call sets WizardPage_ to BatchInput and runs ShowPage again for that page,
        // including fitting and focus, so nothing is left for the outer call to do.
        UpdateNextButton();
        if (WizardPage_ != WizardPage::Input) return;  // batch mode took over
        break;
    case WizardPage::BatchInput:
        banner(QStringLiteral("Batch Input & Output"),
               QStringLiteral("Add one or more document to the batch processing list. Use the add button, "
                              "or drop files and folders onto the list."));
        picFrameBatchInput_->show();
        chkBatchMode_->show();
        cmdBack_->setEnabled(true);
        cmdNext_->setText(QStringLiteral("Next >"));
        cmdCancel_->setEnabled(true);
        cmdCancel_->setText(QStringLiteral("Exit"));
        UpdateNextButton();
        break;
    case WizardPage::Ready:
        banner(QStringLiteral("Ready to Start"),
               QStringLiteral("The wizard has now collected enough information to begin extracting the images!"));
        picFrameBegin_->show();
        cmdBack_->setEnabled(true);
        // No test is needed: this page is reached only from an input page whose job list has just
        // been built.
        cmdNext_->setEnabled(true);
        cmdNext_->setText(QStringLiteral("Start >"));
        cmdCancel_->setEnabled(true);
        break;
    case WizardPage::Extracting:
        banner(QStringLiteral("Extracting Images"),
               QStringLiteral("Please wait while images are being extracted and processed."));
        picFrameExecute_->show();
        cmdBack_->setEnabled(false);
        cmdNext_->setEnabled(false);
        cmdCancel_->setEnabled(false);
        // Enabled anew for each run, whatever state the previous run left the button in.
        cmdStopRun_->setEnabled(true);
        break;
    case WizardPage::Finished:
        picSplash_->show();
        picFrameFinished_->show();
        Line1_->hide();
        Line2_->hide();
        cmdBack_->setEnabled(true);
        cmdNext_->setEnabled(false);
        cmdCancel_->setEnabled(true);
        cmdCancel_->setText(QStringLiteral("Close"));
        // Lets the window repaint at once. Clicks and keys stay queued, so the user can't change
        // the page in the middle of ShowPage, but timers and queued signals may run here.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        break;
    }
    // The fitting has to follow the showing and hiding above, because hidden parts don't count
    // towards the size.
    FitWindowToContent();
    FocusPageStart();
}

void FrmMain::FitWindowToContent() {
    // The least size follows what the page shows in the current font,
    // wrapped texts at their full height for the window's width included;
    // a window smaller than that grows.
    QLayout* root = layout();
    if (!root) return;  // still being built
    // Showing and hiding parts only marks the layout as out of date. Activating it makes it
    // recalculate now; otherwise the sizes read below could still be those of the previous page.
    root->activate();
    const QSize least = root->totalMinimumSize();
    int height = least.height();
    // Wrapped text needs less height in a wider window, so the height is asked for at the width
    // the window will really have. For example, a least size of 500 by 300 in a window 640 wide
    // whose texts need 340 there gives a height of 340.
    if (root->hasHeightForWidth()) height = std::max(height, root->totalHeightForWidth(std::max(width(), least.width())));
    // This replaces the previous page's minimum, so a smaller page lowers the limit again. The
    // window itself isn't shrunk, which keeps a size the user has chosen.
    setMinimumSize(least.width(), height);
    // Each side grows only if it is too small: with a least size of 640 by 340, a window of 900 by
    // 330 becomes 900 by 340. The local height hides the widget's height(), hence this->height().
    if (width() < least.width() || this->height() < height)
        resize(std::max(width(), least.width()), std::max(this->height(), height));
}

void FrmMain::FocusPageStart() {
    // The control a page opens with. A hidden page takes its focus along
    // when it goes, and Qt would hand it to the next control in the tab
    // order, which after the input page is "< Back": a second Enter would
    // then lead back instead of starting.
    QWidget* first = nullptr;
    switch (WizardPage_) {
    case WizardPage::Welcome:
    case WizardPage::Ready:
        first = cmdNext_;
        break;
    case WizardPage::Input:
        first = txtInput_;
        break;
    case WizardPage::BatchInput:
        // With documents in the list, the keyboard starts on them; with an empty list, it starts
        // on the button that adds some. The cast gives both branches a common type.
        first = lwFiles_->count() > 0 ? static_cast<QWidget*>(lwFiles_) : cmdAdd_;
        break;
    case WizardPage::Extracting:
        first = cmdStopRun_;
        break;
    case WizardPage::Finished:
        first = cmdCancel_;
        break;
    }
    // A disabled control can't take the focus, so nothing is moved then.
    if (first && first->isEnabled()) first->setFocus(Qt::OtherFocusReason);
}

// Recalculates whether Next is enabled, and moves from the input page to the batch page if batch
// mode is checked. On the other pages it changes nothing, since ShowPage sets Next there. On the
// batch page, three documents with option 1 chosen and an empty folder field leave Next disabled;
// option 0 would enable it once no scan is running.
void FrmMain::UpdateNextButton() {
    if (WizardPage_ == WizardPage::Input && chkBatchMode_->isChecked()) {
        // The page must change before ShowPage is called. The nested ShowPage calls back into this
        // method, which then finds BatchInput and skips this branch; otherwise the two would call
        // each other without end.
        WizardPage_ = WizardPage::BatchInput;
        ShowPage();
        return;
    }
    if (WizardPage_ == WizardPage::Input) {
        bool ready = false;
        // This runs at every change of the text, so a path that can't be converted or tested
        // counts as not ready and brings up no message.
        try {
            // The tests stop at the first failure, so the file system is asked only when both
            // fields hold text. The output folder needs only to be named; whether it exists isn't
            // tested here.
            ready = !txtInput_->text().isEmpty() && !txtOutput_->text().isEmpty() &&
                    FileExists(ToNative(txtInput_->text()));
        } catch (...) {
            ready = false;
        }
        cmdNext_->setEnabled(ready);
    } else if (WizardPage_ == WizardPage::BatchInput) {
        // Until the folders being added are searched, the jobs would miss
        // their documents.
        cmdNext_->setEnabled(!lstFilesComplete_.isEmpty() && !batchScan_->isBusy() &&
                             (!optBatchOutput1_->isChecked() || !txtBatchOutput_->text().isEmpty()));
    }
}

// Works in two steps: the first switch builds the jobs from the page being left, the second picks
// the page to go to. If building the jobs throws, WizardPage_ hasn't changed yet, so the user
// stays on the input page with the entries intact.
void FrmMain::cmdNext_Click() {
    try {
        switch (WizardPage_) {
        case WizardPage::Input:
            // The jobs are a snapshot of the fields at this click. Going back from the ready page
            // and pressing Next again builds them anew.
            JobList_ = BuildSingleDocumentJobList(ToNative(txtInput_->text()), ToNative(txtOutput_->text()),
                                                  ToNative(txtBasename_->text()), chkCreateFolders());
            break;
        case WizardPage::BatchInput: {
            std::vector<std::string> paths;
            paths.reserve(static_cast<std::size_t>(lstFilesComplete_.size()));
            for (const QString& path : lstFilesComplete_) paths.push_back(ToNative(path));
            // The folder text is passed even with option 0; the option goes with it to tell which
            // output is meant.
            JobList_ = BuildBatchJobList(paths, optBatchOutput(), ToNative(txtBatchOutput_->text()),
                                         chkBatchCreateFolders());
            break;
        }
        default:
            // The welcome page has no jobs to build, and the ready page must keep the list made
            // when the input page was left.
            break;
        }

        switch (WizardPage_) {
        case WizardPage::Welcome:
            WizardPage_ = chkBatchMode_->isChecked() ? WizardPage::BatchInput : WizardPage::Input;
            break;
        case WizardPage::Input:
        case WizardPage::BatchInput:
            // Skipping the ready page makes one click lead from Input to Extracting, and the run
            // then starts below in the same call.
            WizardPage_ = chkSkipReadyPage_->isChecked() ? WizardPage::Extracting : WizardPage::Ready;
            break;
        case WizardPage::Ready:
            WizardPage_ = WizardPage::Extracting;
            break;
        default:
            return;  // no Next from the extracting and finished pages
        }
        // The extracting page has to be up before RunJobs, so that Next, Back and Exit are already
        // disabled and Cancel is ready when the work starts.
        ShowPage();
        if (WizardPage_ == WizardPage::Extracting) RunJobs();
    } catch (const std::system_error& e) {
        // The number shown is the error code's own value. The handlers go from special to general:
        // all the types caught here derive from std::exception, so that handler must stay last or
        // it would take the others' errors.
        ReportRunTimeError(e.code().value(), QString::fromLocal8Bit(e.what()));
    } catch (const std::bad_alloc&) {
        ReportRunTimeError(7, QStringLiteral("Out of memory"));
    } catch (const std::out_of_range& e) {
        ReportRunTimeError(9, QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        ReportRunTimeError(5, QString::fromLocal8Bit(e.what()));
    }
}

void FrmMain::ReportRunTimeError(int number, const QString& description) {
    // The description is filled in last, so a "%1" inside an error text or path is shown as it is
    // and not replaced.
    Message(QMessageBox::Critical, QStringLiteral("Error %1: %2").arg(number).arg(description));
}

void FrmMain::cmdBack_Click() {
    switch (WizardPage_) {
    case WizardPage::Input:
    case WizardPage::BatchInput:
        WizardPage_ = WizardPage::Welcome;
        break;
    case WizardPage::Ready:
    case WizardPage::Finished:
        // The batch box as it stands now decides, not the kind of run just made. The fields and
        // the list aren't touched, so the user finds the earlier entries again.
        WizardPage_ = chkBatchMode_->isChecked() ? WizardPage::BatchInput : WizardPage::Input;
        break;
    default:
        // There is no way back from the welcome page or during a run; returning here also avoids
        // showing the page again.
        return;
    }
    ShowPage();
}

void FrmMain::chkBatchMode_Click() {
    // On other pages the box only stores the choice. cmdNext_Click and cmdBack_Click read it when
    // they next lead to an input page.
    if (WizardPage_ != WizardPage::Input && WizardPage_ != WizardPage::BatchInput) return;
    WizardPage_ = chkBatchMode_->isChecked() ? WizardPage::BatchInput : WizardPage::Input;
    ShowPage();
}

QMessageBox::StandardButton FrmMain::Message(QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons) {
    // The window's messages pass through ShowMessage with seams_, under one title. The result is
    // the button chosen; cmdRemoveSelected_Click clears the list only on Yes.
    return ShowMessage(this, seams_, {icon, QString::fromLatin1(kProgramTitle), text, buttons});
}

}  // namespace glimmer::wizard
