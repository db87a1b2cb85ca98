// A game's sound folder as a workspace: 200 archives of 1,000 synthesised
// samples each (200,000 in all), indexed by sbftool as a user runs it.
//   FirstIndex        index into a fresh database, with its peak memory,
//   ListEachArchive   against its reference: list --hash --loudness run over
//                     every archive one after another (the same digests and
//                     loudness), in the same run;
//   SecondIndex       nothing changed;
//   OneChanged        one archive rewritten, against list of that archive;
//   Search*, Dupes*   in process on an open index (warm) and as a whole
//                     process with --no-update.
// The audio bytes per sample are set by SBF_WORKSPACE_SAMPLE_BYTES (default
// 10,240: about 2 GiB in all); the sample count stays 200,000 so that the
// search and dupes figures hold at any size.
#include "big_archive.h"
#include "byte_order.h"
#include "sample_header.h"
#include "workspace_index.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sbfbench;

constexpr int kArchives = 200;
constexpr int kSamplesPerArchive = 1000;

std::size_t sampleBytes()
{
    if (const char* text = std::getenv("SBF_WORKSPACE_SAMPLE_BYTES"))
        return std::max<std::size_t>(64, std::strtoull(text, nullptr, 10) & ~std::size_t{1});
    return 10240;
}

// One block: a 16-bit mono tone of its own pitch, level and length (about
// the given bytes on average), the header as the editor writes it.
void appendTone(std::vector<std::uint8_t>& out, std::mt19937& random, std::size_t averageBytes)
{
    std::uniform_real_distribution<double> pitch(80.0, 4000.0), level(0.02, 0.95);
    std::uniform_int_distribution<std::size_t> length(averageBytes / 4, averageBytes * 7 / 4);
    const std::uint32_t rates[] = {11025, 22050, 44100};
    const std::uint32_t rate = rates[random() % 3];
    const std::size_t frames = length(random) / 2;
    const double step = 2.0 * M_PI * pitch(random) / rate;
    const double amplitude = level(random) * 32767.0;

    const std::uint32_t size = static_cast<std::uint32_t>(frames * 2);
    const std::size_t at = out.size();
    out.resize(at + *sbf::blockLength(size), 0);
    std::span<std::uint8_t> block(out.data() + at, out.size() - at);
    for (std::size_t i = 0; i < frames; ++i)
        sbf::writeU16(block, 32 + i * 2,
                      static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(amplitude * std::sin(step * i)))));
    sbf::SampleHeader header;
    header.format = {1, 1, rate, rate * 2, 2, 16};
    header.chunkCode = sbf::kCodeData;
    header.chunkLength = size;
    header.chunkWord = sbf::readU32(block, 32);
    header.size = size;
    header.writeTo(block.first<sbf::kSampleHeaderSize>());
}

struct WorkspaceData {
    std::string root, folder, index;
    std::vector<std::string> archives;
    std::uint64_t bytes = 0;

    WorkspaceData()
    {
        root = makeScratchFolder("sbf-workspace-bench");
        folder = root + "/sounds";
        index = root + "/index.sqlite";
        std::mt19937 random(36);
        std::vector<std::uint8_t> copy; // a block seen earlier, stored again elsewhere
        for (int a = 0; a < kArchives; ++a) {
            const std::string name = folder + "/area" + std::to_string(a / 20) + "/bank" + std::to_string(a) + ".sbf";
            fs::create_directories(fs::path(name).parent_path());
            std::vector<std::uint8_t> bytesOut;
            for (int s = 0; s < kSamplesPerArchive; ++s) {
                // One sample in fifty is a copy of an earlier one: the duplicates a game ships.
                if (s % 50 == 49 && !copy.empty()) {
                    bytesOut.insert(bytesOut.end(), copy.begin(), copy.end());
                    continue;
                }
                const std::size_t at = bytesOut.size();
                appendTone(bytesOut, random, sampleBytes());
                if (s % 50 == 7)
                    copy.assign(bytesOut.begin() + static_cast<std::ptrdiff_t>(at), bytesOut.end());
            }
            std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytesOut.data()),
                                                        static_cast<std::streamsize>(bytesOut.size()));
            archives.push_back(name);
            bytes += bytesOut.size();
        }
        std::ostringstream err;
        sbf::workspace::WorkspaceIndex(folder, {index, false}).update();
    }
    ~WorkspaceData() { removeFolder(root); }

    std::string context() const
    {
        return std::to_string(kArchives) + " archives, " + std::to_string(kArchives * kSamplesPerArchive) +
               " samples, " + std::to_string(bytes >> 20) + " MiB";
    }
};

WorkspaceData* data = nullptr;

void removeIndex(const std::string& file)
{
    for (const char* ending : {"", "-wal", "-shm"})
        fs::remove(file + ending);
}

void BM_FirstIndex(benchmark::State& state)
{
    const std::string fresh = data->root + "/fresh.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        removeIndex(fresh);
        state.ResumeTiming();
        spawnMeasured(state, {SBFTOOL_PATH, "index", data->folder, "--index", fresh});
    }
    removeIndex(fresh);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

void BM_ListEachArchive(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& archive : data->archives)
            spawnMeasured(state, {SBFTOOL_PATH, "list", archive, "--hash", "--loudness"});
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->bytes));
}

void BM_SecondIndex(benchmark::State& state)
{
    for (auto _ : state)
        spawnChecked(state, {SBFTOOL_PATH, "index", data->folder, "--index", data->index});
}

void BM_OneChanged(benchmark::State& state)
{
    const std::string& archive = data->archives[100];
    for (auto _ : state) {
        state.PauseTiming();
        // A new inode with the same bytes: read again, as any change would be.
        fs::copy_file(archive, archive + ".new", fs::copy_options::overwrite_existing);
        fs::rename(archive + ".new", archive);
        state.ResumeTiming();
        spawnChecked(state, {SBFTOOL_PATH, "index", data->folder, "--index", data->index});
    }
}

void BM_ListOneArchive(benchmark::State& state)
{
    for (auto _ : state)
        spawnChecked(state, {SBFTOOL_PATH, "list", data->archives[100], "--hash", "--loudness"});
}

sbf::workspace::SearchQuery queryFor(int which)
{
    sbf::workspace::SearchQuery query;
    if (which == 0) {
        query.label = "Sample 12";
    } else if (which == 1) {
        query.duration = {0.4, 0.45};
        query.loudness = {-20.0, -10.0};
    } else {
        query.rate = 11025;
        query.peak = {-3.0, 0.0};
    }
    return query;
}

void BM_SearchWarm(benchmark::State& state)
{
    sbf::workspace::WorkspaceIndex index(data->folder, {data->index, true});
    std::size_t rows = 0;
    for (auto _ : state)
        rows = index.search(queryFor(static_cast<int>(state.range(0)))).size();
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SearchProcess(benchmark::State& state)
{
    const std::vector<std::vector<std::string>> filters = {
        {"--label", "Sample 12"},
        {"--duration", "0.4-0.45", "--loudness", "-20--10"},
        {"--rate", "11025", "--peak", "-3-0"}};
    std::vector<std::string> args = {SBFTOOL_PATH, "search", data->folder, "--no-update", "--index", data->index,
                                     "--format", "tsv"};
    const auto& filter = filters[static_cast<std::size_t>(state.range(0))];
    args.insert(args.end(), filter.begin(), filter.end());
    for (auto _ : state)
        spawnChecked(state, args);
}

void BM_DupesWarm(benchmark::State& state)
{
    sbf::workspace::WorkspaceIndex index(data->folder, {data->index, true});
    std::size_t groups = 0;
    for (auto _ : state)
        groups = index.duplicates().size();
    state.counters["groups"] = static_cast<double>(groups);
}

void BM_DupesProcess(benchmark::State& state)
{
    for (auto _ : state)
        spawnChecked(state,
                     {SBFTOOL_PATH, "dupes", data->folder, "--no-update", "--index", data->index, "--format", "json"});
}

BENCHMARK(BM_FirstIndex)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListEachArchive)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SecondIndex)->SBF_MEDIAN_OF_NINE->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneChanged)->SBF_MEDIAN_OF_NINE->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListOneArchive)->SBF_MEDIAN_OF_NINE->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchWarm)->DenseRange(0, 2)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchProcess)->DenseRange(0, 2)->SBF_MEDIAN_OF_NINE->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DupesWarm)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DupesProcess)->SBF_MEDIAN_OF_NINE->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOn(argc, argv, data);
}
