/*
 * Composes the short usage text and the full help. The help is built from the command table,
 * followed by fixed paragraphs that quote the editor's message texts.
 */
#include "usage.h"

#include "command_table.h"
#include "messages.h"

#include <algorithm>

namespace sbftool {
namespace {

std::string str(std::string_view text)
{
    return std::string(text);
}

} // namespace

std::string toolUsage()
{
    return "Usage: sbftool COMMAND [ARGUMENTS]\n"
           "Run 'sbftool --help' for the commands.\n";
}

std::string toolHelp()
{
    std::string text =
        "Usage: sbftool COMMAND [ARGUMENTS]\n"
        "Batch work on SBF sample archives, with the archive code of SBF Manager.\n"
        "\n"
        "Commands:\n";
    // Each synopsis is cut from its -o option to the end of the line, then padded before the
    // summary.
    for (const CommandSpec& spec : commandTable()) {
        // -o is explained once below, which keeps the lines short.
        std::string line = "  " + std::string(spec.synopsis);
        if (const auto output = line.find(" [-o OUT]"); output != std::string::npos)
            line.erase(output);
        // The padding reaches at least 35 characters with at least two spaces: a 20-character line
        // is padded to 35, while a 40-character one gets two spaces and becomes 42.
        line.resize(std::max<std::size_t>(line.size() + 2, 35), ' ');
        text += line + std::string(spec.summary) + '\n';
    }
    text +=
        "\n"
        "INDEX counts samples from 0, as the editor's list does. add, replace,\n"
        "remove and move save in place, or to OUT with -o OUT. File names are\n"
        "taken as given; '--' ends the options.\n"
        "Run 'sbftool help COMMAND' or 'sbftool COMMAND --help' for details.\n"
        "\n"
        "Errors go to standard error as \"sbftool: MESSAGE: FILE[: REASON]\", with\n"
        "the editor's texts (\"" + str(sbf::message::kErrorLoading) + "\", \"" + str(sbf::message::kErrorSaving) + "\",\n"
        "\"" + str(sbf::message::kErrorImporting) + "\", \"" + str(sbf::message::kUnsupportedFormat.substr(0, 44)) + "\n" +
        str(sbf::message::kUnsupportedFormat.substr(45)) + "\", \"" + str(sbf::message::kErrorExporting) + "\", \"" +
        str(sbf::message::kNoSamples) + "\"). A command that\n"
        "fails leaves every file as it was: no partial archive, no partial WAV.\n"
        "\n"
        "When standard error is a terminal, export-all, create and add show their\n"
        "progress there as one line rewritten in place:\n"
        "  sbftool: VERB DONE/TOTAL      (VERB: exporting or importing)\n"
        "and create and add announce \"sbftool: saving FILE\" before they save.\n"
        "\n"
        "Exit status: 0 success, 1 failure, 2 usage error.\n";
    return text;
}

} // namespace sbftool
