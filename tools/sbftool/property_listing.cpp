#include "property_listing.h"

#include "archive_io.h"
#include "byte_source.h"
#include "interruption.h"
#include "sample_measure.h"
#include "sample_properties.h"

#include <charconv>
#include <cstdio>
#include <new>
#include <ostream>
#include <vector>

namespace sbftool {
namespace {

// Fixed decimals, a full stop whatever the locale.
std::string fixed(double value, int decimals)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

struct Cell {
    std::string text;
    bool number = true; // json: unquoted; an empty number is null
};

class TableWriter {
public:
    TableWriter(std::ostream& out, ListFormat format) : out_(out), format_(format) {}

    void header(const std::vector<std::string_view>& names)
    {
        names_ = names;
        if (format_ == ListFormat::Json) {
            out_ << '[';
            return;
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            out_ << (i ? separator() : "") << names[i];
        out_ << '\n';
    }

    void row(const std::vector<Cell>& cells)
    {
        if (format_ == ListFormat::Json) {
            out_ << (rows_ ? ",\n " : "\n ") << '{';
            for (std::size_t i = 0; i < cells.size(); ++i) {
                out_ << (i ? ", " : "") << '"' << names_[i] << "\": ";
                if (cells[i].number)
                    out_ << (cells[i].text.empty() ? "null" : cells[i].text);
                else
                    out_ << jsonString(cells[i].text);
            }
            out_ << '}';
        } else {
            for (std::size_t i = 0; i < cells.size(); ++i)
                out_ << (i ? separator() : "") << (format_ == ListFormat::Csv ? csvField(cells[i].text) : cells[i].text);
            out_ << '\n';
        }
        ++rows_;
    }

    void end()
    {
        if (format_ == ListFormat::Json)
            out_ << (rows_ ? "\n]\n" : "]\n");
    }

private:
    const char* separator() const { return format_ == ListFormat::Csv ? "," : "\t"; }

    static std::string csvField(const std::string& text)
    {
        if (text.find_first_of(",\"\r\n") == std::string::npos)
            return text;
        std::string quoted = "\"";
        for (char c : text)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + '"';
    }

    static std::string jsonString(const std::string& text)
    {
        std::string quoted = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                quoted += escape;
            } else {
                quoted += c;
            }
        }
        return quoted + '"';
    }

    std::ostream& out_;
    ListFormat format_;
    std::vector<std::string_view> names_;
    std::size_t rows_ = 0;
};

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
