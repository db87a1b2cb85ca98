// File menu's Export All and Rebuild from Folder: the archive out to a folder
// of WAV files and a manifest, and back, exactly as sbftool unpack and pack.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "model_path.h"
#include "prompts.h"
#include "undo_commands.h"
#include "wait_cursor.h"

#include "archive_folder.h"
#include "sample_audio.h"
#include "sbffile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUndoStack>

#include <memory>

namespace SBFManager {

void SBFManagerDialog::exportAllToolStripMenuItem_Click()
{
    const std::uint32_t count = document_->sampleCount();
    if (count == 0)
        return;
    folderBrowserDialog->setWindowTitle(tr("Export all samples to folder"));
    folderBrowserDialog->setAcceptMode(QFileDialog::AcceptSave);
    const auto folder = prompts_->chooseFile(*folderBrowserDialog);
    if (!folder)
        return;

    const auto progress = prompts_->startProgress(tr("Export All"), tr("Exporting samples…"),
                                                  static_cast<int>(count), 0);
    const sbf::FolderResult result = sbf::unpackArchive(
        document_->archive(), modelPath(*folder),
        [&](std::uint32_t done, std::uint32_t) { return progress->setValue(static_cast<int>(done)); },
        &sbf::convert::imageLoudness);
    progress->finish();
    if (!result.ok && !result.cancelled)
        prompts_->showError(QString::fromStdString(sbf::describe(result)));
}

void SBFManagerDialog::rebuildFromFolderToolStripMenuItem_Click()
{
    folderBrowserDialog->setWindowTitle(tr("Rebuild archive from folder"));
    folderBrowserDialog->setAcceptMode(QFileDialog::AcceptOpen);
    const auto folder = prompts_->chooseFile(*folderBrowserDialog);
    if (!folder)
        return;
    auto rebuilt = std::make_shared<sbf::SbfArchive>();
    sbf::FolderResult result;
    {
        const WaitCursor busy;
        result = sbf::packFolder(modelPath(*folder), *rebuilt);
    }
    // The window's archive stays as it was unless the whole folder was taken.
    if (!result.ok) {
        prompts_->showError(QString::fromStdString(sbf::describe(result)));
        return;
    }
    document_->undoStack()->push(
        new RebuildCommand(*document_, std::move(rebuilt), QFileInfo(QDir::cleanPath(*folder)).fileName()));
}

} // namespace SBFManager
