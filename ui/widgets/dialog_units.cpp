#include "dialog_units.h"

#include <algorithm>
#include <cmath>

#include <QString>

namespace SBFManager {

namespace {

// The average width of the letters, measured as Windows measures the dialog
// font; a font's own average character width is often narrower than its text.
double averageLetterWidth(const QFontMetrics& metrics)
{
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return metrics.horizontalAdvance(letters) / static_cast<double>(letters.size());
}

} // namespace

DialogUnits::DialogUnits(const QFontMetrics& metrics)
    // Never shrink: the drawn layout is the smallest that works.
    : scaleX_(std::max(1.0, averageLetterWidth(metrics) / 6.0)), scaleY_(std::max(1.0, metrics.height() / 13.0))
{
}

int DialogUnits::x(int pixels) const
{
    return static_cast<int>(std::lround(pixels * scaleX_));
}

int DialogUnits::y(int pixels) const
{
    return static_cast<int>(std::lround(pixels * scaleY_));
}

} // namespace SBFManager
