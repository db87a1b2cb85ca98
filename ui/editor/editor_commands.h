#pragma once
// The editor's commands on rows, and when each may run: a function of the
// document's rows and the rows acted on, never of the widgets that start it.
#include <cstdint>
#include <span>
#include <string_view>

namespace SBFManager {

enum class EditorCommand {
    Play,
    Add,
    ImportAudio,
    Replace,
    ReplaceWithAudio,
    Remove,
    MoveUp,
    MoveDown,
    SetRate,
    Export,
    ExportAll,
    Properties,
    CopyOffset,
};

// What the rules read.
struct CommandContext {
    std::uint32_t rowCount = 0;
    // The rows acted on, ascending.
    std::span<const std::uint32_t> rows;
    // The list shows the file's order, neither sorted nor filtered: the
    // moves act on that order.
    bool fileOrder = true;
};

struct EditorCommandRow {
    EditorCommand command;
    std::string_view name;
    bool (*enabled)(const CommandContext& context);
};

// One row per command, in the order of EditorCommand.
std::span<const EditorCommandRow> editorCommands();
bool isEnabled(EditorCommand command, const CommandContext& context);

} // namespace SBFManager
