/*
 * Turns arbitrary bytes into text that shows as written. `printableText` walks the input one UTF-8
 * sequence at a time with `decodeOne`. It keeps printable code points as their original bytes and
 * replaces backslash, C whitespace, invisible or reordering code points, and bytes that start no
 * valid sequence with escapes. A bad byte is escaped alone and decoding resumes at the very next
 * byte, so one broken sequence never swallows the text after it.
 */
#include "printable_text.h"

#include <cstdint>
#include <cstdio>

namespace sbf {
namespace {

// The UTF-8 sequence at text[at], its length and code point; 0 for bytes
// that are not one (cut short, overlong, a surrogate, beyond U+10FFFF).
std::size_t decodeOne(std::string_view text, std::size_t at, char32_t& point)
{
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80)
        return point = lead, 1;
    // The lead byte's high bits give the length (110xxxxx two, 1110xxxx three, 11110xxx four), and
    // a continuation byte or 0xF8 and above as lead is refused.
    if ((lead & 0xE0) == 0xC0)
        length = 2, point = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, point = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, point = lead & 0x07, least = 0x10000;
    else
        return 0;
    // Checked before any continuation byte is read, so `byte(k)` never reads past the end.
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (byte(k) & 0x3F);
    }
    // `least` catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

// C0 and C1 controls and DEL, the Arabic letter mark, LRM and RLM, line and paragraph separators
// with the embedding and override marks, the isolates, and the byte order mark.
bool hidden(char32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
           point == 0xFEFF;
}

} // namespace

std::string printableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char escape[16];
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = decodeOne(text, at, point);
        if (length == 0) {
            // Only the first byte is escaped; e.g. a lone 0xC3 at the end becomes \xC3.
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(text[at])));
            out += escape;
            ++at;
            continue;
        }
        // These tests come before `hidden`, since newline, tab and return are below 0x20 too.
        if (point == '\\') {
            out += "\\\\";
        } else if (point == '\n') {
            out += "\\n";
        } else if (point == '\t') {
            out += "\\t";
        } else if (point == '\r') {
            out += "\\r";
        } else if (point < 0x80 && hidden(point)) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(point));
            out += escape;
        } else if (hidden(point)) {
            std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(point));
            out += escape;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace sbf
