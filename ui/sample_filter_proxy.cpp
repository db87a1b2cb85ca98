/*
 * Filters and sorts the sample list on top of a SampleTableModel. A typed filter is parsed once
 * into either a range of sample numbers or a case-insensitive text searched in the chosen columns'
 * shown texts. Sorting reads one column's keys for every source row into a cache: numbers if the
 * column's first row has one, shown texts otherwise. Every change signal from the source calls
 * forgetKeys, and lessThan rebuilds the cache when it is asked about a row the cache lacks.
 */
#include "sample_filter_proxy.h"

#include "sample_table_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace SBFManager {

namespace {

std::uint32_t rangeEnd(const QString& digits, std::uint32_t none)
{
    // An empty side of a range takes the given default: 0 for the start, the largest number for
    // the end.
    if (digits.isEmpty())
        return none;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    // More digits than any sample number has: as far as numbers go.
    if (!ok || value > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

} // namespace

SampleFilter SampleFilter::parse(const QString& typed)
{
    SampleFilter filter;
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return filter;
    static const QRegularExpression range(QStringLiteral("^(\\d*)\\s*-\\s*(\\d*)$"));
    const auto match = range.match(trimmed);
    // A lone "-" matches the pattern but has no digits, so it becomes a text search for "-". "5-"
    // means 5 onward, "-9" means 0 to 9, and "12 - 7" is swapped to 7 to 12.
    if (match.hasMatch() && (match.capturedLength(1) > 0 || match.capturedLength(2) > 0)) {
        filter.kind = Kind::Range;
        filter.first = rangeEnd(match.captured(1), 0);
        filter.last = rangeEnd(match.captured(2), std::numeric_limits<std::uint32_t>::max());
        if (filter.first > filter.last)
            std::swap(filter.first, filter.last);
        return filter;
    }
    filter.kind = Kind::Text;
    filter.text = trimmed;
    return filter;
}

SampleFilterProxy::SampleFilterProxy(SampleTableModel& rows, QObject* parent)
    : QSortFilterProxyModel(parent), rows_(rows)
{
    // Connected before the base class's own handlers, which re-sort the
    // changed rows: the keys must be gone by then.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&rows, signal, this, [this] { forgetKeys(); });
    connect(&rows, &QAbstractItemModel::rowsMoved, this, [this] { forgetKeys(); });
    connect(&rows, &QAbstractItemModel::modelReset, this, [this] { forgetKeys(); });
    connect(&rows, &QAbstractItemModel::layoutChanged, this, [this] { forgetKeys(); });
    connect(&rows, &QAbstractItemModel::dataChanged, this, [this] { forgetKeys(); });
    setSourceModel(&rows);
    // Dynamic sorting re-sorts and re-filters when the source changes, which is why the handlers
    // above must drop the keys first.
    setDynamicSortFilter(true);
}

void SampleFilterProxy::setFilter(const QString& typed, std::vector<int> searchedColumns)
{
    typed_ = typed;
    filter_ = SampleFilter::parse(typed);
    searched_ = std::move(searchedColumns);
    // Rebuilt whole: taking back the rows a scattered text hid, one run
    // at a time, costs far more than filtering every row again.
    invalidate();
}

void SampleFilterProxy::sort(int column, Qt::SortOrder order)
{
    // A real column has its keys read up front; column -1 restores source order and needs no keys.
    if (column >= 0)
        readKeys(column);
    QSortFilterProxyModel::sort(column, order);
}

bool SampleFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    switch (filter_.kind) {
    case SampleFilter::Kind::None: return true;
    case SampleFilter::Kind::Range: {
        // The filter compares the sample's label number, not its row position.
        const std::uint32_t number = rows_.sampleNumber(sourceRow);
        return number >= filter_.first && number <= filter_.last;
    }
    case SampleFilter::Kind::Text: break;
    }
    // A row is kept if any searched column contains the text; with no searched columns, every row
    // is hidden.
    return std::any_of(searched_.begin(), searched_.end(), [&](int column) {
        return rows_.shownText(sourceRow, column).contains(filter_.text, Qt::CaseInsensitive);
    });
}

void SampleFilterProxy::readKeys(int column) const
{
    // Keys are cached per column, so a sort makes one pass over the rows rather than one per
    // comparison.
    if (keyColumn_ == column)
        return;
    const int count = rows_.rowCount();
    numbers_.clear();
    texts_.clear();
    // The first row decides for the whole column, and an empty model counts as numeric. A row
    // without a number sorts as 0.
    numericKeys_ = count == 0 || rows_.number(0, column).has_value();
    if (numericKeys_) {
        numbers_.resize(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row)
            numbers_[static_cast<std::size_t>(row)] = rows_.number(row, column).value_or(0.0);
    } else {
        texts_.reserve(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row)
            texts_.push_back(rows_.shownText(row, column));
    }
    keyColumn_ = column;
}

bool SampleFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    readKeys(left.column());
    const auto a = static_cast<std::size_t>(left.row());
    const auto b = static_cast<std::size_t>(right.row());
    // A row past the cache means the source grew before its signal arrived; the cache is rebuilt
    // once, and if it is still too short, source order is kept.
    if (std::max(a, b) >= std::max(numbers_.size(), texts_.size())) {
        // Asked mid-change, before the signal that would have dropped the keys.
        forgetKeys();
        readKeys(left.column());
        if (std::max(a, b) >= std::max(numbers_.size(), texts_.size()))
            return a < b;
    }
    if (numericKeys_)
        return numbers_[a] < numbers_[b];
    return texts_[a].compare(texts_[b], Qt::CaseInsensitive) < 0;
}

} // namespace SBFManager
