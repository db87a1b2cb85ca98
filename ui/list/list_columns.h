#pragma once
// The sample list's columns, in the order shown: the five texts of the
// editor's row, then the sample's properties.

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

// Every column but the tag sorts by number.
constexpr bool isNumericColumn(int column)
{
    return column != TagColumn;
}

} // namespace SBFManager
