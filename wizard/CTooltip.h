#pragma once
// Balloon help bound to one small help icon: when the mouse rests on the
// icon for DelayTime milliseconds, a tip with an optional icon, a bold title
// and the text appears for VisibleTime milliseconds or until the mouse leaves.
// When the icon gets the keyboard's focus (or Space or Enter is pressed on
// it) the tip shows at once under it, until the focus leaves.
//
// Style, Centered, WrapLength, WrapText, VisibleTime and DelayTime take
// effect at the next Create. Title and Icon changes after Create show at once
// only while both are set; TipText and the colours apply at once.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QFrame;
class QLabel;
class QWidget;

namespace glimmer::wizard {

class CTooltip : public QObject {
    Q_OBJECT
public:
    enum TipIcon { NoIcon = 0, Information = 1, Warning = 2, Error = 3 };

    explicit CTooltip(QObject* parent = nullptr);
    ~CTooltip() override;

    int Style() const { return style_; }  // 0 rectangle, 1 balloon
    void setStyle(int style) { style_ = style; }
    bool Centered() const { return centered_; }
    void setCentered(bool centered) { centered_ = centered; }
    int WrapLength() const { return wrapLength_; }
    void setWrapLength(int pixels) { wrapLength_ = pixels; }
    bool WrapText() const { return wrapText_; }
    void setWrapText(bool wrap) { wrapText_ = wrap; }

    // Makes the tip for tool, replacing an earlier one.
    void Create(QWidget* tool);

    int Icon() const { return icon_; }
    void setIcon(int icon);
    // An invalid colour keeps the platform's colour at Create.
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& colour);
    QString Title() const { return title_; }
    void setTitle(const QString& title);
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    QString TipText() const { return tipText_; }
    void setTipText(const QString& text);

    void Destroy();

    int VisibleTime() const { return visibleTime_; }
    void setVisibleTime(int ms) { visibleTime_ = ms; }
    int DelayTime() const { return delayTime_; }
    void setDelayTime(int ms) { delayTime_ = ms; }

    // The tip window while it exists (for tests and screenshots).
    QFrame* tipWindow() const { return tip_; }
    bool isShowing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendTitle();
    void fitText();
    void applyColours(bool force);
    // At the pointer, or under the icon when the keyboard asked for it.
    void showTip(bool underTool = false);
    void hideTip();

    int style_ = 0;
    bool centered_ = false;
    int wrapLength_ = 320;
    bool wrapText_ = true;
    int icon_ = NoIcon;
    QColor foreColor_;
    QColor backColor_;
    QString title_;
    QString tipText_;
    int visibleTime_ = 5000;
    int delayTime_ = 500;

    QPointer<QWidget> tool_;
    QFrame* tip_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QTimer delayTimer_;
    QTimer visibleTimer_;
};

}  // namespace glimmer::wizard
