/*
 * Parses a command's arguments against its CommandSpec row into an Invocation. Conversion options
 * are removed first. Each remaining argument then becomes an operand, help, -o, --at or one of the
 * row's named options, and the operand count is checked last. takeValue and takeNamed share the
 * loop index and move it past a separate value. The remaining helpers turn operands into sample
 * indices and output paths, reporting usage errors with the row's short usage.
 */
#include "command_line.h"

#include "command_row.h"

#include <charconv>
#include <ostream>

namespace sbftool {
namespace {

// "--name=value" or "--name value" (or "-o value"); advances i past the value.
bool takeValue(std::span<const std::string> args, std::size_t& i, std::string_view option,
               std::optional<std::string>& slot, std::string& error)
{
    const std::string& arg = args[i];
    std::string value;
    // "--at=3" yields "3"; "--at 3" takes the next argument and advances i, even when it starts
    // with '-', so "-o -x" stores "-x".
    if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=') {
        value = arg.substr(option.size() + 1);
    } else if (i + 1 < args.size()) {
        value = args[++i];
    } else {
        error = "option " + std::string(option) + " needs a value";
        return false;
    }
    // The duplicate check runs after the value is taken, so "--at 1 --at 2" fails with "option
    // --at given twice".
    if (slot) {
        error = "option " + std::string(option) + " given twice";
        return false;
    }
    slot = std::move(value);
    return true;
}

bool matches(const std::string& arg, std::string_view option)
{
    // The "=" form is accepted only for long options: "-o=x" does not match "-o", and "--formatx"
    // does not match "--format".
    return arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=' &&
                             option.starts_with("--"));
}

const NamedOption* namedOption(const CommandSpec& spec, const std::string& arg)
{
    for (const NamedOption& option : spec.options) {
        // A short name matches only exactly, and a long name with "=" matches only when the option
        // takes a value, so "--hash=1" is an unknown option.
        if ((!option.shortName.empty() && arg == option.shortName) ||
            (option.takesValue ? matches(arg, option.name) : arg == option.name))
            return &option;
    }
    return nullptr;
}

bool takeNamed(std::span<const std::string> args, std::size_t& i, const NamedOption& option,
               std::map<std::string, std::string, std::less<>>& named, std::string& error)
{
    const std::string& arg = args[i];
    if (!option.takesValue) {
        // operator[] inserts an empty value, so a repeated flag is no error.
        named[std::string(option.name)];
        return true;
    }
    std::optional<std::string> value;
    // Checked before the value is taken; the message names the option as typed, cut at '=', e.g.
    // "--choose=f" gives "option --choose given twice".
    if (named.contains(option.name)) {
        error = "option " + arg.substr(0, arg.find('=')) + " given twice";
        return false;
    }
    // Passes the spelling the user typed, so a missing value reads "option -o needs a value"
    // rather than naming the long form.
    if (!takeValue(args, i, arg == option.shortName ? option.shortName : option.name, value, error))
        return false;
    named.emplace(std::string(option.name), std::move(*value));
    return true;
}

} // namespace

ParsedArguments parseArguments(const CommandSpec& spec, std::span<const std::string> given)
{
    ParsedArguments parsed;
    Invocation& inv = parsed.invocation;
    // Copied because takeConversionOptions removes from rest the options it consumes.
    std::vector<std::string> rest(given.begin(), given.end());
    // The conversion options come out first: a value such as -16 would look
    // like an unknown option below.
    if (spec.convert.accepted) {
        parsed.error = takeConversionOptions(spec, rest, inv.conversion);
        if (!parsed.error.empty())
            return parsed;
    }
    const std::span<const std::string> args = rest;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an operand, like any name that does not look like an option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            inv.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            inv.help = true;
        } else if (spec.acceptsOutput && (arg == "-o" || matches(arg, "--output"))) {
            if (!takeValue(args, i, arg == "-o" ? "-o" : "--output", inv.output, parsed.error))
                return parsed;
        } else if (spec.acceptsAt && matches(arg, "--at")) {
            if (!takeValue(args, i, "--at", inv.at, parsed.error))
                return parsed;
        } else if (const NamedOption* option = namedOption(spec, arg)) {
            if (!takeNamed(args, i, *option, inv.named, parsed.error))
                return parsed;
        } else {
            parsed.error = "unknown option for " + std::string(spec.name) + ": " + arg;
            return parsed;
        }
    }
    // Help skips the operand count, so "add -h" works with no operands.
    if (inv.help)
        return parsed;
    // Rows using kMany as the maximum never fail the second test.
    if (inv.operands.size() < spec.minOperands)
        parsed.error = "too few arguments for " + std::string(spec.name);
    else if (inv.operands.size() > spec.maxOperands)
        parsed.error = "too many arguments for " + std::string(spec.name);
    return parsed;
}

std::optional<std::uint32_t> parseIndex(std::string_view text)
{
    // from_chars takes no sign or spaces for unsigned values, but check digits
    // ourselves so that "+1" or " 1" never slip through on another library.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Nine digits always fit, but a value above 4294967295 gives result_out_of_range and nullopt.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

int usageError(ToolIo& io, const std::string& problem, const std::string& usage)
{
    io.err << "sbftool: " << problem << '\n' << usage;
    return kExitUsage;
}

std::optional<std::uint32_t> indexOperand(const CommandSpec& spec, const Invocation& invocation, std::size_t at,
                                          ToolIo& io)
{
    const auto index = parseIndex(invocation.operands[at]);
    if (!index)
        usageError(io, "INDEX must be a sample number counted from 0: " + invocation.operands[at], commandUsage(spec));
    return index;
}

const std::string& outputPath(const Invocation& invocation)
{
    // Relies on operand 0 existing, which the row's minimum operand count guarantees for the
    // editing commands.
    return invocation.output ? *invocation.output : invocation.operands[0];
}

} // namespace sbftool
