// File menu's Export All and Rebuild from Folder: the archive out to a folder
// of WAV files and a manifest, and back, exactly as sbftool unpack and pack.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "export_file_names.h"
#include "model_path.h"
#include "prompts.h"
#include "undo_commands.h"
#include "wait_cursor.h"

#include "archive_folder.h"
#include "messages.h"
#include "sample_audio.h"
#include "sample_row.h"
#include "sbf_archive.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUndoStack>

#include <memory>
#include <vector>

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
    // Refused before any work, in the editor's words; unpack checks again.
    if (!sbf::unpackFolderProblem(modelPath(*folder)).empty()) {
        const QString shown = QDir::toNativeSeparators(*folder);
        prompts_->showError(QFileInfo(*folder).isDir()
                                ? tr("Export All cannot use %1: it already holds other files. Choose an empty "
                                     "folder, a new one, or one that Export All wrote before.")
                                      .arg(shown)
                                : tr("Export All cannot use %1: it is a file, not a folder.").arg(shown));
        return;
    }

    // Each file is named as its row is labelled, a label met again with a
    // number, so that no file takes another's place; the manifest keeps the
    // rows' order, so a rebuild gives back this archive.
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(count));
    for (const std::uint32_t label : document_->labels())
        labels.append(QString::fromStdString(sbf::sampleLabel(label)));
    std::vector<std::string> names;
    names.reserve(count);
    for (const QString& name : exportFileNames(labels))
        names.push_back(modelPath(name));
    const auto fileName = [&names](std::uint32_t index) { return names.at(index); };
    const auto progress = prompts_->startProgress(tr("Export All"), tr("Exporting samples…"),
                                                  static_cast<int>(count), 0);
    const sbf::FolderResult result = sbf::unpackArchive(
        document_->archive(), modelPath(*folder),
        [&](std::uint32_t done, std::uint32_t) { return progress->setValue(static_cast<int>(done)); },
        &sbf::convert::imageLoudness, nullptr, fileName);
    progress->finish();
    if (result.cancelled)
        return;
    if (!result.ok) {
        prompts_->showError(folderFailureText(result));
        return;
    }
    const QString where = QDir::toNativeSeparators(QFileInfo(*folder).absoluteFilePath());
    const QString exported = count == 1 ? tr("Exported 1 sample to %1.").arg(where)
                                        : tr("Exported %L1 samples to %2.").arg(count).arg(where);
    showResult(exported);
    prompts_->showInformation(exported);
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
    // A file refused for its format: converting it is offered, and the
    // folder packed again with the choices made.
    if (!result.ok && result.message == sbf::message::kUnsupportedFormat) {
        const QString file = QString::fromStdString(result.file);
        if (offerConversion({file})) {
            rebuilt = std::make_shared<sbf::SbfArchive>();
            result = packConverted(*folder, *rebuilt);
            if (result.cancelled)
                return;
        } else {
            return;
        }
    }
    // The window's archive stays as it was unless the whole folder was taken.
    if (!result.ok) {
        prompts_->showError(folderFailureText(result));
        return;
    }
    document_->undoStack()->push(
        new RebuildCommand(*document_, std::move(rebuilt), QFileInfo(QDir::cleanPath(*folder)).fileName()));
}

} // namespace SBFManager
