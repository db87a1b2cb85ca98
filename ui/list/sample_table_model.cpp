/*
 * Serves the sample list's cells straight from the document's archive and labels, and turns each
 * document signal into the matching Qt model notification. Plain texts come from text(), the shown
 * ones through a CellTextWriter, and sort keys from number(), which reads the entry's integers
 * without making strings. Peak and loudness come from the SampleMeasures given to setMeasures: a
 * shown cell asks for its row to be measured, while number() only peeks. The freshRows_ flag is
 * set by a reset and cleared by any other change, so the cellsChanged that ends a reset can skip a
 * whole-table dataChanged.
 */
#include "sample_table_model.h"

#include "archive_document.h"
#include "property_texts.h"
#include "sample_measures.h"

#include "sample_properties.h"
#include "sample_row.h"
#include "sbf_archive.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>


namespace SBFManager {

SampleTableModel::SampleTableModel(const ArchiveDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document)
{
    // The document's paired signals map one to one onto Qt's begin and end calls, so each pair
    // must arrive in order for the model's bookkeeping to hold.
    connect(&document, &ArchiveDocument::rowsAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&document, &ArchiveDocument::rowsReset, this, [this] {
        endResetModel();
        // Set after endResetModel: the reset already had the view read every cell, so the
        // cellsChanged that follows may skip its refresh.
        freshRows_ = true;
    });
    connect(&document, &ArchiveDocument::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&document, &ArchiveDocument::rowsInserted, this, [this] {
        endInsertRows();
        // After an insert, cells differ from what the last reset read, so the next cellsChanged
        // must refresh.
        freshRows_ = false;
    });
    connect(&document, &ArchiveDocument::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&document, &ArchiveDocument::rowsRemoved, this, [this] {
        endRemoveRows();
        freshRows_ = false;
    });
    // Every edit ends with this, a reset too; after a reset it would only
    // have the list look at every row again (on opening a million rows,
    // seconds of it).
    connect(&document, &ArchiveDocument::cellsChanged, this, [this] {
        // exchange both tests and clears the flag, so only the first cellsChanged after a reset is
        // skipped and every later one refreshes all cells.
        if (!std::exchange(freshRows_, false))
            refreshCells();
    });
    // The title comes last in every edit: a reset not followed by the cells
    // leaves nothing to skip in the next edit.
    connect(&document, &ArchiveDocument::titleChanged, this, [this] { freshRows_ = false; });
    // Moves change cells, not rows: a row move would have the view lay out
    // every row again.
    connect(&document, &ArchiveDocument::rowsChanged, this, [this](int first, int last) {
        freshRows_ = false;
        // Every column of the span, DisplayRole only: rowsChanged(3, 5) repaints rows 3 to 5
        // across the table.
        emit dataChanged(index(first, 0), index(last, columnCount() - 1), {Qt::DisplayRole});
    });
}

int SampleTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, and the count is read from the document on
    // each call.
    return parent.isValid() ? 0 : static_cast<int>(document_.sampleCount());
}

int SampleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString SampleTableModel::text(int row, int column) const
{
    // The uint32 cast turns a negative row into a huge value, but the first test already catches
    // it; out-of-range rows give an empty string.
    if (row < 0 || static_cast<std::uint32_t>(row) >= document_.sampleCount())
        return {};
    const auto index = static_cast<std::uint32_t>(row);
    const sbf::SbfArchive& archive = document_.archive();
    switch (column) {
    case LabelColumn: return QString::fromStdString(sbf::sampleLabel(document_.label(index)));
    // The tag alone: the filter reads it for every row.
    case TagColumn: return QString::fromStdString(archive.getType(index));
    case OffsetColumn: return QString::fromStdString(sbf::offsetText(archive, index));
    default: break;
    }
    // Property columns are handled before the range check, which then only rejects negatives and
    // values past kColumns; any other column indexes the row texts by its own number.
    if (column >= RateColumn && column < kColumns)
        return propertyText(row, column);
    if (column < 0 || column >= kColumns)
        return {};
    return QString::fromStdString(sbf::sampleRowTexts(archive, index)[static_cast<std::size_t>(column)]);
}

std::uint32_t SampleTableModel::sampleNumber(int row) const
{
    // Nothing is checked here, so the caller must pass a row in range.
    return document_.label(static_cast<std::uint32_t>(row));
}

std::optional<double> SampleTableModel::number(int row, int column) const
{
    if (row < 0 || static_cast<std::uint32_t>(row) >= document_.sampleCount())
        return std::nullopt;
    const auto index = static_cast<std::uint32_t>(row);
    const sbf::SbfArchive& archive = document_.archive();
    switch (column) {
    // A text column such as the tag falls to default and gives nullopt, which the sorting proxy
    // takes to mean the column sorts by text.
    case LabelColumn: return document_.label(index);
    case OffsetColumn: return archive.getSampleOffset(index);
    case SizeColumn: return archive.getSampleSize(index);
    case LengthColumn: return archive.getSampleLength(index);
    // Read from the entry: the row's properties would make its label and
    // tag as strings, for every row of a sort.
    case RateColumn: return archive.sample(index)->sampleRate;
    case DurationColumn: {
        const sbf::SampleEntry& entry = *archive.sample(index);
        // Frames are whole blocks: size 8820 with blockAlign 4 gives 2205 frames, which at 44100
        // Hz is 0.05 s. A zero blockAlign or rate gives 0 instead of a division by zero.
        const std::uint32_t frames = entry.blockAlign == 0 ? 0 : entry.size / entry.blockAlign;
        return entry.sampleRate == 0 ? 0.0 : static_cast<double>(frames) / entry.sampleRate;
    }
    // Unmeasured levels sort with the empty cells.
    case PeakColumn:
    case LoudnessColumn: {
        if (measures_ == nullptr)
            return std::nullopt;
        const auto level = measures_->peek(row, column == PeakColumn ? SampleMeasures::Peak : SampleMeasures::Loudness);
        // peek gives a nested optional: an unmeasured row and a sample without that measure both
        // flatten to nullopt here.
        return level ? *level : std::nullopt;
    }
    default: return std::nullopt;
    }
}

QString SampleTableModel::shownText(int row, int column) const
{
    // Shown, so measured as soon as can be.
    QString shown;
    // Uses the same writer that writes many cells at once, so one cell reads as it does in a bulk
    // write.
    cellTexts().append(shown, row, column, true);
    return shown;
}

CellTextWriter SampleTableModel::cellTexts() const
{
    // A new writer on each call, built with the document and the measures pointer, which may be
    // null.
    return CellTextWriter(document_, measures_);
}

QString SampleTableModel::propertyText(int row, int column) const
{
    const auto index = static_cast<std::uint32_t>(row);
    switch (column) {
    case RateColumn: return QString::number(sbf::sampleProperties(document_.archive(), index).rate);
    case DurationColumn: {
        const sbf::SampleProperties p = sbf::sampleProperties(document_.archive(), index);
        return durationText(p.frames, p.rate);
    }
    case PeakColumn:
    case LoudnessColumn: {
        if (measures_ == nullptr)
            return {};
        // Unlike peek(), peak() and loudness() ask for an unmeasured row ahead of the rest; the
        // cell stays empty until values arrive. One decimal is shown.
        const auto level = column == PeakColumn ? measures_->peak(row) : measures_->loudness(row);
        return level ? levelNumber(*level, 1) : QString();
    }
    default: return {};
    }
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const
{
    // Only DisplayRole has data; every other role gets an invalid QVariant.
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return shownText(index.row(), index.column());
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return tr(listColumn(section).title);
}

Qt::ItemFlags SampleTableModel::flags(const QModelIndex& index) const
{
    // The root accepts drops so the empty area of the list is a drop target; items never have
    // children.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList SampleTableModel::mimeTypes() const
{
    // Only file URLs are offered, matching the exported paths mimeData puts in a drag.
    return {QStringLiteral("text/uri-list")};
}

QMimeData* SampleTableModel::mimeData(const QModelIndexList& indexes) const
{
    // Without an exporter, or with nothing selected, there is no drag data.
    if (indexes.isEmpty() || !exportForDrag)
        return nullptr;
    // Every selected row once, in file order, whichever cell the drag began on.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        rows.push_back(index.row());
    // indexes holds one entry per selected cell, so a row with three selected columns appears
    // three times; sort then unique leaves each row once, in ascending order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<QUrl> urls;
    for (const int row : rows) {
        const QString path = exportForDrag(row);
        // A single failed export cancels the whole drag, so no partial set of files is dragged.
        if (path.isEmpty())
            return nullptr;
        urls.append(QUrl::fromLocalFile(path));
    }
    // The caller that started the drag takes ownership of the returned object.
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

void SampleTableModel::setMeasures(SampleMeasures* measures)
{
    measures_ = measures;
    connect(measures, &SampleMeasures::measured, this, [this](int first, int last) {
        // A run reported for rows that have since been removed is dropped; testing last is enough
        // because first is never past it. Only the peak and loudness columns are repainted.
        if (last < rowCount())
            emit dataChanged(index(first, PeakColumn), index(last, LoudnessColumn), {Qt::DisplayRole});
    });
}

void SampleTableModel::refreshCells()
{
    // An empty table has no valid index to span, so nothing is emitted.
    if (rowCount() == 0)
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::DisplayRole});
}

} // namespace SBFManager
