/*
 * Holds one constant row of column facts per Column, in enum order, and looks each up by index. In
 * the alphabets, u"" means a cell holds only digits and its pattern's text, while nullptr (the
 * tag) lets a filter search the column for anything.
 */
#include "list_columns.h"

#include "sample_measures.h"

#include "sample_properties.h"

#include <QtGlobal>

#include <array>

namespace SBFManager {
namespace {

// The length is written by std::to_chars: "0.25", "1e+06", "inf", "nan".
constexpr std::array<ListColumn, kColumns> kListColumns = {{
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Sample Number"), 94, 0, "label", u"", LabelPattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Header Tag"), 70, 0, "tag", nullptr, NoPattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Offset"), 100, 0, "offset", u"", NoPattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Size"), 95, 0, "size", u"", BytesPattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Length"), 86, 0, "", u".e+-infa", SecondsPattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Rate"), 56, 0, "rate", u"", RatePattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Duration"), 56, 0, "duration", u":.", NoPattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Peak"), 64, SampleMeasures::Peak, "", u"-.∞", PeakPattern},
    {QT_TRANSLATE_NOOP("SBFManager::SampleTableModel", "Loudness"), 68, SampleMeasures::Loudness, sbf::kLoudnessProperty, u"-.∞", LoudnessPattern},
}};

} // namespace

// .at() throws std::out_of_range for a column outside 0..kColumns-1 instead of reading past the
// table.
const ListColumn& listColumn(int column)
{
    return kListColumns.at(static_cast<std::size_t>(column));
}

} // namespace SBFManager
