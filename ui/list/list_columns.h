#pragma once
// The sample list's columns, in the order shown: the five texts of the
// editor's row, then the sample's properties. One row each below: the list,
// the window's widths, the measures and sbftool's listing read them there.
#include <string_view>

namespace SBFManager {

enum Column {
    LabelColumn,
    TagColumn,
    OffsetColumn,
    SizeColumn,
    LengthColumn,
    RateColumn,
    DurationColumn,
    PeakColumn,
    LoudnessColumn,
};
inline constexpr int kColumns = LoudnessColumn + 1;

// The translated text a column's number is written into ("%1 bytes").
enum UnitPattern { NoPattern = -1, LabelPattern, BytesPattern, SecondsPattern, RatePattern, PeakPattern, LoudnessPattern };
inline constexpr int kUnitPatterns = LoudnessPattern + 1;

struct ListColumn {
    // The header, translated in the list's context.
    const char* title;
    // In dialog units at the window's drawn size; the five first fill the
    // drawn list, the properties widen it.
    int drawnWidth;
    // The SampleMeasures kinds the column's values are measured for in the
    // background while it is shown; 0 for a column read from the header.
    unsigned measures;
    // Its name in sbftool's list --format (model's propertyColumns), empty
    // when the listing has no such column.
    std::string_view property;
    // What the column's texts are written with: the digits, its pattern and
    // these characters; null when a cell may hold anything (the tag). A
    // filter skips the column for a text with any other character.
    const char16_t* alphabet;
    UnitPattern pattern;
};

const ListColumn& listColumn(int column);

// Every column but the tag sorts by number.
constexpr bool isNumericColumn(int column)
{
    return column != TagColumn;
}

} // namespace SBFManager
