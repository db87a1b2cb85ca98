// Playback and the clipboard: the Play and Stop buttons, the list's double
// click and keys, and Copy Offset. Play takes the waveform's selection or
// cursor when the pane shows the sample.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "play_button_state.h"
#include "sample_table_model.h"
#include "waveform_view.h"

#include "sbffile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace SBFManager {

void SBFManagerDialog::playFocused()
{
    const auto row = selectedRow();
    if (!row)
        return;
    // The pane shows the focused sample: its selection plays alone, and
    // without one the sound starts at its cursor.
    sbf::sbffile& player = document_->player();
    const bool paneHasIt = waveformPane->isVisibleTo(this) && document_->current() == row;
    const auto selection = paneHasIt ? waveformPane->selection() : std::nullopt;
    const auto from = paneHasIt ? waveformPane->seekFrame() : std::nullopt;
    if (selection)
        player.playSampleRange(*row, selection->first, selection->end);
    else if (from)
        player.playSampleFrom(*row, *from);
    else
        player.playSample(*row, false);
    waveformPane->followPlayback();
    playState_->watch();
}

void SBFManagerDialog::buttonPlay_Click()
{
    playFocused();
}

void SBFManagerDialog::buttonStop_Click()
{
    document_->player().stopSample();
    waveformPane->stopFollowing();
    playState_->refresh();
}

void SBFManagerDialog::listViewSampleList_MouseDoubleClick()
{
    playFocused();
}

void SBFManagerDialog::listViewSampleList_KeyPress(char16_t keyChar)
{
    const auto row = selectedRow();
    if (row && (keyChar == u' ' || keyChar == u'\r')) {
        playFocused();
        return;
    }
    if (keyChar == u'\x1b')
        buttonStop_Click();
}

void SBFManagerDialog::listViewSampleList_KeyDown(const QKeyEvent& event)
{
    const auto row = selectedRow();
    if (!row || event.key() != Qt::Key_C || !event.modifiers().testFlag(Qt::ControlModifier))
        return;
    copyOffset();
}

void SBFManagerDialog::copyOffset()
{
    if (const auto row = selectedRow())
        QGuiApplication::clipboard()->setText(sampleRows->text(static_cast<int>(*row), 2));
}

} // namespace SBFManager
