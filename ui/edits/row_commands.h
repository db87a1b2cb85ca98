#pragma once
// Remove and the moves, on every selected row at once: one undo step each,
// named with its count ("Remove 12 Samples"), or with the row's label when
// there is one row. Undo gives back the archive and the selection exactly.
#include "archive_document.h"

#include "sbf_archive.h"

#include <QUndoCommand>

#include <cstdint>
#include <optional>
#include <vector>

namespace SBFManager {

class RemoveRowsCommand : public QUndoCommand {
public:
    // rows: ascending, each once.
    RemoveRowsCommand(ArchiveDocument& document, std::vector<std::uint32_t> rows);
    void redo() override;
    void undo() override;

private:
    ArchiveDocument& document_;
    std::vector<std::uint32_t> rows_;
    std::vector<std::uint32_t> labels_;
    std::optional<std::uint32_t> currentBefore_;
    // The removed samples' blocks, kept without a copy while the step is done.
    std::vector<sbf::SampleEntry> kept_;
};

// Each run of the selected rows one place up or down, as a block; the
// selection and the focus go with their rows.
class MoveRowsCommand : public QUndoCommand {
public:
    // rows: ascending, each once; none may leave the list.
    MoveRowsCommand(ArchiveDocument& document, std::vector<std::uint32_t> rows, bool up);
    void redo() override;
    void undo() override;

private:
    ArchiveDocument& document_;
    bool up_;
    std::vector<std::uint32_t> rows_;
    std::vector<std::uint32_t> movedRows_;
    std::optional<std::uint32_t> currentBefore_;
    std::optional<std::uint32_t> currentAfter_;
};

} // namespace SBFManager
