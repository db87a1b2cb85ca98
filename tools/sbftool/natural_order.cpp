/*
 * Compares two strings in natural order by walking both in step. Where both sides stand on a
 * digit, whole digit runs are compared as numbers; otherwise single bytes are compared after
 * folding ASCII capitals. Once one side runs out, the shorter remainder sorts first, and a full
 * tie falls back to plain byte order.
 */
#include "natural_order.h"

#include <cstddef>

namespace sbftool {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char folded(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view digitRun(std::string_view s, std::size_t from)
{
    std::size_t end = from;
    while (end < s.size() && isDigit(s[end]))
        ++end;
    return s.substr(from, end - from);
}

// <0, 0, >0 by numeric value; any length of digits, so no overflow.
int compareNumbers(std::string_view a, std::string_view b)
{
    // Leading zeros are dropped, so "007" equals "7"; an all-zero run becomes empty and equals
    // zero.
    const auto significant = [](std::string_view s) {
        const auto first = s.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : s.substr(first);
    };
    const std::string_view x = significant(a);
    const std::string_view y = significant(b);
    // Without leading zeros, more digits means a larger number ("10" after "9"); at equal length,
    // comparing the digits as text matches their numeric order.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

bool naturalLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::string_view x = digitRun(a, i);
            const std::string_view y = digitRun(b, j);
            if (const int order = compareNumbers(x, y); order != 0)
                return order < 0;
            i += x.size();
            j += y.size();
            continue;
        }
        // The cast makes bytes above 127 sort after ASCII rather than before it.
        const auto x = static_cast<unsigned char>(folded(a[i]));
        const auto y = static_cast<unsigned char>(folded(b[j]));
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    // For "a2" and "a02" the numbers tie and both sides end together, so a < b decides and "a02"
    // sorts first.
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

} // namespace sbftool
