// File, playback and clipboard commands: the File, Actions and Help menus, the
// Play and Stop buttons, and the keys and double click of the list.
#include "sbf_manager_dialog.h"

#include "about.h"
#include "model_path.h"
#include "model_text.h"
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
#include <QTreeWidget>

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
    rememberDiskState({});
    sbfFile->clearSamples();
    clearRows();
    setWindowTitle(QStringLiteral("SBF Manager"));
}

void SBFManagerDialog::openToolStripMenuItem_Click()
{
    const auto path = askForFile(*openFileDialogSbf);
    if (!path)
        return;
    std::int32_t loaded = 0;
    {
        const WaitCursor busy;
        // Taken before reading: a change while the file is read counts too.
        rememberDiskState(modelPath(*path));
        loaded = sbfFile->loadFile(modelPath(*path));
        if (loaded != 0)
            displaySamples();
    }
    if (loaded != 0) {
        setWindowTitle(openedTitle(QFileInfo(*path).fileName(), sbfFile->getSampleCount()));
        return;
    }
    rememberDiskState({});
    sbfFile->clearSamples();
    clearRows();
    showError(modelText(sbf::message::kErrorLoading));
}

void SBFManagerDialog::saveToolStripMenuItem_Click()
{
    if (listViewSampleList->topLevelItemCount() == 0) {
        showError(modelText(sbf::message::kNoSamples));
        return;
    }
    const auto path = askForFile(*saveFileDialogSbf);
    if (!path || !mayOverwrite(modelPath(*path)))
        return;
    std::int32_t written = 0;
    {
        const WaitCursor busy;
        written = sbfFile->saveFile(modelPath(*path));
    }
    if (written == 0)
        showError(modelText(sbf::message::kErrorSaving));
    else
        rememberDiskState(modelPath(*path));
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
    saveFileDialogExport->selectFile(listViewSampleList->topLevelItem(static_cast<int>(*row))->text(0));
    const auto path = askForFile(*saveFileDialogExport);
    if (!path)
        return;
    // A failure leaves no partial file and keeps any earlier one.
    if (!sbf::exportSampleFile(*sbfFile, *row, modelPath(*path)).ok)
        showError(modelText(sbf::message::kErrorExporting));
}

void SBFManagerDialog::aboutToolStripMenuItem_Click()
{
    About about(this);
    about.exec();
}

void SBFManagerDialog::buttonPlay_Click()
{
    if (const auto row = focusedRow())
        sbfFile->playSample(*row, false);
}

void SBFManagerDialog::buttonStop_Click()
{
    sbfFile->stopSample();
}

void SBFManagerDialog::listViewSampleList_MouseDoubleClick()
{
    if (const auto row = focusedRow())
        sbfFile->playSample(*row, false);
}

void SBFManagerDialog::listViewSampleList_KeyPress(char16_t keyChar)
{
    const auto row = focusedRow();
    if (row && (keyChar == u' ' || keyChar == u'\r')) {
        sbfFile->playSample(*row, false);
        return;
    }
    if (keyChar == u'\x1b')
        sbfFile->stopSample();
}

void SBFManagerDialog::listViewSampleList_KeyDown(const QKeyEvent& event)
{
    const auto row = focusedRow();
    if (!row || event.key() != Qt::Key_C || !event.modifiers().testFlag(Qt::ControlModifier))
        return;
    QGuiApplication::clipboard()->setText(listViewSampleList->topLevelItem(static_cast<int>(*row))->text(2));
}

} // namespace SBFManager
