#pragma once
// Text from a file (a path in a record another program may have written)
// made safe to show on a terminal or in a dialog: control characters, line
// and paragraph separators, bidirectional overrides and bytes that are not
// UTF-8 are written as escapes, so that nothing reaches the screen that
// moves the cursor, starts a new line or reorders what follows.
#include <string>
#include <string_view>

namespace sbf {

// \n, \t, \r and \\ as in C; other bytes that are not printable UTF-8 as
// \xNN; invisible or reordering code points as \u{NNNN}.
std::string printableText(std::string_view text);

} // namespace sbf
