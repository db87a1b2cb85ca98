// sbftool patch apply of two mods onto the archive of about 512 MiB in 20,000
// samples, as a whole process the way a player runs it, against a durable
// copy of the result with dd (bs=4M conv=fsync) in the same run. The goal:
// at most 1.3 times the copy.
#include "big_archive.h"
#include "command_line.h"
#include "command_table.h"
#include "patch_commands.h"
#include "range_copy.h"
#include "sbf_archive.h"
#include "tool_io.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace sbfbench;

std::vector<std::uint8_t> newBlock(std::uint32_t size, std::uint8_t seed)
{
    // The block is 32 bytes of header plus size bytes of audio, rounded up to a multiple of 32
    // with zero padding; for example, size 26010 gives (26010 + 63) / 32 * 32 = 26048 bytes.
    std::vector<std::uint8_t> block((std::size_t{size} + 32 + 31) / 32 * 32, 0);
    const std::uint8_t header[16] = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
    std::copy(std::begin(header), std::end(header), block.begin());
    const char code[4] = {'d', 'a', 't', 'a'};
    std::copy(std::begin(code), std::end(code), block.begin() + 16);
    // The size goes into two 4-byte fields at offsets 20 and 28, lowest byte first.
    for (std::size_t byte = 0; byte < 4; ++byte) {
        block[20 + byte] = static_cast<std::uint8_t>(size >> (8 * byte));
        block[28 + byte] = static_cast<std::uint8_t>(size >> (8 * byte));
    }
    // Audio bytes stay within 0x10 to 0xEF, and the seed shifts the pattern so each added block
    // differs; for example, seed 10 starts at 0x1A.
    for (std::size_t i = 0; i < size; ++i)
        block[32 + i] = static_cast<std::uint8_t>(0x10 + (seed + i * 31) % 0xE0);
    return block;
}

// A mod of the big archive, saved as sbftool saves: the untouched blocks
// copied from the archive's file.
void writeMod(const std::string& archive, const std::string& path, bool first)
{
    sbf::FileSource file(archive);
    sbf::SbfArchive mod;
    // Only the headers are loaded. Every block the edits leave alone is later copied straight from
    // this file.
    if (mod.loadFile(file, sbf::LoadScope::headersOnly()) == 0)
        throw std::runtime_error("cannot load " + archive);
    if (first) {
        // Three voice lines replaced and one moved.
        for (const std::uint32_t index : {10u, 5000u, 15000u}) {
            // Removing and then adding at the same index replaces the sample in place, with sizes
            // 26010, 31000 and 41000.
            mod.removeSample(index);
            mod.addBlock(index, newBlock(26000 + index, static_cast<std::uint8_t>(index)));
        }
        mod.moveSampleDown(100);
    } else {
        // Two removed, two added.
        mod.removeSample(7001);
        // 7001 is removed before 7000, so both calls name samples by their indexes in the loaded
        // archive.
        mod.removeSample(7000);
        mod.addBlock(12000, newBlock(30000, 7));
        // An index equal to the sample count appends the block after the last sample.
        mod.addBlock(mod.getSampleCount(), newBlock(20000, 9));
    }
    // The copier reads untouched blocks from the still-open source, so file must stay alive until
    // saveFile returns.
    sbf::RangeCopier copier(file.fd());
    if (mod.saveFile(path, {}, copier) == 0)
        throw std::runtime_error("cannot write " + path);
}

// sbftool patch ARGS, in this process, through the tool's own parse.
int runPatch(const std::vector<std::string>& args, sbftool::ToolIo& io)
{
    const sbftool::CommandSpec& spec = *sbftool::findCommand("patch");
    const sbftool::ParsedArguments parsed = sbftool::parseArguments(spec, args);
    // A parse error is written to err and returns 2, which the callers treat as failure like any
    // nonzero status.
    if (!parsed.error.empty()) {
        io.err << parsed.error;
        return 2;
    }
    return sbftool::runPatch(spec, parsed.invocation, io);
}

void makePatch(const std::string& base, const std::string& mod, const std::string& patch)
{
    std::ostringstream out;
    std::ostringstream err;
    sbftool::ToolIo io{out, err, false};
    if (runPatch({"create", base, mod, patch}, io) != 0)
        throw std::runtime_error("patch create failed: " + err.str());
}

class BenchData {
public:
    // Builds the archive, two mods and a patch from each, then applies both patches once in
    // process, so dd has a result to copy and both timed rows know its size.
    BenchData()
    {
        root = makeScratchFolder("sbftool-patch-bench");
        archive = root + "/big.sbf";
        bytes = writeBigArchive(archive).bytes;
        for (const bool first : {true, false}) {
            const std::string mod = root + (first ? "/mod-a.sbf" : "/mod-b.sbf");
            patches.push_back(root + (first ? "/a.sbfpatch" : "/b.sbfpatch"));
            writeMod(archive, mod, first);
            makePatch(archive, mod, patches.back());
            // The mod is only needed to create its patch, so it is deleted to save disk space.
            fs::remove(mod);
        }
        result = root + "/result.sbf";
        std::ostringstream out;
        std::ostringstream err;
        sbftool::ToolIo io{out, err, false};
        if (runPatch({"apply", archive, patches[0], patches[1], "-o", result}, io) != 0)
            throw std::runtime_error("patch apply failed: " + err.str());
        // Both timed rows expect this size in the file they produce.
        resultBytes = fs::file_size(result);
    }
    ~BenchData()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing if removal fails.
        fs::remove_all(root, ec);
    }
    BenchData(const BenchData&) = delete;
    std::string context() const
    {
        return std::to_string(bytes) + " bytes, " + std::to_string(kSamples) + " samples; patches " +
               std::to_string(fs::file_size(patches[0])) + " and " + std::to_string(fs::file_size(patches[1])) +
               " bytes";
    }
    BenchData& operator=(const BenchData&) = delete;

    std::string root;
    std::string archive;
    std::vector<std::string> patches;
    std::string result;
    std::uint64_t bytes = 0;
    std::uint64_t resultBytes = 0;
};

BenchData* data = nullptr;

void BM_ApplyTwoPatchesProcess(benchmark::State& state)
{
    const std::string output = data->root + "/applied.sbf";
    // The same apply as the constructor's, but run through the sbftool executable, so process
    // start, parsing and the durable write are all timed.
    timeProgramIntoFile(state,
                        {SBFTOOL_PATH, "patch", "apply", data->archive, data->patches[0], data->patches[1], "-o", output},
                        output, data->resultBytes);
}

// Reference: a durable copy of the result, dd if=result.sbf of=copy.sbf bs=4M conv=fsync.
void BM_DdResultProcess(benchmark::State& state)
{
    // dd copies the in-process apply's result, so both rows write the same number of bytes.
    const std::string output = data->root + "/dd.sbf";
    timeProgramIntoFile(state, ddDurableCopy(data->result, output), output, data->resultBytes);
}

BENCHMARK(BM_ApplyTwoPatchesProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->SBF_MEDIAN_OF_NINE;
BENCHMARK(BM_DdResultProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->SBF_MEDIAN_OF_NINE;

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOn(argc, argv, data);
}
