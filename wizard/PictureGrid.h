#pragma once
// The pictures a run wrote, as a grid of thumbnails. The files are read and
// scaled by Qt's image readers on a thread pool of the grid's own, so that
// the finished page is up at once and fills in; a picture Qt cannot read
// (EMF, WMF, a damaged file) keeps a plain placeholder. At most a few hundred
// are shown; the count of the rest is the caller's to say.
//
// A click, or Enter or Space on the current entry, asks for the picture to
// be opened (opened()); the window hands it to the desktop.

#include <QListWidget>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace glimmer::wizard {

class PictureGrid : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int PathRole = Qt::UserRole + 1;
    // The most thumbnails one run shows.
    static constexpr int kMostShown = 300;
    // The side of a thumbnail in logical pixels.
    static constexpr int kThumbSide = 72;

    explicit PictureGrid(QWidget* parent);
    ~PictureGrid() override;

    // Shows the first kMostShown of the paths; the loading of a former
    // set is abandoned.
    void showPictures(const QStringList& paths);
    void clearPictures();
    // How many thumbnails have been read so far, and whether all are done
    // (read or found unreadable).
    int thumbnailsLoaded() const { return loaded_; }
    bool allThumbnailsDone() const { return done_ == count(); }
    // Waits for the loading threads to finish their current picture.
    void waitForLoading();

  signals:
    void opened(const QString& path);
    void thumbnailsDone();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void thumbnailReady(int generation, int row, const QImage& image);

    QThreadPool pool_;
    std::shared_ptr<std::atomic<int>> generation_ = std::make_shared<std::atomic<int>>(0);
    QIcon placeholder_;
    int loaded_ = 0;
    int done_ = 0;
};

}  // namespace glimmer::wizard
