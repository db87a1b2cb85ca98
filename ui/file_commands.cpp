// File, playback and clipboard commands: the File, Actions and Help menus, the
// Play and Stop buttons, and the keys and double click of the list.
#include "sbf_manager_dialog.h"

#include "about.h"
#include "model_path.h"
#include "model_text.h"
#include "sample_table_model.h"
#include "waveform_view.h"
#include "window_title.h"

#include "messages.h"
#include "sample_file.h"
#include "sbffile.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTreeView>

namespace SBFManager {
namespace {

// Shows that a long load or save is under way.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void SBFManagerDialog::fileToolStripMenuItem_MouseDown()
{
    saveToolStripMenuItem->setEnabled(sbfFile->getSampleCount() != 0);
}

void SBFManagerDialog::rememberDiskState(const std::string& path)
{
    stampedPath = path;
    diskStamp = sbf::stampFile(path);
}

bool SBFManagerDialog::mayOverwrite(const std::string& path)
{
    if (path != stampedPath || !diskStamp)
        return true;
    const auto now = sbf::stampFile(path);
    // A file that is gone loses nothing by being written again.
    if (!now || *now == *diskStamp)
        return true;
    return askYesNo(QStringLiteral("This file has been changed by another program since it was opened or last "
                                   "saved. Save over those changes?"));
}

void SBFManagerDialog::newToolStripMenuItem_Click()
{
    if (!maybeSaveChanges())
        return;
    rememberDiskState({});
    sbfFile->clearSamples();
    clearRows();
    setTitle(QStringLiteral("SBF Manager"));
    startAfresh(QString());
}

void SBFManagerDialog::openToolStripMenuItem_Click()
{
    if (!maybeSaveChanges())
        return;
    const auto path = askForFile(*openFileDialogSbf);
    if (!path)
        return;
    loadArchive(*path);
}

bool SBFManagerDialog::openArchive(const QString& path)
{
    if (!maybeSaveChanges())
        return false;
    return loadArchive(path);
}

bool SBFManagerDialog::loadArchive(const QString& path)
{
    std::int32_t loaded = 0;
    {
        const WaitCursor busy;
        // Taken before reading: a change while the file is read counts too.
        rememberDiskState(modelPath(path));
        loaded = sbfFile->loadFile(modelPath(path));
        if (loaded != 0)
            displaySamples();
    }
    if (loaded != 0) {
        setTitle(openedTitle(QFileInfo(path).fileName(), sbfFile->getSampleCount()));
        startAfresh(path);
        return true;
    }
    rememberDiskState({});
    sbfFile->clearSamples();
    clearRows();
    // Nothing is left to lose or undo: the model is empty.
    startAfresh(QString());
    showError(modelText(sbf::message::kErrorLoading));
    return false;
}

void SBFManagerDialog::saveToolStripMenuItem_Click()
{
    if (rowCount() == 0) {
        showError(modelText(sbf::message::kNoSamples));
        return;
    }
    const auto path = askForFile(*saveFileDialogSbf);
    if (!path || !mayOverwrite(modelPath(*path)))
        return;
    saveTo(*path);
}

bool SBFManagerDialog::saveTo(const QString& path)
{
    std::int32_t written = 0;
    {
        const WaitCursor busy;
        written = sbfFile->saveFile(modelPath(path));
    }
    if (written == 0) {
        showError(modelText(sbf::message::kErrorSaving));
        return false;
    }
    rememberDiskState(modelPath(path));
    markSaved(path);
    return true;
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
    saveFileDialogExport->selectFile(sampleRows->text(static_cast<int>(*row), 0));
    const auto path = askForFile(*saveFileDialogExport);
    if (!path)
        return;
    if (!writeSampleFile(*row, *path))
        showError(modelText(sbf::message::kErrorExporting));
}

bool SBFManagerDialog::writeSampleFile(std::uint32_t index, const QString& path) const
{
    // A failure leaves no partial file and keeps any earlier one.
    return sbf::exportSampleFile(*sbfFile, index, modelPath(path)).ok;
}

void SBFManagerDialog::aboutToolStripMenuItem_Click()
{
    About about(this);
    about.exec();
}

void SBFManagerDialog::playFocused()
{
    if (const auto row = focusedRow()) {
        sbfFile->playSample(*row, false);
        waveformPane->followPlayback();
    }
}

void SBFManagerDialog::buttonPlay_Click()
{
    playFocused();
}

void SBFManagerDialog::buttonStop_Click()
{
    sbfFile->stopSample();
    waveformPane->stopFollowing();
}

void SBFManagerDialog::listViewSampleList_MouseDoubleClick()
{
    playFocused();
}

void SBFManagerDialog::listViewSampleList_KeyPress(char16_t keyChar)
{
    const auto row = focusedRow();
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
    if (!row || event.key() != Qt::Key_C || !event.modifiers().testFlag(Qt::ControlModifier))
        return;
    copyOffset();
}

void SBFManagerDialog::copyOffset()
{
    if (const auto row = focusedRow())
        QGuiApplication::clipboard()->setText(sampleRows->text(static_cast<int>(*row), 2));
}

} // namespace SBFManager
