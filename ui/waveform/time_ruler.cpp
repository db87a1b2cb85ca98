/*
 * Maps a view's zoom (start frame, frames per pixel, sample rate, width) to a ruler step taken
 * from kSteps, then places ticks at whole multiples of that step across the width and labels them
 * with clockText. rulerTicks calls rulerStep, and derives the label precision from decimalsFor and
 * the subdivision from minorCountFor, so all three work on the same step values.
 */
#include "time_ruler.h"

#include <array>
#include <cmath>

namespace SBFManager {
namespace {

constexpr std::array<double, 22> kSteps = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15,
                                           30,    60,    120,   300,  600,  1200, 1800, 3600};
// Minor ticks closer than this are left out.
constexpr double kMinorSpacing = 6.0;

// Enough decimals for neighbouring labels to differ: a 0.2 s step gets one, 0.005 s gets three,
// and any whole-second step gets none.
int decimalsFor(double step)
{
    if (step >= 1)
        return 0;
    if (step >= 0.1)
        return 1;
    if (step >= 0.01)
        return 2;
    return 3;
}

// leading is the step's first significant digit, as in 2 for 0.02, 6 for 60 and 1.2 for 120. The
// 1e-9 keeps an exact power of ten such as 0.1 from flooring a digit low.
int minorCountFor(double step)
{
    // Steps of 2 split in two, the rest in five (15 and 30 s in three).
    const double leading = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    if (std::abs(step - 15) < 1e-9 || std::abs(step - 30) < 1e-9 || std::abs(step - 1800) < 1e-9)
        return 3;
    // So 0.002, 0.02, 0.2 and 2 s split in two, while 60, 120 or 3600 s (leading 6, 1.2, 3.6)
    // split in five.
    return std::abs(leading - 2) < 1e-9 ? 2 : 5;
}

} // namespace

QString clockText(double seconds, int decimals)
{
    // Negative times and NaN both fail this test and show as 0:00.
    if (!(seconds >= 0))
        seconds = 0;
    const double scale = std::pow(10.0, decimals);
    // Rounding to display units before splitting off the minutes keeps 59.9996 s at three decimals
    // from reading 0:60.000; it becomes 1:00.000.
    const auto units = static_cast<std::uint64_t>(std::llround(seconds * scale));
    const auto perMinute = static_cast<std::uint64_t>(std::llround(60 * scale));
    const std::uint64_t minutes = units / perMinute;
    const double rest = static_cast<double>(units % perMinute) / scale;
    QString text = QString::number(minutes) + u':';
    const QString secondsText = QString::number(rest, 'f', decimals);
    // Two digits before the point: "0:05.250", "1:01".
    const int whole = decimals > 0 ? static_cast<int>(secondsText.indexOf(u'.')) : static_cast<int>(secondsText.size());
    if (whole < 2)
        text += u'0';
    return text + secondsText;
}

double rulerStep(const RulerScale& scale)
{
    if (scale.sampleRate == 0 || !(scale.framesPerPixel > 0))
        return 0;
    const double pixelsPerSecond = scale.sampleRate / scale.framesPerPixel;
    // For example, 48000 Hz at 100 frames per pixel is 480 px/s. With 60 px spacing, 0.1 s spans
    // 48 px and fails, and 0.2 s spans 96 px and is chosen.
    for (const double step : kSteps) {
        if (step * pixelsPerSecond >= scale.minLabelSpacing)
            return step;
    }
    // When even an hour's labels would crowd, the largest step is used anyway.
    return kSteps.back();
}

std::vector<RulerTick> rulerTicks(const RulerScale& scale)
{
    std::vector<RulerTick> ticks;
    const double step = rulerStep(scale);
    if (step <= 0 || scale.width <= 0)
        return ticks;
    const double rate = scale.sampleRate;
    const double pixelsPerSecond = rate / scale.framesPerPixel;
    const int decimals = decimalsFor(step);
    const int minors = minorCountFor(step);
    // Minor ticks need gaps of at least kMinorSpacing: the 0.2 s step above, split in two, leaves
    // 48 px gaps.
    const bool showMinors = step * pixelsPerSecond / minors >= kMinorSpacing;
    const double firstSecond = scale.startFrame / rate;
    const double lastSecond = (scale.startFrame + scale.width * scale.framesPerPixel) / rate;
    // Counted in whole steps so that labels never drift by rounding.
    const auto firstIndex = static_cast<std::int64_t>(std::floor(firstSecond / step));
    for (std::int64_t index = firstIndex; static_cast<double>(index) * step <= lastSecond + 1e-9; ++index) {
        for (int minor = 0; minor < (showMinors ? minors : 1); ++minor) {
            const double second = (static_cast<double>(index) + static_cast<double>(minor) / minors) * step;
            const double x = (second * rate - scale.startFrame) / scale.framesPerPixel;
            // Drops ticks before x = 0, past the width (such as the last step's minor ticks) or
            // before time 0, with a little slack for rounding.
            if (x < -1e-6 || x > scale.width + 1e-6 || second < 0)
                continue;
            RulerTick tick;
            tick.x = x;
            tick.seconds = second;
            // Only the tick on a whole step gets a label; paintRuler reads an empty label as a
            // minor tick.
            if (minor == 0)
                tick.label = clockText(second, decimals);
            ticks.push_back(std::move(tick));
        }
    }
    return ticks;
}

} // namespace SBFManager
