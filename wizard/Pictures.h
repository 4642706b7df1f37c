#pragma once
// The wizard's own pictures, drawn as SVG and rendered at the size a control
// needs, so they stay sharp on any screen.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace glimmer::wizard {

// Registers the compiled-in pictures; the window calls it before it builds
// itself (a static library's resources are not registered on their own).
void InitWizardResources();

// The picture ":/pictures/<name>.svg" rendered at size (logical pixels) for
// the given device pixel ratio. A null pixmap when the picture is missing.
QPixmap Picture(const QString& name, QSize size, qreal devicePixelRatio = 1.0);

// The picture as an icon with the usual sizes, for buttons and the window.
QIcon PictureIcon(const QString& name);

}  // namespace glimmer::wizard
