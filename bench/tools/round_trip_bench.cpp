// The modder's round trip on an archive of about 511 MiB in 20,000 samples:
// unpack and pack, run in process through the same functions as sbftool,
// against what a user compares them with. unpack: export-all (the same files
// without a manifest) and a copy of the same 20,000 WAV files followed by one
// `sync -f`. pack of an untouched folder: create from the same folder, and a
// durable copy of the archive's bytes. Each figure is the median of a few
// repetitions in one run.
#include "archive_folder.h"
#include "edit_commands.h"
#include "export_commands.h"
#include "folder_commands.h"
#include "sbf_archive.h"
#include "tool_io.h"
#include "usage.h"

#include <benchmark/benchmark.h>

#include <cerrno>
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
constexpr int kRepetitions = 3;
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

// Even sizes from 20,000 to 33,662 bytes: 26.8 KB on average, 511 MiB in all.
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

void removeFolder(const std::string& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void check(int status, const std::ostringstream& err)
{
    if (status != sbftool::kExitSuccess)
        throw std::runtime_error("command failed: " + err.str());
}

int runCommand(std::string_view name, std::vector<std::string> operands, std::ostringstream& err)
{
    std::ostringstream out;
    sbftool::ToolIo io{out, err, false};
    const sbftool::CommandSpec* spec = sbftool::findCommand(name);
    sbftool::Invocation invocation;
    invocation.operands = std::move(operands);
    return spec->run(*spec, invocation, io);
}

// The archive (noise-like audio, clean saved form) and the folder unpack
// makes of it, which pack and create read and the copy reference copies.
class RoundTripData {
public:
    RoundTripData()
    {
        std::string pattern = (fs::temp_directory_path() / "sbf-round-trip-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        archive = root + "/big.sbf";
        folder = root + "/unpacked";

        const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + archive);
        std::uint32_t state = 12345;
        std::vector<std::uint8_t> block;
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
            wavBytes += std::uint64_t{size} + 52;
        }
        ::close(fd);
        std::ostringstream err;
        check(runCommand("unpack", {archive, folder}, err), err);
    }
    ~RoundTripData() { removeFolder(root); }
    RoundTripData(const RoundTripData&) = delete;
    RoundTripData& operator=(const RoundTripData&) = delete;

    std::string scratch(const std::string& name) const { return root + "/" + name; }

    std::string root;
    std::string archive;
    std::string folder;
    std::uint64_t bytes = 0;
    std::uint64_t wavBytes = 0;
};

RoundTripData* data = nullptr;

void runChecked(benchmark::State& state, int status, const std::ostringstream& err)
{
    if (status != sbftool::kExitSuccess)
        state.SkipWithError(("command failed: " + err.str()).c_str());
}

void BM_Unpack(benchmark::State& state)
{
    const std::string folder = data->scratch("unpack-out");
    for (auto _ : state) {
        std::ostringstream err;
        runChecked(state, runCommand("unpack", {data->archive, folder}, err), err);
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->wavBytes));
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
    const std::string folder = data->scratch("export-out");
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
    if (sync && ::fsync(out) != 0)
        throw std::runtime_error("fsync failed");
    ::close(in);
    ::close(out);
}

void spawnChecked(benchmark::State& state, std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, &status, 0);
    if (status != 0)
        state.SkipWithError((args[0] + " failed").c_str());
}

// Reference for unpack: the same 20,000 WAV files copied, then one
// `sync -f` to have them on disk.
void BM_CopyWavFilesThenSync(benchmark::State& state)
{
    const std::string folder = data->scratch("copied");
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (auto _ : state) {
        fs::create_directory(folder);
        for (std::uint32_t i = 0; i < kSamples; ++i) {
            const std::string name = "/Sample " + std::to_string(i) + ".wav";
            copyFile(data->folder + name, folder + name, false, buffer);
        }
        spawnChecked(state, {"sync", "-f", folder});
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->wavBytes));
}

// Every file untouched: every block comes back from its file and manifest line.
void BM_Pack(benchmark::State& state)
{
    const std::string output = data->scratch("packed.sbf");
    for (auto _ : state) {
        std::ostringstream err;
        runChecked(state, runCommand("pack", {data->folder, output}, err), err);
    }
    std::error_code ec;
    fs::remove(output, ec);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

// Reference: create from the same folder (its WAV files in natural order).
void BM_Create(benchmark::State& state)
{
    const std::string output = data->scratch("created.sbf");
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        sbftool::ToolIo io{out, err, false};
        runChecked(state, sbftool::createArchive(output, {data->folder}, io), err);
    }
    std::error_code ec;
    fs::remove(output, ec);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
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

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RoundTripData bench;
    data = &bench;
    benchmark::AddCustomContext("archive", std::to_string(bench.bytes) + " bytes, " + std::to_string(kSamples) +
                                               " samples");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
