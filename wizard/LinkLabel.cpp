/*
 * Turns a plain-text label into a link that mouse and keyboard can both use. Every hover change
 * goes through setHovered(), which keeps the flag and the text colour in step; hoverStarted()
 * follows it, so a listener already finds isHovered() true. A left release inside the label and an
 * unmodified Enter or Space end in the same clicked() signal, which carries the index given at
 * construction.
 */
#include "LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace glimmer::wizard {

LinkLabel::LinkLabel(int index, const QString& text, QWidget* parent)
    : QLabel(text, parent), index_(index) {
    setObjectName(QStringLiteral("lblLinkButton%1").arg(index));
    // Without tracking, Qt sends moves only while a button is down, and mouseMoveEvent() could not
    // pick up a hover again.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
    // Tab reaches it; a click does not move the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
    setHovered(false);
}

void LinkLabel::setHovered(bool hovered) {
    hovered_ = hovered;
    // Link blue is for a light ground; on a dark theme's ground the theme's
    // own link colour stays readable.
    const QWidget* ground = parentWidget();
    // Lightness runs from 0 to 255, so 128 splits it in half. dark is true only with a parent,
    // which lets the next line dereference ground.
    const bool dark = ground && ground->palette().color(QPalette::Window).lightness() < 128;
    const QColor link = dark ? ground->palette().color(QPalette::Link) : kLinkColour;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, hovered ? kLinkHoverColour : link);
    setPalette(p);
}

bool LinkLabel::containsGlobalPoint(const QPoint& globalPos) const {
    const QPoint local = mapFromGlobal(globalPos);
    // A label 80 wide accepts x from 0 to 80, one more than rect() holds.
    return local.x() >= 0 && local.x() <= width() && local.y() >= 0 && local.y() <= height();
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setHovered(true);
    emit hoverStarted();
    QLabel::enterEvent(event);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event) {
    // The hover can be cleared from outside while the pointer is still here; the next move
    // restores it. The test keeps further moves from emitting again.
    if (!hovered_) {
        setHovered(true);
        emit hoverStarted();
    }
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    setHovered(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(index_);
    QLabel::mouseReleaseEvent(event);
}

}  // namespace glimmer::wizard

namespace glimmer::wizard {

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier) {
        emit clicked(index_);
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace glimmer::wizard
