#pragma once
// Rows for other programs: tab- or comma-separated (RFC 4180) with a header
// line, or a JSON array of objects. Numbers always with a full stop,
// whatever the locale.
#include "property_listing.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sbftool {

// Fixed decimals, a full stop whatever the locale.
std::string fixed(double value, int decimals);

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

    static std::string csvField(const std::string& text);
    static std::string jsonString(const std::string& text);

    std::ostream& out_;
    ListFormat format_;
    std::vector<std::string_view> names_;
    std::size_t rows_ = 0;
};

} // namespace sbftool
