#pragma once
// The sample list as the user arranges it: rows filtered by a typed text or
// a range of sample numbers, and sorted by any column, over the rows in file
// order. Every edit still acts on the file order: map through this model.
//
// The order is a plain vector of archive rows (and its inverse), computed
// from keys read once per row: a sort is one std::stable_sort over numbers,
// a filter one scan of the rows' texts. Rows that change are read again and
// put back in their place, without sorting the rest.
#include "cell_text_writer.h"

#include <QAbstractProxyModel>
#include <QString>
#include <QStringMatcher>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace SBFManager {

class SampleTableModel;

// What the filter box holds: nothing, a text any shown cell may contain, or
// a range of sample numbers ("100-200", "100-", "-200").
struct SampleFilter {
    enum class Kind { None, Text, Range };
    Kind kind = Kind::None;
    QString text;
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    static SampleFilter parse(const QString& typed);
};

class SampleFilterProxy : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit SampleFilterProxy(SampleTableModel& rows, QObject* parent = nullptr);

    // Filters by what the box holds; a text is looked for in the columns given.
    void setFilter(const QString& typed, std::vector<int> searchedColumns);
    const QString& filterTyped() const { return typed_; }
    bool isFiltered() const { return filter_.kind != SampleFilter::Kind::None; }
    // Sorted or filtered: the rows no longer read in file order, whole.
    bool isRearranged() const { return isFiltered() || sortColumn_ >= 0; }

    // Column -1 is the file order. Equal values keep their file order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QItemSelection mapSelectionToSource(const QItemSelection& selection) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection& selection) const override;

private:
    // The list's row of an archive row, -1 when the filter hides it.
    int shownRow(int archiveRow) const;
    int archiveRow(int shownRow) const;

    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void cellsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    // Reads every row's key and filter result, and orders them.
    void readAll();
    void readRows(int first, int last);
    void readTextKeys();
    bool accepts(int row, CellTextWriter& texts);
    void order();
    // Puts the rows first..last back where their new keys place them.
    void replace(int first, int last);
    bool before(int a, int b) const;
    // Announces a new order to the views, which keep their selection and
    // current row on the same samples. archiveAfter maps an archive row
    // from before the change to after it (-1: gone).
    void rearrange(const std::function<void()>& change, const std::function<int(int)>& archiveAfter);
    // Repaints the shown rows of the archive rows first..last.
    void announceRows(int first, int last, int firstColumn, int lastColumn, const QList<int>& roles);

    struct Arrangement {
        std::vector<double> keys;
        std::vector<char> accepted;
        std::vector<int> shown;
        std::vector<int> place;
    };

    SampleTableModel& rows_;
    QString typed_;
    SampleFilter filter_;
    std::vector<int> searched_;
    std::vector<int> scanned_;
    // Per scanned column, for one read of the rows: whether the text of
    // each cell key seen so far holds the filter (CellTextWriter::textKey).
    std::vector<std::unordered_map<std::uint64_t, bool>> verdicts_;
    QStringMatcher matcher_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

    // Only while rearranged: per archive row its key and whether the filter
    // takes it, and the shown rows in order with their inverse.
    std::vector<double> keys_;
    std::vector<char> accepted_;
    std::vector<int> shown_;
    std::vector<int> place_;
    QString scratch_;
};

} // namespace SBFManager
