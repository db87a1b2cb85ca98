/*
 * Builds a command's help and usage text from its table row alone. The synopsis and details come
 * first, then the shared notes for -o, --at and --convert when the row accepts them, then a
 * default exit-status line unless the details already mention exit status.
 */
#include "command_row.h"

namespace sbftool {
namespace {

constexpr std::string_view kEditNote =
    "The archive is loaded, changed in memory and saved whole: in place, or to\n"
    "OUT with -o OUT (ARCHIVE is then left as it was). The file is replaced only\n"
    "once the new one is completely on disk.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   save the result to OUT instead of ARCHIVE\n";

// What every command that takes --convert says of it; the row adds its own lines.
constexpr std::string_view kConvertNote =
    "\n"
    "With --convert, any sound file libsndfile reads is taken (WAV of any\n"
    "width, float, A-law, u-law, ADPCM; AIFF; FLAC; Ogg Vorbis; Opus; MP3):\n"
    "decoded, mixed down to mono, resampled when asked, brought to a loudness\n"
    "when asked, and rounded to 16 bits with dither. A 16-bit mono WAV file at\n"
    "the rate asked goes in unchanged.\n"
    "  --convert          convert files to the archive's 16-bit mono\n";

} // namespace

std::string commandHelp(const CommandSpec& spec)
{
    std::string text = "Usage: sbftool " + std::string(spec.synopsis) + "\n\n" + std::string(spec.details);
    if (spec.acceptsOutput)
        text += '\n' + std::string(kEditNote);
    if (spec.acceptsAt)
        text += "  --at INDEX         position of the first new sample (default: the end)\n";
    if (spec.convert.accepted)
        text += std::string(kConvertNote) + std::string(spec.convert.help);
    // verify, diff, patch, check and find state their own exit status; every other row gets the
    // common 0, 1, 2 line.
    if (spec.details.find("Exit status") == std::string_view::npos)
        text += "\nExit status: 0 success, 1 failure, 2 usage error.\n";
    return text;
}

std::string commandUsage(const CommandSpec& spec)
{
    // For remove this gives "Usage: sbftool remove ARCHIVE INDEX [-o OUT]" and then "Run 'sbftool
    // help remove' for details.".
    return "Usage: sbftool " + std::string(spec.synopsis) + "\nRun 'sbftool help " + std::string(spec.name) +
           "' for details.\n";
}

} // namespace sbftool
