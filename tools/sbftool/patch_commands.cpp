/*
 * Implements patch create, info, check and apply. runPatch gathers the named options into
 * PatchOptions, and runSubcommand checks operand counts and option combinations before
 * dispatching. create loads two archives by headers, diffs their blocks and saves the patch unless
 * an interruption has come; info prints one patch's header and operations. check plans the patches
 * against an archive, says whether each was made on it, and lists missing samples and conflicts.
 * apply plans the same way inside editArchive, settles conflicts by a rule or a choices file, and
 * builds the patched archive.
 */
#include "patch_commands.h"

#include "archive_edit.h"
#include "archive_io.h"
#include "archive_lock.h"
#include "archive_patch.h"
#include "command_line.h"
#include "command_row.h"
#include "error_text.h"
#include "interruption.h"
#include "messages.h"
#include "range_copy.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <ostream>
#include <sstream>

namespace sbftool {
namespace {

// Only apply accepts any of these; runSubcommand refuses them for every other subcommand.
struct PatchOptions {
    std::optional<std::string> output;
    std::optional<std::string> onConflict;
    std::optional<std::string> choose;
    bool partial = false;
};

// The size field of the block's own header, used for the byte counts shown in reports.
std::uint32_t dataLength(std::span<const std::uint8_t> block)
{
    return sbf::readU32(block, sbf::header_field::size);
}

// What an operation does, in the indices of the patch's own base.
std::string operationText(const sbf::ArchivePatch& patch, const sbf::PatchOperation& op)
{
    // Operations hold reference numbers, not indices; base maps one to the base index recorded in
    // the patch's references table.
    const auto base = [&patch](std::uint32_t reference) {
        return std::to_string(patch.references[reference].baseIndex);
    };
    // An anchor equal to kAtStart means the front of the archive; any other anchor is a reference
    // number.
    const auto place = [&](std::uint32_t anchor) {
        return anchor == sbf::kAtStart ? std::string("at start") : "after " + base(anchor);
    };
    const auto size = [&](std::uint32_t block) {
        return " (" + std::to_string(dataLength(patch.block(block))) + " bytes)";
    };
    switch (op.action) {
    case sbf::PatchAction::Change: return "change " + base(op.reference) + size(op.block);
    case sbf::PatchAction::Remove: return "remove " + base(op.reference);
    case sbf::PatchAction::Move:
        return "move " + base(op.reference) + (op.anchor == sbf::kAtStart ? " to start" : " after " + base(op.anchor));
    case sbf::PatchAction::Add: return "add " + place(op.anchor) + size(op.block);
    }
    // Reached only for an action value outside the four cases, which gives an empty text.
    return {};
}

std::string patchName(const std::vector<std::string>& paths, std::uint32_t patch)
{
    // Patches are numbered from 1 for people: the third path reads as "path (3)", the same number
    // a choices file accepts for it.
    return paths[patch] + " (" + std::to_string(patch + 1) + ")";
}

// One line per sample a patch needs and the target lacks, and per conflict.
void reportPlan(const sbf::PatchPlan& plan, const std::vector<sbf::ArchivePatch>& patches,
                const std::vector<std::string>& paths, std::ostream& out)
{
    // "ambiguous": the target holds the sample, but not where the patch
    // recorded it, and more than once or changed there already.
    for (const sbf::MissingSample& m : plan.missing)
        out << (m.ambiguous ? "ambiguous " : "missing ") << m.baseIndex << ": " << patchName(paths, m.patch) << ": "
            << operationText(patches[m.patch], patches[m.patch].operations[m.operation]) << '\n';
    // Each conflict is one line: the sample, then its sides separated by "; ", each side naming
    // every patch that does the same thing and then that action, taken from the first of those
    // patches.
    for (const sbf::PatchConflict& conflict : plan.conflicts) {
        out << "conflict " << conflict.sample << ':';
        const char* separator = " ";
        for (const sbf::ConflictSide& side : conflict.sides) {
            out << separator;
            for (std::size_t i = 0; i < side.patches.size(); ++i)
                out << (i ? ", " : "") << patchName(paths, side.patches[i]);
            const sbf::ArchivePatch& first = patches[side.patches.front()];
            const sbf::PatchOperation& op = first.operations[side.operation];
            switch (side.action) {
            case sbf::PatchAction::Change:
                out << ": change (" << dataLength(first.block(op.block)) << " bytes)";
                break;
            case sbf::PatchAction::Remove: out << ": remove"; break;
            case sbf::PatchAction::Move:
                out << ": move " << (side.after ? "after " + std::to_string(*side.after) : std::string("to start"));
                break;
            // An add side prints only the names of its patches.
            case sbf::PatchAction::Add: break;
            }
            separator = "; ";
        }
        out << '\n';
    }
}

bool readPatches(const std::vector<std::string>& paths, std::vector<sbf::ArchivePatch>& patches, std::ostream& err)
{
    bool ok = true;
    // Every path is tried even after a failure, so all unreadable patches are reported in one run;
    // patches then holds only those that were read.
    for (const std::string& path : paths) {
        sbf::PatchDecoding read = sbf::readPatchFile(path);
        if (!read.patch) {
            reportError(err, sbf::message::kErrorLoadingPatch, path, read.error);
            ok = false;
        } else {
            patches.push_back(std::move(*read.patch));
        }
    }
    return ok;
}

void reportReadFailure(const std::string& path, const sbf::ArchiveBlocks& blocks, std::ostream& err)
{
    sbf::LoadFailure failure;
    // Only the walk field is set, so the report speaks of the block read that failed, not of
    // opening the file.
    failure.walk = blocks.readFailure();
    reportLoadFailure(path, failure, err);
}

// A choices file is a few lines per conflict: anything past this is no such file.
constexpr std::uint64_t kLargestChoices = 4u << 20;

// "SAMPLE CHOICE" per line; CHOICE is a patch's number, its name as given,
// or "base". Reports the first bad line. Opened as every input is (a FIFO
// or a device is refused, never waited on) and bounded: a file larger than
// kLargestChoices, or a line longer than the longest valid one, is refused
// before it is held.
bool readChoices(const std::string& path, const std::vector<std::string>& patchPaths, sbf::PatchChoices& choices,
                 std::ostream& err)
{
    constexpr std::string_view kCannotRead = "cannot read the choices";
    sbf::FileSource file(path);
    if (!file.isOpen()) {
        sbf::LoadFailure failure;
        failure.open = file.openProblem();
        failure.openError = file.openError();
        reportError(err, kCannotRead, path, sbf::describe(failure));
        return false;
    }
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (file.size() > kLargestChoices) {
        reportError(err, kCannotRead, path,
                    "larger than " + std::to_string(kLargestChoices >> 20) + " MiB: no list of choices is");
        return false;
    }
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    const auto got = file.readAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    if (!got) {
        reportError(err, kCannotRead, path, sbf::errnoText(errno));
        return false;
    }
    // readAt may deliver fewer bytes than the file size; the text is shrunk to what actually
    // arrived.
    text.resize(*got);
    // A sample number, a patch's name (or its number, or "base") and room
    // for blanks and a line end around them.
    std::size_t longestName = 4;
    for (const std::string& name : patchPaths)
        longestName = std::max(longestName, name.size());
    // With a longest patch path of 20 bytes, longestLine is 10 + 20 + 256 = 286.
    const std::size_t longestLine = 10 + longestName + 256;

    std::string_view rest = text;
    // number counts every line, blank and comment lines too, so a reported line number matches the
    // file as seen in an editor.
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const auto end = rest.find('\n');
        std::string line(rest.substr(0, end));
        // A last line without a newline is still read; after it rest is empty and the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto bad = [&](const std::string& reason) {
            reportError(err, kCannotRead, path, "line " + std::to_string(number) + ": " + reason);
            return false;
        };
        // The length is checked before the carriage return is dropped, so the refusal happens
        // before the line is parsed.
        if (line.size() > longestLine)
            return bad("longer than any choice (" + std::to_string(longestLine) + " bytes)");
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is # are skipped.
        if (start == std::string::npos || line[start] == '#')
            continue;
        const auto gap = line.find_first_of(" \t", start);
        const auto sample = parseIndex(std::string_view(line).substr(start, gap - start));
        // With no gap after the number, gap is npos, substr takes the rest of the line,
        // choiceStart stays npos and the line is refused.
        const auto choiceStart = gap == std::string::npos ? gap : line.find_first_not_of(" \t", gap);
        if (!sample || choiceStart == std::string::npos)
            return bad("expected a sample number and a patch (its number or name) or \"base\"");
        std::string choice = line.substr(choiceStart);
        while (!choice.empty() && (choice.back() == ' ' || choice.back() == '\t'))
            choice.pop_back();
        std::optional<std::uint32_t> patch;
        // "base" is tried first, then a number from 1 to the patch count, then an exact path; a
        // number out of range can still match a path spelled that way.
        if (choice == "base") {
            patch = sbf::kKeepBase;
        } else if (const auto n = parseIndex(choice); n && *n >= 1 && *n <= patchPaths.size()) {
            // Choices hold zero-based patch indices, so "2" selects patches[1].
            patch = *n - 1;
        } else {
            // When the same path is given twice, the last matching index is kept.
            for (std::uint32_t p = 0; p < patchPaths.size(); ++p)
                if (patchPaths[p] == choice)
                    patch = p;
        }
        if (!patch)
            return bad("no patch " + choice + " was given");
        // emplace fails when the sample is already present, so a sample may be chosen only once
        // and the earlier line's choice stays.
        if (!choices.perSample.emplace(*sample, *patch).second)
            return bad("sample " + std::to_string(*sample) + " is chosen twice");
    }
    return true;
}

int createPatchFile(const std::string& basePath, const std::string& moddedPath, const std::string& outPath,
                    ToolIo& io)
{
    // The sources stay open after the header-only load because ArchiveBlocks reads block data
    // through them.
    sbf::FileSource baseFile(basePath);
    sbf::FileSource moddedFile(moddedPath);
    sbf::SbfArchive base;
    sbf::SbfArchive modded;
    if (!loadArchive(base, baseFile, basePath, io.err, sbf::LoadScope::headersOnly()) ||
        !loadArchive(modded, moddedFile, moddedPath, io.err, sbf::LoadScope::headersOnly()))
        return kExitFailure;
    sbf::ArchiveBlocks baseBlocks(base, &baseFile);
    sbf::ArchiveBlocks moddedBlocks(modded, &moddedFile);
    const auto patch = sbf::createPatch(baseBlocks, moddedBlocks);
    if (!patch) {
        // The base is blamed only if its source recorded a read failure; otherwise the modded file
        // is reported.
        if (!baseBlocks.readFailure().ok())
            reportReadFailure(basePath, baseBlocks, io.err);
        else
            reportReadFailure(moddedPath, moddedBlocks, io.err);
        return kExitFailure;
    }
    // Checked after the diff and before writing, so an interrupted run never calls writePatchFile.
    if (interruption() != 0) {
        io.err << "sbftool: interrupted; nothing saved\n";
        return kExitFailure;
    }
    std::string error;
    if (!sbf::writePatchFile(outPath, *patch, error)) {
        reportError(io.err, sbf::message::kErrorSavingPatch, outPath, error);
        return kExitFailure;
    }
    return kExitSuccess;
}

int showPatch(const std::string& path, ToolIo& io)
{
    std::vector<sbf::ArchivePatch> patches;
    // A single path goes through the same reader as check and apply, so a bad file is reported in
    // the same words.
    if (!readPatches({path}, patches, io.err))
        return kExitFailure;
    const sbf::ArchivePatch& patch = patches.front();
    io.out << "base " << patch.baseCount << " samples sha256 " << sbf::hexText(patch.baseDigest) << '\n'
           << "result " << patch.resultCount << " samples\n";
    for (const sbf::PatchOperation& op : patch.operations)
        io.out << operationText(patch, op) << '\n';
    return kExitSuccess;
}

// The archive a plan is made against, its file kept open for the save.
struct Target {
    // file is declared first, so it is built before archive and destroyed after it.
    sbf::FileSource file;
    sbf::SbfArchive archive;
    explicit Target(const std::string& path) : file(path) {}
};

int checkPatches(const std::string& basePath, const std::vector<std::string>& patchPaths, ToolIo& io)
{
    std::vector<sbf::ArchivePatch> patches;
    if (!readPatches(patchPaths, patches, io.err))
        return kExitFailure;
    Target target(basePath);
    if (!loadArchive(target.archive, target.file, basePath, io.err, sbf::LoadScope::headersOnly()))
        return kExitFailure;
    sbf::ArchiveBlocks blocks(target.archive, &target.file);
    const auto plan = sbf::planPatches(blocks, patches);
    // A failed plan is reported as a read failure of the target archive.
    if (!plan) {
        reportReadFailure(basePath, blocks, io.err);
        return kExitFailure;
    }
    // Only an archive of the same count can be the one a patch was made on.
    std::optional<sbf::Sha256Digest> identity;
    // The target's sample digest is computed at most once, and only when some patch's baseCount
    // equals the target's count; a different count prints "another version" without any hashing.
    for (std::uint32_t p = 0; p < patches.size(); ++p) {
        bool same = false;
        if (patches[p].baseCount == blocks.count()) {
            if (!identity)
                identity = blocks.samplesDigest();
            if (!identity) {
                reportReadFailure(basePath, blocks, io.err);
                return kExitFailure;
            }
            same = *identity == patches[p].baseDigest;
        }
        io.out << patchName(patchPaths, p) << ": made on "
               << (same ? "this archive" : "another version (" + std::to_string(patches[p].baseCount) + " samples)")
               << '\n';
    }
    reportPlan(*plan, patches, patchPaths, io.out);
    // Exit succeeds only when nothing is missing and nothing conflicts.
    const bool applies = plan->missing.empty() && plan->conflicts.empty();
    if (applies)
        io.out << "applies\n";
    else
        io.out << "does not apply: " << plan->missing.size() << " missing, " << plan->conflicts.size()
               << " conflicts\n";
    return applies ? kExitSuccess : kExitFailure;
}

int applyPatches(const std::string& basePath, const std::vector<std::string>& patchPaths,
                 const PatchOptions& options, ToolIo& io)
{
    sbf::PatchChoices choices;
    choices.partial = options.partial;
    // Any other value, "fail" included, leaves choices.rule as constructed.
    if (options.onConflict == "first")
        choices.rule = sbf::ConflictRule::First;
    else if (options.onConflict == "last")
        choices.rule = sbf::ConflictRule::Last;
    // The choices file is read before the patches and before any archive work, so its errors come
    // first.
    if (options.choose && !readChoices(*options.choose, patchPaths, choices, io.err))
        return kExitFailure;
    std::vector<sbf::ArchivePatch> patches;
    if (!readPatches(patchPaths, patches, io.err))
        return kExitFailure;

    // options.output is present here because runSubcommand refuses apply without -o. The lambda
    // receives the header-only target and its open file, and its return value is the status
    // editArchive acts on.
    return editArchive(basePath, *options.output, sbf::LoadScope::headersOnly(), io,
                       [&](sbf::SbfArchive& archive, sbf::FileSource& file) {
                           sbf::ArchiveBlocks blocks(archive, &file);
                           const auto plan = sbf::planPatches(blocks, patches);
                           if (!plan) {
                               reportReadFailure(basePath, blocks, io.err);
                               return kExitFailure;
                           }
                           // The plan is printed before it is executed, so missing and conflict
                           // lines appear even when apply then refuses.
                           reportPlan(*plan, patches, patchPaths, io.out);
                           const sbf::PlanExecution result = sbf::executePlan(*plan, patches, choices);
                           switch (result.problem) {
                           case sbf::PlanExecution::Problem::None: break;
                           case sbf::PlanExecution::Problem::Missing: {
                               // unsure adds a clause when any missing entry is ambiguous rather
                               // than absent.
                               const bool unsure = std::any_of(plan->missing.begin(), plan->missing.end(),
                                                               [](const auto& m) { return m.ambiguous; });
                               io.err << "sbftool: nothing written: " << plan->missing.size()
                                      << " operations need samples " << basePath << " does not hold"
                                      << (unsure ? ", or holds where the patch cannot tell which copy is its own"
                                                 : "")
                                      << " (--partial leaves them out)\n";
                               return kExitFailure;
                           }
                           case sbf::PlanExecution::Problem::Conflicts:
                               io.err << "sbftool: nothing written: " << plan->conflicts.size()
                                      << " conflicts (choose with --on-conflict first|last or --choose FILE)\n";
                               return kExitFailure;
                           case sbf::PlanExecution::Problem::Choice:
                               // value_or gives an empty path when no choices file was named.
                               reportError(io.err, "cannot use the choices", options.choose.value_or(""),
                                           result.error);
                               return kExitFailure;
                           }
                           // A false result from buildPatched is reported as a lack of memory.
                           if (!sbf::buildPatched(archive, patches, result.order)) {
                               io.err << "sbftool: not enough memory\n";
                               return kExitFailure;
                           }
                           return kExitSuccess;
                       });
}

int runSubcommand(const CommandSpec& spec, const std::vector<std::string>& operands, const PatchOptions& options,
                  ToolIo& io)
{
    const std::string& sub = operands[0];
    // rest holds the operands after the subcommand name.
    const std::vector<std::string> rest(operands.begin() + 1, operands.end());
    const auto needs = [&](std::size_t least, std::size_t most) -> std::string {
        if (rest.size() < least)
            return "too few arguments for patch " + sub;
        if (rest.size() > most)
            return "too many arguments for patch " + sub;
        return {};
    };
    std::string problem;
    // create takes base, modded and output; info takes one patch; check and apply take a target
    // and at least one patch.
    if (sub == "create")
        problem = needs(3, 3);
    else if (sub == "apply")
        problem = needs(2, SIZE_MAX);
    else if (sub == "info")
        problem = needs(1, 1);
    else if (sub == "check")
        problem = needs(2, SIZE_MAX);
    else
        problem = "unknown patch command: " + sub + " (create, apply, info or check)";
    // Only reached when the counts fit, so a wrong count is reported before a misplaced option.
    if (problem.empty() && sub != "apply" && (options.output || options.onConflict || options.choose || options.partial))
        problem = "-o, --on-conflict, --choose and --partial work only with patch apply";
    if (problem.empty() && sub == "apply") {
        if (!options.output)
            problem = "patch apply needs -o OUT.sbf";
        else if (options.onConflict && *options.onConflict != "fail" && *options.onConflict != "first" &&
                 *options.onConflict != "last")
            problem = "--on-conflict needs fail, first or last: " + *options.onConflict;
    }
    if (!problem.empty())
        return usageError(io, problem, commandUsage(spec));
    if (sub == "create")
        return createPatchFile(rest[0], rest[1], rest[2], io);
    if (sub == "info")
        return showPatch(rest[0], io);
    // For check and apply, rest[0] is the target and every later operand is a patch path.
    const std::vector<std::string> patchPaths(rest.begin() + 1, rest.end());
    if (sub == "check")
        return checkPatches(rest[0], patchPaths, io);
    return applyPatches(rest[0], patchPaths, options, io);
}

} // namespace

int runPatch(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    PatchOptions options;
    // Returns the option's value, or nothing when the option was not given.
    const auto named = [&](std::string_view name) -> std::optional<std::string> {
        const auto it = invocation.named.find(name);
        return it == invocation.named.end() ? std::nullopt : std::optional(it->second);
    };
    options.output = named("--output");
    options.onConflict = named("--on-conflict");
    options.choose = named("--choose");
    // --partial is a flag, counted by its presence alone.
    options.partial = invocation.named.contains("--partial");
    return runSubcommand(spec, invocation.operands, options, io);
}

} // namespace sbftool
