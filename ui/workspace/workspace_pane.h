#pragma once
// The workspace pane: a folder's archives as a tree (path, sample count,
// size), a search box that narrows it, and a progress bar while the folder's
// index is brought up to date.
#include "workspace_indexer.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QModelIndex;
class QProgressBar;
class QToolButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTreeView;

namespace SBFManager {

class WorkspacePane : public QWidget {
    Q_OBJECT

public:
    explicit WorkspacePane(QWidget* parent = nullptr);

    // Shows the folder and starts indexing it; the tree fills when done.
    void openFolder(const QString& folder, const QString& indexFile = {});
    // Brings the shown folder's index up to date again (an archive in it was
    // saved); the tree keeps its rows until the update is done.
    void reindex();
    // True when path names a file inside the shown folder.
    bool holds(const QString& path) const;
    // The folder shown, canonical; empty before one is opened.
    QString folder() const { return folder_; }
    // The last completed index of the folder; null while none is usable.
    std::shared_ptr<IndexedFolder> indexed() const { return indexed_; }
    WorkspaceIndexer& indexer() { return *indexer_; }

signals:
    // The user chose an archive (a double click or Enter): its full path.
    void archiveActivated(const QString& path);
    // A run of the indexer has ended and the tree shows its result.
    void folderIndexed(const std::shared_ptr<SBFManager::IndexedFolder>& result);

private:
    void showProgress(int done, int toRead);
    void showIndexed(const std::shared_ptr<IndexedFolder>& result);
    void activate(const QModelIndex& index);

    WorkspaceIndexer* indexer_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* cancel_ = nullptr;
    QLabel* status_ = nullptr;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* archives_ = nullptr;
    QSortFilterProxyModel* shown_ = nullptr;
    QString folder_;
    QString indexFile_;
    std::shared_ptr<IndexedFolder> indexed_;
};

} // namespace SBFManager
