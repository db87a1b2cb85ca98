// Set Rate…: the rate a sample plays at, without resampling.
#include "sbf_manager_dialog.h"

#include "prompts.h"
#include "sample_row.h"
#include "sbffile.h"
#include "set_rate_dialog.h"
#include "undo_commands.h"

namespace SBFManager {
namespace {

// The sample's block on its own, declaring rate; no stored block on failure.
sbf::SampleEntry withRate(const sbf::SampleEntry& entry, std::uint32_t rate)
{
    const auto byteRate = sbf::byteRateFor(entry, rate);
    if (!byteRate)
        return {};
    sbf::SampleEntry changed = sbf::blockEntry(sbf::wholeBlock(entry));
    if (!changed.stored || !sbf::declareRate(changed, rate, *byteRate))
        return {};
    return changed;
}

} // namespace

void SBFManagerDialog::setRateToolStripMenuItem_Click()
{
    const auto row = selectedRow();
    if (!row)
        return;
    const sbf::SampleEntry& entry = *document_->archive().sample(*row);
    const QString name = QString::fromStdString(sbf::sampleLabel(document_->label(*row)));
    sbf::sbffile& player = document_->player();
    SetRateDialog::Preview preview;
    preview.play = [&player, &entry](std::uint32_t rate) {
        const sbf::SampleEntry changed = withRate(entry, rate);
        if (changed.stored)
            player.playBlock(changed.block());
    };
    // While the dialog is up nothing else can start a sound: once previewed,
    // what plays is the preview.
    preview.playing = [&player] { return player.playingPosition().has_value(); };
    preview.stop = [&player] { player.stopSample(); };
    SetRateDialog dialog(name, entry.sampleRate, std::move(preview), this);
    if (!prompts_->chooseRate(dialog) || dialog.rate() == entry.sampleRate)
        return;
    sbf::SampleEntry changed = withRate(entry, dialog.rate());
    if (!changed.stored) {
        prompts_->showError(tr("Cannot set the rate of %1 to %2 Hz.").arg(name).arg(dialog.rate()));
        return;
    }
    document_->undoStack()->push(new SetRateCommand(*document_, *row, std::move(changed)));
}

} // namespace SBFManager
