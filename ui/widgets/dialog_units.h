#pragma once
// The windows are laid out in pixels of a dialog font whose average character
// cell is 6 x 13; a larger font scales every position and size in proportion,
// so that texts keep fitting their controls.
#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace SBFManager {

class DialogUnits {
public:
    explicit DialogUnits(const QFontMetrics& metrics);

    int x(int pixels) const;
    int y(int pixels) const;
    QSize size(int width, int height) const { return {x(width), y(height)}; }
    QRect rect(int left, int top, int width, int height) const
    {
        return {x(left), y(top), x(width), y(height)};
    }

private:
    double scaleX_;
    double scaleY_;
};

} // namespace SBFManager
