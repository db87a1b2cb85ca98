// sbftool's bulk commands on an archive of about 512 MiB in 20,000 samples,
// run in process through the same functions as the executable, and move and
// unpack as whole processes. The references copy the same bytes with plain read/write
// calls: the archive as one file (and with dd), and as the same 20,000 WAV
// files export-all writes, followed by one sync of the file system.
#include "big_archive.h"
#include "edit_commands.h"
#include "export_commands.h"
#include "folder_commands.h"
#include "listing_commands.h"
#include "tool_io.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace sbfbench;

// The archive, and a folder of its samples as WAV files for create.
class BenchData {
public:
    BenchData()
    {
        root = makeScratchFolder("sbftool-bench");
        archive = root + "/big.sbf";
        wavFolder = root + "/wavs";

        const BigArchiveSize size = writeBigArchive(archive, wavFolder);
        bytes = size.bytes;
        wavBytes = size.wavBytes;
    }
    ~BenchData()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    BenchData(const BenchData&) = delete;
    BenchData& operator=(const BenchData&) = delete;

    std::string scratch(const std::string& name) const { return root + "/" + name; }
    std::string context() const
    {
        return std::to_string(bytes) + " bytes, " + std::to_string(kSamples) + " samples";
    }

    std::string root;
    std::string archive;
    std::string wavFolder;
    std::uint64_t bytes = 0;
    std::uint64_t wavBytes = 0;
};

BenchData* data = nullptr;

void BM_ExportAll(benchmark::State& state)
{
    timeExportAll(state, data->archive, data->scratch("exported"), data->wavBytes);
}

void BM_Create(benchmark::State& state)
{
    const std::string output = data->scratch("created.sbf");
    timeToolIntoFile(state, "create", {output, data->wavFolder}, output, data->bytes);
}

// Reference: the archive copied as one file.
void BM_CopyArchive(benchmark::State& state)
{
    const bool sync = state.range(0) != 0;
    const std::string output = data->scratch("copy.sbf");
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (auto _ : state)
        copyFile(data->archive, output, sync, buffer);
    std::error_code ec;
    fs::remove(output, ec);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

// Reference: the WAV folder copied file by file, as many files as export-all writes.
void BM_CopyWavFolder(benchmark::State& state)
{
    const bool sync = state.range(0) != 0;
    const std::string folder = data->scratch("copied");
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (auto _ : state) {
        fs::create_directory(folder);
        for (std::uint32_t i = 0; i < kSamples; ++i) {
            const std::string name = "/Sample " + std::to_string(i) + ".wav";
            copyFile(data->wavFolder + name, folder + name, sync, buffer);
        }
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->wavBytes));
}

// Reference for export-all: the same files copied, then one sync as
// `sync -f` does.
void BM_CopyWavFolderThenSync(benchmark::State& state)
{
    timeCopyWavFilesThenSync(state, data->wavFolder, data->scratch("copied"), data->wavBytes);
}

void BM_List(benchmark::State& state)
{
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        sbftool::ToolIo io{out, err, false};
        runChecked(state, sbftool::listArchive(data->archive, io), err);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

// Reference for list: reading the file once, as cat does.
void BM_ReadOnce(benchmark::State& state)
{
    std::vector<std::uint8_t> buffer(128 * 1024);
    for (auto _ : state) {
        const int fd = ::open(data->archive.c_str(), O_RDONLY | O_CLOEXEC);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

// What a user sees for one edit: the whole program, load and durable save.
void BM_MoveProcess(benchmark::State& state)
{
    const std::string output = data->scratch("moved.sbf");
    timeProgramIntoFile(state, {SBFTOOL_PATH, "move", data->archive, "0", "down", "-o", output}, output, data->bytes);
}

// unpack as a user runs it: every WAV file, the manifest with its digests.
// Its reference is export-all's: the same files copied, then one sync.
void BM_UnpackProcess(benchmark::State& state)
{
    const std::string folder = data->scratch("unpacked");
    timeProgramIntoFolder(state, {SBFTOOL_PATH, "unpack", data->archive, folder}, folder, data->wavBytes);
}

// Reference for move: dd if=big.sbf of=out.sbf bs=4M conv=fsync.
void BM_DdProcess(benchmark::State& state)
{
    const std::string output = data->scratch("dd.sbf");
    timeProgramIntoFile(state, ddDurableCopy(data->archive, output), output, data->bytes);
}

BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->UseRealTime()->SBF_MEDIAN_OF_NINE;
BENCHMARK(BM_UnpackProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->SBF_MEDIAN_OF_NINE;
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyArchive)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyWavFolder)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyWavFolderThenSync)->Unit(benchmark::kMillisecond)->UseRealTime()->SBF_MEDIAN_OF_NINE;
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ReadOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_MoveProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->SBF_MEDIAN_OF_NINE;
BENCHMARK(BM_DdProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->SBF_MEDIAN_OF_NINE;

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOn(argc, argv, data);
}
