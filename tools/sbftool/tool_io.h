#pragma once
// What every command is handed: where its results and its complaints go, and
// whether a person is watching standard error (then progress is shown).
#include <iosfwd>

namespace sbftool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct ToolIo {
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false;
};

} // namespace sbftool
