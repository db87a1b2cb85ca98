#include "property_listing.h"

#include "archive_io.h"
#include "byte_source.h"
#include "interruption.h"
#include "sample_audio.h"
#include "sample_image.h"
#include "sample_properties.h"
#include "sha256.h"

#include <cstdio>
#include <new>
#include <ostream>
#include <vector>

namespace sbftool {
namespace {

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
    std::vector<Cell> cells;
    for (const sbf::PropertyColumn& column : sbf::propertyColumns())
        cells.push_back({column.text(p), column.number});
    return cells;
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

    std::vector<std::string_view> names;
    for (const sbf::PropertyColumn& column : sbf::propertyColumns())
        names.push_back(column.name);
    if (columns.hash)
        names.push_back(sbf::kDigestProperty);
    if (columns.loudness)
        names.push_back(sbf::kLoudnessProperty);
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
                cells.push_back({lufs ? sbf::fixedDecimals(*lufs, 2) : std::string()});
            }
        }
        table.row(cells);
    }
    table.end();
    return kExitSuccess;
}

} // namespace sbftool
