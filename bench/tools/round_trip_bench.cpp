// The modder's round trip on an archive of about 511 MiB in 20,000 samples:
// unpack and pack, run in process through the same functions as sbftool,
// against what a user compares them with. unpack: export-all (the same files
// without a manifest) and a copy of the same 20,000 WAV files followed by one
// `sync -f`. pack of an untouched folder: create from the same folder, and a
// durable copy of the archive's bytes. diff of the archive against a copy
// with one sample changed: reading both files once. Each figure is the
// median of a few repetitions in one run. The *Process rows run sbftool as a
// user does, side by side with their references, and report each program's
// peak resident memory (peak_MiB): create's and pack's stay the same
// whatever the archive's size.
#include "archive_folder.h"
#include "big_archive.h"
#include "edit_commands.h"
#include "export_commands.h"
#include "folder_commands.h"
#include "sbf_archive.h"
#include "tool_io.h"
#include "command_table.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace sbfbench;

constexpr int kRepetitions = 3;

void check(int status, const std::ostringstream& err)
{
    if (status != sbftool::kExitSuccess)
        throw std::runtime_error("command failed: " + err.str());
}

// The archive (noise-like audio, clean saved form) and the folder unpack
// makes of it, which pack and create read and the copy reference copies.
class RoundTripData {
public:
    RoundTripData()
    {
        root = makeScratchFolder("sbf-round-trip-bench");
        archive = root + "/big.sbf";
        folder = root + "/unpacked";
        const BigArchiveSize size = writeBigArchive(archive);
        bytes = size.bytes;
        wavBytes = size.wavBytes;
        std::ostringstream err;
        check(runTool("unpack", {archive, folder}, err), err);
    }
    ~RoundTripData() { removeFolder(root); }
    RoundTripData(const RoundTripData&) = delete;
    RoundTripData& operator=(const RoundTripData&) = delete;

    std::string scratch(const std::string& name) const { return root + "/" + name; }
    std::string context() const
    {
        return std::to_string(bytes) + " bytes, " + std::to_string(kSamples) + " samples";
    }

    std::string root;
    std::string archive;
    std::string folder;
    std::uint64_t bytes = 0;
    std::uint64_t wavBytes = 0;
};

RoundTripData* data = nullptr;

void BM_Unpack(benchmark::State& state)
{
    const std::string folder = data->scratch("unpack-out");
    timeToolIntoFolder(state, "unpack", {data->archive, folder}, folder, data->wavBytes);
}

// What recording each sample's loudness in the manifest costs: the same
// load and unpack with the manifest's loudness column left out.
void BM_UnpackWithoutLoudness(benchmark::State& state)
{
    const std::string folder = data->scratch("unpack-out");
    for (auto _ : state) {
        sbf::SbfArchive archive;
        if (archive.loadFile(data->archive) != -1 || !sbf::unpackArchive(archive, folder).ok)
            state.SkipWithError("unpack failed");
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->wavBytes));
}

// Reference: the same files without a manifest.
void BM_ExportAll(benchmark::State& state)
{
    timeExportAll(state, data->archive, data->scratch("export-out"), data->wavBytes);
}

// Reference for unpack: the same 20,000 WAV files copied, then one
// `sync -f` to have them on disk.
void BM_CopyWavFilesThenSync(benchmark::State& state)
{
    timeCopyWavFilesThenSync(state, data->folder, data->scratch("copied"), data->wavBytes);
}

// Every file untouched: every block comes back from its file and manifest line.
void BM_Pack(benchmark::State& state)
{
    const std::string output = data->scratch("packed.sbf");
    timeToolIntoFile(state, "pack", {data->folder, output}, output, data->bytes);
}

// Reference: create from the same folder (its WAV files in natural order).
void BM_Create(benchmark::State& state)
{
    const std::string output = data->scratch("created.sbf");
    timeToolIntoFile(state, "create", {output, data->folder}, output, data->bytes);
}

// Reference: a durable copy of the archive's bytes.
void BM_CopyArchiveDurably(benchmark::State& state)
{
    const std::string output = data->scratch("copy.sbf");
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (auto _ : state)
        copyFile(data->archive, output, true, buffer);
    std::error_code ec;
    fs::remove(output, ec);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

// The archive and a copy of it with one byte of the middle sample's audio
// changed, made once.
const std::string& changedCopy()
{
    static const std::string path = [] {
        const std::string copy = data->scratch("changed.sbf");
        std::vector<std::uint8_t> buffer(kCopyChunk);
        copyFile(data->archive, copy, false, buffer);
        sbf::SbfArchive archive;
        if (archive.loadFile(copy, sbf::LoadScope::headersOnly()) == 0)
            throw std::runtime_error("cannot load the copy");
        const std::uint64_t at = archive.sample(kSamples / 2)->sourceOffset + 40;
        const int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
        std::uint8_t byte = 0;
        if (fd < 0 || ::pread(fd, &byte, 1, static_cast<off_t>(at)) != 1)
            throw std::runtime_error("cannot read the copy");
        byte ^= 0x5A;
        if (::pwrite(fd, &byte, 1, static_cast<off_t>(at)) != 1)
            throw std::runtime_error("cannot change the copy");
        ::close(fd);
        return copy;
    }();
    return path;
}

void BM_Diff(benchmark::State& state)
{
    const std::string& changed = changedCopy();
    for (auto _ : state) {
        std::ostringstream err;
        // 1: the archives differ, as they do here.
        if (runTool("diff", {data->archive, changed}, err) != 1)
            state.SkipWithError(("diff failed: " + err.str()).c_str());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(data->bytes));
}

// Reference for diff: both files read once through one buffer.
void BM_ReadBothFiles(benchmark::State& state)
{
    const std::string& changed = changedCopy();
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (auto _ : state) {
        for (const std::string& path : {data->archive, changed}) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ssize_t n = 0;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
                benchmark::DoNotOptimize(buffer.data());
            ::close(fd);
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(data->bytes));
}

// As whole processes: unpack against export-all, pack of the untouched
// folder against create from the same folder.
void BM_UnpackProcess(benchmark::State& state)
{
    const std::string folder = data->scratch("unpack-process");
    timeProgramIntoFolder(state, {SBFTOOL_PATH, "unpack", data->archive, folder}, folder, data->wavBytes, Peak::Measured);
}

void BM_ExportAllProcess(benchmark::State& state)
{
    const std::string folder = data->scratch("export-process");
    timeProgramIntoFolder(state, {SBFTOOL_PATH, "export-all", data->archive, folder}, folder, data->wavBytes,
                          Peak::Measured);
}

void BM_PackProcess(benchmark::State& state)
{
    const std::string output = data->scratch("pack-process.sbf");
    timeProgramIntoFile(state, {SBFTOOL_PATH, "pack", data->folder, output}, output, data->bytes, Peak::Measured);
}

void BM_CreateProcess(benchmark::State& state)
{
    const std::string output = data->scratch("create-process.sbf");
    timeProgramIntoFile(state, {SBFTOOL_PATH, "create", output, data->folder}, output, data->bytes, Peak::Measured);
}

#define ROUND_TRIP_BENCHMARK(name)                                                                            \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepetitions) \
        ->ReportAggregatesOnly(true)

ROUND_TRIP_BENCHMARK(BM_Unpack);
ROUND_TRIP_BENCHMARK(BM_UnpackWithoutLoudness);
ROUND_TRIP_BENCHMARK(BM_ExportAll);
ROUND_TRIP_BENCHMARK(BM_CopyWavFilesThenSync);
ROUND_TRIP_BENCHMARK(BM_Pack);
ROUND_TRIP_BENCHMARK(BM_Create);
ROUND_TRIP_BENCHMARK(BM_CopyArchiveDurably);
ROUND_TRIP_BENCHMARK(BM_Diff);
ROUND_TRIP_BENCHMARK(BM_ReadBothFiles);
ROUND_TRIP_BENCHMARK(BM_UnpackProcess);
ROUND_TRIP_BENCHMARK(BM_ExportAllProcess);
ROUND_TRIP_BENCHMARK(BM_PackProcess);
ROUND_TRIP_BENCHMARK(BM_CreateProcess);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOn(argc, argv, data);
}
