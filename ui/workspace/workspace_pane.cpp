/*
 * Builds the pane's widgets and a tree of the folder's archives, and keeps the tree in step with
 * the WorkspaceIndexer. openFolder and reindex start a run; its progress drives the bar, and
 * showIndexed rebuilds the model from the result, keeps it as indexed_ when usable and passes it
 * on as folderIndexed. A QSortFilterProxyModel sits between the QStandardItemModel and the view
 * and filters on each row's relative path, and activate maps a view index back through it to tell
 * archives from folders.
 */
#include "workspace_pane.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <map>

namespace SBFManager {
namespace {

// The path relative to the folder, on the name column; archive rows get it as they are made,
// folder rows once all archives are placed.
constexpr int kPathRole = Qt::UserRole + 1;

enum Column { NameColumn, SamplesColumn, SizeColumn };

// Folder rows made as paths need them, keyed by their relative path.
QStandardItem* folderItem(QStandardItemModel& model, std::map<QString, QStandardItem*>& folders,
                          const QString& relative)
{
    // The empty path is the folder itself, so top-level rows go straight under the model's root.
    if (relative.isEmpty())
        return model.invisibleRootItem();
    if (const auto found = folders.find(relative); found != folders.end())
        return found->second;
    const qsizetype slash = relative.lastIndexOf(u'/');
    // Recursion makes missing ancestors first: for a/b/c it makes a, then b under a, then c under
    // a/b.
    QStandardItem* parent = folderItem(model, folders, slash < 0 ? QString() : relative.left(slash));
    auto* item = new QStandardItem(slash < 0 ? relative : relative.mid(slash + 1));
    item->setEditable(false);
    // Blank Samples and Size cells give folder rows the same three columns as archive rows.
    parent->appendRow({item, new QStandardItem, new QStandardItem});
    folders.emplace(relative, item);
    return item;
}

} // namespace

WorkspacePane::WorkspacePane(QWidget* parent)
    : QWidget(parent)
    , indexer_(new WorkspaceIndexer(this))
{
    setObjectName(QStringLiteral("workspacePane"));
    folderLabel_ = new QLabel;
    folderLabel_->setObjectName(QStringLiteral("workspaceFolder"));
    folderLabel_->setTextFormat(Qt::PlainText);
    filter_ = new QLineEdit;
    filter_->setObjectName(QStringLiteral("workspaceFilter"));
    filter_->setPlaceholderText(tr("Search archives"));
    filter_->setClearButtonEnabled(true);
    filter_->setAccessibleName(tr("Search archives"));
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("workspaceProgress"));
    progress_->setAccessibleName(tr("Indexing progress"));
    progress_->hide();
    cancel_ = new QToolButton;
    cancel_->setObjectName(QStringLiteral("workspaceCancel"));
    cancel_->setText(tr("Cancel"));
    cancel_->setToolTip(tr("Stop indexing: archives read so far are kept"));
    cancel_->hide();
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("workspaceStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);

    archives_ = new QStandardItemModel(this);
    archives_->setHorizontalHeaderLabels({tr("Archive"), tr("Samples"), tr("Size")});
    shown_ = new QSortFilterProxyModel(this);
    shown_->setSourceModel(archives_);
    // A folder row stays shown when any archive under it matches, and every row under a matching
    // folder is shown too.
    shown_->setRecursiveFilteringEnabled(true);
    shown_->setAutoAcceptChildRows(true);
    shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Matching on the stored relative path rather than the shown name lets a search for a folder's
    // name find the archives inside it.
    shown_->setFilterRole(kPathRole);
    shown_->setFilterKeyColumn(NameColumn);
    tree_ = new QTreeView;
    tree_->setObjectName(QStringLiteral("workspaceTree"));
    tree_->setAccessibleName(tr("Archives in the folder"));
    tree_->setModel(shown_);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setUniformRowHeights(true);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(SamplesColumn, QHeaderView::ResizeToContents);
    tree_->header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    // Apart from the window's edge and from the list beside it.
    const int gap = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    layout->setContentsMargins(gap, 0, gap, 0);
    layout->addWidget(folderLabel_);
    layout->addWidget(filter_);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancel_);
    layout->addLayout(progressRow);
    layout->addWidget(tree_, 1);
    layout->addWidget(status_);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        shown_->setFilterFixedString(text);
        // Expanding shows matches inside collapsed folders; clearing the text leaves the expansion
        // as it is.
        if (!text.isEmpty())
            tree_->expandAll();
    });
    connect(tree_, &QTreeView::activated, this, &WorkspacePane::activate);
    // Cancel only sets the run's flag; the run still ends through finished, which hides the bar
    // and the button.
    connect(cancel_, &QToolButton::clicked, indexer_, &WorkspaceIndexer::cancel);
    connect(indexer_, &WorkspaceIndexer::progress, this, &WorkspacePane::showProgress);
    connect(indexer_, &WorkspaceIndexer::finished, this, &WorkspacePane::showIndexed);
}

void WorkspacePane::openFolder(const QString& folder, const QString& indexFile)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist, and then the path is kept as
    // given.
    folder_ = canonical.isEmpty() ? folder : canonical;
    folderLabel_->setText(QDir::toNativeSeparators(folder_));
    folderLabel_->setToolTip(folderLabel_->text());
    indexFile_ = indexFile;
    reindex();
}

void WorkspacePane::reindex()
{
    // Before a folder is opened there is nothing to index.
    if (folder_.isEmpty())
        return;
    status_->setText(tr("Indexing…"));
    // Busy until the first archive tells how many there are to read.
    progress_->setRange(0, 0);
    progress_->show();
    cancel_->show();
    indexer_->start(folder_, indexFile_);
}

bool WorkspacePane::holds(const QString& path) const
{
    if (folder_.isEmpty())
        return false;
    const QString file = QFileInfo(path).canonicalFilePath();
    // Both paths are canonical, and the added slash keeps /a/bc from counting as inside /a/b; the
    // folder itself is not held, nor a path that does not exist.
    return !file.isEmpty() && file.startsWith(folder_ + u'/');
}

void WorkspacePane::showProgress(int done, int toRead)
{
    // qMax keeps a folder with nothing to read from getting the range 0 to 0, which would show the
    // bar as busy again: toRead 0 gives 0 to 1.
    progress_->setRange(0, qMax(toRead, 1));
    progress_->setValue(done);
}

void WorkspacePane::showIndexed(const std::shared_ptr<IndexedFolder>& result)
{
    progress_->hide();
    cancel_->hide();
    // A failed run clears indexed_, so the dialogs asking for the index get null instead of an
    // earlier result.
    indexed_ = result->failure.isEmpty() ? result : nullptr;
    // Rows go even on failure, so the tree never shows archives from a run that did not succeed.
    archives_->removeRows(0, archives_->rowCount());
    if (!result->failure.isEmpty()) {
        status_->setText(result->failure);
        emit folderIndexed(result);
        return;
    }
    const QLocale locale;
    // Folder rows made for this result only; folderItem adds to it as archive paths need them.
    std::map<QString, QStandardItem*> folders;
    int refused = 0;
    for (const auto& archive : result->archives) {
        const QString relative = QFile::decodeName(archive.path.c_str());
        const qsizetype slash = relative.lastIndexOf(u'/');
        // The text before the last slash names the parent folder: sub/kit goes under folder sub as
        // row kit.
        QStandardItem* parent = folderItem(*archives_, folders, slash < 0 ? QString() : relative.left(slash));
        auto* name = new QStandardItem(slash < 0 ? relative : relative.mid(slash + 1));
        name->setData(relative, kPathRole);
        name->setToolTip(relative);
        auto* samples = new QStandardItem;
        if (archive.failure.empty()) {
            // The count is stored as a number; an unreadable archive gets text instead and is
            // counted in refused.
            samples->setData(static_cast<qulonglong>(archive.sampleCount), Qt::DisplayRole);
        } else {
            ++refused;
            samples->setText(tr("unreadable"));
            const QString reason = QString::fromLocal8Bit(archive.failure.c_str());
            name->setToolTip(relative + u'\n' + reason);
            samples->setToolTip(reason);
        }
        samples->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The byte count is also kept unformatted in Qt::UserRole beside the text, so 1536 bytes
        // read 1.50 KiB while 1536 stays at hand.
        auto* size = new QStandardItem(locale.formattedDataSize(static_cast<qint64>(archive.size)));
        size->setData(static_cast<qulonglong>(archive.size), Qt::UserRole);
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        parent->appendRow({name, samples, size});
    }
    // Folders match the filter by their own path too.
    for (const auto& [relative, item] : folders)
        item->setData(relative, kPathRole);
    // Each new result starts fully expanded.
    tree_->expandAll();
    QString text = tr("Archives: %1").arg(locale.toString(static_cast<qulonglong>(result->archives.size())));
    if (refused > 0)
        text += u' ' + tr("(unreadable: %1)").arg(locale.toString(refused));
    // A cancelled run still lists the archives it had read, with the status saying it was
    // cancelled.
    if (result->report.cancelled)
        text += u' ' + tr("(indexing cancelled)");
    status_->setText(text);
    emit folderIndexed(result);
}

void WorkspacePane::activate(const QModelIndex& index)
{
    // The path is read from the name column of the activated row, whichever column was clicked;
    // folder rows have children and only open and close, and an archive row is joined to the
    // folder into its full path.
    const QString relative = shown_->index(index.row(), NameColumn, index.parent()).data(kPathRole).toString();
    // Folder rows open and close; only an archive opens in the window.
    if (relative.isEmpty() || archives_->itemFromIndex(shown_->mapToSource(index.siblingAtColumn(NameColumn)))->hasChildren())
        return;
    emit archiveActivated(QDir(folder_).filePath(relative));
}

} // namespace SBFManager
