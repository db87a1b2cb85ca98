/*
 * Implements the list and verify commands, which read an archive and print lines to io.out. list
 * loads only the headers and prints each sample's row texts tab-separated, or hands off to
 * listProperties as soon as any named option is present. verify opens the file itself and walks
 * its blocks with a visitor that prints each finding and remembers whether anything irregular was
 * met. verify exits with success only when the walk ends without error and the visitor stayed
 * clean.
 */
#include "listing_commands.h"

#include "archive_io.h"
#include "archive_walk.h"
#include "byte_source.h"
#include "command_row.h"
#include "property_listing.h"
#include "sample_row.h"

#include <ostream>

namespace sbftool {
namespace {

// Prints one line for each skipped gap, block and trailing region the walk reports; a gap, a
// truncated block or trailing bytes each clear clean_, which starts true.
class VerifyingVisitor final : public sbf::WalkVisitor {
public:
    explicit VerifyingVisitor(std::ostream& out) : out_(out) {}

    void skipped(std::uint64_t offset, std::uint64_t length) override
    {
        out_ << "skipped " << offset << ' ' << length << '\n';
        clean_ = false;
    }

    bool block(const sbf::BlockInfo& info, sbf::ByteSource&) override
    {
        out_ << "block " << info.offset << ' ' << info.size << ' ' << info.blockLength << ' '
             << sbf::tagText(sbf::scanTag(info.header)) << '\n';
        if (info.truncated()) {
            out_ << "truncated " << info.offset << ' ' << info.available << ' ' << info.blockLength << '\n';
            clean_ = false;
        }
        return true;
    }

    void trailing(std::uint64_t offset, std::uint64_t length) override
    {
        out_ << "trailing " << offset << ' ' << length << '\n';
        clean_ = false;
    }

    bool clean() const { return clean_; }

private:
    std::ostream& out_;
    bool clean_ = true;
};

} // namespace

int listArchive(const std::string& archivePath, ToolIo& io)
{
    // The list shows headers only: no audio is read.
    sbf::SbfArchive archive;
    if (!loadArchive(archive, archivePath, io.err, sbf::LoadScope::headersOnly()))
        return kExitFailure;
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        // The first cell is printed bare and each later one after a tab, so a row has no leading
        // or trailing tab.
        const auto texts = sbf::sampleRowTexts(archive, i);
        io.out << texts[0];
        for (std::size_t cell = 1; cell < texts.size(); ++cell)
            io.out << '\t' << texts[cell];
        io.out << '\n';
    }
    return kExitSuccess;
}

int verifyArchive(const std::string& archivePath, ToolIo& io)
{
    sbf::FileSource source(archivePath);
    if (!source.isOpen()) {
        // An unopened file goes through reportLoadFailure with only the open fields set, so it is
        // described like any other load failure.
        sbf::LoadFailure failure;
        failure.open = source.openProblem();
        failure.openError = source.openError();
        reportLoadFailure(archivePath, failure, io.err);
        return kExitFailure;
    }
    VerifyingVisitor visitor(io.out);
    const sbf::WalkResult result = sbf::walkArchive(source, visitor);
    if (!result.ok())
        io.out << "error " << result.errorOffset << ' ' << sbf::describe(result.error) << '\n';
    // A walk error alone makes the file not clean, even if the visitor saw nothing amiss; the
    // error line is printed before the verdict.
    const bool clean = result.ok() && visitor.clean();
    io.out << (clean ? "clean" : "not clean") << '\n';
    return clean ? kExitSuccess : kExitFailure;
}

int runList(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    // With no named option the header-only row listing is used; any named option, even only
    // --hash, switches to listProperties.
    if (invocation.named.empty())
        return listArchive(invocation.operands[0], io);
    // Tsv is the default when --format is absent; an unknown value is a usage error before any
    // file is opened.
    ListFormat format = ListFormat::Tsv;
    if (const auto it = invocation.named.find("--format"); it != invocation.named.end()) {
        const auto parsed = parseListFormat(it->second);
        if (!parsed)
            return usageError(io, "unknown format \"" + it->second + "\" (tsv, csv or json)",
                              commandUsage(spec));
        format = *parsed;
    }
    // Columns are switched on by the option's presence alone; any value given with --hash or
    // --loudness is not looked at.
    const PropertyColumns columns{invocation.named.contains("--hash"), invocation.named.contains("--loudness")};
    return listProperties(invocation.operands[0], format, columns, io);
}

int runVerify(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    return verifyArchive(invocation.operands[0], io);
}

} // namespace sbftool
