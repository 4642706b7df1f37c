/*
 * Shows documents in a list with each one's folder painted beside its name, and passes file drops
 * and key releases on as signals. addDocument stores the folder under FolderRole, and the delegate
 * reads it back from there whenever it paints the entry. A drop adds nothing by itself: it goes
 * out as a signal, and entries come in through addDocument.
 */
#include "BatchFileList.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace glimmer::wizard {

namespace {

// Paints an entry as the list would, then its folder after the name in the
// room left, shortened in the middle so that both the top and the nearest
// folder stay readable.
class FolderBesideName : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString folder = index.data(BatchFileList::FolderRole).toString();
        if (folder.isEmpty()) return;
        QStyleOptionViewItem item = option;
        // Fills in the entry's name and icon, on which the text rectangle and the measured name
        // width below depend.
        initStyleOption(&item, index);
        const QWidget* widget = item.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        // The style draws the name this far inside its rectangle.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QFontMetrics& metrics = item.fontMetrics;
        // With a margin of 3, a name 80 wide and blanks 4 wide, start is 3 + 80 + 12 = 95; a text
        // rectangle 300 wide then leaves 300 - 95 - 3 = 202 for the folder.
        const int start = margin + metrics.horizontalAdvance(item.text) + 3 * metrics.horizontalAdvance(QLatin1Char(' '));
        const QRect room = text.adjusted(start, 0, -margin, 0);
        if (room.width() < 4 * metrics.averageCharWidth()) return;  // the name fills the row
        const QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const QColor colour = item.state & QStyle::State_Selected ? item.palette.color(group, QPalette::HighlightedText)
                                                                  : item.palette.color(group, QPalette::PlaceholderText);
        painter->save();
        painter->setFont(item.font);
        painter->setPen(colour);
        painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(folder, Qt::ElideMiddle, room.width()));
        painter->restore();
    }
};

}  // namespace

BatchFileList::BatchFileList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("lwFiles"));
    setItemDelegate(new FolderBesideName(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The list itself never reorders by dragging; drops come from outside.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
}

void BatchFileList::addDocument(const QIcon& icon, const QString& name, const QString& folder) {
    // Passing the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(icon, name, this);
    item->setData(FolderRole, folder);
    // The folder is only painted, not part of the entry's text, so assistive tools get it as the
    // description.
    item->setData(Qt::AccessibleDescriptionRole, folder);
}

QSize BatchFileList::sizeHint() const {
    QSize hint = QListWidget::sizeHint();
    // Six text lines plus the frame: a font height of 16 and a frame of 1 give 98, raised to the
    // minimum hint if that is larger.
    hint.setHeight(std::max(minimumSizeHint().height(), 6 * fontMetrics().height() + 2 * frameWidth()));
    return hint;
}

void BatchFileList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the test made on entering, because the base class would judge each move by the list
// model's own data formats.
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
    // This is the event's own data, not a copy: a receiver that works on it after the drop must
    // copy it first.
    emit dropped(event->mimeData());
}

void BatchFileList::keyReleaseEvent(QKeyEvent* event) {
    QListWidget::keyReleaseEvent(event);
    emit keyReleased(event->key());
}

}  // namespace glimmer::wizard
