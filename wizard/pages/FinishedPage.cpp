/*
 * Builds the page once with its optional parts hidden, then fills it anew from a RunOutcome for
 * each run. ShowOutcome copies the outcome into the widgets and decides from its empty or filled
 * fields which parts are visible. The trouble table doubles as storage, since the text for the
 * clipboard is rebuilt from its rows. The log and the thumbnails share one spot, so RevealLog
 * swaps them and the next ShowOutcome swaps them back. Clicks on the button and on pictures leave
 * the page as signals.
 */
#include "FinishedPage.h"

#include <QAction>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "LinkLabel.h"
#include "PictureGrid.h"
#include "Pictures.h"

namespace glimmer::wizard {

FinishedPage::FinishedPage(QWidget* parent)
    : PageFrame(QStringLiteral("picFrameFinished"), {}, parent) {
    QVBoxLayout* layout = MakeSplashColumn();
    layout->setSpacing(6);
    lblFinishedHeading_ = MakeHeading(QStringLiteral("Finished!"));
    lblFinishedHeading_->setObjectName(QStringLiteral("lblFinishedHeading"));
    layout->addWidget(lblFinishedHeading_);
    lblExecuteInfo_ = MakeLabel(QString(), QStringLiteral("lblExecuteInfo"));
    QFont bold = lblExecuteInfo_->font();
    bold.setBold(true);
    lblExecuteInfo_->setFont(bold);
    lblExecuteInfo_->setWordWrap(true);
    layout->addWidget(lblExecuteInfo_);
    lblExecuteDetail_ = MakeText(QString());
    lblExecuteDetail_->setObjectName(QStringLiteral("lblExecuteDetail"));
    layout->addWidget(lblExecuteDetail_);
    lblDestination_ = MakeText(QString());
    lblDestination_->setObjectName(QStringLiteral("lblDestination"));
    // A path is often wanted elsewhere: it can be selected with the mouse.
    lblDestination_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblDestination_);

    // The pictures, and in the same place the log once it is revealed.
    auto* spot = new QGridLayout();
    spot->setContentsMargins(0, 0, 0, 0);
    spot->setVerticalSpacing(2);
    lblPictures_ = MakeLabel(QStringLiteral("&Pictures:"), QStringLiteral("lblPictures"));
    spot->addWidget(lblPictures_, 0, 0);
    lstPictures_ = new PictureGrid(this);
    lblPictures_->setBuddy(lstPictures_);
    spot->addWidget(lstPictures_, 1, 0);
    txtBatchLog_ = new QPlainTextEdit(this);
    txtBatchLog_->setObjectName(QStringLiteral("txtBatchLog"));
    txtBatchLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtBatchLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtBatchLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the log for the next control, as everywhere else.
    txtBatchLog_->setTabChangesFocus(true);
    // The log spans both rows of the single column and so lies over the caption and the
    // thumbnails. Only one of the two sides should be visible at a time.
    spot->addWidget(txtBatchLog_, 0, 0, 2, 1);
    // The thumbnails' row takes the spare height, which keeps the caption at its natural size.
    spot->setRowStretch(1, 1);
    // The stretch of 3 here and of 2 for the trouble table shares spare height 3:2 while both are
    // visible.
    layout->addLayout(spot, 3);
    lblMorePictures_ = MakeLabel(QString(), QStringLiteral("lblMorePictures"));
    lblMorePictures_->setProperty("secondaryText", true);
    layout->addWidget(lblMorePictures_);

    lblTroubles_ =
        MakeLabel(QStringLiteral("&Documents not read in full:"), QStringLiteral("lblTroubles"));
    layout->addWidget(lblTroubles_);
    lstTroubles_ = new QTreeWidget(this);
    lstTroubles_->setObjectName(QStringLiteral("lstTroubles"));
    lstTroubles_->setColumnCount(3);
    lstTroubles_->setHeaderLabels(
        {QStringLiteral("Document"), QStringLiteral("Status"), QStringLiteral("Reason")});
    lstTroubles_->setRootIsDecorated(false);
    lstTroubles_->setUniformRowHeights(true);
    lstTroubles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstTroubles_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstTroubles_->header()->setStretchLastSection(true);
    // Room for about three lines of text plus 24 pixels: a font 16 pixels high gives 72.
    lstTroubles_->setMinimumHeight(3 * lstTroubles_->fontMetrics().height() + 24);
    lblTroubles_->setBuddy(lstTroubles_);
    auto* copy = new QAction(QStringLiteral("&Copy"), lstTroubles_);
    copy->setObjectName(QStringLiteral("actCopyTroubles"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the table itself has the focus, so the log and the destination
    // label keep their own copying.
    copy->setShortcutContext(Qt::WidgetShortcut);
    // With rows selected only those are copied, otherwise the whole table.
    connect(copy, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(
            troublesText(!lstTroubles_->selectedItems().isEmpty()));
    });
    lstTroubles_->addAction(copy);
    lstTroubles_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(lstTroubles_, 2);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    cmdShowFiles_ = new QPushButton(PictureIcon(QStringLiteral("folder")),
                                    QStringLiteral("Show the &Files"), this);
    cmdShowFiles_->setObjectName(QStringLiteral("cmdShowFiles"));
    cmdShowFiles_->setToolTip(QStringLiteral("Open the folder the pictures were saved in"));
    cmdShowFiles_->setAutoDefault(false);
    buttons->addWidget(cmdShowFiles_);
    imgShowLog_ = MakeImage(QStringLiteral("log"), 16, QStringLiteral("imgShowLog"));
    buttons->addWidget(imgShowLog_);
    logLink_ = new LinkLabel(5, QStringLiteral("Show log..."), this);
    buttons->addWidget(logLink_);
    buttons->addStretch();
    layout->addLayout(buttons);
    lblOpenFailed_ = MakeText(QString());
    lblOpenFailed_->setObjectName(QStringLiteral("lblOpenFailed"));
    layout->addWidget(lblOpenFailed_);

    // The folder is read at the moment of the click, so one connection serves every later run.
    connect(cmdShowFiles_, &QPushButton::clicked, this,
            [this] { emit showFilesClicked(destinationFolder_); });
    connect(lstPictures_, &PictureGrid::opened, this, &FinishedPage::pictureOpened);

    txtBatchLog_->hide();
    imgShowLog_->hide();
    logLink_->hide();
    lblOpenFailed_->hide();
    lblTroubles_->hide();
    lstTroubles_->hide();
    lblMorePictures_->hide();
}

void FinishedPage::BeginRun() {
    lstPictures_->clearPictures();
    lstTroubles_->clear();
}

// Each optional part is shown or hidden afresh, so a page used for a second run keeps nothing of
// the first.
void FinishedPage::ShowOutcome(const RunOutcome& outcome) {
    lblFinishedHeading_->setText(outcome.heading);
    lblExecuteInfo_->setText(outcome.headline);
    lblExecuteDetail_->setText(outcome.subline);
    lblExecuteDetail_->setVisible(!outcome.subline.isEmpty());
    lblDestination_->setText(outcome.destinationText);
    lblDestination_->setVisible(!outcome.destinationText.isEmpty());
    destinationFolder_ = outcome.destinationFolder;
    // Without a folder the button cannot be clicked, so a click never sends an empty path.
    cmdShowFiles_->setEnabled(!destinationFolder_.isEmpty());
    lblOpenFailed_->hide();

    const bool anyPicture = !outcome.pictures.isEmpty();
    lblPictures_->setVisible(anyPicture);
    lstPictures_->setVisible(anyPicture);
    lstPictures_->showPictures(outcome.pictures);
    // The count must be taken after showPictures, because the grid may hold fewer than it was
    // given: 200 held out of 250 leaves "and 50 more pictures". At 0 the text is set too, but the
    // label stays hidden.
    const qsizetype more = outcome.pictures.size() - lstPictures_->count();
    lblMorePictures_->setText(more == 1 ? QStringLiteral("and 1 more picture")
                                        : QStringLiteral("and %1 more pictures").arg(more));
    lblMorePictures_->setVisible(more > 0);

    lstTroubles_->clear();
    for (const DocumentTrouble& trouble : outcome.troubles) {
        // Passing the table as parent appends the row and gives the table ownership; clear()
        // deletes it.
        auto* row =
            new QTreeWidgetItem(lstTroubles_, {trouble.document, trouble.status, trouble.reason});
        // More than a hint: troublesText reads the full path back from this tooltip, so changing
        // it changes what is copied.
        row->setToolTip(0, trouble.path);
        row->setToolTip(2, trouble.reason);
    }
    // Sized only now that the rows are in, since the width follows their contents; the last column
    // takes what is left.
    lstTroubles_->resizeColumnToContents(0);
    lstTroubles_->resizeColumnToContents(1);
    const bool anyTrouble = !outcome.troubles.isEmpty();
    lblTroubles_->setVisible(anyTrouble);
    lstTroubles_->setVisible(anyTrouble);

    // Undoes an earlier RevealLog, whose log would otherwise cover the thumbnails.
    txtBatchLog_->hide();
    txtBatchLog_->clear();
    logLink_->setVisible(outcome.showLog);
    imgShowLog_->setVisible(outcome.showLog);
    if (outcome.showLog) txtBatchLog_->setPlainText(outcome.log);
}

// Walks the rows from top to bottom, so the text follows the table's order, not the order of
// selection.
QString FinishedPage::troublesText(bool selectedOnly) const {
    QStringList lines;
    for (int i = 0; i < lstTroubles_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lstTroubles_->topLevelItem(i);
        if (selectedOnly && !row->isSelected()) continue;
        lines.append(TroubleLine({row->text(0), row->toolTip(0), row->text(1), row->text(2)}));
    }
    // Every line ends in a line break, the last one included, but no rows give an empty string and
    // not a lone break.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The pictures stay loaded while hidden; ShowOutcome is what brings them back.
void FinishedPage::RevealLog() {
    lblPictures_->hide();
    lstPictures_->hide();
    txtBatchLog_->show();
    txtBatchLog_->raise();
}

// The message stays, replaced by any later failure, until ShowOutcome hides it.
void FinishedPage::ShowOpenFailure(const QString& text) {
    lblOpenFailed_->setText(text);
    lblOpenFailed_->show();
}

}  // namespace glimmer::wizard
