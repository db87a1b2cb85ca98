// File commands: the File menu's New, Open, Save, Save As and Exit, Export of
// the selected sample, and About.
#include "sbf_manager_dialog.h"

#include "about.h"
#include "archive_document.h"
#include "model_path.h"
#include "model_text.h"
#include "prompts.h"
#include "sample_table_model.h"
#include "workspace_pane.h"

#include "messages.h"
#include "sample_file.h"
#include "sbf_archive.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace SBFManager {

void SBFManagerDialog::fileToolStripMenuItem_MouseDown()
{
    saveToolStripMenuItem->setEnabled(document_->sampleCount() != 0);
    saveAsToolStripMenuItem->setEnabled(document_->sampleCount() != 0);
}

void SBFManagerDialog::newToolStripMenuItem_Click()
{
    if (!maybeSaveChanges())
        return;
    document_->clear();
}

void SBFManagerDialog::openToolStripMenuItem_Click()
{
    if (!maybeSaveChanges())
        return;
    const auto path = prompts_->chooseFile(*openFileDialogSbf);
    if (!path)
        return;
    document_->load(*path);
}

bool SBFManagerDialog::openArchive(const QString& path)
{
    if (!maybeSaveChanges())
        return false;
    return document_->load(path);
}

void SBFManagerDialog::saveToolStripMenuItem_Click()
{
    save();
}

void SBFManagerDialog::saveAsToolStripMenuItem_Click()
{
    saveAs();
}

bool SBFManagerDialog::saveTo(const QString& path)
{
    if (!document_->save(path))
        return false;
    // The folder's index follows what the editor writes into it.
    if (workspacePane->holds(path))
        workspacePane->reindex();
    showResult(tr("Saved %1.").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    return true;
}

bool SBFManagerDialog::save()
{
    if (document_->documentPath().isEmpty())
        return saveAs();
    if (rowCount() == 0) {
        prompts_->showError(modelText(sbf::message::kNoSamples));
        return false;
    }
    return saveTo(document_->documentPath());
}

bool SBFManagerDialog::saveAs()
{
    if (rowCount() == 0) {
        prompts_->showError(modelText(sbf::message::kNoSamples));
        return false;
    }
    if (!document_->documentPath().isEmpty())
        saveFileDialogSbf->selectFile(document_->documentPath());
    const auto path = prompts_->chooseFile(*saveFileDialogSbf);
    return path && saveTo(*path);
}

void SBFManagerDialog::exitToolStripMenuItem_Click()
{
    close();
}

void SBFManagerDialog::exportToolStripMenuItem_Click()
{
    const auto rows = selectedRows();
    if (rows.size() > 1) {
        exportRowsToFolder(rows);
        return;
    }
    const auto row = selectedRow();
    if (!row)
        return;
    saveFileDialogExport->selectFile(sampleRows->text(static_cast<int>(*row), 0));
    const auto path = prompts_->chooseFile(*saveFileDialogExport);
    if (!path)
        return;
    // A failure leaves no partial file and keeps any earlier one.
    const sbf::FileWriteResult written = sbf::exportSampleFile(document_->archive(), *row, modelPath(*path));
    if (written.ok)
        return;
    QString text = modelText(sbf::message::kErrorExporting);
    // The opened archive shrank under the editor: the one failure the user
    // could not guess, and the one a retry cannot mend.
    if (written.reason == sbf::describe(sbf::WalkError::FileChanged))
        text += QStringLiteral(": ") + QString::fromStdString(written.reason);
    prompts_->showError(text);
}

bool SBFManagerDialog::writeSampleFile(std::uint32_t index, const QString& path)
{
    // A failure leaves no partial file and keeps any earlier one.
    return sbf::exportSampleFile(document_->archive(), index, modelPath(path)).ok;
}

void SBFManagerDialog::aboutToolStripMenuItem_Click()
{
    About about(this);
    about.exec();
}

} // namespace SBFManager
