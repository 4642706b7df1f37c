#pragma once
// The first page, beside the splash picture: the greeting and the link to
// the homepage.

#include "PageFrame.h"

namespace glimmer::wizard {

class LinkLabel;

class WelcomePage : public PageFrame {
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent);

    // The homepage link (lblLinkButton2); the window opens it.
    LinkLabel* homepageLink() const { return homepageLink_; }

private:
    LinkLabel* homepageLink_ = nullptr;
};

}  // namespace glimmer::wizard
