/*
 * A list widget that accepts dragged URLs and reports drops and key releases as signals, adding no
 * entries itself. The drag handlers decide whether a drop may happen, and dropEvent then emits the
 * data.
 */
#include "BatchFileList.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <algorithm>

namespace glimmer::wizard {

BatchFileList::BatchFileList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("lwFiles"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The list itself never reorders by dragging; drops come from outside.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
}

QSize BatchFileList::sizeHint() const {
    QSize hint = QListWidget::sizeHint();
    // Six text lines plus both frame edges, unless the minimum is taller: 16-pixel lines and a
    // 1-pixel frame give 98.
    hint.setHeight(std::max(minimumSizeHint().height(), 6 * fontMetrics().height() + 2 * frameWidth()));
    return hint;
}

void BatchFileList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not called, as it would test the data against the item model's own formats and
// could refuse URLs.
void BatchFileList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void BatchFileList::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit dropped(event->mimeData());
}

// The base class handles the key first, so receivers see the list afterwards.
void BatchFileList::keyReleaseEvent(QKeyEvent* event) {
    QListWidget::keyReleaseEvent(event);
    emit keyReleased(event->key());
}

}  // namespace glimmer::wizard
