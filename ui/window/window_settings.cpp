// What the window remembers between runs: its size, the waveform pane, the
// columns shown and the one the list is sorted by, the folders its file
// dialogs last used, and the recent archives of File, Open Recent.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "editor_settings.h"
#include "waveform_view.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>

namespace SBFManager {
namespace {

const QString kSize = QStringLiteral("window/size");
const QString kWaveform = QStringLiteral("view/waveform");
const QString kWaveformHeight = QStringLiteral("view/waveformHeight");
const QString kHiddenColumns = QStringLiteral("view/hiddenColumns");
const QString kSortColumn = QStringLiteral("view/sortColumn");
const QString kSortDescending = QStringLiteral("view/sortDescending");
const QString kArchiveFolder = QStringLiteral("archive");

} // namespace

void SBFManagerDialog::restoreSettings()
{
    const EditorSettings settings;
    const int paneHeight = settings.value(kWaveformHeight).toInt();
    if (paneHeight > 0)
        waveformHeight_ = paneHeight;
    // The pane first: showing it grows the window, and the size kept is the
    // size with it.
    if (settings.value(kWaveform, false).toBool())
        waveformToolStripMenuItem->setChecked(true);
    const QSize size = settings.value(kSize).toSize();
    if (size.isValid())
        resize(size.expandedTo(minimumSize()));
    for (const QVariant& column : settings.value(kHiddenColumns).toList()) {
        const int section = column.toInt();
        if (section >= 0 && section < listViewSampleList->header()->count())
            listViewSampleList->setColumnHidden(section, true);
    }
    followShownColumns();
    // A sort by a column now hidden, or gone from this version, would order
    // the list by something the user cannot see: file order instead.
    bool known = false;
    const int sortColumn = settings.value(kSortColumn, -1).toInt(&known);
    if (known && sortColumn >= 0 && sortColumn < listViewSampleList->header()->count() &&
        !listViewSampleList->isColumnHidden(sortColumn)) {
        const bool descending = settings.value(kSortDescending, false).toBool();
        listViewSampleList->header()->setSortIndicator(sortColumn,
                                                       descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // The archive's folder for every dialog, then each dialog's own choice.
    const QString archiveFolder = savedFolder(kArchiveFolder);
    const auto dialogs = findChildren<QFileDialog*>();
    for (QFileDialog* dialog : dialogs) {
        const QString own = savedFolder(dialog->objectName());
        const QString folder = !own.isEmpty() ? own : archiveFolder;
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            dialog->setDirectory(folder);
    }
    rememberDialogFolders();
    connect(document_, &ArchiveDocument::folderChanged, this,
            [](const QString& folder) { saveFolder(kArchiveFolder, folder); });
    fillRecentMenu(recentFiles());
}

void SBFManagerDialog::rememberDialogFolders()
{
    const auto dialogs = findChildren<QFileDialog*>();
    for (QFileDialog* dialog : dialogs) {
        connect(dialog, &QFileDialog::accepted, this,
                [dialog] { saveFolder(dialog->objectName(), dialog->directory().absolutePath()); });
    }
}

void SBFManagerDialog::saveSettings() const
{
    EditorSettings settings;
    // The size the user gave it, not the screen's when maximised.
    settings.setValue(kSize, isMaximized() || isFullScreen() ? normalGeometry().size() : size());
    const bool paneShown = waveformPane->isVisibleTo(this);
    settings.setValue(kWaveform, paneShown);
    settings.setValue(kWaveformHeight, paneShown ? waveformPane->height() : waveformHeight_);
    QVariantList hidden;
    for (int section = 0; section < listViewSampleList->header()->count(); ++section) {
        if (listViewSampleList->isColumnHidden(section))
            hidden.append(section);
    }
    settings.setValue(kHiddenColumns, hidden);
    // -1 is file order.
    const QHeaderView* header = listViewSampleList->header();
    settings.setValue(kSortColumn, header->sortIndicatorSection());
    settings.setValue(kSortDescending, header->sortIndicatorOrder() == Qt::DescendingOrder);
}

void SBFManagerDialog::fillRecentMenu(const QStringList& files)
{
    openRecentToolStripMenuItem->clear();
    int number = 0;
    for (const QString& file : files) {
        ++number;
        // The number is the mnemonic; a name's own ampersands stay text.
        const QString name = QFileInfo(file).fileName().replace(u'&', QStringLiteral("&&"));
        QAction* action = openRecentToolStripMenuItem->addAction(
            number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(name) : name);
        action->setData(file);
        action->setToolTip(file);
        action->setStatusTip(file);
        connect(action, &QAction::triggered, this, [this, file] { openRecentFile(file); });
    }
    if (!files.isEmpty())
        openRecentToolStripMenuItem->addSeparator();
    QAction* clear = openRecentToolStripMenuItem->addAction(tr("&Clear Menu"));
    clear->setObjectName(QStringLiteral("clearRecentToolStripMenuItem"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        clearRecentFiles();
        fillRecentMenu({});
    });
    openRecentToolStripMenuItem->setEnabled(!files.isEmpty());
}

void SBFManagerDialog::openRecentFile(const QString& path)
{
    if (!maybeSaveChanges())
        return;
    // A file that no longer loads leaves the menu; its error says why.
    if (!document_->load(path))
        fillRecentMenu(forgetRecentFile(path));
}

} // namespace SBFManager
