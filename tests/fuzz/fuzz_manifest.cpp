// Parses arbitrary text as a folder manifest: it either parses, and then
// writing it out and parsing again gives the same entries, or it fails with a
// line inside the text and no entries.
#include "folder_manifest.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Seeds are kept as byte vectors because that is the form the custom mutator copies into the
// fuzzer's buffer.
std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

const std::vector<std::vector<std::uint8_t>>& seeds()
{
    // The first seed covers a header line, a field comment, entries with eight tab-separated
    // fields, an escaped byte in a chunk code, a CRLF line end, a bare file name with no fields,
    // and a ninth field given as a number or as a dash. The second seed covers a blank line, an
    // empty comment and a bare name.
    static const std::vector<std::vector<std::uint8_t>> kSeeds = {
        bytesOf("sbf-folder 1\n# file\trate\tcode\tlength\tword\thead\tfill\tsha256\n"
                "Sample 0.wav\t22050\tdata\t100\t0xdeadbeef\t-\t-\t" + std::string(64, 'a') + "\n"
                "Sample 1.wav\t8000\tcue\\x20\t7\t0x00000001\t01020304\t" + std::string(62, 'f') + "\t" +
                std::string(64, '0') + "\r\n"
                "new.wav\n"
                "Sample 2.wav\t11025\tdata\t9\t0x00000000\t-\t-\t" + std::string(64, 'b') + "\t-23.57\n"
                "Sample 3.wav\t11025\tdata\t9\t0x00000000\t-\t-\t" + std::string(64, 'c') + "\t-\n"),
        bytesOf("sbf-folder 1\n\n#\nx\n"),
    };
    // Built once per process, although the mutator asks for the seeds on every call.
    return kSeeds;
}

// The four-iterator std::equal returns false when the lengths differ. An entry without original
// fields matches only another entry without them and with the same name.
bool sameEntries(const std::vector<sbf::ManifestEntry>& a, const std::vector<sbf::ManifestEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        if (x.fileName != y.fileName || x.original.has_value() != y.original.has_value())
            return false;
        if (!x.original)
            return true;
        const auto& p = *x.original;
        const auto& q = *y.original;
        return p.sampleRate == q.sampleRate && p.chunkCode == q.chunkCode && p.chunkLength == q.chunkLength &&
               p.chunkWord == q.chunkWord && p.dataHead == q.dataHead && p.fill == q.fill && p.wavDigest == q.wavDigest &&
               p.loudness == q.loudness;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = sbf::parseManifest(text);
    // A refused text must leave no partial entries and must carry a message. Its error line may be
    // at most one past the newline count: for example, "a\nb" has one newline, so the error line
    // can be 2 at most.
    if (!parsed.ok()) {
        FUZZ_CHECK(parsed.entries.empty());
        FUZZ_CHECK(!parsed.error.empty());
        FUZZ_CHECK(parsed.errorLine <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        return 0;
    }
    // Every accepted name must pass isPlainFileName, whatever the text held.
    for (const auto& entry : parsed.entries)
        FUZZ_CHECK(sbf::isPlainFileName(entry.fileName));
    // Only entries are compared, not text. Comments, blank lines and CRLF endings in the input do
    // not have to survive formatting; the entries do.
    const auto again = sbf::parseManifest(sbf::formatManifest(parsed.entries));
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(sameEntries(parsed.entries, again.entries));
    return 0;
}

// Installs libFuzzer's custom mutator over this harness's seeds.
FUZZ_MUTATE_FROM_SEEDS(seeds())
