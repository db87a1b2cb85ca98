/*
 * Presents the sample table filtered and sorted without copying it, as a flat proxy that maps
 * shown rows to archive rows. While no filter or sort is set (isRearranged() false), rows pass
 * through one for one and the proxy holds no arrays. Otherwise, shown_ lists archive rows in
 * display order, and place_ is its inverse, with -1 for hidden rows. keys_ holds each archive
 * row's sort key and accepted_ its filter verdict. Every change of order goes through rearrange(),
 * which brackets it with layout signals and carries persistent indexes by archive row. Source
 * inserts, removals and edits update the arrays in place where they can, and read every row again
 * where they cannot.
 */
#include "sample_filter_proxy.h"

#include "sample_table_model.h"

#include <QItemSelection>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace SBFManager {

namespace {

// Empty text gives none. Digits that overflow, or exceed the largest uint32, clamp to it:
// "99999999999" becomes 4294967295, so the range still reaches the last sample.
std::uint32_t rangeEnd(const QString& digits, std::uint32_t none)
{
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
    // Examples: "100-200" and "100 - 200" give 100..200, "-200" gives 0..200, "100-" gives
    // 100..max, and "200-100" is swapped to 100..200. A lone "-" has no digits and is searched as
    // text.
    static const QRegularExpression range(QStringLiteral("^(\\d*)\\s*-\\s*(\\d*)$"));
    const auto match = range.match(trimmed);
    if (match.hasMatch() && (match.capturedLength(1) > 0 || match.capturedLength(2) > 0)) {
        filter.kind = Kind::Range;
        filter.first = rangeEnd(match.captured(1), 0);
        filter.last = rangeEnd(match.captured(2), std::numeric_limits<std::uint32_t>::max());
        if (filter.first > filter.last)
            std::swap(filter.first, filter.last);
        return filter;
    }
    // Anything else is a case-insensitive search for the trimmed text.
    filter.kind = Kind::Text;
    filter.text = trimmed;
    return filter;
}

SampleFilterProxy::SampleFilterProxy(SampleTableModel& rows, QObject* parent)
    : QAbstractProxyModel(parent), rows_(rows)
{
    matcher_.setCaseSensitivity(Qt::CaseInsensitive);
    setSourceModel(&rows);
    // Resets pass through. After the source resets, a filtered or sorted arrangement is read again
    // from all rows before views see the new model.
    connect(&rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&rows, &QAbstractItemModel::modelReset, this, [this] {
        if (isRearranged())
            readAll();
        endResetModel();
    });
    // In file order, whole, rows come and go as they do in the archive.
    connect(&rows, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        // Only file order forwards inserts and removals as such; when rearranged, rowsInserted and
        // rowsRemoved turn them into a layout change instead. isRearranged() must not change
        // between the two signals, or begin and end would not pair.
        if (!isRearranged())
            beginInsertRows({}, first, last);
    });
    connect(&rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); });
    connect(&rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (!isRearranged())
            beginRemoveRows({}, first, last);
    });
    connect(&rows, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
    connect(&rows, &QAbstractItemModel::dataChanged, this, &SampleFilterProxy::cellsChanged);
}

// --- the view's side ---

QModelIndex SampleFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    // The list is flat: any valid parent, or a row or column out of range, gives an invalid index.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex SampleFilterProxy::parent(const QModelIndex&) const
{
    return {};
}

// The given index is ignored, since without a tree the row and column alone locate a sibling.
QModelIndex SampleFilterProxy::sibling(int row, int column, const QModelIndex&) const
{
    return index(row, column);
}

int SampleFilterProxy::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return isRearranged() ? static_cast<int>(shown_.size()) : rows_.rowCount();
}

int SampleFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.columnCount();
}

bool SampleFilterProxy::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

QVariant SampleFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The columns' titles stand even when the filter hides every row.
    if (orientation == Qt::Horizontal)
        return rows_.headerData(section, orientation, role);
    // Vertical headers are asked for by archive row, so the source answers for the sample shown at
    // that position.
    return rows_.headerData(archiveRow(section), orientation, role);
}

int SampleFilterProxy::shownRow(int archiveRow) const
{
    if (!isRearranged())
        return archiveRow;
    // Hidden rows map to -1 through place_, and so does any row outside the arrays.
    if (archiveRow < 0 || static_cast<std::size_t>(archiveRow) >= place_.size())
        return -1;
    return place_[static_cast<std::size_t>(archiveRow)];
}

int SampleFilterProxy::archiveRow(int shownRow) const
{
    // In file order the two rows coincide, and no bounds are checked.
    if (!isRearranged())
        return shownRow;
    if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= shown_.size())
        return -1;
    return shown_[static_cast<std::size_t>(shownRow)];
}

QModelIndex SampleFilterProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    return rows_.index(archiveRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex SampleFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != &rows_)
        return {};
    return index(shownRow(sourceIndex.row()), sourceIndex.column());
}

// Row by row: a range of one order is scattered rows in the other.
QItemSelection SampleFilterProxy::mapSelectionToSource(const QItemSelection& selection) const
{
    QItemSelection mapped;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // Example: shown rows 0..2 may be archive rows 7, 2 and 9, which become three one-row
            // ranges; rows that map to -1 are dropped.
            const int archive = archiveRow(row);
            if (archive >= 0)
                mapped.append({rows_.index(archive, range.left()), rows_.index(archive, range.right())});
        }
    }
    return mapped;
}

QItemSelection SampleFilterProxy::mapSelectionFromSource(const QItemSelection& selection) const
{
    QItemSelection mapped;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // Rows hidden by the filter drop out of the selection.
            const int shown = shownRow(row);
            if (shown >= 0)
                mapped.append({index(shown, range.left()), index(shown, range.right())});
        }
    }
    return mapped;
}

// --- arranging ---

void SampleFilterProxy::setFilter(const QString& typed, std::vector<int> searchedColumns)
{
    // The map below is the identity: a new filter moves no archive row, only where each one is
    // shown. Persistent indexes on newly hidden rows become invalid.
    rearrange(
        [&] {
            typed_ = typed;
            filter_ = SampleFilter::parse(typed);
            searched_ = std::move(searchedColumns);
            matcher_.setPattern(filter_.text);
            readAll();
        },
        [](int row) { return row; });
}

void SampleFilterProxy::sort(int column, Qt::SortOrder order)
{
    // A column past the last means no sort, back to file order. Sorting again by the same column
    // and order changes nothing.
    if (column >= columnCount())
        column = -1;
    if (column == sortColumn_ && (column < 0 || order == sortOrder_))
        return;
    rearrange(
        [&] {
            sortColumn_ = column;
            sortOrder_ = order;
            readAll();
        },
        [](int row) { return row; });
}

void SampleFilterProxy::readAll()
{
    const auto count = static_cast<std::size_t>(rows_.rowCount());
    keys_.clear();
    accepted_.clear();
    shown_.clear();
    place_.clear();
    if (!isRearranged()) {
        // File order needs nothing held.
        keys_.shrink_to_fit();
        accepted_.shrink_to_fit();
        shown_.shrink_to_fit();
        place_.shrink_to_fit();
        return;
    }
    // keys_ exists only while sorting and accepted_ only while filtering; otherwise each stays
    // empty, and rowsInserted and rowsRemoved test for that.
    keys_.resize(sortColumn_ >= 0 ? count : 0);
    accepted_.resize(isFiltered() ? count : 0);
    // Text columns get their ranks first; numeric keys are read along with the filter verdicts in
    // readRows.
    if (sortColumn_ >= 0 && !SampleTableModel::isNumeric(sortColumn_))
        readTextKeys();
    if (count != 0)
        readRows(0, static_cast<int>(count) - 1);
    order();
}

void SampleFilterProxy::readRows(int first, int last)
{
    const bool numeric = sortColumn_ >= 0 && SampleTableModel::isNumeric(sortColumn_);
    // One writer serves the whole batch, so its translated patterns are loaded only once.
    CellTextWriter texts = rows_.cellTexts();
    // Only the columns whose cells could hold the text are written: a
    // number typed need not look at labels, nor a word at offsets.
    scanned_.clear();
    if (filter_.kind == SampleFilter::Kind::Text) {
        for (const int column : searched_) {
            if (texts.mayContain(column, filter_.text))
                scanned_.push_back(column);
        }
    }
    // There is one verdict cache per scanned column, emptied on each call; a range filter scans no
    // columns.
    verdicts_.assign(scanned_.size(), {});
    for (int row = first; row <= last; ++row) {
        const auto at = static_cast<std::size_t>(row);
        if (numeric) {
            // Unmeasured levels sort with the empty cells, at zero; so does
            // a value no order can place.
            const double key = rows_.number(row, sortColumn_).value_or(0.0);
            // NaN compares false with everything, which would break the ordering std::stable_sort
            // needs.
            keys_[at] = std::isnan(key) ? 0.0 : key;
        }
        if (isFiltered())
            accepted_[at] = accepts(row, texts) ? 1 : 0;
    }
}

void SampleFilterProxy::readTextKeys()
{
    // Each distinct text, folded as the comparison without case folds it,
    // gets its rank: the sort then compares numbers, however many rows.
    const int count = rows_.rowCount();
    std::vector<QString> folded(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        folded[static_cast<std::size_t>(row)] = rows_.text(row, sortColumn_).toCaseFolded();
    std::vector<QString> distinct = folded;
    std::sort(distinct.begin(), distinct.end());
    // Example: folded "b", "a", "b" give distinct "a", "b" and keys 1, 0, 1; equal texts tie and
    // keep file order. QString's < compares UTF-16 code units, not by locale.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::size_t row = 0; row < folded.size(); ++row)
        keys_[row] = static_cast<double>(std::lower_bound(distinct.begin(), distinct.end(), folded[row]) - distinct.begin());
}

bool SampleFilterProxy::accepts(int row, CellTextWriter& texts)
{
    if (filter_.kind == SampleFilter::Kind::Range) {
        const std::uint32_t number = rows_.sampleNumber(row);
        // The range tests sampleNumber, inclusive at both ends.
        return number >= filter_.first && number <= filter_.last;
    }
    // A match lies inside one cell. Cells whose text follows from a key are
    // searched once per key and pass: most rows share a few lengths and tags.
    constexpr std::size_t kRemembered = 4096;
    for (std::size_t at = 0; at < scanned_.size(); ++at) {
        const int column = scanned_[at];
        const auto key = texts.textKey(row, column);
        auto& seen = verdicts_[at];
        if (key) {
            // A remembered key decides the column: a hit accepts the row, and a miss skips to the
            // next column without writing its text.
            if (const auto found = seen.find(*key); found != seen.end()) {
                if (found->second)
                    return true;
                continue;
            }
        }
        // resize(0) keeps scratch_'s capacity, so rows after the first rarely allocate. append is
        // called without ask, so levels are not queued for measuring.
        scratch_.resize(0);
        texts.append(scratch_, row, column);
        const bool hit = matcher_.indexIn(scratch_) >= 0;
        // At most 4096 keys per column are remembered per batch; beyond that, new keys are
        // searched every time.
        if (key && seen.size() < kRemembered)
            seen.emplace(*key, hit);
        if (hit)
            return true;
    }
    return false;
}

// The archive row breaks ties. That gives the same order as order()'s stable sort of file-ordered
// rows, so replace() can merge into it.
bool SampleFilterProxy::before(int a, int b) const
{
    if (sortColumn_ >= 0) {
        const double ka = keys_[static_cast<std::size_t>(a)];
        const double kb = keys_[static_cast<std::size_t>(b)];
        if (ka != kb)
            return sortOrder_ == Qt::AscendingOrder ? ka < kb : kb < ka;
    }
    return a < b;
}

void SampleFilterProxy::order()
{
    const int count = rows_.rowCount();
    shown_.clear();
    shown_.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        // shown_ starts in file order: every row, or only the accepted ones while filtering.
        if (!isFiltered() || accepted_[static_cast<std::size_t>(row)])
            shown_.push_back(row);
    }
    if (sortColumn_ >= 0) {
        // Stable from file order: equal keys keep it, either way round.
        const auto& keys = keys_;
        // Example: keys 5, 3, 5 give rows 1, 0, 2 ascending and 0, 2, 1 descending.
        if (sortOrder_ == Qt::AscendingOrder)
            std::stable_sort(shown_.begin(), shown_.end(), [&](int a, int b) {
                return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
            });
        else
            std::stable_sort(shown_.begin(), shown_.end(), [&](int a, int b) {
                return keys[static_cast<std::size_t>(b)] < keys[static_cast<std::size_t>(a)];
            });
    }
    // place_ has an entry for every archive row, -1 unless the row is shown.
    place_.assign(static_cast<std::size_t>(count), -1);
    for (std::size_t at = 0; at < shown_.size(); ++at)
        place_[static_cast<std::size_t>(shown_[at])] = static_cast<int>(at);
}

// Precondition: shown_ is ordered by before() and place_ is sized to the row count. Rows
// first..last are read again and taken out; the accepted ones are sorted among themselves and
// merged back. This costs a pass over shown_ rather than a full sort.
void SampleFilterProxy::replace(int first, int last)
{
    readRows(first, last);
    std::erase_if(shown_, [&](int row) { return row >= first && row <= last; });
    const auto kept = static_cast<std::ptrdiff_t>(shown_.size());
    for (int row = first; row <= last; ++row) {
        if (!isFiltered() || accepted_[static_cast<std::size_t>(row)])
            shown_.push_back(row);
    }
    const auto less = [this](int a, int b) { return before(a, b); };
    std::sort(shown_.begin() + kept, shown_.end(), less);
    std::inplace_merge(shown_.begin(), shown_.begin() + kept, shown_.end(), less);
    // place_ keeps its size, but every entry is rewritten, since merged rows shift the positions
    // of the others.
    place_.assign(place_.size(), -1);
    for (std::size_t at = 0; at < shown_.size(); ++at)
        place_[static_cast<std::size_t>(shown_[at])] = static_cast<int>(at);
}

void SampleFilterProxy::rearrange(const std::function<void()>& change, const std::function<int(int)>& archiveAfter)
{
    // Sorting moves rows, never columns: the selection keeps one index a row.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is noted by archive row before change() alters the arrays that
    // archiveRow reads.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> archiveRows;
    archiveRows.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        archiveRows.push_back(archiveRow(index.row()));
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // archiveAfter carries an old archive row to its new number, or -1 when the row is gone. A
        // row that is now hidden gets an invalid index from shownRow's -1.
        const int archive = archiveRows[static_cast<std::size_t>(i)] < 0
                                ? -1
                                : archiveAfter(archiveRows[static_cast<std::size_t>(i)]);
        after.append(archive < 0 ? QModelIndex() : index(shownRow(archive), before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- following the archive's rows ---

void SampleFilterProxy::rowsInserted(int first, int last)
{
    // In file order, the matching begin was already sent from rowsAboutToBeInserted.
    if (!isRearranged()) {
        endInsertRows();
        return;
    }
    const int count = last - first + 1;
    rearrange(
        [&] {
            // Rows at or after first move down by count. The new rows get placeholder keys and
            // verdicts until replace() reads them.
            for (int& row : shown_) {
                if (row >= first)
                    row += count;
            }
            if (!keys_.empty())
                keys_.insert(keys_.begin() + first, static_cast<std::size_t>(count), 0.0);
            if (!accepted_.empty())
                accepted_.insert(accepted_.begin() + first, static_cast<std::size_t>(count), 0);
            place_.resize(place_.size() + static_cast<std::size_t>(count));
            if (sortColumn_ >= 0 && !SampleTableModel::isNumeric(sortColumn_)) {
                // A new text may rank between the others.
                readAll();
                return;
            }
            // Sized for the new rows before they are read and placed.
            keys_.resize(sortColumn_ >= 0 ? static_cast<std::size_t>(rows_.rowCount()) : 0);
            accepted_.resize(isFiltered() ? static_cast<std::size_t>(rows_.rowCount()) : 0);
            replace(first, last);
        },
        [&](int row) { return row >= first ? row + count : row; });
}

void SampleFilterProxy::rowsRemoved(int first, int last)
{
    if (!isRearranged()) {
        endRemoveRows();
        return;
    }
    const int count = last - first + 1;
    rearrange(
        [&] {
            // Removed rows leave shown_, later ones move up by count, and place_ is rebuilt at the
            // new row count. The map below gives removed rows -1, so their persistent indexes
            // become invalid.
            std::erase_if(shown_, [&](int row) { return row >= first && row <= last; });
            for (int& row : shown_) {
                if (row > last)
                    row -= count;
            }
            if (!keys_.empty())
                keys_.erase(keys_.begin() + first, keys_.begin() + last + 1);
            if (!accepted_.empty())
                accepted_.erase(accepted_.begin() + first, accepted_.begin() + last + 1);
            place_.assign(static_cast<std::size_t>(rows_.rowCount()), -1);
            for (std::size_t at = 0; at < shown_.size(); ++at)
                place_[static_cast<std::size_t>(shown_[at])] = static_cast<int>(at);
        },
        [&](int row) { return row < first ? row : row > last ? row - count : -1; });
}

void SampleFilterProxy::cellsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    const int first = topLeft.row();
    const int last = bottomRight.row();
    const auto within = [&](int column) { return column >= topLeft.column() && column <= bottomRight.column(); };
    bool moves = false;
    if (isRearranged()) {
        // The arrangement can change only if the edit touches the sort column, the sample-number
        // column 0 under a range filter, or a searched column under a text filter.
        moves = (sortColumn_ >= 0 && within(sortColumn_)) ||
                (filter_.kind == SampleFilter::Kind::Range && within(0)) ||
                (filter_.kind == SampleFilter::Kind::Text && std::any_of(searched_.begin(), searched_.end(), within));
    }
    if (moves) {
        const bool text = sortColumn_ >= 0 && !SampleTableModel::isNumeric(sortColumn_);
        // Many rows at once are read and sorted afresh: putting each back
        // costs more.
        const auto changed = static_cast<std::size_t>(last - first + 1);
        // Example: with 10000 rows, more than 1250 changed rows are read afresh; with 100 rows the
        // bound is 256. A text sort is always read afresh, since all rows share the ranks.
        const bool whole = text || changed > std::max<std::size_t>(256, static_cast<std::size_t>(rows_.rowCount()) / 8);
        // The new order is worked out first: the views hear of it only when
        // rows moved, and then from the order they know.
        Arrangement was{keys_, accepted_, shown_, place_};
        if (whole)
            readAll();
        else
            replace(first, last);
        // An unchanged order keeps the new arrays and only announces the cells. A changed order
        // restores the old arrays, so rearrange() maps persistent indexes from the order the views
        // hold, and then installs the new ones.
        if (shown_ != was.shown) {
            Arrangement now{std::move(keys_), std::move(accepted_), std::move(shown_), std::move(place_)};
            keys_ = std::move(was.keys);
            accepted_ = std::move(was.accepted);
            shown_ = std::move(was.shown);
            place_ = std::move(was.place);
            rearrange(
                [&] {
                    keys_ = std::move(now.keys);
                    accepted_ = std::move(now.accepted);
                    shown_ = std::move(now.shown);
                    place_ = std::move(now.place);
                },
                [](int row) { return row; });
            return;
        }
    }
    announceRows(first, last, topLeft.column(), bottomRight.column(), roles);
}

void SampleFilterProxy::announceRows(int first, int last, int firstColumn, int lastColumn, const QList<int>& roles)
{
    if (!isRearranged()) {
        emit dataChanged(index(first, firstColumn), index(last, lastColumn), roles);
        return;
    }
    if (shown_.empty())
        return;
    // A change covering every archive row is sent as one range over all shown rows.
    if (first == 0 && last + 1 >= rows_.rowCount()) {
        emit dataChanged(index(0, firstColumn), index(rowCount() - 1, lastColumn), roles);
        return;
    }
    // Each run of the shown rows apart: one range from the first to the last
    // would have the view look at every row between them.
    std::vector<int> shown;
    shown.reserve(static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        const int at = shownRow(row);
        if (at >= 0)
            shown.push_back(at);
    }
    // Example: archive rows 4..6 shown at 10, 2 and 11 give runs 2..2 and 10..11; hidden rows are
    // left out.
    std::sort(shown.begin(), shown.end());
    for (std::size_t from = 0; from < shown.size();) {
        std::size_t to = from;
        while (to + 1 < shown.size() && shown[to + 1] == shown[to] + 1)
            ++to;
        emit dataChanged(index(shown[from], firstColumn), index(shown[to], lastColumn), roles);
        from = to + 1;
    }
}

} // namespace SBFManager
