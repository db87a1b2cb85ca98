#pragma once
// Opens a folder's index and brings it up to date on a worker thread, so that
// the window keeps answering while a large folder is read. Progress and the
// result come back as signals on the thread that owns the indexer.
#include "workspace_index.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace SBFManager {

// What one run of the indexer found: the index (for searches), its archives,
// or why it could not be opened or updated.
struct IndexedFolder {
    QString folder;
    std::shared_ptr<sbf::workspace::WorkspaceIndex> index;
    std::vector<sbf::workspace::ArchiveRecord> archives;
    sbf::workspace::UpdateReport report;
    QString failure; // empty when the index is usable
};

class WorkspaceIndexer : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceIndexer(QObject* parent = nullptr);
    // Cancels a run under way and waits for it: the index stays consistent.
    ~WorkspaceIndexer() override;

    // Starts indexing folder, cancelling a run under way first. indexFile
    // empty: the folder's own index in the cache folder.
    void start(const QString& folder, const QString& indexFile = {});
    void cancel();
    bool isRunning() const;

signals:
    void progress(int done, int toRead);
    void finished(const std::shared_ptr<SBFManager::IndexedFolder>& result);

private:
    void delivered();

    QFutureWatcher<std::shared_ptr<IndexedFolder>>* watcher_ = nullptr;
    std::shared_ptr<std::atomic_bool> cancelled_;
};

} // namespace SBFManager
