#pragma once
// The waveform pane's time scale: times as m:ss.mmm, and where the ruler's
// labelled ticks fall for a zoom, at steps a reader counts in (1, 2, 5 ms ...
// 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10 min).
#include <QString>

#include <cstdint>
#include <vector>

namespace SBFManager {

// "m:ss" followed by decimals digits of the second: 61.25 s with 3 is "1:01.250".
QString clockText(double seconds, int decimals);

struct RulerTick {
    double x = 0;       // pixels from the ruler's left edge
    double seconds = 0; // the time it marks
    QString label;     // empty for a minor tick
};

struct RulerScale {
    double startFrame = 0;     // the frame at x = 0
    double framesPerPixel = 1;
    std::uint32_t sampleRate = 0;
    int width = 0;             // pixels
    int minLabelSpacing = 60;  // pixels from one label's start to the next
};

// The seconds between labelled ticks: the least step whose labels stand at
// least minLabelSpacing apart; 0 for a scale with no rate or no frames per pixel.
double rulerStep(const RulerScale& scale);

// The ticks that fall within the width, labelled ones with a label to the
// step's precision, with up to four minor ticks between them where there is room.
std::vector<RulerTick> rulerTicks(const RulerScale& scale);

} // namespace SBFManager
