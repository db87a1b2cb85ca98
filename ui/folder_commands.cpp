// File menu's Export All and Rebuild from Folder: the archive out to a folder
// of WAV files and a manifest, and back, exactly as sbftool unpack and pack.
#include "sbf_manager_dialog.h"

#include "dialog_units.h"
#include "model_path.h"
#include "model_text.h"
#include "window_title.h"

#include "archive_folder.h"
#include "sample_row.h"
#include "sbffile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QUndoStack>

namespace SBFManager {

void SBFManagerDialog::createFolderCommands()
{
    exportAllToolStripMenuItem = fileToolStripMenuItem->addAction(QStringLiteral("Export All…"));
    exportAllToolStripMenuItem->setObjectName(QStringLiteral("exportAllToolStripMenuItem"));
    rebuildFromFolderToolStripMenuItem = fileToolStripMenuItem->addAction(QStringLiteral("Rebuild from Folder…"));
    rebuildFromFolderToolStripMenuItem->setObjectName(QStringLiteral("rebuildFromFolderToolStripMenuItem"));

    folderBrowserDialog = new QFileDialog(this);
    folderBrowserDialog->setObjectName(QStringLiteral("folderBrowserDialog"));
    folderBrowserDialog->setFileMode(QFileDialog::Directory);
    folderBrowserDialog->setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog, wide enough for its columns, as the other file dialogs.
    folderBrowserDialog->setOption(QFileDialog::DontUseNativeDialog);
    const DialogUnits units(folderBrowserDialog->fontMetrics());
    folderBrowserDialog->resize(units.size(780, 440));

    connect(exportAllToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exportAllToolStripMenuItem_Click);
    connect(rebuildFromFolderToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::rebuildFromFolderToolStripMenuItem_Click);
    // Export All needs samples, as Save does.
    connect(fileToolStripMenuItem, &QMenu::aboutToShow, this,
            [this] { exportAllToolStripMenuItem->setEnabled(sbfFile->getSampleCount() != 0); });
}

void SBFManagerDialog::exportAllToolStripMenuItem_Click()
{
    const std::uint32_t count = sbfFile->getSampleCount();
    if (count == 0)
        return;
    folderBrowserDialog->setWindowTitle(QStringLiteral("Export all samples to folder"));
    folderBrowserDialog->setAcceptMode(QFileDialog::AcceptSave);
    const auto folder = askForFile(*folderBrowserDialog);
    if (!folder)
        return;

    QProgressDialog progress(QStringLiteral("Exporting samples…"), QStringLiteral("Cancel"), 0,
                             static_cast<int>(count), this);
    progress.setWindowTitle(QStringLiteral("Export All"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const sbf::FolderResult result =
        sbf::unpackArchive(*sbfFile, modelPath(*folder), [&](std::uint32_t done, std::uint32_t) {
            progress.setValue(static_cast<int>(done));
            if (watchProgress)
                watchProgress(progress);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    if (!result.ok && !result.cancelled)
        showError(QString::fromStdString(sbf::describe(result)));
}

void SBFManagerDialog::rebuildFromFolderToolStripMenuItem_Click()
{
    if (!maybeSaveChanges())
        return;
    folderBrowserDialog->setWindowTitle(QStringLiteral("Rebuild archive from folder"));
    folderBrowserDialog->setAcceptMode(QFileDialog::AcceptOpen);
    const auto folder = askForFile(*folderBrowserDialog);
    if (!folder)
        return;
    sbf::SbfArchive rebuilt;
    sbf::FolderResult result;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        result = sbf::packFolder(modelPath(*folder), rebuilt);
        QGuiApplication::restoreOverrideCursor();
    }
    // The window's archive stays as it was unless the whole folder was taken.
    if (!result.ok) {
        showError(QString::fromStdString(sbf::describe(result)));
        return;
    }
    sbfFile->swapSamples(rebuilt);
    displaySamples();
    setTitle(openedTitle(QFileInfo(QDir::cleanPath(*folder)).fileName(), sbfFile->getSampleCount()));
    // The earlier archive's blocks go with `rebuilt`, so no step may keep
    // them; the new archive exists nowhere on disk yet, so it is unsaved.
    rememberDiskState({});
    startAfresh(QString());
    undoStack->resetClean();
    setWindowModified(true);
}

} // namespace SBFManager
