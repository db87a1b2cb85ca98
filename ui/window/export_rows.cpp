// Export of several selected rows: their samples as WAV files into one
// folder, each named by its row's label as Export All names it (a label
// met again gets a number).
#include "sbf_manager_dialog.h"

#include "export_file_names.h"
#include "model_text.h"
#include "prompts.h"
#include "sample_table_model.h"

#include "messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace SBFManager {

void SBFManagerDialog::exportRowsToFolder(const std::vector<std::uint32_t>& rows)
{
    if (rows.empty())
        return;
    folderBrowserDialog->setWindowTitle(tr("Export selected samples to folder"));
    folderBrowserDialog->setAcceptMode(QFileDialog::AcceptSave);
    const auto chosen = prompts_->chooseFile(*folderBrowserDialog);
    if (!chosen)
        return;
    const QString shown = QDir::toNativeSeparators(QFileInfo(*chosen).absoluteFilePath());
    if (QFileInfo(*chosen).exists() && !QFileInfo(*chosen).isDir()) {
        prompts_->showError(tr("Export cannot use %1: it is a file, not a folder.").arg(shown));
        return;
    }
    // A new name typed in the dialog is a folder to make.
    if (!QDir().mkpath(*chosen)) {
        prompts_->showError(tr("Export cannot create the folder %1.").arg(shown));
        return;
    }
    const QDir folder(*chosen);
    QStringList labels;
    for (const std::uint32_t row : rows)
        labels.append(sampleRows->text(static_cast<int>(row), 0));
    QStringList paths;
    int existing = 0;
    for (const QString& name : exportFileNames(labels)) {
        paths.append(folder.filePath(name));
        if (QFileInfo::exists(paths.back()))
            ++existing;
    }
    if (existing > 0 &&
        !prompts_->askYesNo(tr("%1 already holds %L2 of these files. Replace them?").arg(shown).arg(existing)))
        return;

    const auto count = static_cast<int>(rows.size());
    const auto progress = prompts_->startProgress(tr("Export"), tr("Exporting samples…"), count, 0);
    int done = 0;
    QString failed;
    for (; done < count; ++done) {
        if (progress && !progress->setValue(done))
            break;
        // Each file whole or not at all; one that fails stops the rest.
        if (!writeSampleFile(rows[static_cast<std::size_t>(done)], paths[done])) {
            failed = QFileInfo(paths[done]).fileName();
            break;
        }
    }
    if (progress)
        progress->finish();
    if (!failed.isEmpty()) {
        prompts_->showError(modelText(sbf::message::kErrorExporting) + QStringLiteral(": ") + failed);
        return;
    }
    if (done < count)
        return;
    prompts_->showInformation(tr("Exported %L1 samples to %2.").arg(count).arg(shown));
}

} // namespace SBFManager
