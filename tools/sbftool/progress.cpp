/*
 * Rewrites a DONE/TOTAL count in place on the given stream, redrawing at most once per interval. A
 * null stream makes every call do nothing, and endLine or the destructor writes the closing
 * newline only if something was drawn.
 */
#include "progress.h"

#include <ostream>
#include <utility>
#include <unistd.h>

namespace sbftool {
namespace {

// Often enough to look alive, rarely enough to cost nothing.
constexpr auto kInterval = std::chrono::milliseconds(100);

} // namespace

Progress::Progress(std::ostream* err, std::string verb, std::uint64_t total)
    : err_(err), verb_(std::move(verb)), total_(total)
{
}

Progress::~Progress()
{
    endLine();
}

void Progress::endLine()
{
    if (err_ && shown_) {
        *err_ << '\n' << std::flush;
        shown_ = false;
    }
}

void Progress::update(std::uint64_t done)
{
    if (!err_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Skips the redraw while still inside the interval, except for the first draw and the final
    // count, which are always shown.
    if (shown_ && done != total_ && now - lastTime_ < kInterval)
        return;
    lastTime_ = now;
    show(done);
}

void Progress::show(std::uint64_t done)
{
    *err_ << "\rsbftool: " << verb_ << ' ' << done << '/' << total_ << std::flush;
    shown_ = true;
}

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace sbftool
