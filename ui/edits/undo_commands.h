#pragma once
// The edits of the sample list, one undo command each, all built one way: the
// constructor prepares (and holds any imported samples), redo() makes the edit,
// the first time too, and undo() takes it back. No block is ever copied: a
// removed or replaced sample's block stays with its command.
#include "archive_document.h"

#include "sbf_archive.h"

#include <QUndoCommand>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace SBFManager {

// Samples an import has just put in at index (Add, Import Audio, a drop):
// the command takes them into its keeping and redo puts them back.
class AddSamplesCommand : public QUndoCommand {
public:
    AddSamplesCommand(ArchiveDocument& document, std::uint32_t index, std::uint32_t count);
    void redo() override;
    void undo() override;

private:
    ArchiveDocument& document_;
    std::uint32_t index_;
    std::uint32_t count_;
    std::vector<std::uint32_t> labelsBefore_;
    std::optional<std::uint32_t> currentBefore_;
    std::vector<sbf::SampleEntry> added_;
};

// A new sample an import has just put in after the row's: it takes the
// row's place; the old sample stays with the command.
class ReplaceSampleCommand : public QUndoCommand {
public:
    ReplaceSampleCommand(ArchiveDocument& document, std::uint32_t row);
    void redo() override;
    void undo() override;

private:
    ArchiveDocument& document_;
    std::uint32_t row_;
    std::uint32_t oldLabel_;
    sbf::SampleEntry other_;
};

// The rate a sample declares, its audio untouched; the row keeps its label.
class SetRateCommand : public QUndoCommand {
public:
    // changed: the row's sample with the new rate, in an entry of its own.
    SetRateCommand(ArchiveDocument& document, std::uint32_t row, sbf::SampleEntry&& changed);
    void redo() override;
    void undo() override;

private:
    ArchiveDocument& document_;
    std::uint32_t row_;
    sbf::SampleEntry other_;
};

// An archive built from a folder takes the shown one's place; undo trades them back.
class RebuildCommand : public QUndoCommand {
public:
    RebuildCommand(ArchiveDocument& document, std::shared_ptr<sbf::SbfArchive> rebuilt, const QString& titleName);
    void redo() override;
    void undo() override;

private:
    void trade(std::optional<std::uint32_t> heldCurrentAfter);

    ArchiveDocument& document_;
    ArchiveDocument::Shown held_;
    // Each side's current sample is the one it had when the step was made.
    std::optional<std::uint32_t> rebuiltCurrent_;
    std::optional<std::uint32_t> shownCurrent_;
};

} // namespace SBFManager
