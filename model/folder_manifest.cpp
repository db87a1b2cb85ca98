/*
 * Reads and writes the tab-separated manifest of an unpacked folder, and turns its lines back into
 * sample blocks. parseManifest checks the version line, refuses a folder left by an unfinished
 * unpack, skips blank and '#' lines, and hands every other line's fields to parseRemainder.
 * formatManifest writes the same columns back, so a parsed and re-written manifest keeps its
 * values. At unpack, blockRemainder records what a block holds beyond its WAV image. At pack,
 * restoreBlock and restorePieces rebuild the block from the WAV file and that remainder, and
 * refuse a file whose digest or rebuilt image does not match.
 */
#include "folder_manifest.h"

#include "byte_order.h"
#include "sample_header.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sbf {
namespace {

// A first line that starts with this but is not the version line is reported as an unsupported
// version, not as a file that is no manifest.
constexpr std::string_view kVersionWord = "sbf-folder ";
// formatManifest writes this as the second line; it starts with '#', so parseManifest skips it
// like any other comment line.
constexpr std::string_view kColumnsLine = "# file\trate\tcode\tlength\tword\thead\tfill\tsha256\tloudness";
// The loudness column came later: lines without it still read.
constexpr std::size_t kFieldCount = 8;
// A ninth field makes parseRemainder read the loudness; splitFields stops at one field more than
// this.
constexpr std::size_t kFieldCountWithLoudness = 9;
// EBU R128's range: its gate drops anything quieter, and a match to a level
// outside it would turn a take into noise or clip it.
constexpr double kQuietestLoudness = -70.0;
constexpr double kLoudestLoudness = 0.0;
// Recognised only as the second line; anywhere else it is an ordinary comment and is skipped.
constexpr std::string_view kUnfinishedLine = "# unpack did not finish: unpack the archive again";
// A bad field is quoted only this far, however long the line.
constexpr std::size_t kLongestQuote = 24;

// A text of up to 24 bytes comes back whole; a 30-byte text comes back as its first 24 bytes
// followed by "...".
std::string quoted(std::string_view text)
{
    if (text.size() <= kLongestQuote)
        return std::string(text);
    return std::string(text.substr(0, kLongestQuote)) + "...";
}
// parseRemainder refuses a fill field of more than 62 hex digits.
constexpr std::size_t kMaxFill = 31;

// Both cases are accepted; -1 marks any other character, which parseHexBytes then refuses.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text must hold exactly two digits per byte, high digit first: "0a1B" gives the bytes 0x0a
// and 0x1b. On a bad digit it returns false, and out has been written only up to the byte before.
bool parseHexBytes(std::string_view text, std::span<std::uint8_t> out)
{
    if (text.size() != out.size() * 2)
        return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// Only plain digits are taken, with no sign or blank, and leading zeros are allowed. Ten digits at
// most keep the sum within 64 bits, so 4294967295 passes and 4294967296 is refused by the check
// below.
std::optional<std::uint32_t> parseDecimal(std::string_view text)
{
    if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Read as a big-endian number, the inverse of wordText: "0x01020304" gives 0x01020304. Only a
// lowercase 0x followed by exactly eight hex digits passes.
std::optional<std::uint32_t> parseWord(std::string_view text)
{
    std::uint8_t bytes[4];
    if (text.size() != 10 || text.substr(0, 2) != "0x" || !parseHexBytes(text.substr(2), bytes))
        return std::nullopt;
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// Printable bytes stand as themselves, anything else (a blank included, so
// that "cue " keeps its blank visible) as \xHH.
std::string codeText(std::uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first, so code 0x20657563 is written as c, u, e and then \x20.
        const auto byte = static_cast<std::uint8_t>(code >> (8 * i));
        // A backslash is escaped too, so parseCode can tell it apart from the start of an escape.
        if (byte > 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            static constexpr char kDigits[] = "0123456789abcdef";
            text += "\\x";
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
    }
    return text;
}

// The inverse of codeText: bytes are placed lowest first, and each is either \xHH or one raw
// character. Raw blanks and control characters are taken as well, though codeText never writes
// them. Fewer or more than four bytes are refused.
std::optional<std::uint32_t> parseCode(std::string_view text)
{
    std::uint32_t code = 0;
    int count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        // A byte still left to read once four are in means there are too many.
        if (count == 4)
            return std::nullopt;
        std::uint8_t byte = 0;
        if (text[at] == '\\') {
            // The backslash, the x and both digits must all lie within the text, so a trailing
            // "\x4" is refused.
            if (text.size() - at < 4 || text[at + 1] != 'x' || !parseHexBytes(text.substr(at + 2, 2), std::span(&byte, 1)))
                return std::nullopt;
            at += 4;
        } else {
            byte = static_cast<std::uint8_t>(text[at]);
            ++at;
        }
        code |= std::uint32_t{byte} << (8 * count);
    }
    if (count != 4)
        return std::nullopt;
    return code;
}

// Highest byte first, so parseWord reads it back as the same number.
std::string wordText(std::uint32_t word)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                   static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    return "0x" + hexText(bytes);
}

// Kept to hundredths, so that writing a manifest back gives the same values.
double hundredths(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// "-" stands for a recorded nullopt, a sample with no measurement; any other value is written with
// two decimals, such as -23.50.
std::string loudnessText(const std::optional<double>& lufs)
{
    if (!lufs)
        return "-";
    // to_chars, not printf: the editor runs under the user's locale, whose
    // decimal comma the manifest's reader refuses.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, hundredths(*lufs), std::chars_format::fixed, 2);
    const std::string_view kept(text, static_cast<std::size_t>(written.ptr - text));
    // -0.00 would read back as a different text.
    return kept == "-0.00" ? std::string("0.00") : std::string(kept);
}

// The outer optional is empty for a malformed field, and an inner nullopt is the "-" for no
// measurement. Only fixed notation is read, so an exponent such as -2.3e1 is refused, and the
// value must lie in the range that isManifestLoudness accepts.
std::optional<std::optional<double>> parseLoudness(std::string_view text)
{
    if (text == "-")
        return std::optional<double>{};
    double value = 0.0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The parse must use the whole field: "-23.5x" stops before the x and is refused.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
        !isManifestLoudness(value))
        return std::nullopt;
    return std::optional<double>{hundredths(value)};
}

// A line of millions of tabs is counted, not split: no line has more fields
// than a full one, plus one to say there are too many.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    // The loop ends after the tenth field, and nothing past it is read. parseManifest counts the
    // line's tabs itself for its message.
    while (fields.size() <= kFieldCountWithLoudness) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
    return fields;
}

// Empty on success, else what is wrong with the line.
std::string parseRemainder(std::span<const std::string_view> fields, BlockRemainder& out)
{
    const auto rate = parseDecimal(fields[1]);
    if (!rate)
        return "the rate is not a number";
    out.sampleRate = *rate;
    const auto code = parseCode(fields[2]);
    if (!code)
        return "the chunk code is not four characters";
    out.chunkCode = *code;
    const auto length = parseDecimal(fields[3]);
    if (!length)
        return "the chunk length is not a number";
    out.chunkLength = *length;
    const auto word = parseWord(fields[4]);
    if (!word)
        return "the chunk word is not 0x and eight hex digits";
    out.chunkWord = *word;
    // "-" leaves dataHead empty; anything else must be exactly eight hex digits.
    if (fields[5] != "-") {
        std::array<std::uint8_t, 4> head{};
        if (!parseHexBytes(fields[5], head))
            return "the data head is not '-' or eight hex digits";
        out.dataHead = head;
    }
    if (fields[6] != "-") {
        // An even count of 2 to 62 hex digits; a longer field is refused here, before any byte is
        // parsed.
        if (fields[6].empty() || fields[6].size() % 2 != 0 || fields[6].size() / 2 > kMaxFill)
            return "the fill is not '-' or up to 31 bytes in hex";
        out.fill.resize(fields[6].size() / 2);
        if (!parseHexBytes(fields[6], out.fill))
            return "the fill is not '-' or up to 31 bytes in hex";
    }
    // The WAV file's SHA-256 is 32 bytes, so exactly 64 hex digits.
    if (!parseHexBytes(fields[7], out.wavDigest))
        return "the digest is not 64 hex digits";
    // Only a ninth field sets loudness. An eight-field line leaves it absent, which differs from a
    // "-" that records nullopt.
    if (fields.size() > kFieldCount) {
        out.loudness = parseLoudness(fields[8]);
        if (!out.loudness)
            return "the loudness is not '-' or a level in LUFS from -70.00 to 0.00, such as -23.50";
    }
    return {};
}

} // namespace

// -70.004 rounds to -70.00 and passes; -70.006 rounds to -70.01 and is refused.
bool isManifestLoudness(double lufs)
{
    // Compared as written, to hundredths: -0.004 is written 0.00.
    const double kept = hundredths(lufs);
    return kept >= kQuietestLoudness && kept <= kLoudestLoudness;
}

std::string formatUnfinishedManifest()
{
    return std::string(kManifestVersionLine) + "\n" + std::string(kUnfinishedLine) + "\n";
}

bool startsAsManifest(std::string_view head)
{
    if (!head.starts_with(kManifestVersionLine))
        return false;
    head.remove_prefix(kManifestVersionLine.size());
    // The version line is 12 bytes, so 14 bytes cover it with a CR LF after it. A lone "\r" is
    // accepted only as the last byte of head. "sbf-folder 10" is refused, because the byte after
    // the version line is a digit.
    return head.empty() || head.starts_with('\n') || head.starts_with("\r\n") || head == "\r";
}

// Refuses "." and "..", which name the folder and its parent, any name with a slash, and any
// control byte or DEL. Every other byte is allowed, a backslash or a non-ASCII byte included.
bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Lines are numbered from 1, counting comment and blank lines too, so errorLine matches the line
// an editor shows. Duplicate file names are not checked here.
ManifestParse parseManifest(std::string_view text)
{
    ManifestParse result;
    // Clears the entries so a failure carries none of them, then returns a copy with the error
    // set. errorLine is always at least 1, which is what makes ok() false.
    const auto fail = [&result](std::size_t line, std::string reason) {
        result.entries.clear();
        result.errorLine = line;
        result.error = std::move(reason);
        return result;
    };
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline after it is still read.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Editors on other systems may have saved the file with CR LF.
        if (line.ends_with('\r'))
            line.remove_suffix(1);

        // Only the first line is compared with the version line; a version line further down is
        // read like any other line.
        if (lineNumber == 1) {
            if (line == kManifestVersionLine)
                continue;
            if (line.starts_with(kVersionWord))
                return fail(1, "manifest version " + quoted(line.substr(kVersionWord.size())) +
                                   " is not supported (this program reads version 1)");
            return fail(1, "not a manifest: the first line is not \"" + std::string(kManifestVersionLine) + "\"");
        }
        if (lineNumber == 2 && line == kUnfinishedLine)
            return fail(2, "the unpack that wrote this folder did not finish; unpack the archive again");
        // Blank lines and '#' lines, the column line among them, give no entry.
        if (line.empty() || line.starts_with('#'))
            continue;

        const auto fields = splitFields(line);
        // The name is checked before the field count, so a bad name is reported even on a line
        // with the wrong number of fields.
        if (!isPlainFileName(fields[0]))
            return fail(lineNumber, "the file name must be a plain name inside the folder");
        if (fields[0].size() > kLongestFileName)
            return fail(lineNumber, "the file name is longer than " + std::to_string(kLongestFileName) + " bytes");
        ManifestEntry entry;
        entry.fileName = std::string(fields[0]);
        entry.line = lineNumber;
        // A name alone leaves original empty, which marks a sample new to the folder; 8 or 9
        // fields give its remainder.
        if (fields.size() == kFieldCount || fields.size() == kFieldCountWithLoudness) {
            BlockRemainder remainder;
            if (auto problem = parseRemainder(fields, remainder); !problem.empty())
                return fail(lineNumber, std::move(problem));
            entry.original = std::move(remainder);
        } else if (fields.size() != 1) {
            // The count comes from the whole line, since splitFields stops at ten: a line with 14
            // tabs is reported as having 15 fields.
            return fail(lineNumber, "expected a file name alone or 8 or 9 fields separated by tabs, found " +
                                        std::to_string(std::count(line.begin(), line.end(), '\t') + 1) + " fields");
        }
        result.entries.push_back(std::move(entry));
    }
    if (lineNumber == 0)
        return fail(1, "not a manifest: the file is empty");
    return result;
}

// The column line is always written. An entry without original is written as its name alone, and
// the loudness column only when loudness is present, so one manifest can mix 8- and 9-field lines.
// entry.line is not written.
std::string formatManifest(std::span<const ManifestEntry> entries)
{
    std::string text;
    text += kManifestVersionLine;
    text += '\n';
    text += kColumnsLine;
    text += '\n';
    for (const ManifestEntry& entry : entries) {
        text += entry.fileName;
        if (const auto& r = entry.original) {
            text += '\t' + std::to_string(r->sampleRate);
            text += '\t' + codeText(r->chunkCode);
            text += '\t' + std::to_string(r->chunkLength);
            text += '\t' + wordText(r->chunkWord);
            text += '\t' + (r->dataHead ? hexText(*r->dataHead) : std::string("-"));
            text += '\t' + (r->fill.empty() ? std::string("-") : hexText(r->fill));
            text += '\t' + hexText(r->wavDigest);
            if (r->loudness)
                text += '\t' + loudnessText(*r->loudness);
        }
        text += '\n';
    }
    return text;
}

// An index with no sample gives a default remainder: every field zero, and no digest of wavImage.
BlockRemainder blockRemainder(const SbfArchive& archive, std::uint32_t index, std::span<const std::uint8_t> wavImage)
{
    const SampleEntry* entry = archive.sample(index);
    if (!entry)
        return {};
    return blockRemainder(entry->block(), wavImage);
}

BlockRemainder blockRemainder(std::span<const std::uint8_t> heldBlock, std::span<const std::uint8_t> wavImage)
{
    BlockRemainder remainder;
    // A block shorter than a whole sample header gives a default remainder.
    if (heldBlock.size() < kSampleHeaderSize)
        return remainder;
    const auto header = SampleHeader::parse(heldBlock.first<kSampleHeaderSize>());
    // Bytes past what the file held are the block's implied zeros.
    const auto byteAt = [heldBlock](std::uint64_t at) -> std::uint8_t {
        return at < heldBlock.size() ? heldBlock[static_cast<std::size_t>(at)] : std::uint8_t{0};
    };
    remainder.sampleRate = header.format.sampleRate;
    remainder.chunkCode = header.chunkCode;
    remainder.chunkLength = header.chunkLength;
    remainder.chunkWord = header.chunkWord;
    // When the chunk code is not kCodeData, the first four audio bytes are kept here as dataHead.
    if (remainder.chunkCode != kCodeData) {
        std::array<std::uint8_t, 4> head{};
        for (std::size_t i = 0; i < head.size(); ++i)
            head[i] = byteAt(kSampleHeaderSize + i);
        remainder.dataHead = head;
    }
    // The fill runs from the end of the audio to the block's full length; a size for which
    // blockLength gives nothing yields no fill.
    const std::uint64_t fillStart = kSampleHeaderSize + std::uint64_t{header.size};
    const std::uint64_t fillEnd = blockLength(header.size).value_or(0);
    std::vector<std::uint8_t> fill;
    for (std::uint64_t at = fillStart; at < fillEnd; ++at)
        fill.push_back(byteAt(at));
    // An all-zero fill stays empty, so the manifest writes "-" and a restore puts zeros there.
    if (std::any_of(fill.begin(), fill.end(), [](std::uint8_t b) { return b != 0; }))
        remainder.fill = std::move(fill);
    // The digest is of wavImage as passed in; nothing here checks that it is this block's image.
    remainder.wavDigest = sha256(wavImage);
    return remainder;
}

std::vector<std::uint8_t> restoreBlock(std::span<const std::uint8_t> wav, const BlockRemainder& remainder)
{
    // Offsets in the WAV image, where a canonical 44-byte WAV header puts the data chunk's size,
    // the 16 bytes of the fmt chunk, and the audio.
    constexpr std::size_t sizeAt = 40;
    constexpr std::size_t formatAt = 20;
    constexpr std::size_t dataAt = 44;
    // The digest is checked first, so a file changed in any byte is refused before anything is
    // read from it.
    if (wav.size() < kWavImageOverhead || sha256(wav) != remainder.wavDigest)
        return {};
    const std::uint32_t size = readU32(wav, sizeAt);
    const auto length = blockLength(size);
    // The size field must account for every byte after the overhead, so an image with extra
    // trailing bytes is refused; a zero size is refused too.
    if (size == 0 || wav.size() - kWavImageOverhead != size || !length)
        return {};
    // fillLength is what blockLength adds after the audio. A stored fill must have exactly this
    // length; an empty one stands for zeros.
    const std::size_t fillLength = *length - kSampleHeaderSize - size;
    if (!remainder.fill.empty() && remainder.fill.size() != fillLength)
        return {};

    std::vector<std::uint8_t> block(*length, 0);
    // The block begins with the image's 16 fmt bytes, so startsWithMarker below holds only if
    // those bytes begin with the marker.
    std::copy_n(wav.begin() + formatAt, 16, block.begin());
    writeU32(block, header_field::chunkCode, remainder.chunkCode);
    writeU32(block, header_field::chunkLength, remainder.chunkLength);
    writeU32(block, header_field::chunkWord, remainder.chunkWord);
    writeU32(block, header_field::size, size);
    std::copy_n(wav.begin() + dataAt, size, block.begin() + kSampleHeaderSize);
    std::copy(remainder.fill.begin(), remainder.fill.end(), block.begin() + kSampleHeaderSize + size);
    // Written after the audio copy, so the kept head replaces the image's first four audio bytes.
    if (remainder.dataHead)
        std::copy(remainder.dataHead->begin(), remainder.dataHead->end(), block.begin() + kSampleHeaderSize);

    // The digest says the file is the one written; rebuilding its image says
    // this line belongs to it (lines can be edited or moved between files).
    std::vector<std::uint8_t> image(wav.size(), 0);
    if (!startsWithMarker(block) || buildWavImage(block, image) != wav.size() ||
        !std::equal(image.begin(), image.end(), wav.begin()))
        return {};
    return block;
}

// Four runs in block order: the held header and first data word, the audio left in the file from
// dataFrom, the stored fill, and a count of zeros with no bytes behind it. piecesOfImage fills in
// only one of the last two.
std::array<ByteRun, 4> RestoredPieces::runs() const
{
    return {ByteRun{head.data(), headLength}, ByteRun::fromFile(dataFrom, dataLength), ByteRun{fill.data(), fill.size()},
            ByteRun{nullptr, zeros}};
}

namespace {

// Covers the image up to the audio at offset 44, plus the first data word after it.
constexpr std::size_t kFirstBytes = 48;
// The file's tail, where the image's trailing zeros must lie.
constexpr std::size_t kLastBytes = 16;

// The pieces of a file whose digest matched, from its first and last bytes.
std::optional<RestoredPieces> piecesOfImage(const std::array<std::uint8_t, kFirstBytes>& first,
                                            const std::array<std::uint8_t, kLastBytes>& last, std::uint64_t total,
                                            const BlockRemainder& remainder)
{
    constexpr std::size_t sizeAt = 40;
    constexpr std::size_t formatAt = 20;
    constexpr std::size_t dataAt = 44;
    const std::uint32_t size = readU32(first, sizeAt);
    const auto length = blockLength(size);
    // At least one data word is needed, because the head holds it, and the size must account for
    // the whole file, as in restoreBlock. Callers make sure total is large enough for the
    // subtraction.
    if (size < 4 || total - kWavImageOverhead != size || !length)
        return std::nullopt;
    const std::size_t fillLength = *length - kSampleHeaderSize - size;
    if (!remainder.fill.empty() && remainder.fill.size() != fillLength)
        return std::nullopt;

    RestoredPieces pieces;
    const std::span<std::uint8_t> head(pieces.head);
    std::copy_n(first.begin() + formatAt, 16, head.begin());
    writeU32(head, header_field::chunkCode, remainder.chunkCode);
    writeU32(head, header_field::chunkLength, remainder.chunkLength);
    writeU32(head, header_field::chunkWord, remainder.chunkWord);
    writeU32(head, header_field::size, size);
    const auto fileWord = std::span<const std::uint8_t>(first).subspan(dataAt, 4);
    // The head's extra word is the kept dataHead, or else the file's own first data word.
    if (remainder.dataHead)
        std::copy(remainder.dataHead->begin(), remainder.dataHead->end(), head.begin() + kSampleHeaderSize);
    else
        std::copy(fileWord.begin(), fileWord.end(), head.begin() + kSampleHeaderSize);
    // For example, size 1000 gives a head of the header plus 4 bytes, dataFrom 48 and dataLength
    // 996, followed by the fill or that many zeros.
    pieces.headLength = kSampleHeaderSize + 4;
    pieces.dataFrom = dataAt + 4;
    pieces.dataLength = size - 4;
    pieces.fill = remainder.fill;
    // Either the stored fill or a count of zeros, never both.
    pieces.zeros = remainder.fill.empty() ? fillLength : 0;

    // As restoreBlock's rebuilt image: the head from the block's header, the
    // audio the file's own by construction, then zeros.
    const auto header = head.first<kSampleHeaderSize>();
    // wavImageParts describes the image this header would export. Its held head must equal the
    // file's first bytes, and its length must equal the file's length.
    const auto parts = wavImageParts(header, std::uint64_t{kSampleHeaderSize} + size);
    if (!startsWithMarker(header) || !parts || parts->length() != total ||
        !std::equal(parts->head.begin(), parts->head.begin() + static_cast<std::ptrdiff_t>(parts->headLength),
                    first.begin()))
        return std::nullopt;
    // A block whose image is not mended shows its first word: it must be the file's.
    if (parts->headLength == dataAt && !std::equal(fileWord.begin(), fileWord.end(), head.begin() + kSampleHeaderSize))
        return std::nullopt;
    // The image's trailing zeros must be the file's last bytes. Only 16 bytes of the tail were
    // kept, so more zeros than that cannot be checked and are refused.
    if (parts->zeros > last.size() ||
        !std::all_of(last.end() - static_cast<std::ptrdiff_t>(parts->zeros), last.end(), [](std::uint8_t b) { return b == 0; }))
        return std::nullopt;
    return pieces;
}

} // namespace

// The audio run points into wav at dataFrom instead of at the file; the other runs still point to
// this object's head and fill.
std::array<ByteRun, 4> RestoredPieces::runsOver(std::span<const std::uint8_t> wav) const
{
    auto all = runs();
    all[1] = ByteRun{wav.data() + dataFrom, dataLength};
    return all;
}

// Reads the whole file once, in 1 MiB pieces through buffer. Each piece goes into the digest, and
// the first 48 and last 16 bytes are kept along the way; those bytes are examined only after the
// digest matches.
std::optional<RestoredPieces> restorePieces(ByteSource& wav, const BlockRemainder& remainder,
                                            std::vector<std::uint8_t>& buffer)
{
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::uint64_t total = wav.size();
    // The first data word is held, so at least one is needed.
    if (total < kWavImageOverhead + 4)
        return std::nullopt;
    // buffer only grows, so a caller that reuses it for many files allocates once.
    if (buffer.size() < kPiece)
        buffer.resize(kPiece);
    std::array<std::uint8_t, kFirstBytes> first{};
    std::array<std::uint8_t, kLastBytes> last{};
    Sha256 digest;
    for (std::uint64_t at = 0; at < total;) {
        // A 3,000,000-byte file is read as 1048576, 1048576 and 902848 bytes.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, total - at));
        const auto got = wav.readAt(at, std::span(buffer.data(), want));
        // A failed or short read ends the restore with nullopt, because the digest would no longer
        // cover the whole file.
        if (!got || *got < want)
            return std::nullopt;
        digest.update({buffer.data(), want});
        // Copies whichever of the first 48 bytes fall in this piece; with 1 MiB pieces that is
        // only the first piece.
        for (std::uint64_t i = at; i < at + want && i < first.size(); ++i)
            first[i] = buffer[i - at];
        // Starts at the later of this piece's start and the file's last 16 bytes, so a tail that
        // straddles two pieces is filled from both.
        for (std::uint64_t i = std::max(at, total - last.size()); i < at + want; ++i)
            last[i - (total - last.size())] = buffer[i - at];
        at += want;
    }
    if (digest.finish() != remainder.wavDigest)
        return std::nullopt;
    return piecesOfImage(first, last, total, remainder);
}

// The digest is taken over the held bytes; the same first and last bytes as in the reading version
// then go to piecesOfImage.
std::optional<RestoredPieces> restorePieces(std::span<const std::uint8_t> wav, const BlockRemainder& remainder)
{
    if (wav.size() < kWavImageOverhead + 4 || sha256(wav) != remainder.wavDigest)
        return std::nullopt;
    std::array<std::uint8_t, kFirstBytes> first{};
    std::array<std::uint8_t, kLastBytes> last{};
    std::copy_n(wav.begin(), first.size(), first.begin());
    std::copy(wav.end() - static_cast<std::ptrdiff_t>(last.size()), wav.end(), last.begin());
    return piecesOfImage(first, last, wav.size(), remainder);
}

} // namespace sbf
