// File, playback and clipboard commands: the File, Actions and Help menus, the
// Play and Stop buttons, and the keys and double click of the list.
#include "sbf_manager_dialog.h"

#include "about.h"
#include "archive_document.h"
#include "model_path.h"
#include "model_text.h"
#include "prompts.h"
#include "sample_table_model.h"
#include "waveform_view.h"

#include "messages.h"
#include "sample_file.h"
#include "sbffile.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTreeView>

namespace SBFManager {

// Handles the dialog's file, playback and clipboard commands by calling ArchiveDocument and the
// prompts object. New and Open go through maybeSaveChanges first, so declining the save cancels
// them. Saving and exporting ask for a path and report a failure as an error. Playback, the list's
// keys and the offset copy all act on the focused row and do nothing without one.
void SBFManagerDialog::fileToolStripMenuItem_MouseDown()
{
    // Save is offered only while the archive has samples, checked each time the menu opens.
    saveToolStripMenuItem->setEnabled(document_->sampleCount() != 0);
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
    saveAs();
}

bool SBFManagerDialog::saveAs()
{
    // An empty archive is refused before any file dialog opens.
    if (rowCount() == 0) {
        prompts_->showError(modelText(sbf::message::kNoSamples));
        return false;
    }
    const auto path = prompts_->chooseFile(*saveFileDialogSbf);
    return path && document_->save(*path);
}

void SBFManagerDialog::exitToolStripMenuItem_Click()
{
    close();
}

void SBFManagerDialog::exportToolStripMenuItem_Click()
{
    const auto row = focusedRow();
    if (!row)
        return;
    // The export dialog starts with the row's first column text as the file name.
    saveFileDialogExport->selectFile(sampleRows->text(static_cast<int>(*row), 0));
    const auto path = prompts_->chooseFile(*saveFileDialogExport);
    if (!path)
        return;
    if (!writeSampleFile(*row, *path))
        prompts_->showError(modelText(sbf::message::kErrorExporting));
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

void SBFManagerDialog::playFocused()
{
    if (const auto row = focusedRow()) {
        document_->archive().playSample(*row, false);
        // Once playback starts, the waveform pane follows it; Stop ends both.
        waveformPane->followPlayback();
    }
}

void SBFManagerDialog::buttonPlay_Click()
{
    playFocused();
}

void SBFManagerDialog::buttonStop_Click()
{
    document_->archive().stopSample();
    waveformPane->stopFollowing();
}

void SBFManagerDialog::listViewSampleList_MouseDoubleClick()
{
    playFocused();
}

void SBFManagerDialog::listViewSampleList_KeyPress(char16_t keyChar)
{
    const auto row = focusedRow();
    // Space or Enter plays only when a row is focused; Escape stops playback whether or not one
    // is.
    if (row && (keyChar == u' ' || keyChar == u'\r')) {
        playFocused();
        return;
    }
    if (keyChar == u'\x1b')
        buttonStop_Click();
}

void SBFManagerDialog::listViewSampleList_KeyDown(const QKeyEvent& event)
{
    const auto row = focusedRow();
    // Only Ctrl+C on a focused row is handled; every other key is left alone.
    if (!row || event.key() != Qt::Key_C || !event.modifiers().testFlag(Qt::ControlModifier))
        return;
    copyOffset();
}

void SBFManagerDialog::copyOffset()
{
    // Puts the text of the focused row's column 2 on the system clipboard, just as the list shows
    // it.
    if (const auto row = focusedRow())
        QGuiApplication::clipboard()->setText(sampleRows->text(static_cast<int>(*row), 2));
}

} // namespace SBFManager
