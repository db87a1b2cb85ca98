#pragma once
// Colours the editor draws with come from the palette; these keep them
// visible when a palette (a high-contrast one above all) makes a role the
// same as the background it is drawn on.
#include <QColor>

#include <initializer_list>

namespace SBFManager {

// The contrast ratio of two colours as accessibility guidelines define it:
// 1 for the same luminance, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);

// The first candidate that stands out from background by at least minimum;
// the one that stands out most when none does.
QColor firstVisible(const QColor& background, double minimum, std::initializer_list<QColor> candidates);

} // namespace SBFManager
