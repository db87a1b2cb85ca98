/*
 * Runs indexFolder on the thread pool through QtConcurrent, watched by a QFutureWatcher the
 * indexer owns, and relays the run's result as the finished signal. Each run gets its own shared
 * cancel flag, which the progress callback reads as archives are done. start and the destructor
 * set the current flag and wait for that run before going on, so one run at most is under way and
 * the reporter pointer it holds stays valid.
 */
#include "workspace_indexer.h"

#include "fingerprinted_index.h"

#include <QCoreApplication>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace SBFManager {
namespace {

std::shared_ptr<IndexedFolder> indexFolder(const QString& folder, const QString& indexFile,
                                           const std::shared_ptr<std::atomic_bool>& cancelled,
                                           WorkspaceIndexer* reporter)
{
    // Failures are carried in the result instead of thrown, so the caller always gets an
    // IndexedFolder with its folder set.
    auto result = std::make_shared<IndexedFolder>();
    result->folder = folder;
    try {
        sbf::workspace::OpenOptions options;
        options.indexFile = QFile::encodeName(indexFile).toStdString();
        result->index = sbf::fingerprint::openFingerprintedIndex(QFile::encodeName(folder).toStdString(), options);
        sbf::workspace::UpdateOptions update;
        // Signals cross to the window's thread queued; the reporter lives
        // until this run has been waited for.
        update.progress = [&cancelled, reporter](const sbf::workspace::UpdateProgress& p) {
            emit reporter->progress(static_cast<int>(p.archivesDone), static_cast<int>(p.archivesToRead));
            // Returning false once cancel has been called asks the update to stop.
            return !cancelled->load();
        };
        result->report = result->index->update(update);
        result->archives = result->index->archives();
    } catch (const std::exception& error) {
        // A partly opened index is dropped, so a set failure always goes with a null index.
        result->index.reset();
        result->failure = QString::fromLocal8Bit(error.what());
    }
    return result;
}

} // namespace

WorkspaceIndexer::WorkspaceIndexer(QObject* parent)
    : QObject(parent)
    , watcher_(new QFutureWatcher<std::shared_ptr<IndexedFolder>>(this))
{
    // Lets the shared_ptr result travel through queued connections of the finished signal.
    qRegisterMetaType<std::shared_ptr<SBFManager::IndexedFolder>>();
    connect(watcher_, &QFutureWatcherBase::finished, this, &WorkspaceIndexer::delivered);
}

WorkspaceIndexer::~WorkspaceIndexer()
{
    cancel();
    watcher_->waitForFinished();
}

void WorkspaceIndexer::start(const QString& folder, const QString& indexFile)
{
    cancel();
    // A run cancelled here still finishes its current archive; its result
    // is dropped, and only the new run's is delivered.
    watcher_->disconnect(this);
    watcher_->waitForFinished();
    connect(watcher_, &QFutureWatcherBase::finished, this, &WorkspaceIndexer::delivered);
    cancelled_ = std::make_shared<std::atomic_bool>(false);
    // A fresh flag for each run: the old run keeps its own flag, already true, so starting again
    // cannot revive it.
    watcher_->setFuture(QtConcurrent::run(indexFolder, folder, indexFile, cancelled_, this));
}

void WorkspaceIndexer::cancel()
{
    if (cancelled_)
        cancelled_->store(true);
}

bool WorkspaceIndexer::isRunning() const
{
    return watcher_->isRunning();
}

void WorkspaceIndexer::delivered()
{
    // Without a result nothing is emitted, so receivers of finished never get an empty pointer.
    if (watcher_->future().resultCount() == 0)
        return;
    emit finished(watcher_->result());
}

} // namespace SBFManager
