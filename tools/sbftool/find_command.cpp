/*
 * Finds which samples in a workspace folder's archives match one or more audio clips, or a
 * recording of the desktop. runFind checks the options, opens the folder's index (refreshing it
 * unless --no-update), opens its posting table, then for each clip decodes it, searches with
 * findInFolder and hands the top matches to ResultWriter, which prints them as text, TSV, CSV or
 * JSON. --listen replaces the clip list with a single captured recording and is available only in
 * builds with audio.
 */
#include "find_command.h"

#include "clip_audio.h"
#include "command_row.h"
#include "folder_prints.h"
#include "interruption.h"
#include "sample_row.h"
#include "table_writer.h"
#include "workspace_commands.h"
#include "workspace_index.h"

#ifdef SBFTOOL_HAVE_AUDIO
#include "desktop_capture.h"
#endif

#include <charconv>
#include <optional>
#include <ostream>

namespace sbftool {
namespace {

namespace fp = sbf::fingerprint;

// Matches shown per clip when --top is not given.
constexpr std::size_t kDefaultTop = 5;
// Upper bound in seconds for --listen; the lower bound of 0.5 is written inline in readOptions.
constexpr double kLongestListen = 60.0;

enum class FindFormat { Text, Tsv, Csv, Json };

// Names are matched exactly and case-sensitively; anything else gives nullopt, which readOptions
// reports as a usage error.
std::optional<FindFormat> parseFindFormat(std::string_view name)
{
    if (name == "text")
        return FindFormat::Text;
    if (name == "tsv")
        return FindFormat::Tsv;
    if (name == "csv")
        return FindFormat::Csv;
    if (name == "json")
        return FindFormat::Json;
    return std::nullopt;
}

// Accepts only text that from_chars consumes whole: "12x", an empty string or an out-of-range
// value give nullopt, and for an unsigned type "-3" fails instead of wrapping.
template <typename T>
std::optional<T> parseNumber(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// After readOptions returns a value, exactly one of clips and listen is set.
struct FindOptions {
    std::vector<std::string> clips;
    bool update = true;
    std::size_t top = kDefaultTop;
    FindFormat format = FindFormat::Text;
    std::optional<double> listen;
    std::string source;
};

// Nullopt after a usage error has been reported.
std::optional<FindOptions> readOptions(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    FindOptions o;
    // Every operand after the first is a clip to find.
    o.clips.assign(invocation.operands.begin() + 1, invocation.operands.end());
    const auto named = [&](std::string_view name) -> const std::string* {
        const auto it = invocation.named.find(name);
        return it == invocation.named.end() ? nullptr : &it->second;
    };
    const auto fail = [&](const std::string& problem) -> std::optional<FindOptions> {
        usageError(io, problem, commandUsage(spec));
        return std::nullopt;
    };
    if (const std::string* f = named("--format")) {
        const auto parsed = parseFindFormat(*f);
        if (!parsed)
            return fail("unknown format \"" + *f + "\" (text, tsv, csv or json)");
        o.format = *parsed;
    }
    if (const std::string* t = named("--top")) {
        const auto parsed = parseNumber<std::size_t>(*t);
        // Zero and counts above 1000 are refused, so top is always from 1 to 1000.
        if (!parsed || *parsed == 0 || *parsed > 1000)
            return fail("--top takes a count from 1 to 1000, not \"" + *t + "\"");
        o.top = *parsed;
    }
    if (const std::string* l = named("--listen")) {
        const auto parsed = parseNumber<double>(*l);
        // Written as a negated range test so that a parsed NaN, which fails both comparisons, is
        // refused as well as infinity.
        if (!parsed || !(*parsed >= 0.5 && *parsed <= kLongestListen))
            return fail("--listen takes seconds from 0.5 to 60, not \"" + *l + "\"");
        o.listen = *parsed;
    }
    if (const std::string* s = named("--source")) {
        // --source without --listen is a usage error, since only the recording uses it.
        if (!o.listen)
            return fail("--source names what --listen records");
        o.source = *s;
    }
    if (o.listen && !o.clips.empty())
        return fail("give clips or --listen, not both");
    if (!o.listen && o.clips.empty())
        return fail("name a clip to find, or --listen SECONDS");
    // Only the presence of --no-update is read; no value is looked at.
    o.update = named("--no-update") == nullptr;
    return o;
}

// Prints each clip's matches in the chosen format. TSV and CSV share one table for all clips, with
// a single header and a leading clip column; JSON writes a separate array per clip; text heads
// each group with the clip name only when there are several clips.
class ResultWriter {
public:
    ResultWriter(std::ostream& out, FindFormat format, bool manyClips)
        : out_(out), format_(format), manyClips_(manyClips)
    {
        if (format_ == FindFormat::Tsv || format_ == FindFormat::Csv) {
            // table_ is created only for TSV and CSV, the same two formats in which clip
            // dereferences it.
            table_.emplace(out_, format_ == FindFormat::Tsv ? ListFormat::Tsv : ListFormat::Csv);
            table_->header({"clip", "archive", "index", "label", "offset_seconds", "score"});
        }
    }

    void clip(const std::string& name, const std::vector<fp::FoundSample>& found)
    {
        switch (format_) {
        case FindFormat::Json: {
            // One array per clip, in the order the clips were given.
            TableWriter json(out_, ListFormat::Json);
            json.header({"archive", "index", "label", "offset_seconds", "score"});
            for (const fp::FoundSample& f : found)
                json.row({{f.archive, false}, {std::to_string(f.index)}, {sbf::sampleLabel(f.index), false},
                          {fixed(f.offsetSeconds, 3)}, {fixed(f.score, 2)}});
            json.end();
            break;
        }
        case FindFormat::Tsv:
        case FindFormat::Csv:
            for (const fp::FoundSample& f : found)
                table_->row({{name, false}, {f.archive, false}, {std::to_string(f.index)},
                             {sbf::sampleLabel(f.index), false}, {fixed(f.offsetSeconds, 3)}, {fixed(f.score, 2)}});
            break;
        case FindFormat::Text:
            if (manyClips_)
                out_ << name << ":\n";
            if (found.empty())
                out_ << (manyClips_ ? "  " : "") << "no match\n";
            for (const fp::FoundSample& f : found)
                out_ << (manyClips_ ? "  " : "") << f.archive << '\t' << sbf::sampleLabel(f.index) << "\tat "
                     << localNumber(f.offsetSeconds, 2) << " s\tscore " << localNumber(f.score, 1) << '\n';
            break;
        }
    }

private:
    std::ostream& out_;
    FindFormat format_;
    bool manyClips_;
    std::optional<TableWriter> table_;
};

} // namespace

int runFind(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    std::optional<FindOptions> options = readOptions(spec, invocation, io);
    if (!options)
        return kExitUsage;
    FindOptions& o = *options;
    std::string folder;
    std::string indexFile;
    try {
        // Opening and updating sit inside the try so an IndexError from either becomes one line
        // and a failure exit; folder and indexFile are copied out for use after the index goes out
        // of scope.
        const auto index = openIndex(invocation, !o.update);
        sbf::workspace::UpdateReport report;
        if (o.update && !updateIndex(*index, io, &report))
            return kExitFailure;
        // report stays empty when no update ran; archives the update refused are listed but do not
        // stop the search.
        for (const auto& refusal : report.refused)
            io.err << "sbftool: " << refusal.path << ": " << refusal.reason << "; its samples cannot be found\n";
        folder = index->folder();
        indexFile = index->indexFile();
    } catch (const sbf::workspace::IndexError& e) {
        io.err << "sbftool: " << e.what() << '\n';
        return kExitFailure;
    }
    std::string error;
    const fp::PostingsOpened postings = fp::openPostings(indexFile, error);
    if (!postings.table) {
        // With --no-update the message suggests running find without it; with the update it ends
        // after the error.
        io.err << "sbftool: " << indexFile << ": " << error
               << (o.update ? "\n" : "; run find without --no-update to take them\n");
        return kExitFailure;
    }
    const fp::PostingTable& table = *postings.table;

    int status = kExitSuccess;
    // manyClips is true only for two or more clips; a --listen run has no clips, so its text
    // output gets no heading.
    ResultWriter writer(io.out, o.format, o.clips.size() > 1);
    if (o.listen) {
#ifdef SBFTOOL_HAVE_AUDIO
        if (io.showProgress)
            io.err << "sbftool: listening for " << fixed(*o.listen, 1) << " s\n";
        // The callback returns false once a signal is caught, letting the capture end early.
        const auto captured = sbf::audio::captureDesktop(*o.listen, o.source, error, [] { return interruption() == 0; });
        if (!captured) {
            io.err << "sbftool: " << error << '\n';
            return kExitFailure;
        }
        // The capture's mono samples and rate are converted by toPrintRate before the search; a
        // failed conversion ends the command.
        const auto sound = fp::toPrintRate(captured->mono, captured->rate, error);
        if (!sound) {
            io.err << "sbftool: " << error << '\n';
            return kExitFailure;
        }
        writer.clip("listened", fp::findInFolder(table, folder, *sound, o.top));
        return kExitSuccess;
#else
        io.err << "sbftool: this build has no audio; --listen is not available\n";
        return kExitFailure;
#endif
    }
    for (const std::string& clip : o.clips) {
        // A signal stops before the next clip with a failure exit; results already printed stay on
        // io.out.
        if (interruption() != 0)
            return kExitFailure;
        const auto sound = fp::decodeClip(clip, error);
        if (!sound) {
            io.err << "sbftool: " << clip << ": " << error << '\n';
            // A clip that cannot be decoded is reported and skipped; the remaining clips are still
            // searched, and the command exits with failure at the end.
            status = kExitFailure;
            continue;
        }
        writer.clip(clip, fp::findInFolder(table, folder, *sound, o.top));
    }
    return status;
}

} // namespace sbftool
