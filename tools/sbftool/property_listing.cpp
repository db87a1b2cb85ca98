/*
 * Turns an archive's samples into one table row each, in tsv, csv or json, for other programs to
 * read. The archive is loaded with headers only. When a digest or loudness column is asked for,
 * each sample's data is measured from the open file one at a time, reusing one scratch buffer. An
 * interruption, a lack of memory or a changed source file ends the listing with failure, after
 * whatever rows were already written.
 */
#include "property_listing.h"

#include "archive_io.h"
#include "byte_source.h"
#include "interruption.h"
#include "sample_measure.h"
#include "sample_properties.h"
#include "table_writer.h"

#include <new>
#include <ostream>
#include <vector>

namespace sbftool {

// Maps a --format name to a table format; any other name, "text" included, gives nullopt for the
// caller to handle.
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

    // The extra columns go after the fixed property columns, digest before loudness, which is the
    // same order the cells are appended below.
    std::vector<std::string_view> names = propertyNames();
    if (columns.hash)
        names.push_back(sbf::kDigestProperty);
    if (columns.loudness)
        names.push_back(sbf::kLoudnessProperty);
    TableWriter table(io.out, format);
    table.header(names);
    sbf::convert::MeasureScratch scratch;
    const sbf::convert::MeasureWants wants{.sha256 = columns.hash, .loudness = columns.loudness};
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        if (interruption() != 0) {
            io.err << "sbftool: interrupted after " << i << " of " << archive.getSampleCount() << " samples\n";
            return kExitFailure;
        }
        std::vector<Cell> cells = propertyCells(sbf::sampleProperties(archive, i));
        if (columns.hash || columns.loudness) {
            const sbf::SampleEntry& entry = *archive.sample(i);
            sbf::convert::SampleMeasure measure;
            try {
                measure = sbf::convert::measureSample(entry, &file, wants, scratch);
            } catch (const std::bad_alloc&) {
                reportError(io.err, "not enough memory", archivePath);
                return kExitFailure;
            }
            // A FileChanged result stops the listing with failure instead of writing this row.
            if (measure.result == sbf::SampleImageResult::FileChanged) {
                reportSourceChanged(archivePath, entry, io.err);
                return kExitFailure;
            }
            if (columns.hash)
                cells.push_back({measure.sha256, false});
            if (columns.loudness)
                cells.push_back({measure.loudness ? fixed(*measure.loudness, 2) : std::string()});
        }
        table.row(cells);
    }
    table.end();
    return kExitSuccess;
}

} // namespace sbftool
