/*
 * Turns compiled-in SVG pictures into pixmaps and builds icons from them, one pixmap for each side
 * length.
 */
#include "Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitWizardResourcesGlobal() { Q_INIT_RESOURCE(wizard); }

namespace glimmer::wizard {

void InitWizardResources() { InitWizardResourcesGlobal(); }

QPixmap Picture(const QString& name, QSize size, qreal devicePixelRatio) {
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    if (!renderer.isValid()) return {};
    // Allocated in device pixels: 16x16 at ratio 2 gives 32x32, and the ratio set after painting
    // makes it lay out as 16x16 again.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon PictureIcon(const QString& name) {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 256}) icon.addPixmap(Picture(name, QSize(side, side)));
    return icon;
}

}  // namespace glimmer::wizard
