#include "BatchFolderScan.h"

#include <QFileInfo>
#include <QTimer>

#include "DocumentKinds.h"
#include "FolderLister.h"
#include "NativePaths.h"

namespace glimmer::wizard {

namespace {
// Documents per portion: small enough that adding one portion to the list
// leaves the event loop free again within a few milliseconds.
constexpr int kPortion = 200;
}  // namespace

BatchFolderScan::BatchFolderScan(QObject* parent) : QObject(parent) {
    handOver_ = new QTimer(this);
    handOver_->setInterval(0);
    connect(handOver_, &QTimer::timeout, this, &BatchFolderScan::HandOver);
    worker_ = std::thread([this] { WorkerLoop(); });
}

BatchFolderScan::~BatchFolderScan() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        queue_.clear();
        ++generation_;
    }
    wake_.notify_all();
    worker_.join();
}

void BatchFolderScan::enqueue(const QStringList& paths) {
    if (!isBusy()) foundCount_ = 0;
    ++outstanding_;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({generation_.load(), paths});
    }
    wake_.notify_all();
}

void BatchFolderScan::cancel() {
    if (!isBusy()) return;
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        // What the worker still sends for the old generation is dropped.
        ++generation_;
    }
    outstanding_ = 0;
    ready_.clear();
    handOver_->stop();
    emit finished();
}

void BatchFolderScan::WorkerLoop() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (quit_) return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        QStringList portion;
        for (const QString& path : batch.paths) {
            if (generation_ != batch.generation) break;
            if (QFileInfo(path).isDir()) {
                SearchFolder(ToNative(path), batch.generation, portion);
            } else if (PassesExtensionTest(ToNative(path))) {
                portion.append(path);
                if (portion.size() >= kPortion) Deliver(batch.generation, std::exchange(portion, {}), false);
            }
        }
        Deliver(batch.generation, std::move(portion), true);
    }
}

void BatchFolderScan::SearchFolder(const std::string& folder, int generation, QStringList& portion) {
    // One folder level at a time, in the order the recursive listing uses
    // (the folder's files, then each subfolder depth first), so that a
    // cancel is noticed between folders.
    const std::vector<std::string> entries = ListFolderContent(folder, FolderListing{true, true, false, false});
    std::vector<std::string> subfolders;
    for (const std::string& entry : entries) {
        if (QFileInfo(FromNative(entry)).isDir()) {
            // The lister gives real folders only; links to folders are files
            // or nothing.
            subfolders.push_back(entry);
        } else if (PassesExtensionTest(entry)) {
            portion.append(FromNative(entry));
            if (portion.size() >= kPortion) Deliver(generation, std::exchange(portion, {}), false);
        }
    }
    for (const std::string& sub : subfolders) {
        if (generation_ != generation) return;
        SearchFolder(sub, generation, portion);
    }
}

void BatchFolderScan::Deliver(int generation, QStringList portion, bool batchDone) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, portion = std::move(portion), batchDone] {
            if (generation != generation_) return;
            foundCount_ += static_cast<int>(portion.size());
            ready_ += portion;
            if (batchDone) --outstanding_;
            if (!ready_.isEmpty())
                handOver_->start();
            else
                FinishIfIdle();
        },
        Qt::QueuedConnection);
}

void BatchFolderScan::HandOver() {
    const QStringList portion = ready_.mid(0, kPortion);
    ready_.remove(0, portion.size());
    if (ready_.isEmpty()) handOver_->stop();
    const int generation = generation_;
    emit found(portion);
    // A receiver that cancelled has had its finished already.
    if (generation == generation_) FinishIfIdle();
}

void BatchFolderScan::FinishIfIdle() {
    if (!isBusy()) emit finished();
}

}  // namespace glimmer::wizard
