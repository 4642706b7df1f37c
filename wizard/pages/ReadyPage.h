#pragma once
// The page before the run, which the user may choose to skip from then on.

#include "PageFrame.h"

class QCheckBox;

namespace glimmer::wizard {

class ReadyPage : public PageFrame {
    Q_OBJECT
public:
    explicit ReadyPage(QWidget* parent);

    QCheckBox* chkSkipReadyPage() const { return chkSkipReadyPage_; }

private:
    QCheckBox* chkSkipReadyPage_ = nullptr;
};

}  // namespace glimmer::wizard
