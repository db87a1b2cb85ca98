#pragma once
// Loading, saving and writing files on behalf of the commands, each failure
// reported on stderr as "sbftool: TEXT: FILE[: REASON]" with the editor's
// text where it has one.
#include "range_copy.h"
#include "sbf_archive.h"
#include "tool_io.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace sbftool {

void reportError(std::ostream& err, std::string_view text, std::string_view file, std::string_view reason = {});
// "not enough memory" when errno says a model call failed for want of it,
// else empty: the reason for a refusal that gives none of its own.
std::string_view memoryShortage();

// On failure says why the file could not be read (missing, a folder, where
// the walk stopped) after the editor's "Error Loading SBF File".
bool loadArchive(sbf::SbfArchive& archive, const std::string& path, std::ostream& err,
                 sbf::LoadScope scope = sbf::LoadScope::everything());
// The same from a file the caller keeps open, to copy blocks from later.
bool loadArchive(sbf::SbfArchive& archive, sbf::FileSource& file, const std::string& path, std::ostream& err,
                 sbf::LoadScope scope);
void reportLoadFailure(const std::string& path, const sbf::LoadFailure& failure, std::ostream& err);
// The archive's file ended inside the block of entry after its headers were read.
void reportSourceChanged(const std::string& path, const sbf::SampleEntry& entry, std::ostream& err);

// Refuses an empty archive as the editor does, and one too large for any
// reader, before any file is touched. A signal that comes before the saved
// file is in place abandons it ("interrupted; nothing saved"); one that comes
// after is forgotten, since the edit is done.
bool saveArchive(const sbf::SbfArchive& archive, const std::string& path, std::ostream& err);
// Why an archive of that many bytes cannot be saved.
std::string tooLargeReason(std::uint64_t length);
// A save that failed with errno `error`: interrupted, or why the target
// could not be written.
void reportSaveFailure(const std::string& path, int error, std::ostream& err);
// As above, copying the blocks a headers-only load left in sourcePath from
// it; a file that shrank since the load is reported as a failed load.
bool saveArchive(const sbf::SbfArchive& archive, const std::string& path, std::ostream& err,
                 sbf::RangeCopier* blocksFrom, const std::string& sourcePath);
// An edit command's save: nothing when a signal has already come, the
// "saving" line where progress is shown; returns the exit status.
int saveEdited(const sbf::SbfArchive& archive, const std::string& outputPath, ToolIo& io,
               sbf::RangeCopier* blocksFrom = nullptr, const std::string& sourcePath = {});

// The sample's export image into path.
bool exportSampleFile(const sbf::SbfArchive& archive, std::uint32_t index, const std::string& path,
                      std::ostream& err);

// index must name a sample (below the count); says so when it does not.
bool requireSampleIndex(const sbf::SbfArchive& archive, std::uint32_t index, const std::string& archivePath,
                        std::ostream& err);

} // namespace sbftool
