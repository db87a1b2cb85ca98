#pragma once
// What the sbftool benchmarks share: the large archive they run on, written
// the same way each time, and the plain file operations their references use.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace sbfbench {

inline constexpr std::uint32_t kSamples = 20000;
inline constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

struct BigArchiveSize {
    std::uint64_t bytes = 0;    // the archive file
    std::uint64_t wavBytes = 0; // the WAV files export-all writes of it
};

// Writes about 511 MiB in kSamples noise-like samples, clean saved form, and,
// when wavFolder is not empty, the WAV file export-all writes for each there.
BigArchiveSize writeBigArchive(const std::string& path, const std::string& wavFolder = {});

// A fresh folder under the system's temporary folder; throws when it cannot.
std::string makeScratchFolder(const std::string& prefix);

void writeAll(int fd, const std::uint8_t* data, std::size_t length);
// Read and write through buffer, then fsync the copy when sync is set.
void copyFile(const std::string& from, const std::string& to, bool sync, std::vector<std::uint8_t>& buffer);
void removeFolder(const std::string& folder);

// The benchmark loops both sbftool benchmarks time: export-all in process
// into folder, and its reference, the same WAV files copied from wavFolder
// into folder followed by one `sync -f`. The folder is removed after each.
void timeExportAll(benchmark::State& state, const std::string& archive, const std::string& folder,
                   std::uint64_t wavBytes);
void timeCopyWavFilesThenSync(benchmark::State& state, const std::string& wavFolder, const std::string& folder,
                              std::uint64_t wavBytes);

// Marks the benchmark failed, with the command's error output.
void runChecked(benchmark::State& state, int status, const std::ostringstream& err);
// Runs a program to its end with its output thrown away.
void spawnChecked(benchmark::State& state, std::vector<std::string> args);
// The same, adding the program's peak resident memory to the "peak_MiB"
// counter (the largest over the runs), as time(1) reports it.
void spawnMeasured(benchmark::State& state, std::vector<std::string> args);

} // namespace sbfbench
