/*
 * Decides when each editor command may run. A constant table pairs each EditorCommand with its
 * name and a rule over a CommandContext. editorCommands hands the whole table out, and isEnabled
 * finds a command's row by the enum's number and calls its rule. A compile-time check keeps the
 * rows in enum order, so that lookup always lands on the command's own row.
 */
#include "editor_commands.h"

#include <cstddef>
#include <iterator>

namespace SBFManager {
namespace {

bool oneRow(const CommandContext& c)
{
    return c.rows.size() == 1;
}

bool anyRow(const CommandContext& c)
{
    return !c.rows.empty();
}

// A new sample goes after the one selected row, or into an empty list.
bool insertion(const CommandContext& c)
{
    return c.rows.size() == 1 || c.rowCount == 0;
}

// A block at the list's top cannot go up, nor one at its end down.
bool moveUp(const CommandContext& c)
{
    // Rows are ascending, so only the first can sit at the top: with rows {0, 3}, up is refused
    // because row 0 cannot rise. A sorted or filtered list turns both moves off.
    return c.fileOrder && !c.rows.empty() && c.rows.front() > 0;
}

bool moveDown(const CommandContext& c)
{
    // With rowCount 5 and rows {2, 4}, 4 + 1 is not below 5, so down is refused.
    return c.fileOrder && !c.rows.empty() && c.rows.back() + 1 < c.rowCount;
}

bool anySample(const CommandContext& c)
{
    return c.rowCount != 0;
}

constexpr EditorCommandRow kCommands[] = {
    {EditorCommand::Play, "play", oneRow},
    {EditorCommand::Add, "add", insertion},
    {EditorCommand::ImportAudio, "import-audio", insertion},
    {EditorCommand::Replace, "replace", oneRow},
    {EditorCommand::ReplaceWithAudio, "replace-with-audio", oneRow},
    {EditorCommand::Remove, "remove", anyRow},
    {EditorCommand::MoveUp, "move-up", moveUp},
    {EditorCommand::MoveDown, "move-down", moveDown},
    {EditorCommand::SetRate, "set-rate", oneRow},
    {EditorCommand::Export, "export", anyRow},
    {EditorCommand::ExportAll, "export-all", anySample},
    {EditorCommand::Properties, "properties", oneRow},
    {EditorCommand::CopyOffset, "copy-offset", oneRow},
};

constexpr bool inCommandOrder()
{
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        if (static_cast<std::size_t>(kCommands[i].command) != i)
            return false;
    }
    return true;
}
static_assert(inCommandOrder(), "isEnabled finds a command's row by its number");

} // namespace

std::span<const EditorCommandRow> editorCommands()
{
    return kCommands;
}

bool isEnabled(EditorCommand command, const CommandContext& context)
{
    const EditorCommandRow& row = kCommands[static_cast<std::size_t>(command)];
    return row.enabled(context);
}

} // namespace SBFManager
