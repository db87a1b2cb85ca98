/*
 * Runs the index, search and dupes commands over a folder of archives through its workspace index.
 * Each command opens the index for operand 0, or the file given with --index. search and dupes
 * first bring the index up to date; with --no-update they skip that step and open it read-only.
 * Output is either text for a person, with numbers in the user's locale, or a tsv, csv or json
 * table written through TableWriter. An IndexError becomes an error message with failure, and so
 * does an interrupted update.
 */
#include "workspace_commands.h"

#include "command_row.h"
#include "fingerprinted_index.h"
#include "interruption.h"
#include "progress.h"
#include "property_listing.h"
#include "sample_properties.h"
#include "table_writer.h"
#include "workspace_index.h"

#include <charconv>
#include <locale>
#include <ostream>
#include <sstream>

namespace sbftool {
namespace {

using sbf::workspace::IndexError;
using sbf::workspace::WorkspaceIndex;

// Returns a copy of the named option's value, or nullopt when the option was not given.
std::optional<std::string> named(const Invocation& invocation, std::string_view name)
{
    const auto it = invocation.named.find(name);
    if (it == invocation.named.end())
        return std::nullopt;
    return it->second;
}

std::optional<double> parseNumber(std::string_view text)
{
    double value = 0;
    // from_chars ignores the locale, so only a full stop works as the decimal point; fixed format
    // refuses exponents, and the whole text must be consumed, so 0.5x fails.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}


// "text" sets the flag and returns Tsv so the caller does not treat it as unknown; every other
// name clears the flag and goes to parseListFormat.
std::optional<ListFormat> parseFormat(std::string_view name, bool& text)
{
    text = name == "text";
    if (text)
        return ListFormat::Tsv;
    return parseListFormat(name);
}

int refuseIndex(const IndexError& error, ToolIo& io)
{
    io.err << "sbftool: " << error.what() << '\n';
    return kExitFailure;
}

} // namespace

// Needs at least one operand; when --index is absent, an empty path is passed.
std::unique_ptr<WorkspaceIndex> openIndex(const Invocation& invocation, bool readOnly)
{
    return sbf::fingerprint::openFingerprintedIndex(
        invocation.operands[0], sbf::workspace::OpenOptions{named(invocation, "--index").value_or(""), readOnly});
}

// Brings the index up to date with a progress line; false when interrupted.
bool updateIndex(WorkspaceIndex& index, ToolIo& io, sbf::workspace::UpdateReport* result)
{
    // The progress line is created on the first callback, because only then is the number of
    // archives to read known.
    std::optional<Progress> progress;
    sbf::workspace::UpdateOptions options;
    options.progress = [&](const sbf::workspace::UpdateProgress& p) {
        if (!progress)
            progress.emplace(io.showProgress ? &io.err : nullptr, "indexing", p.archivesToRead);
        progress->update(p.archivesDone);
        // Tells update whether to go on: the answer is false once an interruption is pending.
        return interruption() == 0;
    };
    sbf::workspace::UpdateReport report = index.update(options);
    // Destroying the progress object ends its line before any message below is written.
    progress.reset();
    // An interruption that arrives after the last callback still counts as one, even if the update
    // itself finished.
    if (report.cancelled || interruption() != 0) {
        io.err << "sbftool: interrupted; every archive in the index is as it was or as it is now\n";
        return false;
    }
    if (result != nullptr)
        *result = std::move(report);
    return true;
}

// For a person: numbers in their locale.
std::string localNumber(double value, int decimals)
{
    // Uses the user's environment locale for the decimal mark and digit grouping; if that locale
    // cannot be created, the stream keeps the classic one.
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
    }
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::optional<sbf::workspace::Range> parseRange(std::string_view text)
{
    // The separator is the first minus that follows a digit or a point.
    for (std::size_t at = 1; at < text.size(); ++at) {
        const char before = text[at - 1];
        if (text[at] != '-' || !((before >= '0' && before <= '9') || before == '.'))
            continue;
        const auto low = parseNumber(text.substr(0, at));
        const auto high = parseNumber(text.substr(at + 1));
        // A low end above the high end is refused, so 5-1 gives nullopt; equal ends are allowed.
        if (!low || !high || *low > *high)
            return std::nullopt;
        return sbf::workspace::Range{low, high};
    }
    // Text without such a minus, such as a single number, is not a range.
    return std::nullopt;
}

int runIndex(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    try {
        // The index is opened writable and updated, then every added, changed, removed and refused
        // archive is listed before the totals.
        auto index = openIndex(invocation, false);
        sbf::workspace::UpdateReport report;
        if (!updateIndex(*index, io, &report))
            return kExitFailure;
        for (const auto& path : report.added)
            io.out << "added " << path << '\n';
        for (const auto& path : report.changed)
            io.out << "changed " << path << '\n';
        for (const auto& path : report.removed)
            io.out << "removed " << path << '\n';
        for (const auto& refusal : report.refused)
            io.out << "refused " << refusal.path << ": " << refusal.reason << '\n';
        io.out << report.added.size() << " added, " << report.changed.size() << " changed, " << report.removed.size()
               << " removed, " << report.refused.size() << " refused\n";
        return kExitSuccess;
    } catch (const IndexError& error) {
        return refuseIndex(error, io);
    }
}

namespace {

// --format: text for a person (the default), or a table for programs;
// nullopt after a usage error has been reported.
std::optional<ListFormat> readFormat(const CommandSpec& spec, const Invocation& invocation, ToolIo& io, bool& text)
{
    text = true;
    std::optional<ListFormat> format = ListFormat::Tsv;
    if (const auto name = named(invocation, "--format"))
        format = parseFormat(*name, text);
    // An unknown name is reported as a usage error here; the --format value must exist, because
    // only a given name can produce nullopt.
    if (!format)
        usageError(io, "unknown format \"" + *named(invocation, "--format") + "\" (text, tsv, csv or json)",
                   commandUsage(spec));
    return format;
}

// The folder's index, brought up to date first unless --no-update; null when
// that update was interrupted. Throws IndexError.
std::unique_ptr<WorkspaceIndex> openForQuery(const Invocation& invocation, ToolIo& io)
{
    // --no-update both skips the update and opens the index read-only.
    const bool update = !invocation.named.contains("--no-update");
    auto index = openIndex(invocation, !update);
    if (update && !updateIndex(*index, io))
        return nullptr;
    return index;
}

} // namespace

int runSearch(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    sbf::workspace::SearchQuery query;
    query.label = named(invocation, "--label");
    query.tag = named(invocation, "--tag");
    // The three range options share one parsing loop, each writing through a pointer straight into
    // its field of the query.
    const std::pair<const char*, sbf::workspace::Range*> ranges[] = {
        {"--duration", &query.duration}, {"--loudness", &query.loudness}, {"--peak", &query.peak}};
    for (const auto& [name, range] : ranges) {
        if (const auto text = named(invocation, name)) {
            const auto parsed = parseRange(*text);
            if (!parsed)
                return usageError(io, std::string(name) + " takes a range A-B, e.g. 0.2-0.5: " + *text,
                                  commandUsage(spec));
            *range = *parsed;
        }
    }
    if (const auto text = named(invocation, "--rate")) {
        // The rate is read with parseIndex, and an empty result is a usage error.
        query.rate = parseIndex(*text);
        if (!query.rate)
            return usageError(io, "--rate takes a rate in Hz: " + *text, commandUsage(spec));
    }
    if (const auto text = named(invocation, "--sha256")) {
        // The digest must be exactly 64 hex digits, in either case, and is passed on as typed.
        if (text->size() != 64 || text->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return usageError(io, "--sha256 takes 64 hex digits: " + *text, commandUsage(spec));
        query.sha256 = *text;
    }
    bool text = true;
    const auto format = readFormat(spec, invocation, io, text);
    if (!format)
        return kExitUsage;

    std::vector<sbf::workspace::SampleRecord> rows;
    try {
        const auto index = openForQuery(invocation, io);
        if (!index)
            return kExitFailure;
        rows = index->search(query);
    } catch (const IndexError& error) {
        return refuseIndex(error, io);
    }
    // Text rows print archive, label, tag, duration in seconds and rate, plus loudness only when
    // the sample has one, so a row has five or six tab-separated fields.
    if (text) {
        for (const auto& row : rows) {
            io.out << row.archive << '\t' << row.label << '\t' << row.tag << '\t' << localNumber(row.duration, 3)
                   << " s\t" << row.rate << " Hz";
            if (row.loudness)
                io.out << '\t' << localNumber(*row.loudness, 2) << " LUFS";
            io.out << '\n';
        }
        return kExitSuccess;
    }
    // The columns are the archive, then the shared property columns, then sha256 and loudness,
    // matching the order of the cells built below.
    std::vector<std::string_view> names = {"archive"};
    names.insert(names.end(), propertyNames().begin(), propertyNames().end());
    names.push_back("sha256");
    names.push_back("loudness");
    TableWriter table(io.out, *format);
    table.header(names);
    for (const auto& row : rows) {
        // Only the fields the record holds are copied; every other field of SampleProperties keeps
        // its default.
        sbf::SampleProperties p;
        p.index = row.index;
        p.label = row.label;
        p.tag = row.tag;
        p.offset = row.offset;
        p.size = row.size;
        p.rate = row.rate;
        p.channels = row.channels;
        p.bits = row.bits;
        p.frames = row.frames;
        p.duration = row.duration;
        std::vector<Cell> cells = {{row.archive, false}};
        const auto properties = propertyCells(p);
        cells.insert(cells.end(), properties.begin(), properties.end());
        cells.push_back({row.sha256, false});
        cells.push_back({row.loudness ? fixed(*row.loudness, 2) : std::string()});
        table.row(cells);
    }
    table.end();
    return kExitSuccess;
}

int runDupes(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    bool text = true;
    const auto format = readFormat(spec, invocation, io, text);
    if (!format)
        return kExitUsage;
    std::vector<sbf::workspace::DuplicateGroup> groups;
    try {
        const auto index = openForQuery(invocation, io);
        if (!index)
            return kExitFailure;
        groups = index->duplicates();
    } catch (const IndexError& error) {
        return refuseIndex(error, io);
    }
    if (text) {
        std::uint64_t wasted = 0;
        for (const auto& group : groups) {
            // A group's extra copies are all but one: three copies of 1000 bytes count as 2000
            // bytes.
            const std::uint64_t extra = group.size * (group.samples.size() - 1);
            wasted += extra;
            io.out << group.sha256 << ": " << group.samples.size() << " copies of " << group.size << " bytes, "
                   << extra << " bytes in the extra copies\n";
            for (const auto& sample : group.samples)
                io.out << "  " << sample.archive << " #" << sample.index << '\n';
        }
        io.out << groups.size() << " groups of identical samples, " << wasted << " bytes in the extra copies\n";
        return kExitSuccess;
    }
    // Json is written by hand because each group nests its samples, which TableWriter's flat rows
    // cannot hold.
    if (*format == ListFormat::Json) {
        io.out << '[';
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto& group = groups[g];
            io.out << (g ? ",\n " : "\n ") << "{\"sha256\": \"" << group.sha256 << "\", \"size\": " << group.size
                   << ", \"samples\": [";
            for (std::size_t s = 0; s < group.samples.size(); ++s)
                io.out << (s ? ", " : "") << "{\"archive\": " << TableWriter::jsonString(group.samples[s].archive)
                       << ", \"index\": " << group.samples[s].index << '}';
            io.out << "]}";
        }
        io.out << (groups.empty() ? "]\n" : "\n]\n");
        return kExitSuccess;
    }
    // Tsv and csv flatten the groups into one row per sample, repeating the digest and size on
    // each row.
    TableWriter table(io.out, *format);
    table.header({"sha256", "size", "archive", "index"});
    for (const auto& group : groups)
        for (const auto& sample : group.samples)
            table.row({{group.sha256, false}, {std::to_string(group.size)}, {sample.archive, false},
                       {std::to_string(sample.index)}});
    table.end();
    return kExitSuccess;
}

} // namespace sbftool
