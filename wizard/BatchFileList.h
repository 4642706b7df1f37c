#pragma once
// The visible batch list: one entry per document with the document icon and
// its file name, and beside the name, dimmed, the folder the document lives
// in, so that two report.docx can be told apart. It is the only control of
// the batch page that takes drops; the window decides what a drop adds.

#include <QListWidget>

class QMimeData;

namespace glimmer::wizard {

class BatchFileList : public QListWidget {
    Q_OBJECT
public:
    // Each entry's folder, shown beside its name (the entry's text stays
    // the file name alone).
    static constexpr int FolderRole = Qt::UserRole + 1;

    explicit BatchFileList(QWidget* parent);
    // Adds an entry at the end of the list.
    void addDocument(const QIcon& icon, const QString& name, const QString& folder);
    // A few entries high: the page gives the list whatever room is left,
    // and the window need not grow for a tall list.
    QSize sizeHint() const override;

signals:
    // A copy of the dropped data, owned by the receiver's slot caller (the
    // window handles it after the drop has completed).
    void dropped(const QMimeData* data);
    void keyReleased(int key);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

}  // namespace glimmer::wizard
