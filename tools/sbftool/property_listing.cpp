#include "property_listing.h"

#include "archive_io.h"
#include "byte_source.h"
#include "interruption.h"
#include "sample_audio.h"
#include "sample_image.h"
#include "sample_properties.h"
#include "sha256.h"
#include "table_writer.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <ostream>
#include <vector>

namespace sbftool {
namespace {

std::vector<Cell> propertyCells(const sbf::SampleProperties& p)
{
    return {{std::to_string(p.index)},
            {p.label, false},
            {p.tag, false},
            {std::to_string(p.offset)},
            {std::to_string(p.size)},
            {std::to_string(p.rate)},
            {std::to_string(p.channels)},
            {std::to_string(p.bits)},
            {std::to_string(p.frames)},
            {fixed(p.duration, 3)}};
}

} // namespace

std::optional<ListFormat> parseListFormat(std::string_view name)
{
    if (name == "tsv")
        return ListFormat::Tsv;
    if (name == "csv")
        return ListFormat::Csv;
    if (name == "json")
        return ListFormat::Json;
    return std::nullopt;
}

int listProperties(const std::string& archivePath, ListFormat format, PropertyColumns columns, ToolIo& io)
{
    // Headers only; the blocks are read one at a time when a digest or a
    // loudness asks for them, so memory stays that of the largest block.
    sbf::SbfArchive archive;
    sbf::FileSource file(archivePath);
    if (!loadArchive(archive, file, archivePath, io.err, sbf::LoadScope::headersOnly()))
        return kExitFailure;

    std::vector<std::string_view> names = {"index", "label",    "tag",    "offset", "size",
                                           "rate",  "channels", "bits",   "frames", "duration"};
    if (columns.hash)
        names.push_back("sha256");
    if (columns.loudness)
        names.push_back("loudness");
    TableWriter table(io.out, format);
    table.header(names);
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> image;
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        if (interruption() != 0) {
            io.err << "sbftool: interrupted after " << i << " of " << archive.getSampleCount() << " samples\n";
            return kExitFailure;
        }
        std::vector<Cell> cells = propertyCells(sbf::sampleProperties(archive, i));
        if (columns.hash || columns.loudness) {
            const sbf::SampleEntry& entry = *archive.sample(i);
            sbf::SampleImageResult built;
            try {
                built = sbf::buildSampleImage(entry, &file, block, image);
            } catch (const std::bad_alloc&) {
                reportError(io.err, "not enough memory", archivePath);
                return kExitFailure;
            }
            if (built == sbf::SampleImageResult::FileChanged) {
                reportSourceChanged(archivePath, entry, io.err);
                return kExitFailure;
            }
            const bool ok = built == sbf::SampleImageResult::Built;
            if (columns.hash)
                cells.push_back({ok ? sbf::sha256Hex(image) : std::string(), false});
            if (columns.loudness) {
                const auto lufs = ok ? sbf::convert::imageLoudness(image) : std::nullopt;
                cells.push_back({lufs ? fixed(*lufs, 2) : std::string()});
            }
        }
        table.row(cells);
    }
    table.end();
    return kExitSuccess;
}

} // namespace sbftool
