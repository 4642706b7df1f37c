#pragma once
// A label that acts as a web link: link blue (the theme's link colour on a
// dark ground), red with a hand pointer while the mouse is over it, clicked
// on a mouse release inside it. It takes the focus by Tab, shows a focus
// frame then, and Enter or Space click it.

#include <QColor>
#include <QLabel>

namespace glimmer::wizard {

inline const QColor kLinkColour(0, 0, 192);
inline const QColor kLinkHoverColour(255, 0, 0);

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(int index, const QString& text, QWidget* parent);

    int index() const { return index_; }
    bool isHovered() const { return hovered_; }
    // Also picks the colour again after the ground's palette has changed.
    void setHovered(bool hovered);

    // Edges included, in the label's own co-ordinates.
    bool containsGlobalPoint(const QPoint& globalPos) const;

signals:
    void clicked(int index);
    // The pointer moved over the label; the window's restore timer watches it.
    void hoverStarted();

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    bool hovered_ = false;
};

}  // namespace glimmer::wizard
