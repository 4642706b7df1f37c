/*
 * Builds the common frame of a wizard page and the controls and layouts that pages fill it with. A
 * derived page hands its name and banner to the constructor, then calls one layout maker and adds
 * what the control makers return. Widgets are created as children of the page, so Qt deletes them
 * with it. An empty banner title is what selects the document-like look.
 */
#include "PageFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>

#include "Pictures.h"

namespace glimmer::wizard {

namespace {

// Works on a copy of base, so weight and style carry over. Qt tries the families in order, with
// base's own as the last resort. 14.25 points is 19 pixels at 96 dpi (14.25 * 96 / 72).
QFont HeadingFont(const QFont& base) {
    QFont font = base;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), base.family()});
    font.setPointSizeF(14.25);
    return font;
}

// A help icon that Tab reaches: its balloon shows while it has the focus
// (CTooltip), and a focus frame shows where the focus is.
class HelpIcon : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The label paints first so that the focus frame lies on top of the picture.
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

}  // namespace

PageFrame::PageFrame(const QString& name, PageBanner banner, QWidget* parent)
    : QFrame(parent), banner_(std::move(banner)) {
    // Reads banner_, not the parameter, which has already been moved from.
    const bool besideSplash = isBesideSplash();
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    // The window sets the document-like palette on these (and again when
    // the theme changes).
    setAutoFillBackground(besideSplash);
    setProperty("documentPage", besideSplash);
    // An explicit hide keeps the page hidden when its parent is shown; it needs its own show call.
    hide();
}

QLabel* PageFrame::MakeLabel(const QString& text, const QString& name) {
    auto* label = new QLabel(text, this);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QLabel* PageFrame::MakeText(const QString& text) {
    QLabel* label = MakeLabel(text);
    label->setWordWrap(true);
    return label;
}

QLabel* PageFrame::MakeHeading(const QString& text) {
    QLabel* label = MakeLabel(text);
    label->setFont(HeadingFont(label->font()));
    return label;
}

QLabel* PageFrame::MakeImage(const QString& picture, int side, const QString& name) {
    auto* label = new QLabel(this);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setFixedSize(side, side);
    label->setPixmap(Picture(picture, QSize(side, side), devicePixelRatioF()));
    return label;
}

QToolButton* PageFrame::MakeBrowseButton(const QString& name, const QString& tip) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(PictureIcon(QStringLiteral("browse")));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(28, 24);
    return button;
}

QLabel* PageFrame::MakeHelpIcon(const QString& name) {
    // 15 by 15 pixels, as the balloon help expects its icons.
    auto* icon = new HelpIcon(this);
    icon->setObjectName(name);
    icon->setFixedSize(15, 15);
    icon->setPixmap(Picture(QStringLiteral("help"), QSize(15, 15), devicePixelRatioF()));
    icon->setCursor(Qt::WhatsThisCursor);
    // Tab focus only: a click does not move the focus here.
    icon->setFocusPolicy(Qt::TabFocus);
    // The icon has no text, so this gives screen readers something to announce.
    icon->setAccessibleName(QStringLiteral("Help"));
    return icon;
}

// The row has no parent yet; the caller must add it to a layout, which then takes ownership.
QHBoxLayout* PageFrame::MakeOptionRow(QCheckBox* option, QLabel* helpIcon) {
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    row->addWidget(option);
    row->addWidget(helpIcon);
    row->addStretch();
    return row;
}

QVBoxLayout* PageFrame::MakeSplashColumn() {
    // Constructing with this installs the layout on the page. A widget holds one layout, so a page
    // calls just one of the three layout makers, once.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 24, 22, 12);
    column->setSpacing(10);
    return column;
}

QVBoxLayout* PageFrame::MakeIconColumn(const QString& picture) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 18, 24, 12);
    row->setSpacing(16);
    row->addWidget(MakeImage(picture, 48), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(10);
    // The page's own layout is row; the caller gets only the nested column. Stretch 1 gives that
    // column the width left over beside the 48-pixel picture.
    row->addLayout(column, 1);
    return column;
}

QGridLayout* PageFrame::MakeGrid(int top, int bottom, int horizontalSpacing) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, top, 24, bottom);
    grid->setHorizontalSpacing(horizontalSpacing);
    grid->setVerticalSpacing(4);
    return grid;
}

}  // namespace glimmer::wizard
