#pragma once
// Unpacking an archive into a folder of WAV files with a manifest, and packing
// such a folder back: untouched files give back their blocks byte for byte,
// edited ones are imported, and the manifest's order is the archive's.
#include "folder_manifest.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace sbf {

class ByteSource;
class RangeCopier;
class SbfArchive;

struct FolderResult {
    bool ok = false;
    bool cancelled = false;
    // What went wrong in the editor's words where it has them ("Error
    // Importing Sample"), else plainly; file and line say where.
    std::string message;
    std::string file;
    std::size_t line = 0;
    std::string reason;
    // Files written (unpack) or samples taken (pack) before it stopped.
    std::uint32_t done = 0;
    // Unpack from an archive's file: it ended inside the block at this
    // offset, shorter than when its headers were read.
    bool sourceChanged = false;
    std::uint64_t changedAt = 0;
    // Pack into a file: writing or saving it failed with this errno, the
    // target left as it was.
    bool saveFailed = false;
    int saveError = 0;
};

// "MESSAGE: FILE[, line N][: REASON]", as both front ends show it.
std::string describe(const FolderResult& result);

// Called from the calling thread with the count done so far; false cancels.
using FolderProgress = std::function<bool(std::uint32_t done, std::uint32_t total)>;

// Measures a sample's integrated loudness (LUFS) from its export image, for
// the manifest; nullopt when it cannot be measured. Called from several
// threads at once. The model measures no sound itself.
using ImageLoudness = std::function<std::optional<double>(std::span<const std::uint8_t> wavImage)>;

// The file name (with its .wav) of the sample at index, from the caller's
// labels; names must be distinct plain file names. Called from several
// threads at once.
using SampleFileName = std::function<std::string(std::uint32_t index)>;

// Writes "Sample N.wav" for every sample (or the names fileName gives), each byte for byte what export
// writes, and the manifest. The folder is created when missing; one that holds
// files but no manifest is refused. The folder argument and the links under
// it are followed only where the kernel's protected_symlinks rule would
// follow them; links named "Sample N.wav" or like the manifest are replaced.
// The old manifest is replaced first by one that pack refuses, the new one
// put in place after the last file, so a run that stops part way can be
// repeated and is never packed; every WAV file there is whole. Files the new
// manifest does not name are left as they are (pack never reads them). The
// folder is locked (flock) for the whole run; a folder another unpack or a
// pack holds is refused. With
// loudness, the manifest records each sample's loudness as well. The files
// are put in place in batches, each flushed to disk at once. An archive
// loaded headers-only needs source, a copier over its file still open, to
// read and copy the blocks from. The manifest lists the files in the
// archive's order whatever their names, so pack rebuilds that order.
FolderResult unpackArchive(const SbfArchive& archive, const std::string& folder, const FolderProgress& progress = {},
                           const ImageLoudness& loudness = {}, RangeCopier* source = nullptr,
                           const SampleFileName& fileName = {});

// Takes a file whose digest no longer matches: inserts it at index and returns
// addSample's result; on a refusal it may say why in reason. The default
// imports the file strictly. source is the file, open, read only as needed.
using ChangedFileImport =
    std::function<std::int32_t(SbfArchive& archive, std::uint32_t index, const std::string& path,
                               ByteSource& source, const ManifestEntry& entry, std::string& reason)>;

// Builds into, which is cleared first, from the folder's manifest. On failure
// into is left empty. Checks come before reads: the manifest's version line
// before the rest of it, the total past what an archive can hold (from the
// files' lengths, and their headers where those leave it in doubt) before
// any audio, a large file's shape before reading it whole for its digest.
// Holds the folder's lock shared: a folder an unpack
// is writing is refused. Running out of memory is a failure naming the file
// and line, never an exception.
FolderResult packFolder(const std::string& folder, SbfArchive& into, const FolderProgress& progress = {},
                        const ChangedFileImport& importChanged = {});

// As packFolder, each block written to target as soon as it is ready
// rather than held, untouched files' audio copied from them inside the
// kernel: memory stays the same whatever the folder holds. The target is
// opened only once the first block is ready, so every refusal packFolder
// makes before reading audio still comes before anything is written, and
// replaced as saveFile replaces it, stillWanted asked last. A file changed
// while it was copied is a failure naming it. Not for targets written as a
// stream: a refusal half way would leave half an archive there.
FolderResult packFolderToFile(const std::string& folder, const std::string& target,
                              const FolderProgress& progress = {}, const ChangedFileImport& importChanged = {},
                              const std::function<bool()>& stillWanted = {});

// What unpack refuses: an existing folder that holds files but no manifest.
// Empty when the folder may be used.
std::string unpackFolderProblem(const std::string& folder);

} // namespace sbf
