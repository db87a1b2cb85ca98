/*
 * Holds sbftool's command table: one CommandSpec per command with its name, synopsis, summary,
 * help details, operand bounds, whether -o and --at are accepted, its --convert entry and runner,
 * and its own options. parseArguments reads a row's bounds and option lists, commandHelp and
 * commandUsage format its texts, and the runner is then called with the parsed Invocation. Several
 * rows build their details at program start from the model's message texts and conversion limits,
 * so the array is const rather than constexpr. commandTable exposes the rows in order, and
 * findCommand looks one up by name.
 */
#include "command_table.h"

#include "check_command.h"
#include "conversion.h"
#include "convert_commands.h"
#include "edit_commands.h"
#include "export_commands.h"
#include "find_command.h"
#include "folder_commands.h"
#include "listing_commands.h"
#include "messages.h"
#include "patch_commands.h"
#include "play_command.h"
#include "workspace_commands.h"

#include <algorithm>
#include <limits>

namespace sbftool {
namespace {

// The largest size_t, used as a row's maximum operand count to mean no upper bound; the parser's
// "too many arguments" test can never fail against it. patch, create, add, check and find use it.
constexpr std::size_t kMany = std::numeric_limits<std::size_t>::max();

// The model's messages are string_views, and neither two views nor a literal and a view can be
// joined with +, so one side of each concatenation in the details must first become a std::string.
std::string str(std::string_view text)
{
    return std::string(text);
}

// --format takes a value while --hash and --loudness are flags: the parser records a flag under
// its long name with an empty value and treats "--hash=x" as unknown. With no short names, only
// the long spellings match.
constexpr NamedOption kListOptions[] = {
    {"--format", "", true},
    {"--hash", "", false},
    {"--loudness", "", false},
};

// index takes only --index FILE, written either as "--index=FILE" or as "--index FILE".
constexpr NamedOption kIndexOptions[] = {
    {"--index", "", true},
};

// All take a value except --no-update. --loudness takes a range here but is a flag for list;
// namedOption searches only the given row's list, so one name can mean different things in
// different commands. search does not accept --convert, so its --rate is never claimed by the
// conversion options first.
constexpr NamedOption kSearchOptions[] = {
    {"--label", "", true},   {"--tag", "", true},    {"--duration", "", true}, {"--rate", "", true},
    {"--loudness", "", true}, {"--peak", "", true},   {"--sha256", "", true},   {"--format", "", true},
    {"--no-update", "", false}, {"--index", "", true},
};

// Only the output, update and index options are accepted, not search's filters: "dupes DIR --tag
// DATA" ends in an unknown-option error.
constexpr NamedOption kDupesOptions[] = {
    {"--format", "", true},
    {"--no-update", "", false},
    {"--index", "", true},
};

// What index, search and dupes share in their help.
constexpr std::string_view kIndexPlace =
    "The index lives in $XDG_CACHE_HOME/sbfmanager/workspaces/ (~/.cache when\n"
    "unset), one file per folder; it is a cache: deleting it loses nothing.\n";

// patch does not set acceptsOutput, so it lists --output itself with -o as its short name; the
// value lands in named["--output"], not in Invocation::output. Since -o and --output map to the
// same name, giving both is reported as given twice. --partial is a flag.
constexpr NamedOption kPatchOptions[] = {
    {"--output", "-o", true},
    {"--on-conflict", "", true},
    {"--choose", "", true},
    {"--partial", "", false},
};

// --top, --format, --listen, --source and --index take values, and --no-update is a flag. Because
// the row's minimum is 1 operand, "find FOLDER --listen 5" passes the parser's count check with no
// clip.
constexpr NamedOption kFindOptions[] = {
    {"--index", "", true},
    {"--no-update", "", false},
    {"--top", "", true},
    {"--format", "", true},
    {"--listen", "", true},
    {"--source", "", true},
};

// The --rate and --loudness lines of each command's --convert help.
constexpr std::string_view kPlainRateLines =
    "  --rate R           keep (default: the file's own) or a rate in Hz\n"
    "  --loudness L       off (default) or a target in LUFS, e.g. -16\n";
// For replace, whose convert entry sets match, so "match" appears as a choice for both rate and
// loudness, referring to the sample being replaced.
constexpr std::string_view kReplaceRateLines =
    "  --rate R           keep (default: the file's own), match (the replaced\n"
    "                     sample's) or a rate in Hz\n"
    "  --loudness L       off (default), match (the replaced sample's\n"
    "                     integrated loudness) or a target in LUFS, e.g. -16\n";
// pack's help opens with prose before its option lines, because a row's convert help is appended
// directly after the shared convert note; match here refers to the sample a manifest line records.
constexpr std::string_view kPackRateLines =
    "Only files changed since unpack are converted; untouched files still give\n"
    "back their blocks byte for byte. match refers to the sample a changed file\n"
    "replaces, as its manifest line records it; a line naming a new file has\n"
    "none, and match is then refused.\n"
    "  --rate R           keep (default: the file's own), match (the original\n"
    "                     sample's) or a rate in Hz\n"
    "  --loudness L       off (default), match (the original sample's integrated\n"
    "                     loudness, recorded by unpack) or a target in LUFS\n";
// Same rate and loudness choices as the plain lines, followed by the line format check --convert
// prints for each file.
constexpr std::string_view kCheckRateLines =
    "  --rate R           keep (default: the file's own) or a rate in Hz\n"
    "  --loudness L       off (default) or a target in LUFS, e.g. -16\n"
    "check --convert prints \"FILE: FROM -> TO\", for example\n"
    "  voice.flac: 48000 Hz stereo 24-bit FLAC -> 48000 Hz mono 16-bit\n"
    "or \"FILE: Error Importing Sample: REASON\".\n";

// Rows: name, synopsis, summary, details, operands (fewest, most), -o OUT,
// --at INDEX, --convert, runner.
const CommandSpec kCommands[] = {
    {"list", "list ARCHIVE [--format tsv|csv|json] [--hash] [--loudness]",
     "list the samples as the editor shows them",
     "Prints one line per sample: the five texts of the editor's row (number,\n"
     "header tag, offset, size, length) separated by one tab, for example\n"
     "  Sample 1<TAB>DATA<TAB>672<TAB>640 bytes<TAB>0.29 secs\n"
     "Offsets are the positions at which the headers stand in the file.\n"
     "Nothing else is printed on standard output.\n"
     "\n"
     "With --format, prints the samples' properties for other programs instead:\n"
     "a header line of column names, then one line per sample (json: an array\n"
     "of objects, one per sample, with the same names):\n"
     "  index label tag offset size rate channels bits frames duration\n"
     "size in bytes of audio, rate in Hz, frames = size / block align, duration\n"
     "in seconds with three decimals.\n"
     "\n"
     "Options:\n"
     "  --format tsv|csv|json  tab-separated, comma-separated (RFC 4180) or JSON\n"
     "  --hash             adds sha256: the SHA-256 of the sample's WAV file as\n"
     "                     export writes it (what sha256sum shows for it)\n"
     "  --loudness         adds loudness: EBU R128 integrated loudness in LUFS\n"
     "                     (empty, json: null, for silence)\n"
     "Given without --format, --hash and --loudness print tsv.\n",
     1, 1, false, false,
     {},
     runList,
     kListOptions},
    {"verify", "verify ARCHIVE", "report what a reader finds in the file",
     "Walks ARCHIVE as the editor's reader does and prints what it finds, one\n"
     "line each, fields separated by one space, numbers in decimal:\n"
     "  block OFFSET SIZE LENGTH TAG\n"
     "      a sample: header position, data length, block length and header\n"
     "      tag (DATA, JUNK, CUE or NONE)\n"
     "  skipped OFFSET LENGTH\n"
     "      bytes passed over while looking for the next header\n"
     "  truncated OFFSET AVAILABLE LENGTH\n"
     "      the block at OFFSET is cut off by the end of the file: AVAILABLE of\n"
     "      its LENGTH bytes are there (the sample is still read)\n"
     "  trailing OFFSET LENGTH\n"
     "      fewer than 32 bytes after the last block, ignored\n"
     "  error OFFSET REASON\n"
     "      reading fails here; the editor says \"" + str(sbf::message::kErrorLoading) + "\"\n"
     "The last line is \"clean\" when the file is in the form a save writes\n"
     "(blocks back to back from offset 0, nothing skipped, truncated or\n"
     "trailing, no error) and \"not clean\" otherwise.\n"
     "\n"
     "Exit status: 0 for a clean file, 1 otherwise.\n",
     1, 1, false, false,
     {},
     runVerify,
     {}},
    {"export", "export ARCHIVE INDEX OUT.wav", "write one sample as a WAV file",
     "Writes the sample's WAV image, byte for byte as the editor's Export does.\n"
     "OUT.wav is replaced only once the new file is completely written.\n",
     3, 3, false, false,
     {},
     runExport,
     {}},
    {"export-all", "export-all ARCHIVE DIR", "write every sample as DIR/Sample N.wav",
     "Writes every sample as DIR/Sample N.wav, N being its index, creating DIR\n"
     "if needed; existing files of those names are replaced. Each file is\n"
     "written whole or not at all, several at a time. If one cannot be\n"
     "written, the command stops, names it and exits with status 1: every\n"
     "sample of lower index has been written, and every file there is\n"
     "complete (a few of higher index may have been written as well).\n",
     2, 2, false, false,
     {},
     runExportAll,
     {}},
    {"unpack", "unpack ARCHIVE DIR", "write every sample and a manifest into DIR",
     "Writes every sample as DIR/Sample N.wav, byte for byte what export writes,\n"
     "and DIR/sbf-manifest.tsv, which keeps per sample what a WAV file cannot\n"
     "carry (chunk code, chunk length and word, non-zero fill) and the SHA-256\n"
     "of the file as written. DIR is created if missing; a DIR that holds files\n"
     "but no manifest is refused. Edit the WAV files in any program, then\n"
     "  sbftool pack DIR new.sbf\n"
     "rebuilds the archive; untouched samples come back byte for byte.\n",
     2, 2, false, false,
     {},
     runUnpack,
     {}},
    {"pack", "pack DIR OUT.sbf", "build an archive from an unpacked folder",
     "Builds OUT.sbf from DIR/sbf-manifest.tsv, one sample per line in the\n"
     "manifest's order. A WAV file whose SHA-256 still matches gives back its\n"
     "original block byte for byte; a changed file is imported as add imports\n"
     "it (with --convert, converted as add --convert converts it). Move lines to\n"
     "reorder, delete lines to remove samples, and add a line holding only a\n"
     "file name to add one. A missing or refused file or a damaged manifest is\n"
     "reported with the file (and line); nothing is written.\n",
     2, 2, false, false,
     {.accepted = true, .match = true, .help = kPackRateLines, .run = runPackConverted},
     runPack,
     {}},
    {"diff", "diff A.sbf B.sbf", "compare the samples of two archives",
     "Compares the samples' blocks (header, audio, fill); bytes between blocks\n"
     "do not count. Prints one line per difference:\n"
     "  changed I: FIELD[, FIELD]...   sample I differs; FIELD is format,\n"
     "                                 size, audio, header (chunk code,\n"
     "                                 length, word) or fill\n"
     "  moved I to J                   sample I of A stands at J in B\n"
     "  only in A: I\n"
     "  only in B: J\n"
     "ordered by the index in A, then the samples only in B.\n"
     "\n"
     "Exit status: 0 same samples, 1 different (or an archive cannot be read),\n"
     "2 usage error.\n",
     2, 2, false, false,
     {},
     runDiff,
     {}},
    {"patch", "patch create|apply|info|check", "make, apply and inspect mod patches",
     "A patch holds only what a modded archive changes against its base: the\n"
     "changed and new blocks, and which base samples are removed or moved.\n"
     "Samples are found by the SHA-256 of their blocks, so a patch also applies\n"
     "to another version of the base that still holds the samples it touches.\n"
     "\n"
     "  sbftool patch create BASE.sbf MODDED.sbf OUT.sbfpatch\n"
     "      writes what MODDED.sbf changes against BASE.sbf\n"
     "  sbftool patch apply BASE.sbf PATCH... -o OUT.sbf\n"
     "      applies the patches in the order given and saves the result to OUT.sbf\n"
     "      (BASE.sbf itself to change it in place)\n"
     "  sbftool patch info PATCH\n"
     "      prints the base it was made on and what it does, one line each:\n"
     "      change I (N bytes), remove I, move I after J, move I to start,\n"
     "      add after J (N bytes), add at start (N bytes); I and J count in its base\n"
     "  sbftool patch check BASE.sbf PATCH...\n"
     "      tells whether the patches apply to BASE.sbf, with the lines apply prints\n"
     "\n"
     "apply and check print a line for each operation that needs a sample\n"
     "BASE.sbf lacks (I counts in the patch's base),\n"
     "  missing I: PATCH (P): OPERATION\n"
     "and for each sample two patches treat differently (changed, removed or\n"
     "moved; the same change by both is no conflict):\n"
     "  conflict S: PATCH (P): ACTION; PATCH (P): ACTION\n"
     "S counts in BASE.sbf, P numbers the patches from 1. Then apply writes\n"
     "nothing, unless told what to do:\n"
     "\n"
     "Options (apply):\n"
     "  -o, --output OUT.sbf  where the result goes\n"
     "  --on-conflict fail|first|last  take no side (the default), or the side\n"
     "                     of the first or last patch given\n"
     "  --choose FILE      one line per conflicting sample, \"S P\": the side of\n"
     "                     patch P (its number or its name as given), or \"base\"\n"
     "                     to leave sample S as it is; lines starting with # are\n"
     "                     skipped\n"
     "  --partial          leave out the operations whose samples are missing\n"
     "\n"
     "Exit status: 0 success (check: the patches apply), 1 failure (check: they\n"
     "do not), 2 usage error.\n",
     1, kMany, false, false,
     {},
     runPatch,
     kPatchOptions},
    {"create", "create OUT.sbf (WAV | DIR)...", "build an archive from WAV files",
     "Builds a new archive from WAV files, in the order given. A folder stands\n"
     "for the .wav files directly in it (names starting with a dot left out),\n"
     "in natural order of their names: Sample 2 before Sample 10. So\n"
     "  sbftool export-all game.sbf dir && sbftool create new.sbf dir\n"
     "rebuilds the samples in their order. Every file is checked; if any is\n"
     "refused, each refusal is reported and nothing is written.\n",
     2, kMany, false, false,
     {.accepted = true, .match = false, .help = kPlainRateLines, .run = runCreateConverted},
     runCreate,
     {}},
    {"add", "add ARCHIVE WAV... [--at INDEX] [-o OUT]", "insert WAV files (default: at the end)",
     "Inserts the WAV files, in the order given, so that the first takes\n"
     "position INDEX (0 to the sample count; default: the end). If any file is\n"
     "refused, each refusal is reported and nothing is saved.\n",
     2, kMany, true, true,
     {.accepted = true, .match = false, .help = kPlainRateLines, .run = runAddConverted},
     runAdd,
     {}},
    {"replace", "replace ARCHIVE INDEX WAV [-o OUT]", "replace a sample with a WAV file",
     "Puts the WAV file in place of sample INDEX. A refused file changes\n"
     "nothing.\n",
     3, 3, true, false,
     {.accepted = true, .match = true, .help = kReplaceRateLines, .run = runReplaceConverted},
     runReplace,
     {}},
    {"remove", "remove ARCHIVE INDEX [-o OUT]", "remove a sample",
     "Removes sample INDEX. Removing the only sample is refused, as the editor\n"
     "refuses to save an archive without samples.\n",
     2, 2, true, false,
     {},
     runRemove,
     {}},
    {"move", "move ARCHIVE INDEX up|down [-o OUT]", "swap a sample with its neighbour",
     "Exchanges sample INDEX with the one before it (up) or after it (down).\n"
     "Moving the first sample up or the last one down is an error.\n",
     3, 3, true, false,
     {},
     runMove,
     {}},
    {"set-rate", "set-rate ARCHIVE INDEX RATE [-o OUT]", "change the rate a sample plays at",
     "Changes the rate (in Hz) sample INDEX declares, and the byte rate that\n"
     "follows from it, without resampling: the audio bytes stay as they are, so\n"
     "the sound plays faster or slower (and higher or lower). For a sound that\n"
     "plays at the wrong speed. RATE runs from " + std::to_string(sbf::convert::kLowestRate) + " to " +
         std::to_string(sbf::convert::kHighestRate) + " Hz. Saves like\n"
     "the other edits: in place, or to OUT with -o.\n",
     3, 3, true, false,
     {},
     runSetRate,
     {}},
    {"trim", "trim ARCHIVE INDEX START END [-o OUT]", "keep only part of a sample's sound",
     "Keeps the audio of sample INDEX from START to END, in seconds from its\n"
     "start (for example 0.25 1.5, always with a point), and drops the rest. The\n"
     "times snap to the nearest frames; the sample keeps its format, and its\n"
     "header its fields, with the new length. Saves like the other edits: in\n"
     "place, or to OUT with -o.\n",
     4, 4, true, false,
     {},
     runTrim,
     {}},
    {"check", "check WAV...", "tell whether WAV files can be imported",
     "Prints one line per file: \"FILE: ok\", or \"FILE: \" followed by the\n"
     "editor's refusal, \"" + str(sbf::message::kErrorImporting) + "\" or \"" +
         str(sbf::message::kUnsupportedFormat.substr(0, 18)) + "\n" + str(sbf::message::kUnsupportedFormat.substr(19)) +
         "\"\n"
     "\n"
     "Exit status: 0 when every file can be imported, 1 otherwise.\n",
     1, kMany, false, false,
     {.accepted = true, .match = false, .help = kCheckRateLines, .run = runCheckConverted},
     runCheck,
     {}},
    {"index", "index FOLDER [--index FILE]", "bring a folder's index of archives up to date",
     "Reads every archive (*.sbf, in FOLDER and the folders below it) that is new\n"
     "or changed since the last run into the folder's index, and drops those\n"
     "gone; an archive whose size, time and inode are unchanged is not read\n"
     "again. Prints one line per archive, then a count of each:\n"
     "  added PATH\n  changed PATH\n  removed PATH\n  refused PATH: REASON\n"
     "PATH is relative to FOLDER; a refused archive could not be read (it is\n"
     "listed in the index with the reason and read again once it changes).\n" +
         str(kIndexPlace) +
         "Ctrl+C leaves every archive in the index as it was or as it is now.\n"
         "\n"
         "Options:\n"
         "  --index FILE       keep the index in FILE instead\n",
     1, 1, false, false,
     {},
     runIndex,
     kIndexOptions},
    {"search",
     "search FOLDER [--label TEXT] [--tag T] [--duration A-B] [--rate R] [--loudness A-B] [--peak A-B] "
     "[--sha256 HEX] [--format text|tsv|csv|json] [--no-update] [--index FILE]",
     "find samples across every archive of a folder",
     "Prints the samples of every archive in FOLDER that pass every filter\n"
     "given, by archive path then index, after bringing the index up to date.\n"
     "Ranges are inclusive and compare the values as list --format prints them;\n"
     "either end may be negative: --loudness -30--20.\n"
     "With --format tsv, csv or json: the columns of list --format --hash\n"
     "--loudness after archive, the archive's path relative to FOLDER (json: an\n"
     "array of list's objects, each with \"archive\").\n" +
         str(kIndexPlace) +
         "\n"
         "Options:\n"
         "  --label TEXT       labels holding TEXT, in any case\n"
         "  --tag T            header tag T (DATA, JUNK, CUE or NONE)\n"
         "  --duration A-B     A to B seconds\n"
         "  --rate R           R Hz\n"
         "  --loudness A-B     integrated loudness from A to B LUFS\n"
         "  --peak A-B         peak from A to B dBFS\n"
         "  --sha256 HEX       the WAV file export writes has this SHA-256\n"
         "  --format text|tsv|csv|json  for people (default) or for programs\n"
         "  --no-update        search the index as it is\n"
         "  --index FILE       keep the index in FILE instead\n",
     1, 1, false, false,
     {},
     runSearch,
     kSearchOptions},
    {"dupes", "dupes FOLDER [--format text|tsv|csv|json] [--no-update] [--index FILE]",
     "find samples whose audio is identical, across a folder's archives",
     "Prints the groups of samples whose WAV files as export writes them are\n"
     "identical (the same SHA-256), within and across the archives of FOLDER,\n"
     "the groups whose extra copies cost the most bytes first, after bringing\n"
     "the index up to date. json: an array of\n"
     "  {\"sha256\": HEX, \"size\": BYTES, \"samples\": [{\"archive\": PATH, \"index\": N}, ...]}\n"
     "size is the audio bytes of one copy; tsv and csv: one line per sample,\n"
     "  sha256 size archive index\n" +
         str(kIndexPlace) +
         "\n"
         "Options:\n"
         "  --format text|tsv|csv|json  for people (default) or for programs\n"
         "  --no-update        use the index as it is\n"
         "  --index FILE       keep the index in FILE instead\n",
     1, 1, false, false,
     {},
     runDupes,
     kDupesOptions},
    {"find", "find FOLDER CLIP... [--index FILE] [--no-update] [--top N] [--format text|tsv|csv|json]",
     "name the samples a sound clip comes from",
     "Searches every archive under FOLDER for the sample each CLIP was cut from:\n"
     "a recording of the game, any format the import takes, any rate and\n"
     "channels, gain, other sound laid over it. First brings the folder's\n"
     "fingerprints up to date (archives unchanged since the last run are not\n"
     "read again; the fingerprints are kept in the folder's index, as index\n"
     "keeps it), then prints the matches best first, or \"no match\".\n"
     "  sbftool find FOLDER --listen SECONDS [--source NAME] [OPTIONS]\n"
     "searches what the desktop plays instead.\n"
     "\n"
     "Options:\n"
     "  --listen SECONDS   instead of clips: record what the desktop plays for\n"
     "                     that long (0.5 to 60 s, from the default output's\n"
     "                     monitor) and search that\n"
     "  --source NAME      record this capture device or sound server source\n"
     "                     instead (e.g. alsa_output.pci-0000_00_1f.3.monitor)\n"
     "  --index FILE       the index to use, as for index (its posting table\n"
     "                     goes beside it, FILE.prints)\n"
     "  --no-update        search the fingerprints as they are\n"
     "  --top N            at most N matches per clip (default 5)\n"
     "  --format text|tsv|csv|json  text (the default) for reading; tsv or csv:\n"
     "                     a header line, then clip, archive, index, label,\n"
     "                     offset_seconds, score; json: one array per clip of\n"
     "                     {\"archive\", \"index\", \"label\", \"offset_seconds\",\n"
     "                     \"score\"}, [] for none (nothing for a clip that\n"
     "                     cannot be read)\n"
     "archive is the path under FOLDER, index counts from 0 as list does,\n"
     "offset_seconds is where in the sample the clip starts, and a higher score\n"
     "is a surer match.\n"
     "\n"
     "Exit status: 0 with or without a match, 1 when a clip cannot be read (the\n"
     "others are still searched), 2 usage error.\n",
     1, kMany, false, false,
     {},
     runFind,
     kFindOptions},
    {"play", "play ARCHIVE INDEX", "play a sample and wait for its end",
     "Plays sample INDEX on the default audio device and returns when it has\n"
     "finished.\n",
     2, 2, false, false,
     {},
     runPlay,
     {}},
};

} // namespace

// The span views the static array in the order written above, so it stays valid for the whole
// program.
std::span<const CommandSpec> commandTable()
{
    return kCommands;
}

// Exact, case-sensitive name match; every name in the table is distinct, so at most one row
// matches, and an unknown name gives nullptr for the caller to report.
const CommandSpec* findCommand(std::string_view name)
{
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [name](const CommandSpec& spec) { return spec.name == name; });
    // The returned pointer is into the static array and stays valid for the life of the program.
    return it == std::end(kCommands) ? nullptr : &*it;
}

} // namespace sbftool
