// File menu's Export All and Rebuild from Folder: the archive out to a folder
// of WAV files and a manifest, and back, exactly as sbftool unpack and pack.
#include "sbf_manager_dialog.h"

#include "dialog_units.h"
#include "edit_step.h"
#include "model_path.h"
#include "model_text.h"
#include "sample_table_model.h"
#include "window_title.h"

#include "archive_folder.h"
#include "sample_audio.h"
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

#include <memory>
#include <numeric>
#include <vector>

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
    const sbf::FolderResult result = sbf::unpackArchive(
        *sbfFile, modelPath(*folder),
        [&](std::uint32_t done, std::uint32_t) {
            progress.setValue(static_cast<int>(done));
            if (watchProgress)
                watchProgress(progress);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        },
        &sbf::convert::imageLoudness);
    progress.close();
    if (!result.ok && !result.cancelled)
        showError(QString::fromStdString(sbf::describe(result)));
}

void SBFManagerDialog::rebuildFromFolderToolStripMenuItem_Click()
{
    folderBrowserDialog->setWindowTitle(QStringLiteral("Rebuild archive from folder"));
    folderBrowserDialog->setAcceptMode(QFileDialog::AcceptOpen);
    const auto folder = askForFile(*folderBrowserDialog);
    if (!folder)
        return;
    auto rebuilt = std::make_shared<sbf::SbfArchive>();
    sbf::FolderResult result;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        result = sbf::packFolder(modelPath(*folder), *rebuilt);
        QGuiApplication::restoreOverrideCursor();
    }
    // The window's archive stays as it was unless the whole folder was taken.
    if (!result.ok) {
        showError(QString::fromStdString(sbf::describe(result)));
        return;
    }
    const QString title = openedTitle(QFileInfo(QDir::cleanPath(*folder)).fileName(), rebuilt->getSampleCount());
    pushRebuildStep(std::move(rebuilt), title);
}

void SBFManagerDialog::pushRebuildStep(std::shared_ptr<sbf::SbfArchive> rebuilt, const QString& title)
{
    // What the window shows of one archive: the step holds the one not shown
    // and trades it for the shown one at each undo and redo. The archive
    // brings its load arena along, so the blocks earlier steps keep stay
    // valid, and nothing is copied.
    struct Shown {
        std::shared_ptr<sbf::SbfArchive> archive;
        std::vector<std::uint32_t> labels;
        std::optional<std::uint32_t> focused;
        QString title;
        QString documentName;
    };
    struct Sides {
        Shown held;
        // Each side's focused row is the one it had when the step was made,
        // as every other step gives back.
        std::optional<std::uint32_t> shownFocus;
    };
    auto sides = std::make_shared<Sides>();
    Shown& fresh = sides->held;
    fresh.archive = std::move(rebuilt);
    fresh.labels.resize(fresh.archive->getSampleCount());
    std::iota(fresh.labels.begin(), fresh.labels.end(), std::uint32_t{0});
    if (!fresh.labels.empty())
        fresh.focused = 0;
    // Titled as after Open; never saved, so nameless until Save gives it one.
    fresh.title = title + QStringLiteral("[*]");
    sides->shownFocus = focusedRow();

    // The disk stamp stays with the window: it describes the file last read
    // or written, which neither the rebuild nor its undo touches.
    const auto trade = [this, sides] {
        Shown& held = sides->held;
        Shown shown{nullptr, sampleRows->labels(), sides->shownFocus, windowTitle(), documentName_};
        sbfFile->swapSamples(*held.archive);
        sampleRows->setLabels(std::move(held.labels));
        if (held.focused)
            selectRow(static_cast<int>(*held.focused));
        setWindowTitle(held.title);
        documentName_ = held.documentName;
        sides->shownFocus = held.focused;
        shown.archive = std::move(held.archive);
        held = std::move(shown);
    };
    undoStack->push(new EditStep(QStringLiteral("Rebuild from Folder"), trade, trade));
}

} // namespace SBFManager
