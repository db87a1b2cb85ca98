#pragma once
// Tables for other programs (list --format, search, dupes): tsv, csv or
// json, numbers always with a full stop whatever the locale.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace sbf {
struct SampleProperties;
}

namespace sbftool {

enum class ListFormat { Tsv, Csv, Json };

// Fixed decimals, a full stop whatever the locale.
std::string fixed(double value, int decimals);

struct Cell {
    std::string text;
    bool number = true; // json: unquoted; an empty number is null
};

class TableWriter {
public:
    TableWriter(std::ostream& out, ListFormat format) : out_(out), format_(format) {}

    void header(const std::vector<std::string_view>& names);
    void row(const std::vector<Cell>& cells);
    void end();

    static std::string jsonString(const std::string& text);

private:
    const char* separator() const { return format_ == ListFormat::Csv ? "," : "\t"; }
    static std::string csvField(const std::string& text);

    std::ostream& out_;
    ListFormat format_;
    std::vector<std::string_view> names_;
    std::size_t rows_ = 0;
};

// The columns every listing of samples starts with.
const std::vector<std::string_view>& propertyNames();
std::vector<Cell> propertyCells(const sbf::SampleProperties& p);

} // namespace sbftool
