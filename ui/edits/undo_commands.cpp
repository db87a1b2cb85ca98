/*
 * Implements the list edits as undo commands that work only through ArchiveDocument. Add and
 * Replace pull the samples an import has just put in back out of the archive in their
 * constructors, so that the first redo inserts them as the step. SetRate and Replace exchange one
 * row's entry with the one they hold. Rebuild trades a whole shown archive with the document.
 * After each redo or undo, the command's members hold whatever the other side of the edit needs.
 */
#include "undo_commands.h"

#include "model_text.h"

#include "sbf_archive.h"

#include <QCoreApplication>
#include <QString>

#include <numeric>

namespace SBFManager {
namespace {

QString labelText(const ArchiveDocument& document, std::uint32_t row)
{
    return sampleLabelText(document.label(row));
}

} // namespace

AddSamplesCommand::AddSamplesCommand(ArchiveDocument& document, std::uint32_t index, std::uint32_t count)
    : document_(document), index_(index), count_(count), labelsBefore_(document.labels()),
      currentBefore_(document.current())
{
    // The steps are no QObjects: their texts share one context.
    setText(count == 1 ? QCoreApplication::translate("SBFManager::UndoCommands", "Add %1")
                             .arg(sampleLabelText(index))
                       : QCoreApplication::translate("SBFManager::UndoCommands", "Add %1 Samples").arg(count));
    // The rows never showed the imported samples: the archive goes back to
    // what the rows show until redo puts them in.
    sbf::SbfArchive& archive = document.archive();
    added_.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k)
        added_.push_back(archive.extractSample(index));
}

void AddSamplesCommand::redo()
{
    document_.insertSamples(index_, std::move(added_), index_ + count_ - 1);
    added_.clear();
}

void AddSamplesCommand::undo()
{
    added_ = document_.takeSamples(index_, count_, labelsBefore_, currentBefore_);
}

ReplaceSampleCommand::ReplaceSampleCommand(ArchiveDocument& document, std::uint32_t row)
    : document_(document), row_(row), oldLabel_(document.label(row))
{
    setText(QCoreApplication::translate("SBFManager::UndoCommands", "Replace %1").arg(labelText(document, row)));
    // The import put the new sample at row + 1; it is pulled out so that redo can swap it into the
    // row's own place.
    other_ = document.archive().extractSample(row + 1);
}

void ReplaceSampleCommand::redo()
{
    // The new row is labelled by its position, as a freshly built row is.
    other_ = document_.replaceRow(row_, std::move(other_), row_);
}

void ReplaceSampleCommand::undo()
{
    other_ = document_.replaceRow(row_, std::move(other_), oldLabel_);
}

SetRateCommand::SetRateCommand(ArchiveDocument& document, std::uint32_t row, sbf::SampleEntry&& changed)
    : document_(document), row_(row), other_(std::move(changed))
{
    setText(QCoreApplication::translate("SBFManager::UndoCommands", "Set Rate of %1").arg(labelText(document, row)));
}

void SetRateCommand::redo()
{
    other_ = document_.replaceRow(row_, std::move(other_), document_.label(row_));
}

void SetRateCommand::undo()
{
    // The exchange is its own inverse: running it again gives back the entry that redo took.
    redo();
}

RebuildCommand::RebuildCommand(ArchiveDocument& document, std::shared_ptr<sbf::SbfArchive> rebuilt,
                               const QString& titleName)
    : document_(document), shownCurrent_(document.current())
{
    setText(QCoreApplication::translate("SBFManager::UndoCommands", "Rebuild from Folder"));
    held_.archive = std::move(rebuilt);
    held_.labels.resize(held_.archive->getSampleCount());
    // The rebuilt archive's rows are labelled by position, so 3 samples get labels 0, 1 and 2.
    std::iota(held_.labels.begin(), held_.labels.end(), std::uint32_t{0});
    if (!held_.labels.empty())
        rebuiltCurrent_ = 0;
    // Titled as after Open; never saved, so nameless until Save gives it one.
    held_.titleName = titleName;
}

void RebuildCommand::trade(std::optional<std::uint32_t> heldCurrentAfter)
{
    document_.trade(held_);
    // After the trade, held_ holds the side just swapped out, so it is given the current row that
    // side should show when traded back.
    held_.current = heldCurrentAfter;
}

void RebuildCommand::redo()
{
    held_.current = rebuiltCurrent_;
    trade(shownCurrent_);
}

void RebuildCommand::undo()
{
    held_.current = shownCurrent_;
    trade(rebuiltCurrent_);
}

} // namespace SBFManager
