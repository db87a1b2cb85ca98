// File > Open Folder, the workspace pane beside the editor, and the folder's
// search and duplicates with their Play and Open.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "compare_dialog.h"
#include "duplicates_dialog.h"
#include "filter_box.h"
#include "folder_search_dialog.h"
#include "model_path.h"
#include "prompts.h"
#include "wait_cursor.h"
#include "workspace_pane.h"

#include "archive_diff.h"
#include "model_text.h"

#include "block_read.h"
#include "sbf_archive.h"
#include "sbffile.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

namespace SBFManager {

// Adds Open Folder to the File menu before Save, and a Tools menu before Help with Search Folder,
// Find Duplicates and Compare. Call it once, after the menus it inserts into exist, since each
// call makes new actions and connections.
void SBFManagerDialog::createWorkspaceCommands()
{
    openFolderToolStripMenuItem = new QAction(tr("Open &Folder…"), this);
    openFolderToolStripMenuItem->setObjectName(QStringLiteral("openFolderToolStripMenuItem"));
    openFolderToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    fileToolStripMenuItem->insertAction(saveToolStripMenuItem, openFolderToolStripMenuItem);

    toolsToolStripMenuItem = new QMenu(tr("&Tools"), menuStrip1);
    toolsToolStripMenuItem->setObjectName(QStringLiteral("toolsToolStripMenuItem"));
    menuStrip1->insertMenu(helpToolStripMenuItem->menuAction(), toolsToolStripMenuItem);
    searchFolderToolStripMenuItem = toolsToolStripMenuItem->addAction(tr("&Search Folder…"));
    searchFolderToolStripMenuItem->setObjectName(QStringLiteral("searchFolderToolStripMenuItem"));
    searchFolderToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    findDuplicatesToolStripMenuItem = toolsToolStripMenuItem->addAction(tr("Find &Duplicates…"));
    findDuplicatesToolStripMenuItem->setObjectName(QStringLiteral("findDuplicatesToolStripMenuItem"));
    toolsToolStripMenuItem->addSeparator();
    compareToolStripMenuItem = toolsToolStripMenuItem->addAction(tr("&Compare…"));
    compareToolStripMenuItem->setObjectName(QStringLiteral("compareToolStripMenuItem"));
    connect(compareToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::compareToolStripMenuItem_Click);
    // Both ask the folder's index: there is none before a folder is opened.
    searchFolderToolStripMenuItem->setEnabled(false);
    findDuplicatesToolStripMenuItem->setEnabled(false);
    // Added to the window as well, so their shortcuts act in the window and not only through the
    // menus.
    addActions({openFolderToolStripMenuItem, searchFolderToolStripMenuItem, findDuplicatesToolStripMenuItem});

    connect(openFolderToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::openFolderToolStripMenuItem_Click);
    connect(searchFolderToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::searchFolderToolStripMenuItem_Click);
    connect(findDuplicatesToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::findDuplicatesToolStripMenuItem_Click);
    // The same path as Open: the unsaved-changes question comes first.
    connect(workspacePane, &WorkspacePane::archiveActivated, this, &SBFManagerDialog::openArchive);
    // A failed indexing counts as no index: both commands are disabled and any visible search or
    // duplicates dialog is handed null. Hidden ones are handed the pane's index when they are next
    // opened from their menu command.
    connect(workspacePane, &WorkspacePane::folderIndexed, this, [this](const std::shared_ptr<IndexedFolder>& result) {
        const auto usable = result->failure.isEmpty() ? result : nullptr;
        searchFolderToolStripMenuItem->setEnabled(usable != nullptr);
        findDuplicatesToolStripMenuItem->setEnabled(usable != nullptr);
        // The casts give the braced list one element type; both dialogs are SampleRefsDialogs.
        for (SampleRefsDialog* dialog : {static_cast<SampleRefsDialog*>(searchDialog_),
                                         static_cast<SampleRefsDialog*>(duplicatesDialog_)}) {
            if (dialog && dialog->isVisible())
                dialog->setIndexed(usable);
        }
    });
}

// The one folder dialog is reused; when the user cancels, chooseFile gives no value and nothing
// happens.
void SBFManagerDialog::openFolderToolStripMenuItem_Click()
{
    folderBrowserDialog->setWindowTitle(tr("Open folder of archives"));
    folderBrowserDialog->setAcceptMode(QFileDialog::AcceptOpen);
    const auto folder = prompts_->chooseFile(*folderBrowserDialog);
    if (folder)
        openFolder(*folder);
}

void SBFManagerDialog::openFolder(const QString& folder)
{
    // Checked before the pane is shown, so a bad path neither grows the window nor touches the
    // pane's current folder.
    if (!QFileInfo(folder).isDir()) {
        prompts_->showError(tr("Not a folder: %1").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // Only while the pane is hidden: later folders reuse it, and the window keeps its size.
    if (workspacePane->isHidden()) {
        // The window grows by the pane: the list keeps its width.
        workspacePane->show();
        resize(width() + workspacePane->sizeHint().width(), height());
    }
    workspacePane->openFolder(folder);
}

// Makes the dialog on first use and wires its Open and Play to the window. Since dialog is a
// reference to the window's member, later calls return the same instance, with its results and
// position. The window is its parent, so Qt deletes it with the window.
template <class Dialog>
static Dialog* sampleRefsDialog(Dialog*& dialog, SBFManagerDialog* window)
{
    if (!dialog) {
        dialog = new Dialog(window);
        QObject::connect(dialog, &SampleRefsDialog::openRequested, window,
                         [window](const QString& path, std::uint32_t index) {
                             window->openSampleInArchive(path, index);
                         });
        QObject::connect(dialog, &SampleRefsDialog::playRequested, window,
                         [window](const QString& path, std::uint32_t index) {
                             window->playSampleInArchive(path, index);
                         });
    }
    return dialog;
}

void SBFManagerDialog::searchFolderToolStripMenuItem_Click()
{
    // The index is handed over on each show, since the folder may have been indexed again while
    // the dialog was closed.
    auto* dialog = sampleRefsDialog(searchDialog_, this);
    dialog->setIndexed(workspacePane->indexed());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SBFManagerDialog::findDuplicatesToolStripMenuItem_Click()
{
    auto* dialog = sampleRefsDialog(duplicatesDialog_, this);
    dialog->setIndexed(workspacePane->indexed());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SBFManagerDialog::compareToolStripMenuItem_Click()
{
    // The Open dialog's title is borrowed for both questions and put back whether or not both
    // files are chosen.
    const QString title = openFileDialogSbf->windowTitle();
    openFileDialogSbf->setWindowTitle(tr("Compare: the first archive (A)"));
    const auto pathA = prompts_->chooseFile(*openFileDialogSbf);
    openFileDialogSbf->setWindowTitle(tr("Compare: the second archive (B)"));
    // Cancelling A skips the second question.
    const auto pathB = pathA ? prompts_->chooseFile(*openFileDialogSbf) : std::nullopt;
    openFileDialogSbf->setWindowTitle(title);
    if (!pathA || !pathB)
        return;
    std::vector<sbf::SampleDifference> differences;
    {
        // The busy cursor lasts only for loading and diffing; the block ends before the dialog is
        // shown.
        const WaitCursor busy;
        sbf::SbfArchive a, b;
        // Each archive is checked as soon as it loads, so a failing A stops the comparison before
        // B is read.
        for (const auto& [archive, path] : {std::pair{&a, *pathA}, std::pair{&b, *pathB}}) {
            QString reason;
            // A zero from loadFile is a failed load, and loadFailure gives the reason. A non-empty
            // file with no sample is refused as well, while a zero-byte file that loads compares
            // as an archive with no samples.
            if (archive->loadFile(modelPath(path)) == 0)
                reason = modelText(sbf::describe(archive->loadFailure()));
            else if (archive->getSampleCount() == 0 && QFileInfo(path).size() > 0)
                // Too short for a header: nothing wrong found, and nothing at all.
                reason = tr("no sample found");
            if (!reason.isEmpty()) {
                prompts_->showError(tr("Cannot compare %1: %2").arg(QDir::toNativeSeparators(path), reason));
                return;
            }
        }
        differences = sbf::diffArchives(a, b);
    }
    // Made once and reused. Its Play goes to playSampleInArchive, which reads the sample from the
    // file on disk, not from the open document.
    if (!compareDialog_) {
        compareDialog_ = new CompareDialog(this);
        connect(compareDialog_, &CompareDialog::playRequested, this, &SBFManagerDialog::playSampleInArchive);
    }
    compareDialog_->setDifferences(*pathA, *pathB, differences);
    compareDialog_->show();
    compareDialog_->raise();
    compareDialog_->activateWindow();
}

// Opens the archive unless it is already open, then selects and shows the sample's row; returns
// false when it cannot open the archive or the archive holds too few samples. Canonical paths let
// two spellings of the same file count as the open one. A missing file has an empty canonical
// path, so it always goes through openArchive.
bool SBFManagerDialog::openSampleInArchive(const QString& path, std::uint32_t index)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QString open = QFileInfo(document_->documentPath()).canonicalFilePath();
    // Already open: its edits stay, and the index may be out of date with them.
    if (wanted.isEmpty() || wanted != open) {
        if (!openArchive(path))
            return false;
    }
    // The folder's index may be out of date: if it names sample 12 and the archive now holds 10 (0
    // to 9), 12 >= 10 and the error is shown.
    if (index >= document_->sampleCount()) {
        prompts_->showError(tr("%1 no longer holds sample %2.")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(index));
        return false;
    }
    // When the row has no place in the view, the filter box is cleared so that selectRow and
    // scrollTo can reach it.
    if (!viewIndex(static_cast<int>(index)).isValid())
        filterBox->clear();
    selectRow(static_cast<int>(index));
    listViewSampleList->scrollTo(viewIndex(static_cast<int>(index)));
    activateWindow();
    return true;
}

// Plays the sample as it is on disk, whether or not its archive is the one open in the window.
void SBFManagerDialog::playSampleInArchive(const QString& path, std::uint32_t index)
{
    // Only the headers and the one block are read, whatever the archive's size.
    sbf::SbfArchive archive;
    // Both a failed load and a missing sample at that index give the same message.
    if (archive.loadFile(modelPath(path), sbf::LoadScope::headersAnd(index)) == 0 || !archive.sample(index)) {
        prompts_->showError(tr("Cannot play sample %1 of %2.").arg(index).arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The sample was checked above on this same archive, so it is present here.
    const sbf::BlockBytes block = sbf::readBlock(*archive.sample(index));
    if (!block.ok()) {
        prompts_->showError(tr("Cannot play sample %1 of %2.").arg(index).arg(QDir::toNativeSeparators(path)));
        return;
    }
    document_->player().playBlock(block.bytes);
}

} // namespace SBFManager
