/*
 * Builds the large test archive from a fixed seed, and optionally the WAV file for each sample,
 * then supplies the loops that time an external program or an in-process sbftool command against
 * its reference. writeBigArchive streams each block straight to the file and reuses two buffers,
 * so memory stays near one sample's size. Spawned programs go through spawnWaiting, which discards
 * their output and returns the raw wait status; spawnMeasured wraps them in time(1) to read their
 * peak memory. Output folders are removed, untimed, after each iteration, while output files are
 * removed once at the end.
 */
#include "big_archive.h"

#include "command_table.h"
#include "export_commands.h"
#include "tool_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace sbfbench {
namespace {

namespace fs = std::filesystem;

// Little-endian stores, independent of the host's byte order.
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
    // index * 7919 stays below 2^32 for every index under kSamples (at most about 158 million).
    // Example: index 1 gives 2 * (10000 + 7919 % 6832) = 2 * 11087 = 22,174.
    return 2 * (10000 + (index * 7919u) % 6832u);
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    writeAll(fd, bytes.data(), bytes.size());
    ::close(fd);
}

} // namespace

BigArchiveSize writeBigArchive(const std::string& path, const std::string& wavFolder)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    if (!wavFolder.empty())
        fs::create_directories(wavFolder);
    BigArchiveSize written;
    // A fixed LCG seed makes the archive identical on every run.
    std::uint32_t state = 12345;
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> wav;
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        const std::uint32_t size = sampleSize(i);
        // Payload plus the 32-byte header, rounded up to a multiple of 32. Example: size 20,002
        // gives (20,034 + 31) / 32 * 32 = 20,064. assign zeroes the padding.
        block.assign((std::size_t{size} + 32 + 31) / 32 * 32, 0);
        std::uint8_t* h = block.data();
        // Bytes 0 to 15 use the layout of a WAV fmt chunk body; the WAV copy below reuses them
        // unchanged.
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
            // Each byte falls in 0x10 to 0xEF, since (state >> 24) % 0xE0 is below 0xE0.
            h[32 + b] = static_cast<std::uint8_t>(0x10 + (state >> 24) % 0xE0);
        }
        std::memcpy(h + 24, h + 32, 4);
        writeAll(fd, block.data(), block.size());
        written.bytes += block.size();
        // Each WAV file is 52 bytes longer than its payload, matching the wav buffer below.
        written.wavBytes += std::uint64_t{size} + 52;
        if (wavFolder.empty())
            continue;
        wav.assign(std::size_t{size} + 52, 0);
        std::memcpy(wav.data(), "RIFF", 4);
        // The RIFF length excludes the first 8 bytes: (size + 52) - 8.
        put32(wav.data() + 4, size + 44);
        std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
        put32(wav.data() + 16, 16);
        // Copies the fmt body together with "data" from the header, which gives bytes 20 to 39 of
        // the WAV.
        std::memcpy(wav.data() + 20, h, 20);
        // The length word at h + 28 and the payload that follows it become the WAV's data size and
        // samples.
        std::memcpy(wav.data() + 40, h + 28, std::size_t{size} + 4);
        writeFile(wavFolder + "/Sample " + std::to_string(i) + ".wav", wav);
    }
    ::close(fd);
    return written;
}

std::string makeScratchFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in pattern's buffer, so the returned string names the created
    // folder.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeAll(int fd, const std::uint8_t* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        // Unlike the model benchmark, a failed write throws instead of ending the process.
        if (n <= 0)
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void copyFile(const std::string& from, const std::string& to, bool sync, std::vector<std::uint8_t>& buffer)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // O_TRUNC lets a copy overwrite an earlier one of the same name.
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
    // The WAV reference passes false here and then relies on a single sync -f for the whole
    // folder.
    if (sync && ::fsync(out) != 0)
        throw std::runtime_error("fsync failed");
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
    // Only the tool's success code counts; the captured error output goes into the skip message.
    if (status != sbftool::kExitSuccess)
        state.SkipWithError(("command failed: " + err.str()).c_str());
}

namespace {

// Runs args to its end, output thrown away; the exit status, and its usage.
int spawnWaiting(std::vector<std::string> args, struct rusage& usage)
{
    // args is taken by value, so data() yields writable buffers that live until the spawn has
    // finished.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to /dev/null, so its output costs no terminal time.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Stays -1 when the spawn fails; otherwise it is the raw wait status, so any non-zero value
    // means a failure or a signal.
    int status = -1;
    // posix_spawnp looks argv[0] up on PATH.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        ::wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

} // namespace

void spawnChecked(benchmark::State& state, std::vector<std::string> args)
{
    struct rusage usage {};
    const std::string name = args[0];
    if (spawnWaiting(std::move(args), usage) != 0)
        state.SkipWithError((name + " failed").c_str());
}

void spawnMeasured(benchmark::State& state, std::vector<std::string> args)
{
    // Through time(1): a program started straight from this one would count
    // this process's memory as its own from the moment it replaces the copy.
    char report[] = "/tmp/sbf-bench-peak-XXXXXX";
    const int fd = ::mkstemp(report);
    if (fd < 0) {
        state.SkipWithError("cannot make a temporary file");
        return;
    }
    ::close(fd);
    const std::string name = args[0];
    // time -f %M -o writes the child's peak resident size in kilobytes to report.
    args.insert(args.begin(), {"time", "-f", "%M", "-o", report});
    struct rusage usage {};
    if (spawnWaiting(std::move(args), usage) != 0)
        state.SkipWithError((name + " failed").c_str());
    std::ifstream in(report);
    // Stays 0 if time wrote nothing.
    double kib = 0;
    in >> kib;
    ::unlink(report);
    auto& counter = state.counters["peak_MiB"];
    // Keeps the largest peak seen over the runs; a counter that did not exist yet starts at 0.
    counter = std::max(static_cast<double>(counter), kib / 1024.0);
}

namespace {

void spawnAs(benchmark::State& state, std::vector<std::string> args, Peak peak)
{
    if (peak == Peak::Measured)
        spawnMeasured(state, std::move(args));
    else
        spawnChecked(state, std::move(args));
}

void removeFile(const std::string& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

} // namespace

void timeProgramIntoFolder(benchmark::State& state, std::vector<std::string> args, const std::string& folder,
                           std::uint64_t bytes, Peak peak)
{
    for (auto _ : state) {
        // args is copied on every iteration, because spawnAs takes it by value.
        spawnAs(state, args, peak);
        state.PauseTiming();
        // Removed while timing is paused, so each run writes into a missing folder.
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void timeProgramIntoFile(benchmark::State& state, std::vector<std::string> args, const std::string& file,
                         std::uint64_t bytes, Peak peak)
{
    for (auto _ : state)
        spawnAs(state, args, peak);
    removeFile(file);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

std::vector<std::string> ddDurableCopy(const std::string& from, const std::string& to)
{
    // conv=fsync flushes the output file before dd exits.
    return {"dd", "if=" + from, "of=" + to, "bs=4M", "conv=fsync"};
}

int runTool(std::string_view name, std::vector<std::string> operands, std::ostringstream& err)
{
    std::ostringstream out;
    // Standard output is captured and discarded; err receives the command's error output.
    sbftool::ToolIo io{out, err, false};
    const sbftool::CommandSpec* spec = sbftool::findCommand(name);
    sbftool::Invocation invocation;
    invocation.operands = std::move(operands);
    // The command runs through the same table entry the executable uses.
    return spec->run(*spec, invocation, io);
}

void timeToolIntoFolder(benchmark::State& state, std::string_view name, std::vector<std::string> operands,
                        const std::string& folder, std::uint64_t bytes)
{
    for (auto _ : state) {
        std::ostringstream err;
        runChecked(state, runTool(name, operands, err), err);
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void timeToolIntoFile(benchmark::State& state, std::string_view name, std::vector<std::string> operands,
                      const std::string& file, std::uint64_t bytes)
{
    for (auto _ : state) {
        std::ostringstream err;
        runChecked(state, runTool(name, operands, err), err);
    }
    removeFile(file);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void timeExportAll(benchmark::State& state, const std::string& archive, const std::string& folder,
                   std::uint64_t wavBytes)
{
    timeToolIntoFolder(state, "export-all", {archive, folder}, folder, wavBytes);
}

void timeCopyWavFilesThenSync(benchmark::State& state, const std::string& wavFolder, const std::string& folder,
                              std::uint64_t wavBytes)
{
    // One buffer of kCopyChunk bytes serves every copy in every iteration.
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (auto _ : state) {
        fs::create_directory(folder);
        for (std::uint32_t i = 0; i < kSamples; ++i) {
            const std::string name = "/Sample " + std::to_string(i) + ".wav";
            // The copies are not synced one by one; the single sync -f below flushes the
            // filesystem that holds the folder.
            copyFile(wavFolder + name, folder + name, false, buffer);
        }
        spawnChecked(state, {"sync", "-f", folder});
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
    // Counted as the WAV files' total bytes, the same amount export-all writes, so the two rates
    // compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wavBytes));
}

} // namespace sbfbench
