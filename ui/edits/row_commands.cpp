#include "row_commands.h"

#include "model_text.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <utility>

namespace SBFManager {
namespace {

QString stepText(const char* oneRow, const char* severalRows, const ArchiveDocument& document,
                 const std::vector<std::uint32_t>& rows)
{
    // The steps are no QObjects: their texts share one context.
    if (rows.size() == 1)
        return QCoreApplication::translate("SBFManager::UndoCommands", oneRow)
            .arg(sampleLabelText(document.label(rows.front())));
    return QCoreApplication::translate("SBFManager::UndoCommands", severalRows).arg(rows.size());
}

bool holds(const std::vector<std::uint32_t>& rows, std::uint32_t row)
{
    return std::binary_search(rows.begin(), rows.end(), row);
}

// Where the row at `row` stands once each run of rows has moved one place:
// a moved row goes with its run, the row a run passes goes to its far end.
std::uint32_t movedTo(const std::vector<std::uint32_t>& rows, bool up, std::uint32_t row)
{
    if (holds(rows, row))
        return up ? row - 1 : row + 1;
    std::uint32_t end = row;
    if (up) {
        while (holds(rows, end + 1))
            ++end;
    } else {
        while (end > 0 && holds(rows, end - 1))
            --end;
    }
    return end;
}

} // namespace

RemoveRowsCommand::RemoveRowsCommand(ArchiveDocument& document, std::vector<std::uint32_t> rows)
    : document_(document), rows_(std::move(rows)), currentBefore_(document.current())
{
    setText(stepText(QT_TRANSLATE_NOOP("SBFManager::UndoCommands", "Remove %1"),
                     QT_TRANSLATE_NOOP("SBFManager::UndoCommands", "Remove %L1 Samples"), document, rows_));
    labels_.reserve(rows_.size());
    for (const std::uint32_t row : rows_)
        labels_.push_back(document.label(row));
    // Undo focuses the row focused before when it was among those removed.
    if (!currentBefore_ || !holds(rows_, *currentBefore_))
        currentBefore_ = rows_.front();
}

void RemoveRowsCommand::redo()
{
    // The row that follows the first one removed takes the focus, else the last.
    const std::uint32_t left = document_.sampleCount() - static_cast<std::uint32_t>(rows_.size());
    std::optional<std::uint32_t> next;
    if (left != 0)
        next = std::min(rows_.front(), left - 1);
    kept_ = document_.removeRows(rows_, next, next ? std::vector<std::uint32_t>{*next} : std::vector<std::uint32_t>{});
}

void RemoveRowsCommand::undo()
{
    document_.insertRows(rows_, std::move(kept_), labels_, currentBefore_, rows_);
    kept_.clear();
}

MoveRowsCommand::MoveRowsCommand(ArchiveDocument& document, std::vector<std::uint32_t> rows, bool up)
    : document_(document), up_(up), rows_(std::move(rows)), currentBefore_(document.current())
{
    setText(up ? stepText(QT_TRANSLATE_NOOP("SBFManager::UndoCommands", "Move Up %1"),
                          QT_TRANSLATE_NOOP("SBFManager::UndoCommands", "Move Up %L1 Samples"), document, rows_)
               : stepText(QT_TRANSLATE_NOOP("SBFManager::UndoCommands", "Move Down %1"),
                          QT_TRANSLATE_NOOP("SBFManager::UndoCommands", "Move Down %L1 Samples"), document,
                          rows_));
    movedRows_.reserve(rows_.size());
    for (const std::uint32_t row : rows_)
        movedRows_.push_back(up ? row - 1 : row + 1);
    if (currentBefore_)
        currentAfter_ = movedTo(rows_, up, *currentBefore_);
}

void MoveRowsCommand::redo()
{
    document_.moveRows(rows_, up_, currentAfter_, movedRows_);
}

void MoveRowsCommand::undo()
{
    document_.moveRows(movedRows_, !up_, currentBefore_, rows_);
}

} // namespace SBFManager
