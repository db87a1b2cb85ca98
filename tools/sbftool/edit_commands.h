#pragma once
// Commands that build or change an archive. Each works on the archive in
// memory through the model's own operations and saves it with the model's
// safe save, so a failure leaves every file as it was. outputPath is where
// the result goes: the archive itself unless -o names another file.
#include "command_line.h"
#include "tool_io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sbf::convert {
struct ConvertOptions;
}

namespace sbftool {

enum class Direction { Up, Down };

// inputs: WAV files and folders, in order.
int createArchive(const std::string& outputPath, const std::vector<std::string>& inputs, ToolIo& io);

// Inserts the files in order from position at (default: the end).
int addSamples(const std::string& archivePath, const std::vector<std::string>& wavPaths,
               std::optional<std::uint32_t> at, const std::string& outputPath, ToolIo& io);

// add, with --convert or without: any sound file converted with *conversion,
// or (null) WAV files as the editor takes them.
int addFiles(const std::string& archivePath, const std::vector<std::string>& paths, std::optional<std::uint32_t> at,
             const sbf::convert::ConvertOptions* conversion, const std::string& outputPath, ToolIo& io);

int replaceSample(const std::string& archivePath, std::uint32_t index, const std::string& wavPath,
                  const std::string& outputPath, ToolIo& io);

int removeSample(const std::string& archivePath, std::uint32_t index, const std::string& outputPath, ToolIo& io);

// Changes the rate sample index declares, and its byte rate with it; the
// audio bytes stay as they are.
int setSampleRate(const std::string& archivePath, std::uint32_t index, std::uint32_t rate,
                  const std::string& outputPath, ToolIo& io);
// Keeps only the audio of sample index from start to end seconds, in the
// sample's own format.
int trimSample(const std::string& archivePath, std::uint32_t index, double start, double end,
               const std::string& outputPath, ToolIo& io);
int moveSample(const std::string& archivePath, std::uint32_t index, Direction direction,
               const std::string& outputPath, ToolIo& io);

// add's --at INDEX into at, when given; false after reporting a usage error.
bool insertionOperand(const CommandSpec& spec, const Invocation& invocation, ToolIo& io,
                      std::optional<std::uint32_t>& at);

// The command table's runners for the editing commands.
int runCreate(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runAdd(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runReplace(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runRemove(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runMove(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runSetRate(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runTrim(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
