#pragma once
// Orders file names the way people count: "Sample 2" before "Sample 10".
#include <string_view>

namespace sbftool {

// Runs of digits compare by their value, everything else byte by byte with
// ASCII letters folded; ties fall back to a plain byte comparison so the
// order is total.
bool naturalLess(std::string_view a, std::string_view b);

} // namespace sbftool
