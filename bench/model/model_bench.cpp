// Load and save of a large archive and the resynchronising scan, each next
// to the reference a user compares with: a durable copy of the same bytes.
#include "sample_header.h"
#include "sbf_archive.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The environment handed on to the child that posix_spawn starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
// Target size of the main archive; the generator stops just short of it.
constexpr std::uint64_t kArchiveBytes = 512 * kMiB;
constexpr std::uint64_t kJunkBytes = 64 * kMiB;

// Setup and reference steps use this: any failed system call prints errno's message and ends the
// whole run, rather than timing a broken file.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::perror(what);
        std::exit(1);
    }
}

void writeAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    // write may accept fewer bytes than asked, so the loop advances and retries; a return of 0 or
    // -1 counts as failure.
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        check(n > 0, "write");
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> readWhole(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "open");
    struct stat st {};
    check(::fstat(fd, &st) == 0, "fstat");
    // The buffer is sized from fstat, so a read that returns 0 before the buffer is full, as when
    // the file has shrunk, ends the run.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        check(n > 0, "read");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return out;
}

void appendBlock(std::vector<std::uint8_t>& out, std::uint32_t size, std::mt19937& rng)
{
    const std::size_t start = out.size();
    // resize zero-fills, so a tail shorter than a whole word, which the loop below skips, stays
    // zero.
    out.resize(start + *sbf::blockLength(size));
    const std::span<std::uint8_t> b(out.data() + start, out.size() - start);
    sbf::SampleHeader header;
    header.format = {sbf::kFormatTagPcm, 1, 22050, 44100, 2, 16};
    header.chunkCode = sbf::kCodeData;
    header.chunkLength = header.size = size;
    header.writeTo(b.first<sbf::kSampleHeaderSize>());
    // The loop starts at byte 32 and fills whole 4-byte words only.
    for (std::size_t i = 32; i + 4 <= b.size(); i += 4)
        sbf::writeU32(b, i, static_cast<std::uint32_t>(rng()));
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create");
    writeAll(fd, bytes.data(), bytes.size());
    // fsync puts the file on disk before any timing starts, so no benchmark pays for flushing
    // setup data.
    check(::fsync(fd) == 0, "fsync");
    ::close(fd);
}

// The test files, made once per run in a temporary folder that goes with it.
struct BenchFiles {
    fs::path dir;
    // Each entry is a full path inside dir, set by the constructor.
    std::string archive;   // ~512 MiB, ~20,000 samples back to back
    std::string junk;       // 64 MiB of random bytes without a marker, then one block
    std::string nearMisses; // the same with 01 00 02 00 repeated as the junk
    std::string smallBlocks; // 32 MiB of the smallest blocks there are (64 bytes)
    // Number of blocks appended to archive; BM_Load checks the loaded count against it.
    std::uint32_t samples = 0;

    BenchFiles()
    {
        std::string templ = (fs::temp_directory_path() / "sbf-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in templ's buffer in place, so templ then holds the created
        // folder's name.
        check(::mkdtemp(templ.data()) != nullptr, "mkdtemp");
        dir = templ;
        archive = (dir / "archive.sbf").string();
        junk = (dir / "junk.sbf").string();
        nearMisses = (dir / "near-misses.sbf").string();
        smallBlocks = (dir / "small-blocks.sbf").string();

        // A fixed seed makes every run build byte-identical files.
        std::mt19937 rng(42);
        std::vector<std::uint8_t> bytes;
        // The extra MiB covers the block that takes the buffer past the loop's bound, so the
        // vector does not reallocate and copy hundreds of MiB.
        bytes.reserve(kArchiveBytes + kMiB);
        // Sizes spread around the mean that gives 20,000 samples in 512 MiB.
        std::uniform_int_distribution<std::uint32_t> size(1000, 52000);
        // Mean size (1000 + 52000) / 2 = 26,500 bytes gives 536,870,912 / 26,500 ≈ 20,260 blocks
        // before header overhead. The loop stops once within 60,000 bytes of the target.
        while (bytes.size() < kArchiveBytes - 60000) {
            appendBlock(bytes, size(rng), rng);
            ++samples;
        }
        writeFile(archive, bytes);

        // Reuses the archive's buffer; assign zeroes it and shrinks it to 64 MiB.
        bytes.assign(kJunkBytes, 0);
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
            sbf::writeU32(bytes, i, static_cast<std::uint32_t>(rng()));
        // Break every marker the random bytes happen to hold.
        for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
            // The step is one byte, so markers at unaligned offsets are caught too. Overwriting
            // the first byte is enough to break each one.
            if (sbf::readU32(bytes, i) == sbf::kBlockMarker)
                bytes[i] = 0xAA;
        }
        // One real block after the junk, so the scan has to cross all 64 MiB before loadResync can
        // find exactly one sample.
        appendBlock(bytes, 1000, rng);
        writeFile(junk, bytes);

        // The hardest junk for the marker search: near-misses at every other
        // byte, as in two-channel headers or quiet 16-bit audio.
        for (std::size_t i = 0; i + 4 <= kJunkBytes; i += 4)
            sbf::writeU32(bytes, i, 0x00020001);
        writeFile(nearMisses, bytes);

        bytes.clear();
        // Example: 32 MiB / 64 bytes = 524,288 blocks of 2 payload bytes each.
        while (bytes.size() < 32 * kMiB)
            appendBlock(bytes, 2, rng);
        writeFile(smallBlocks, bytes);
    }
    ~BenchFiles()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        fs::remove_all(dir, ec);
    }
};

BenchFiles& files()
{
    // Built on first call and destroyed at program exit, which removes the folder; main calls it
    // before any timing.
    static BenchFiles f;
    return f;
}

std::uint64_t fileSize(const std::string& path)
{
    return static_cast<std::uint64_t>(fs::file_size(path));
}

// The reference for loading and saving: the file copied durably, as a
// careful cp would (read, write to a new file, fsync, rename, fsync the
// folder).
void durableCopy(benchmark::State& state, const std::string& path)
{
    const std::uint64_t size = fileSize(path);
    const std::string target = (files().dir / "copy.bin").string();
    const std::string temp = (files().dir / ".copy.bin.tmp").string();
    std::vector<std::uint8_t> buffer(4 * kMiB);
    for (auto _ : state) {
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // O_EXCL fails if the temporary file already exists; the rename below frees the name again
        // for the next iteration.
        const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        check(in >= 0 && out >= 0, "open");
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            check(n >= 0, "read");
            if (n == 0)
                break;
            writeAll(out, buffer.data(), static_cast<std::size_t>(n));
        }
        check(::fsync(out) == 0, "fsync");
        ::close(out);
        ::close(in);
        check(::rename(temp.c_str(), target.c_str()) == 0, "rename");
        // Syncing the folder makes the rename itself durable, not just the file's data.
        const int dirFd = ::open(files().dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Bytes per iteration are the source file's size.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    fs::remove(target);
}

// Peak resident memory of loading the file in a fresh process, above what
// that process held before (kB from /proc/self/status).
std::uint64_t statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind(field, 0) == 0 is a prefix test. strtoull skips the spaces before the number and
        // stops at " kB". The result is 0 when the field is absent.
        if (line.rfind(field, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return 0;
}

double peakLoadMiB(const std::string& path)
{
    const std::string out = (files().dir / "peak.txt").string();
    // The child is this same executable, found through /proc/self/exe, so the load runs in a
    // process that holds none of the benchmark's own buffers.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string flag = "--peak-load";
    std::vector<char*> argv = {self.data(), flag.data(), const_cast<char*>(path.c_str()),
                               const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    // The arguments match the check in main: exactly four, with --peak-load first.
    check(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0, "posix_spawn");
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(out);
    // If the file cannot be read, kib stays 0.
    double kib = 0;
    in >> kib;
    return kib / 1024.0;
}

int peakLoadChild(const char* path, const char* out)
{
    // The resident size before loading is subtracted, so only the growth caused by loadFile is
    // reported.
    const std::uint64_t before = statusKiB("VmRSS:");
    sbf::SbfArchive archive;
    if (archive.loadFile(path) != -1)
        return 1;
    // VmHWM is the process's peak resident size. Example: 3,000 kB before and a peak of 540,000 kB
    // write 537,000.
    const std::uint64_t peak = statusKiB("VmHWM:");
    std::ofstream(out) << (peak - before);
    return 0;
}

void BM_DurableCopy(benchmark::State& state)
{
    durableCopy(state, files().archive);
}

void BM_Load(benchmark::State& state)
{
    const std::uint64_t size = fileSize(files().archive);
    for (auto _ : state) {
        sbf::SbfArchive archive;
        // The benchmark treats -1 as success; any other result, or a wrong sample count, marks the
        // run failed.
        if (archive.loadFile(files().archive) != -1 || archive.getSampleCount() != files().samples)
            state.SkipWithError("load failed");
        state.PauseTiming(); // freeing the memory is not part of loading
        archive.clearSamples();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.counters["samples"] = files().samples;
    state.counters["archive_MiB"] = static_cast<double>(size) / kMiB;
    // Measured once after the timed loop, in a child process.
    const double peak = peakLoadMiB(files().archive);
    state.counters["peak_MiB"] = peak;
    // Example: a 530 MiB peak for a 512 MiB archive reports 18, the memory used beyond the file's
    // own bytes.
    state.counters["peak_over_archive_MiB"] = peak - static_cast<double>(size) / kMiB;
}

// Bookkeeping per sample against the bytes of the file: a header every 64
// bytes is the worst case.
void BM_LoadSmallBlocks(benchmark::State& state)
{
    const std::uint64_t size = fileSize(files().smallBlocks);
    for (auto _ : state) {
        sbf::SbfArchive archive;
        if (archive.loadFile(files().smallBlocks) != -1)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    const double peak = peakLoadMiB(files().smallBlocks);
    state.counters["archive_MiB"] = static_cast<double>(size) / kMiB;
    state.counters["peak_MiB"] = peak;
    // A ratio rather than a difference: 64 MiB of peak for 32 MiB of blocks gives 2.
    state.counters["peak_per_archive"] = peak / (static_cast<double>(size) / kMiB);
}

// The reference for saving: the same bytes from memory into a new
// file, flushed and renamed into place as saveFile does.
void BM_PlainWrite(benchmark::State& state)
{
    // Read once before the loop, so only the write, fsync, rename and folder sync are timed.
    const std::vector<std::uint8_t> bytes = readWhole(files().archive);
    const std::string target = (files().dir / "plain.bin").string();
    const std::string temp = (files().dir / ".plain.bin.tmp").string();
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        check(fd >= 0, "create");
        writeAll(fd, bytes.data(), bytes.size());
        check(::fsync(fd) == 0, "fsync");
        ::close(fd);
        check(::rename(temp.c_str(), target.c_str()) == 0, "rename");
        const int dirFd = ::open(files().dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dirFd);
        ::close(dirFd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    fs::remove(target);
}

void BM_Save(benchmark::State& state)
{
    sbf::SbfArchive archive;
    // Loaded once outside the loop; each iteration writes the same samples over the same target.
    if (archive.loadFile(files().archive) != -1)
        state.SkipWithError("load failed");
    const std::string target = (files().dir / "saved.sbf").string();
    std::int64_t written = 0;
    for (auto _ : state) {
        written = archive.saveFile(target);
        if (written <= 0)
            state.SkipWithError("save failed");
    }
    // written holds the last iteration's return value, taken as the size of every save.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * written);
    fs::remove(target);
}

// What a user sees for an edit: load, then save as a new file.
void BM_LoadAndSave(benchmark::State& state)
{
    const std::string target = (files().dir / "saved.sbf").string();
    std::int64_t written = 0;
    for (auto _ : state) {
        sbf::SbfArchive archive;
        if (archive.loadFile(files().archive) != -1)
            state.SkipWithError("load failed");
        written = archive.saveFile(target);
        if (written <= 0)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * written);
    fs::remove(target);
}

void BM_DurableCopyJunk(benchmark::State& state)
{
    durableCopy(state, files().junk);
}

void loadResync(benchmark::State& state, const std::string& path)
{
    const std::uint64_t size = fileSize(path);
    for (auto _ : state) {
        sbf::SbfArchive archive;
        // Both junk files end in exactly one real block, so exactly one sample must come back.
        if (archive.loadFile(path) != -1 || archive.getSampleCount() != 1)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void BM_LoadResync(benchmark::State& state)
{
    loadResync(state, files().junk);
}

void BM_LoadResyncNearMisses(benchmark::State& state)
{
    loadResync(state, files().nearMisses);
}

// Every row of the list asks for its offset: each query is O(1).
void BM_OffsetsOfAllRows(benchmark::State& state)
{
    sbf::SbfArchive archive;
    if (archive.loadFile(files().archive) != -1)
        state.SkipWithError("load failed");
    for (auto _ : state) {
        archive.getOffsets();
        std::uint64_t sum = 0;
        // getSampleCount is called again on every pass of the loop.
        for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i)
            sum += archive.getSampleOffset(i);
        // Using the sum keeps the compiler from removing the queries as dead code.
        benchmark::DoNotOptimize(sum);
    }
    // One item is one row's offset query.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * archive.getSampleCount());
}

// Real time, because file I/O and fsync mostly wait off the CPU, and CPU time would hide that.
BENCHMARK(BM_DurableCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_LoadSmallBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DurableCopyJunk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadResync)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadResyncNearMisses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// A fast in-memory loop, so the default settings are enough.
BENCHMARK(BM_OffsetsOfAllRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The peak-memory child is routed here before benchmark::Initialize, so it never runs or
    // registers any timing.
    if (argc == 4 && std::strcmp(argv[1], "--peak-load") == 0)
        return peakLoadChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    // The files are built here, outside every timed region.
    files(); // made before any timing; the writes also warm the page cache
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
