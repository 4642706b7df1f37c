#include "FinishedPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "LinkLabel.h"

namespace glimmer::wizard {

FinishedPage::FinishedPage(QWidget* parent) : PageFrame(QStringLiteral("picFrameFinished"), {}, parent) {
    QVBoxLayout* layout = MakeSplashColumn();
    layout->addWidget(MakeHeading(QStringLiteral("Finished!")));
    lblExecuteInfo_ = MakeLabel(QString(), QStringLiteral("lblExecuteInfo"));
    QFont bold = lblExecuteInfo_->font();
    bold.setBold(true);
    lblExecuteInfo_->setFont(bold);
    lblExecuteInfo_->setWordWrap(true);
    layout->addWidget(lblExecuteInfo_);

    auto* spot = new QGridLayout();
    spot->setContentsMargins(0, 0, 0, 0);
    // Each link with its icon before it, both in the same place.
    auto linkRow = [this, spot](QLabel*& icon, LinkLabel*& link, const QString& picture, const QString& iconName,
                                int index, const QString& text) {
        auto* row = new QHBoxLayout();
        icon = MakeImage(picture, 16, iconName);
        row->addWidget(icon);
        link = new LinkLabel(index, text, this);
        row->addWidget(link);
        row->addStretch();
        spot->addLayout(row, 0, 0, Qt::AlignTop);
    };
    linkRow(imgDestinationFolder_, destinationLink_, QStringLiteral("folder"), QStringLiteral("imgDestinationFolder"), 3,
            QStringLiteral("Click here to open destination folder..."));
    linkRow(imgShowLog_, logLink_, QStringLiteral("log"), QStringLiteral("imgShowLog"), 5, QStringLiteral("Show log..."));
    txtBatchLog_ = new QPlainTextEdit(this);
    txtBatchLog_->setObjectName(QStringLiteral("txtBatchLog"));
    txtBatchLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtBatchLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtBatchLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    spot->addWidget(txtBatchLog_, 0, 0);
    spot->setRowStretch(0, 1);
    layout->addLayout(spot, 1);
    txtBatchLog_->hide();
    imgShowLog_->hide();
    logLink_->hide();
}

void FinishedPage::BeginRun() {
    destinationLink_->show();
    imgDestinationFolder_->show();
}

void FinishedPage::ShowOutcome(const QString& headline, bool showDestination, bool showLog, const QString& log) {
    lblExecuteInfo_->setText(headline);
    destinationLink_->setVisible(showDestination);
    imgDestinationFolder_->setVisible(showDestination);
    txtBatchLog_->hide();
    txtBatchLog_->clear();
    logLink_->setVisible(showLog);
    imgShowLog_->setVisible(showLog);
    if (showLog) txtBatchLog_->setPlainText(log);
}

void FinishedPage::RevealLog() {
    txtBatchLog_->show();
    txtBatchLog_->raise();
}

}  // namespace glimmer::wizard
