#pragma once
// What the sbftool benchmarks share: the large archive they run on, written
// the same way each time, and the plain file operations their references use.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// One run per repetition and the median of nine: this machine's occasional
// slow runs (fresh memory, the shared disk) must not decide a comparison.
#define SBF_MEDIAN_OF_NINE Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)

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

// Whether a timed program's peak resident memory goes into "peak_MiB".
enum class Peak { Ignored, Measured };
// A program run once an iteration. Its output folder is removed after each
// run, untimed, so every run writes a fresh one; an output file is removed
// once, at the end, so later runs write over it as a user's would.
void timeProgramIntoFolder(benchmark::State& state, std::vector<std::string> args, const std::string& folder,
                           std::uint64_t bytes, Peak peak = Peak::Ignored);
void timeProgramIntoFile(benchmark::State& state, std::vector<std::string> args, const std::string& file,
                         std::uint64_t bytes, Peak peak = Peak::Ignored);
// dd's durable copy, the reference of every edit: bs=4M conv=fsync.
std::vector<std::string> ddDurableCopy(const std::string& from, const std::string& to);

// An sbftool command run in process through its table row, as the
// executable runs it; its exit status, with its error output in err.
int runTool(std::string_view name, std::vector<std::string> operands, std::ostringstream& err);
// The same once an iteration, skipping the benchmark when it fails.
void timeToolIntoFolder(benchmark::State& state, std::string_view name, std::vector<std::string> operands,
                        const std::string& folder, std::uint64_t bytes);
void timeToolIntoFile(benchmark::State& state, std::string_view name, std::vector<std::string> operands,
                      const std::string& file, std::uint64_t bytes);

// The main() of a benchmark over Data: the options parsed, Data built (it
// names what it holds in context()) and reachable through `global` while
// the benchmarks run. A Data that cannot be built ends the program with its
// reason.
template <class Data>
int runBenchmarksOn(int argc, char** argv, Data*& global)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        Data data;
        global = &data;
        benchmark::AddCustomContext("archive", data.context());
        benchmark::RunSpecifiedBenchmarks();
        global = nullptr;
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << '\n';
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace sbfbench
