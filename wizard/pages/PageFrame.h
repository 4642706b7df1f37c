#pragma once
// What every page of the wizard window is made of: a frame in the window's
// page area, hidden until the window shows it, and the few kinds of control
// the pages are built from (captions, headings, pictures, browse buttons,
// help icons), so that the pages look alike and each one only says what it
// holds.

#include <QFrame>
#include <QString>

class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace glimmer::wizard {

// The window's banner above a page: a bold title and a line or two below it.
struct PageBanner {
    QString title;
    QString text;
};

class PageFrame : public QFrame {
    Q_OBJECT
public:
    // name is the frame's object name (picFrameInput...). A page with a
    // banner sits on the window's own background below it; one without
    // stands beside the splash picture and is painted like a document.
    PageFrame(const QString& name, PageBanner banner, QWidget* parent);

    const PageBanner& banner() const { return banner_; }
    bool isBesideSplash() const { return banner_.title.isEmpty(); }

protected:
    // A plain-text caption, named when name is given.
    QLabel* MakeLabel(const QString& text, const QString& name = {});
    // A caption that wraps at the page's width.
    QLabel* MakeText(const QString& text);
    QLabel* MakeHeading(const QString& text);
    QLabel* MakeImage(const QString& picture, int side, const QString& name = {});
    QToolButton* MakeBrowseButton(const QString& name, const QString& tip);
    QLabel* MakeHelpIcon(const QString& name);
    // A check box followed by its help icon, left-aligned.
    QHBoxLayout* MakeOptionRow(QCheckBox* option, QLabel* helpIcon);

    // The three layouts the pages use, with their margins and spacing:
    // the pages beside the splash picture (a column under a heading), the
    // ready and extracting pages (a large picture left of a column of
    // texts, which the caller fills) and the input pages (a grid).
    QVBoxLayout* MakeSplashColumn();
    QVBoxLayout* MakeIconColumn(const QString& picture);
    QGridLayout* MakeGrid(int top, int bottom, int horizontalSpacing);

private:
    PageBanner banner_;
};

}  // namespace glimmer::wizard
