// sbftool's bulk commands on an archive of about 512 MiB in 20,000 samples,
// run in process through the same functions as the executable, and move and
// unpack as whole processes. The references copy the same bytes with plain read/write
// calls: the archive as one file (and with dd), and as the same 20,000 WAV
// files export-all writes, followed by one sync of the file system.
#include "edit_commands.h"
#include "export_commands.h"
#include "folder_commands.h"
#include "listing_commands.h"
#include "usage.h"
#include "tool_io.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSamples = 20000;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Even sizes from 20,000 to 33,662 bytes: 26.8 KB on average.
std::uint32_t sampleSize(std::uint32_t index)
{
    return 2 * (10000 + (index * 7919u) % 6832u);
}

void writeAll(int fd, const std::uint8_t* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0)
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    writeAll(fd, bytes.data(), bytes.size());
    ::close(fd);
}

// The archive, and a folder of its samples as WAV files for create.
class BenchData {
public:
    BenchData()
    {
        std::string pattern = (fs::temp_directory_path() / "sbftool-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        archive = root + "/big.sbf";
        wavFolder = root + "/wavs";
        fs::create_directory(wavFolder);

        const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::uint32_t state = 12345;
        std::vector<std::uint8_t> block;
        std::vector<std::uint8_t> wav;
        for (std::uint32_t i = 0; i < kSamples; ++i) {
            const std::uint32_t size = sampleSize(i);
            block.assign((std::size_t{size} + 32 + 31) / 32 * 32, 0);
            std::uint8_t* h = block.data();
            put16(h, 1);
            put16(h + 2, 1);
            put32(h + 4, 22050);
            put32(h + 8, 44100);
            put16(h + 12, 2);
            put16(h + 14, 16);
            std::memcpy(h + 16, "data", 4);
            put32(h + 20, size);
            put32(h + 28, size);
            for (std::uint32_t b = 0; b < size; ++b) {
                state = state * 1664525u + 1013904223u;
                h[32 + b] = static_cast<std::uint8_t>(0x10 + (state >> 24) % 0xE0);
            }
            std::memcpy(h + 24, h + 32, 4);
            writeAll(fd, block.data(), block.size());
            bytes += block.size();

            // The WAV file export-all writes for this sample.
            wav.assign(std::size_t{size} + 52, 0);
            std::memcpy(wav.data(), "RIFF", 4);
            put32(wav.data() + 4, size + 44);
            std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
            put32(wav.data() + 16, 16);
            std::memcpy(wav.data() + 20, h, 20);
            std::memcpy(wav.data() + 40, h + 28, std::size_t{size} + 4);
            writeFile(wavFolder + "/Sample " + std::to_string(i) + ".wav", wav);
            wavBytes += wav.size();
        }
        ::close(fd);
    }
    ~BenchData()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    BenchData(const BenchData&) = delete;
    BenchData& operator=(const BenchData&) = delete;

    std::string scratch(const std::string& name) const { return root + "/" + name; }

    std::string root;
    std::string archive;
    std::string wavFolder;
    std::uint64_t bytes = 0;
    std::uint64_t wavBytes = 0;
};

BenchData* data = nullptr;

void copyFile(const std::string& from, const std::string& to, bool sync, std::vector<std::uint8_t>& buffer)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        throw std::runtime_error("cannot copy " + from);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0)
            throw std::runtime_error("read failed");
        if (n == 0)
            break;
        writeAll(out, buffer.data(), static_cast<std::size_t>(n));
    }
    if (sync)
        ::fsync(out);
    ::close(in);
    ::close(out);
}

void removeFolder(const std::string& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void runChecked(benchmark::State& state, int status, const std::ostringstream& err)
{
    if (status != sbftool::kExitSuccess)
        state.SkipWithError(("command failed: " + err.str()).c_str());
}

void BM_ExportAll(benchmark::State& state)
{
    const std::string folder = data->scratch("exported");
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        sbftool::ToolIo io{out, err, false};
        runChecked(state, sbftool::exportAll(data->archive, folder, io), err);
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->wavBytes));
}

void BM_Create(benchmark::State& state)
{
    const std::string output = data->scratch("created.sbf");
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        sbftool::ToolIo io{out, err, false};
        runChecked(state, sbftool::createArchive(output, {data->wavFolder}, io), err);
    }
    std::error_code ec;
    fs::remove(output, ec);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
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

// Runs a program to its end with its output thrown away.
void spawnChecked(benchmark::State& state, std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0)
        state.SkipWithError((args[0] + " failed").c_str());
}

// Reference for export-all: the same files copied, then one sync as
// `sync -f` does.
void BM_CopyWavFolderThenSync(benchmark::State& state)
{
    const std::string folder = data->scratch("copied");
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (auto _ : state) {
        fs::create_directory(folder);
        for (std::uint32_t i = 0; i < kSamples; ++i) {
            const std::string name = "/Sample " + std::to_string(i) + ".wav";
            copyFile(data->wavFolder + name, folder + name, false, buffer);
        }
        spawnChecked(state, {"sync", "-f", folder});
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->wavBytes));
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
    for (auto _ : state)
        spawnChecked(state, {SBFTOOL_PATH, "move", data->archive, "0", "down", "-o", output});
    std::error_code ec;
    fs::remove(output, ec);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

// unpack as a user runs it: every WAV file, the manifest with its digests.
// Its reference is export-all's: the same files copied, then one sync.
void BM_UnpackProcess(benchmark::State& state)
{
    const std::string folder = data->scratch("unpacked");
    for (auto _ : state) {
        spawnChecked(state, {SBFTOOL_PATH, "unpack", data->archive, folder});
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->wavBytes));
}

// Reference for move: dd if=big.sbf of=out.sbf bs=4M conv=fsync.
void BM_DdProcess(benchmark::State& state)
{
    const std::string output = data->scratch("dd.sbf");
    for (auto _ : state)
        spawnChecked(state, {"dd", "if=" + data->archive, "of=" + output, "bs=4M", "conv=fsync"});
    std::error_code ec;
    fs::remove(output, ec);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

// One run per repetition and the median of nine: this machine's occasional
// slow runs (fresh memory, the shared disk) must not decide the comparison.
#define SBF_MEDIAN_OF_NINE Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchData bench;
    data = &bench;
    benchmark::AddCustomContext("archive", std::to_string(bench.bytes) + " bytes, " + std::to_string(kSamples) +
                                               " samples");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
