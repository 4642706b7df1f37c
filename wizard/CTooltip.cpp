/*
 * Shows a small help window for one widget, driven by that widget's events and two single-shot
 * timers. Create builds the window from the stored settings and installs an event filter on the
 * widget; the filter then starts the delay timer for the mouse or shows the tip directly for the
 * keyboard. Showing the tip starts the second timer, which hides it again. Setters called before
 * Create only store their values, and the helpers that touch the labels need the window to exist.
 * Hiding keeps the window for the next showing, while Destroy deletes it.
 */
#include "CTooltip.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace glimmer::wizard {

CTooltip::CTooltip(QObject* parent) : QObject(parent) {
    delayTimer_.setSingleShot(true);
    visibleTimer_.setSingleShot(true);
    connect(&delayTimer_, &QTimer::timeout, this, [this] { showTip(false); });
    connect(&visibleTimer_, &QTimer::timeout, this, &CTooltip::hideTip);
}

CTooltip::~CTooltip() { Destroy(); }

void CTooltip::Create(QWidget* tool) {
    // An earlier tip goes first, with its event filter, while tool_ still names the old widget. A
    // null tool therefore just leaves no tip.
    Destroy();
    tool_ = tool;
    if (!tool) return;

    // A tool-tip window shows whether or not the wizard is the active window.
    tip_ = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // The style sheet of the balloon look selects the frame by this name, so the two must change
    // together.
    tip_->setObjectName(QStringLiteral("balloonTip"));
    tip_->setAttribute(Qt::WA_ShowWithoutActivating);
    tip_->setFrameShape(QFrame::Box);
    tip_->setAutoFillBackground(true);
    tip_->setPalette(QApplication::palette("QToolTip"));
    if (style_ == 1) {
        // The balloon look: rounded, with the tool-tip colours.
        tip_->setFrameShape(QFrame::NoFrame);
        tip_->setStyleSheet(QStringLiteral(
            "QFrame#balloonTip { border: 1px solid palette(shadow); border-radius: 8px; "
            "background: palette(tool-tip-base); }"));
    }
    auto* layout = new QGridLayout(tip_);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setHorizontalSpacing(6);
    iconLabel_ = new QLabel(tip_);
    titleLabel_ = new QLabel(tip_);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    titleLabel_->setTextFormat(Qt::PlainText);
    textLabel_ = new QLabel(tipText_, tip_);
    textLabel_->setTextFormat(Qt::PlainText);  // an '&' shows as it is
    textLabel_->setObjectName(QStringLiteral("balloonText"));
    titleLabel_->setObjectName(QStringLiteral("balloonTitle"));
    // The limit keeps the wrap width in fitText positive: the side margins take 10 + 10 = 20, so
    // the smallest length that wraps, 33, still leaves 13.
    textLabel_->setWordWrap(wrapText_ && wrapLength_ > 32);
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(iconLabel_, 0, 0, Qt::AlignTop);
    layout->addWidget(titleLabel_, 0, 1);
    layout->addWidget(textLabel_, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    fitText();
    iconLabel_->hide();
    titleLabel_->hide();

    // Either a title or an icon is enough here, whereas the setters refresh an existing tip only
    // when both are set.
    if (!title_.isEmpty() || icon_ != NoIcon) sendTitle();
    applyColours(false);
    delayTimer_.setInterval(delayTime_);
    visibleTimer_.setInterval(visibleTime_);

    // Without tracking, the widget gets move events only while a button is held, and the delay
    // could not restart as the pointer moves.
    tool->setMouseTracking(true);
    tool->installEventFilter(this);
}

void CTooltip::sendTitle() {
    if (!tip_) return;
    // The information picture also serves any icon value other than NoIcon, Warning and Error.
    QStyle::StandardPixmap standard = QStyle::SP_MessageBoxInformation;
    if (icon_ == Warning) standard = QStyle::SP_MessageBoxWarning;
    if (icon_ == Error) standard = QStyle::SP_MessageBoxCritical;
    iconLabel_->setVisible(icon_ != NoIcon);
    if (icon_ != NoIcon) iconLabel_->setPixmap(tip_->style()->standardIcon(standard).pixmap(16, 16));
    titleLabel_->setText(title_);
    titleLabel_->setVisible(!title_.isEmpty());
    tip_->adjustSize();
}

// With force, an invalid text colour becomes black; without it, the palette's text colour stays.
// Create passes false, so a new tip keeps the platform's colours unless others were set.
void CTooltip::applyColours(bool force) {
    if (!tip_) return;
    QPalette p = tip_->palette();
    if (foreColor_.isValid() || force) {
        const QColor text = foreColor_.isValid() ? foreColor_ : QColor(Qt::black);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::ToolTipText, text);
    }
    if (backColor_.isValid()) {
        p.setColor(QPalette::Window, backColor_);
        p.setColor(QPalette::ToolTipBase, backColor_);
    }
    tip_->setPalette(p);
}

void CTooltip::setIcon(int icon) {
    icon_ = icon;
    if (tip_ && !title_.isEmpty() && icon_ != NoIcon) sendTitle();
}

void CTooltip::setTitle(const QString& title) {
    title_ = title;
    if (tip_ && !title_.isEmpty() && icon_ != NoIcon) sendTitle();
}

void CTooltip::setForeColor(const QColor& colour) {
    foreColor_ = colour;
    applyColours(true);
}

void CTooltip::setBackColor(const QColor& colour) {
    backColor_ = colour;
    // An invalid colour is only stored: the existing tip keeps its present background until Create
    // starts from a fresh palette.
    if (tip_ && !colour.isValid()) return;
    applyColours(false);
}

void CTooltip::setTipText(const QString& text) {
    tipText_ = text;
    if (tip_) {
        textLabel_->setText(text);
        fitText();
    }
}

void CTooltip::fitText() {
    // A wrapped label takes whatever width the layout offers; give it the
    // width the text needs when wrapped at WrapLength, so the tip is no
    // wider than that and no narrower than it must be.
    if (textLabel_->wordWrap()) {
        // With a wrap length of 320 and margins of 10, wrap is 300. Text whose widest wrapped line
        // measures 180 gets a label of 182, and text that needs the full 300 stays at 300. The
        // height of 100000 merely leaves the line count open.
        const QMargins margins = tip_->layout()->contentsMargins();
        const int wrap = wrapLength_ - margins.left() - margins.right();
        const QRect needed = textLabel_->fontMetrics().boundingRect(QRect(0, 0, wrap, 100000),
                                                                    Qt::TextWordWrap, tipText_);
        textLabel_->setFixedWidth(std::min(wrap, needed.width() + 2));
    }
    tip_->adjustSize();
}

// Stops the timers before the window goes. The labels are children of tip_ and are deleted with
// it, so their pointers are cleared too. tool_ turns null by itself if the widget was deleted
// earlier. A second call finds a null tip_ and deletes nothing.
void CTooltip::Destroy() {
    delayTimer_.stop();
    visibleTimer_.stop();
    if (tool_) tool_->removeEventFilter(this);
    delete tip_;
    tip_ = nullptr;
    iconLabel_ = titleLabel_ = textLabel_ = nullptr;
}

bool CTooltip::isShowing() const { return tip_ && tip_->isVisible(); }

bool CTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tool_ && tip_) {
        switch (event->type()) {
        case QEvent::Enter:
            // Starting a running timer restarts it, so each further move puts the tip off by the
            // full delay.
            delayTimer_.start();
            break;
        case QEvent::MouseMove:
            // The tip waits until the pointer rests.
            if (!tip_->isVisible()) delayTimer_.start();
            break;
        case QEvent::Leave:
            // The pointer leaves, but the keyboard's focus keeps it up.
            delayTimer_.stop();
            // Even with the focus kept, the visible timer still runs and hides the tip when its
            // time is up.
            if (!tool_->hasFocus()) hideTip();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::FocusOut:
            delayTimer_.stop();
            hideTip();
            break;
        case QEvent::FocusIn:
            // Help by keyboard: shown under the icon at once.
            delayTimer_.stop();
            showTip(true);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                showTip(true);
                // Consumes the key, so that Enter does not go on to press a dialog's default
                // button.
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CTooltip::showTip(bool underTool) {
    // The widget may have been hidden or deleted since the delay began.
    if (!tip_ || !tool_ || !tool_->isVisible()) return;
    // The size must be settled first: centring and the screen limits below use the tip's width and
    // height.
    tip_->adjustSize();
    QPoint pos;
    if (underTool) {
        pos = tool_->mapToGlobal(QPoint(0, tool_->height() + 2));
    } else if (centered_) {
        // For a widget 16 wide at x = 100 the middle is 108, so a tip 200 wide starts at 108 - 100
        // = 8.
        const QPoint below = tool_->mapToGlobal(QPoint(tool_->width() / 2, tool_->height()));
        pos = QPoint(below.x() - tip_->width() / 2, below.y() + 2);
    } else {
        pos = QCursor::pos() + QPoint(2, 20);
    }
    if (const QScreen* screen = tool_->screen()) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919, a tip 300 wide wanted at 1800 moves back to 1919 - 300 =
        // 1619. The inner maximum keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow; a tip wider than the screen starts at its left edge.
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - tip_->width())));
        pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() - tip_->height())));
    }
    tip_->move(pos);
    tip_->show();
    // Showing a tip that is already up gives it the full visible time again.
    visibleTimer_.start();
}

void CTooltip::hideTip() {
    visibleTimer_.stop();
    if (tip_) tip_->hide();
}

}  // namespace glimmer::wizard
