/*
 * Writes rows of cells to one stream as tsv, csv or json. header must come first, because it
 * records the column names that json rows use as keys. row then writes each line, and end closes
 * the json array. The text formats print the names as a header line, while json uses them only as
 * keys inside each object.
 */
#include "table_writer.h"

#include "sample_properties.h"

#include <charconv>
#include <cstdio>
#include <ostream>

namespace sbftool {

// Fixed decimals, a full stop whatever the locale.
std::string fixed(double value, int decimals)
{
    return sbf::fixedDecimals(value, decimals);
}

void TableWriter::header(const std::vector<std::string_view>& names)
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

void TableWriter::row(const std::vector<Cell>& cells)
{
    if (format_ == ListFormat::Json) {
        // rows_ decides whether a comma comes before the object, so json output has one object per
        // line.
        out_ << (rows_ ? ",\n " : "\n ") << '{';
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Keys are taken from the header's names by position, so a row must not have more
            // cells than there were names.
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

void TableWriter::end()
{
    if (format_ == ListFormat::Json)
        out_ << (rows_ ? "\n]\n" : "]\n");
}

// Quotes a field only when it holds a comma, quote or line break, doubling each inner quote; for
// example a"b becomes "a""b".
std::string TableWriter::csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

std::string TableWriter::jsonString(const std::string& text)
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

const std::vector<std::string_view>& propertyNames()
{
    // Built once, on the first call, from the shared property columns, so the header names and
    // propertyCells keep the same order.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const sbf::PropertyColumn& column : sbf::propertyColumns())
            all.push_back(column.name);
        return all;
    }();
    return names;
}

std::vector<Cell> propertyCells(const sbf::SampleProperties& p)
{
    std::vector<Cell> cells;
    for (const sbf::PropertyColumn& column : sbf::propertyColumns())
        cells.push_back({column.text(p), column.number});
    return cells;
}

} // namespace sbftool
