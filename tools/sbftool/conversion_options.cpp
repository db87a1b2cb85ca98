/*
 * Pulls --convert, --rate and --loudness out of a command's argument list and turns them into a
 * ConversionTarget. takeConversionOptions scans args once and keeps every other argument in its
 * order; from "--" on, everything is kept untouched. The rate and loudness texts are checked only
 * after the scan, by parseRate and parseLoudness, so an error about a repeated or valueless option
 * is reported before one about a bad value. args is replaced and target set only when every check
 * passes; on an error both are left as they were.
 */
#include "conversion_options.h"

#include "command_row.h"
#include "conversion.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace sbftool {
namespace {

namespace cv = sbf::convert;

// Matches the bare option or the option followed by '=', so --rate and --rate=44100 match but
// --rates does not.
bool optionNamed(const std::string& arg, std::string_view option)
{
    return arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=');
}

// Sets the rate part of target from keep, match or a whole number of hertz, and returns an error
// text or an empty string; match is refused unless the command's row allows it.
std::string parseRate(const CommandSpec& spec, const std::string& v, ConversionTarget& target)
{
    if (v == "keep") {
        target.rate = ConversionTarget::Rate::Keep;
    } else if (v == "match") {
        if (!spec.convert.match)
            return "--rate match works only with replace and pack";
        target.rate = ConversionTarget::Rate::Match;
    } else {
        std::uint32_t hz = 0;
        const auto parsed = std::from_chars(v.data(), v.data() + v.size(), hz);
        // from_chars stops at the first non-digit without an error, so the digit check is what
        // refuses text such as 44100Hz or -1; a number too large for 32 bits sets ec instead.
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || parsed.ec != std::errc() ||
            hz < cv::kLowestRate || hz > cv::kHighestRate)
            return "--rate needs keep, match or a rate from " + std::to_string(cv::kLowestRate) + " to " +
                   std::to_string(cv::kHighestRate) + " Hz: " + v;
        target.rate = ConversionTarget::Rate::Value;
        target.hz = hz;
    }
    return {};
}

// Sets the loudness part of target from off, match or a level in LUFS, returning an error text or
// an empty string.
std::string parseLoudness(const CommandSpec& spec, const std::string& v, ConversionTarget& target)
{
    if (v == "off") {
        target.loudness = ConversionTarget::Loudness::Off;
    } else if (v == "match") {
        if (!spec.convert.match)
            return "--loudness match works only with replace and pack";
        target.loudness = ConversionTarget::Loudness::Match;
    } else {
        double lufs = 0.0;
        const auto parsed = std::from_chars(v.data(), v.data() + v.size(), lufs);
        // from_chars accepts the leading '-' that levels need, so the end check refuses trailing
        // text instead; it also parses inf and nan, which isfinite refuses, and the level must lie
        // from kQuietestTarget up to 0.
        if (v.empty() || parsed.ec != std::errc() || parsed.ptr != v.data() + v.size() || !std::isfinite(lufs) ||
            lufs > 0.0 || lufs < cv::kQuietestTarget)
            return "--loudness needs off, match or a level in LUFS from -70 to 0: " + v;
        target.loudness = ConversionTarget::Loudness::Value;
        target.lufs = lufs;
    }
    return {};
}

} // namespace

std::string takeConversionOptions(const CommandSpec& spec, std::vector<std::string>& args,
                                  std::optional<ConversionTarget>& target)
{
    bool convert = false;
    std::optional<std::string> rate;
    std::optional<std::string> loudness;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // The "--" itself is kept too, so anything after it stays an operand even if it looks
            // like one of these options.
            kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (arg == "--convert") {
            convert = true;
            continue;
        }
        // slot points at the string that takes this option's value; any other argument is kept in
        // order.
        std::optional<std::string>* slot = optionNamed(arg, "--rate")       ? &rate
                                           : optionNamed(arg, "--loudness") ? &loudness
                                                                            : nullptr;
        if (slot == nullptr) {
            kept.push_back(arg);
            continue;
        }
        // The name without any "=value", so messages read the same whether the value was joined
        // with '=' or given next.
        const std::string name = arg.substr(0, arg.find('='));
        if (*slot)
            return "option " + name + " given twice";
        // A longer arg means the value followed '='; an empty value such as --rate= is stored here
        // and refused by the parser.
        if (arg.size() > name.size()) {
            *slot = arg.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            *slot = args[++i]; // a level such as -16 looks like an option but is the value
        } else {
            return "option " + name + " needs a value";
        }
    }
    // --rate or --loudness without --convert is a usage error rather than being dropped.
    if (!convert && (rate || loudness))
        return "--rate and --loudness go with --convert";
    // Options not given leave parsed's own defaults in place.
    ConversionTarget parsed;
    if (rate) {
        if (std::string error = parseRate(spec, *rate, parsed); !error.empty())
            return error;
    }
    if (loudness) {
        if (std::string error = parseLoudness(spec, *loudness, parsed); !error.empty())
            return error;
    }
    // Without --convert, target keeps whatever it held before the call.
    if (convert)
        target = parsed;
    args = std::move(kept);
    return {};
}

} // namespace sbftool
