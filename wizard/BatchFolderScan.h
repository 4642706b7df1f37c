#pragma once
// Finds the documents for the batch list away from the window's thread.
// Each queued path is a document (kept when its suffix passes the extension
// test) or a folder (searched recursively, hidden names left out, documents
// in the folder lister's order). The documents come back on the owner's
// thread in portions, in the order the paths were queued, one portion per
// turn of the event loop: the window keeps answering while a folder of
// thousands of documents is added.

#include <QObject>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class QTimer;

namespace glimmer::wizard {

class BatchFolderScan : public QObject {
    Q_OBJECT
public:
    explicit BatchFolderScan(QObject* parent = nullptr);
    // Cancels, then waits for the worker, which stops between two folders.
    ~BatchFolderScan() override;

    void enqueue(const QStringList& paths);
    // Drops what is queued, being searched or found but not handed over yet;
    // finished follows at once.
    void cancel();
    // From enqueue until finished.
    bool isBusy() const { return outstanding_ > 0 || !ready_.isEmpty(); }
    // Documents found so far in this busy spell (handed over or waiting).
    int foundCount() const { return foundCount_; }

signals:
    void found(const QStringList& documents);
    void finished();

private:
    struct Batch {
        int generation = 0;
        QStringList paths;
    };
    void WorkerLoop();
    void SearchFolder(const std::string& folder, int generation, QStringList& portion);
    void Deliver(int generation, QStringList portion, bool batchDone);
    void HandOver();
    void FinishIfIdle();

    // Shared with the worker.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch> queue_;
    bool quit_ = false;
    std::atomic<int> generation_{0};
    std::thread worker_;

    // The owner's thread only.
    int outstanding_ = 0;  // batches queued and not yet reported done
    int foundCount_ = 0;
    QStringList ready_;    // found, waiting for their turn
    QTimer* handOver_ = nullptr;
};

}  // namespace glimmer::wizard
