/*
 * Lays out the greeting page from top to bottom: heading, homepage row, dividing line and
 * introduction.
 */
#include "WelcomePage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "LinkLabel.h"
#include "ProgramIdentity.h"

namespace glimmer::wizard {

// The empty banner makes isBesideSplash true, so the page gets the document-like background.
WelcomePage::WelcomePage(QWidget* parent) : PageFrame(QStringLiteral("picFrameWelcome"), {}, parent) {
    QVBoxLayout* layout = MakeSplashColumn();
    layout->addWidget(MakeHeading(QStringLiteral("Welcome to Glimmerdoc!")));

    auto* homepage = new QHBoxLayout();
    // With no automatic spacing, the 3 pixels added below are the row's only gap between caption
    // and link.
    homepage->setSpacing(0);
    homepage->addWidget(MakeLabel(QStringLiteral("Homepage:"), QStringLiteral("Label32")));
    homepage->addSpacing(3);  // the link sits just right of its caption
    homepageLink_ = new LinkLabel(2, QString::fromLatin1(kHomepageCaption), this);
    homepage->addWidget(homepageLink_);
    homepage->addStretch();
    layout->addLayout(homepage);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    layout->addWidget(MakeText(QStringLiteral(
        "This program allows you to easily extract raw images from various documents "
        "types and e-book file formats. Click 'next' to begin.")));
    // Absorbs the spare height so that the contents stay together at the top.
    layout->addStretch();
}

}  // namespace glimmer::wizard
