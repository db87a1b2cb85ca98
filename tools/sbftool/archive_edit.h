#pragma once
// The one way every command that changes an existing archive goes: lock,
// load, change, save.
#include "byte_source.h"
#include "sbf_archive.h"
#include "tool_io.h"

#include <functional>
#include <string>

namespace sbftool {

// A change to the loaded archive: kExitSuccess to have it saved, any other
// exit status to stop with and save nothing. It reports its own failures.
using ArchiveChange = std::function<int(sbf::SbfArchive& archive)>;
// The same, for a change that reads blocks the load left in the file.
using ArchiveFileChange = std::function<int(sbf::SbfArchive& archive, sbf::FileSource& file)>;

// An edit in place holds an exclusive lock from before the load until the
// saved file is in place, so that a concurrent edit waits and then reads
// the result; writing to another outputPath only needs the archive steady
// while it is read. The archive's file stays open until the save, which
// copies the blocks the load left there (scope: headers only, unless the
// change reads a block); a program replacing the file meanwhile leaves this
// one's copy as it was.
int editArchive(const std::string& archivePath, const std::string& outputPath, sbf::LoadScope scope, ToolIo& io,
                const ArchiveFileChange& change);
int editArchive(const std::string& archivePath, const std::string& outputPath, sbf::LoadScope scope, ToolIo& io,
                const ArchiveChange& change);

} // namespace sbftool
