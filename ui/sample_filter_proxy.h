#pragma once
// The sample list as the user arranges it: rows filtered by a typed text or
// a range of sample numbers, and sorted by any column, over the rows in file
// order. Every edit still acts on the file order: map through this model.
#include <QSortFilterProxyModel>
#include <QString>

#include <cstdint>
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

class SampleFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit SampleFilterProxy(SampleTableModel& rows, QObject* parent = nullptr);

    // Filters by what the box holds; a text is looked for in the columns given.
    void setFilter(const QString& typed, std::vector<int> searchedColumns);
    const QString& filterTyped() const { return typed_; }
    bool isFiltered() const { return filter_.kind != SampleFilter::Kind::None; }
    // Sorted or filtered: the rows no longer read in file order, whole.
    bool isRearranged() const { return isFiltered() || sortColumn() >= 0; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The sort keys are read once per sort and per change of the rows, so
    // that a comparison costs two array reads, not two cells made as text.
    void readKeys(int column) const;
    void forgetKeys() const { keyColumn_ = -1; }

    SampleTableModel& rows_;
    QString typed_;
    SampleFilter filter_;
    std::vector<int> searched_;
    mutable int keyColumn_ = -1;
    mutable bool numericKeys_ = false;
    mutable std::vector<double> numbers_;
    mutable std::vector<QString> texts_;
};

} // namespace SBFManager
