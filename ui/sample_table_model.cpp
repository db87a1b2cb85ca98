/*
 * Serves the sample list as a five-column table whose only stored state is one label per row;
 * every cell's text is computed when asked, from the archive given to setArchive. Insert, remove
 * and move shift the labels to match an archive that has already changed, and wrap each change in
 * Qt's begin/end calls so views keep their rows. Rebuild, setLabels and clear reset the whole
 * model. The refresh methods only emit dataChanged, because the cells are read afresh anyway.
 * Dragging a row out asks the exportForDrag callback for a file path and hands it over as a URI
 * list.
 */
#include "sample_table_model.h"

#include "sample_row.h"
#include "sbf_archive.h"

#include <QMimeData>
#include <QUrl>

#include <numeric>

namespace SBFManager {

SampleTableModel::SampleTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int SampleTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(labels_.size());
}

int SampleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString SampleTableModel::text(int row, int column) const
{
    // Rows outside the labels, or any row before an archive is set, read as empty text.
    if (row < 0 || static_cast<std::size_t>(row) >= labels_.size() || archive_ == nullptr)
        return {};
    // The archive is read at the row's position, while column 0 shows the label kept for the row.
    // After rebuild the labels are 0,1,2,3; moving row 3 to row 0 gives row 0 the label 3, while
    // its other columns read archive index 0.
    const auto index = static_cast<std::uint32_t>(row);
    switch (column) {
    case 0: return QString::fromStdString(sbf::sampleLabel(labels_[static_cast<std::size_t>(row)]));
    case 2: return QString::fromStdString(sbf::offsetText(*archive_, index));
    default: break;
    }
    // Columns 1, 3 and 4 come from sampleRowTexts, so the column is checked against kColumns
    // before it indexes that result.
    if (column < 0 || column >= kColumns)
        return {};
    return QString::fromStdString(sbf::sampleRowTexts(*archive_, index)[static_cast<std::size_t>(column)]);
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const
{
    // Only the display role carries text; every other role is empty.
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const titles[kColumns] = {"Sample Number", "Header Tag", "Offset", "Size", "Length"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return QString::fromLatin1(titles[section]);
}

Qt::ItemFlags SampleTableModel::flags(const QModelIndex& index) const
{
    // The empty area below the rows accepts drops too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList SampleTableModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* SampleTableModel::mimeData(const QModelIndexList& indexes) const
{
    // Without a callback or any index, no drag starts. Only the first index's row is exported.
    if (indexes.isEmpty() || !exportForDrag)
        return nullptr;
    const QString path = exportForDrag(indexes.front().row());
    if (path.isEmpty())
        return nullptr;
    // The returned object passes to the drag that asked for it.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    return mime;
}

void SampleTableModel::rebuild()
{
    beginResetModel();
    // With no archive the list is emptied.
    labels_.resize(archive_ != nullptr ? archive_->getSampleCount() : 0);
    // Labels are numbered by position: 4 samples give 0,1,2,3.
    std::iota(labels_.begin(), labels_.end(), std::uint32_t{0});
    endResetModel();
}

void SampleTableModel::setLabels(std::vector<std::uint32_t> labels)
{
    beginResetModel();
    labels_ = std::move(labels);
    endResetModel();
}

void SampleTableModel::clear()
{
    beginResetModel();
    labels_.clear();
    endResetModel();
}

void SampleTableModel::insertRowLabelled(int row, std::uint32_t label)
{
    // The row must lie within 0 and the row count; it is not checked here.
    beginInsertRows({}, row, row);
    labels_.insert(labels_.begin() + row, label);
    endInsertRows();
}

void SampleTableModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    labels_.erase(labels_.begin() + row);
    endRemoveRows();
}

void SampleTableModel::moveRowTo(int from, int to)
{
    if (from == to)
        return;
    // Qt counts the destination before the move: one past the target going down.
    const int destination = to > from ? to + 1 : to;
    beginMoveRows({}, from, from, {}, destination);
    // With labels 0,1,2,3, moving 1 to 3 erases it to give 0,2,3 and inserts it at 3 to give
    // 0,2,3,1, while Qt was told destination 4.
    const std::uint32_t moved = labels_[static_cast<std::size_t>(from)];
    labels_.erase(labels_.begin() + from);
    labels_.insert(labels_.begin() + to, moved);
    endMoveRows();
}

void SampleTableModel::refreshOffsets()
{
    // With no rows, index(-1, 2) would be invalid, so nothing is signalled.
    if (labels_.empty())
        return;
    // Signals only the Offset column; the views then redraw those cells, which text computes
    // again.
    emit dataChanged(index(0, 2), index(rowCount() - 1, 2), {Qt::DisplayRole});
}

void SampleTableModel::refreshRow(int row)
{
    // Signals every column of the row, while the label stays as it is.
    emit dataChanged(index(row, 0), index(row, kColumns - 1), {Qt::DisplayRole});
}

} // namespace SBFManager
