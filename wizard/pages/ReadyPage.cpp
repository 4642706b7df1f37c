/*
 * Fills the page shown before extraction with a picture, a heading, two texts and a check box,
 * whose state others read through the accessor.
 */
#include "ReadyPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace glimmer::wizard {

ReadyPage::ReadyPage(QWidget* parent)
    : PageFrame(QStringLiteral("picFrameBegin"),
                {QStringLiteral("Ready to Start"),
                 QStringLiteral("The wizard has now collected enough information to begin extracting the images!")},
                parent) {
    QVBoxLayout* column = MakeIconColumn(QStringLiteral("ready"));
    column->addWidget(MakeHeading(QStringLiteral("Ready to start")));
    column->addWidget(MakeText(
        QStringLiteral("The wizard has now collected enough information to begin the image extracting process.")));
    column->addWidget(MakeLabel(QStringLiteral("Press 'start' to begin!")));
    // Takes up the spare height, which pushes the check box to the bottom of the page.
    column->addStretch();
    // The ampersand makes Alt+K the shortcut.
    chkSkipReadyPage_ = new QCheckBox(QStringLiteral("S&kip this page in the future."), this);
    chkSkipReadyPage_->setObjectName(QStringLiteral("chkSkipReadyPage"));
    column->addWidget(chkSkipReadyPage_);
}

}  // namespace glimmer::wizard
