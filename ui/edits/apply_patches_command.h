#pragma once
// Patches applied to the shown archive as one step. Built as the other edits:
// the constructor prepares (copies the patches' new blocks), redo() puts the
// result in place, the first time too, and undo() puts every sample back
// where it was. The samples the patches remove or replace stay with the step.
#include "archive_document.h"

#include "archive_patch.h"
#include "sbf_archive.h"

#include <QUndoCommand>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace SBFManager {

class ApplyPatchesCommand : public QUndoCommand {
public:
    // order: the result, as executePlan gives it for the document's samples.
    ApplyPatchesCommand(ArchiveDocument& document, std::span<const sbf::ArchivePatch> patches,
                        std::vector<sbf::ResultItem> order);
    // False when memory ran out copying the new blocks: the step must not be pushed.
    bool ready() const { return ready_; }
    void redo() override;
    void undo() override;

private:
    void apply(std::vector<sbf::SampleEntry>& entries);
    void takeBack(std::vector<sbf::SampleEntry>& entries);

    ArchiveDocument& document_;
    std::vector<sbf::ResultItem> order_;
    std::uint32_t countBefore_;
    std::vector<std::uint32_t> labelsBefore_;
    std::optional<std::uint32_t> currentBefore_;
    std::optional<std::uint32_t> currentAfter_;
    // The patches' blocks while undone; the samples left out while done.
    std::vector<sbf::SampleEntry> added_;
    std::vector<std::uint32_t> leftOutIndexes_;
    std::vector<sbf::SampleEntry> leftOut_;
    // Room for either list, taken up front: rearranging must not fail.
    std::vector<sbf::SampleEntry> slots_;
    bool ready_ = false;
};

} // namespace SBFManager
