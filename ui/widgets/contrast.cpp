/*
 * Computes the accessibility contrast ratio from relative luminance, and picks from ordered
 * candidates the first colour that meets a minimum against a background.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace SBFManager {
namespace {

double channel(double value)
{
    // Undoes the sRGB gamma of one 0–1 component, so that luminance weighs linear light.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps black finite: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor firstVisible(const QColor& background, double minimum, std::initializer_list<QColor> candidates)
{
    QColor best;
    double bestRatio = 0.0;
    for (const QColor& candidate : candidates) {
        const double ratio = contrastRatio(candidate, background);
        if (ratio >= minimum)
            return candidate;
        if (ratio > bestRatio) {
            best = candidate;
            bestRatio = ratio;
        }
    }
    // Ties keep the earlier candidate, and an empty list yields an invalid QColor.
    return best;
}

} // namespace SBFManager
