#include "PictureGrid.h"

#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QRunnable>

#include "Pictures.h"

namespace glimmer::wizard {

namespace {

// A picture of more pixels than this is not decoded for a thumbnail: a
// scan of 20000 by 20000 would take seconds and a gigabyte for 72 pixels.
constexpr qint64 kMostPixels = 64LL * 1024 * 1024;

QImage ReadThumbnail(const QString& path, int side) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > kMostPixels) return {};
        // JPEG scales while it decodes; the others are read whole and
        // scaled after.
        size.scale(side, side, Qt::KeepAspectRatio);
        if (size.width() < 1) size.setWidth(1);
        if (size.height() < 1) size.setHeight(1);
        if (size.width() < reader.size().width()) reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

PictureGrid::PictureGrid(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("lstPictures"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(kThumbSide, kThumbSide));
    setSpacing(2);
    setTextElideMode(Qt::ElideMiddle);
    setAccessibleName(QStringLiteral("Pictures saved"));
    setCursor(Qt::PointingHandCursor);
    // Two threads: enough to keep ahead of a user looking, few enough to
    // leave the machine to the next run.
    pool_.setMaxThreadCount(2);
    placeholder_ = PictureIcon(QStringLiteral("document"));
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit opened(item->data(PathRole).toString()); });
}

PictureGrid::~PictureGrid() {
    ++*generation_;
    pool_.clear();
    pool_.waitForDone();
}

void PictureGrid::clearPictures() {
    ++*generation_;
    pool_.clear();
    clear();
    loaded_ = 0;
    done_ = 0;
}

void PictureGrid::waitForLoading() { pool_.waitForDone(); }

void PictureGrid::showPictures(const QStringList& paths) {
    clearPictures();
    // Room for the thumbnail and a line of its name under it, in the font
    // of the moment.
    const QSize cell(kThumbSide + 20, kThumbSide + fontMetrics().height() + 14);
    setGridSize(cell);
    const int generation = *generation_;
    const int shown = std::min<int>(int(paths.size()), kMostShown);
    const int side = int(kThumbSide * devicePixelRatioF());
    for (int row = 0; row < shown; ++row) {
        const QString& path = paths[row];
        auto* item = new QListWidgetItem(placeholder_, QFileInfo(path).fileName(), this);
        item->setData(PathRole, path);
        item->setToolTip(path);
        // Every entry the size of its cell, whatever the style would make
        // of the placeholder it starts with.
        item->setSizeHint(cell - QSize(4, 4));
        // The destructor waits for the pool, so the grid outlives the task;
        // a result posted to a grid deleted since is dropped with it.
        PictureGrid* grid = this;
        std::shared_ptr<std::atomic<int>> current = generation_;
        pool_.start([grid, current, generation, row, path, side] {
            // A grid that has moved on to another run reads nothing more.
            if (*current != generation) return;
            const QImage image = ReadThumbnail(path, side);
            if (*current != generation) return;
            QMetaObject::invokeMethod(
                grid,
                [grid, generation, row, image] { grid->thumbnailReady(generation, row, image); },
                Qt::QueuedConnection);
        });
    }
    if (shown > 0) setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void PictureGrid::thumbnailReady(int generation, int row, const QImage& image) {
    if (generation != *generation_ || row >= count()) return;
    ++done_;
    if (!image.isNull()) {
        ++loaded_;
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        item(row)->setIcon(QIcon(pixmap));
    }
    if (done_ == count()) emit thumbnailsDone();
}

void PictureGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentItem() &&
        event->modifiers() == Qt::NoModifier) {
        emit opened(currentItem()->data(PathRole).toString());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace glimmer::wizard
