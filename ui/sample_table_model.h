#pragma once
// The sample list's rows, computed on demand from the archive: the list holds
// nothing per sample but the label each row was built with, so opening a
// large archive costs no more than the load.
#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <vector>

namespace sbf {
class SbfArchive;
}

namespace SBFManager {

class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 5;

    explicit SampleTableModel(QObject* parent = nullptr);

    // The archive whose samples the rows show; the model reads it, never owns it.
    void setArchive(const sbf::SbfArchive* archive) { archive_ = archive; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // One row per sample, labelled by position.
    void rebuild();
    void clear();
    // Row edits that carry the labels along; the archive has already changed.
    void insertRowLabelled(int row, std::uint32_t label);
    void removeRowAt(int row);
    void moveRowTo(int from, int to);
    // Offsets, sizes and lengths read again from the archive.
    void refreshOffsets();
    // A row's cells computed again (after a Replace, say); its label stays.
    void refreshRow(int row);

    std::uint32_t label(int row) const { return labels_.at(static_cast<std::size_t>(row)); }
    const std::vector<std::uint32_t>& labels() const { return labels_; }
    // Every row's label at once, as an undo puts them back.
    void setLabels(std::vector<std::uint32_t> labels);
    QString text(int row, int column) const;

    // Writes a sample as a WAV file for a drag out of the list and returns
    // its path, empty when it cannot.
    std::function<QString(int row)> exportForDrag;

private:
    const sbf::SbfArchive* archive_ = nullptr;
    std::vector<std::uint32_t> labels_;
};

} // namespace SBFManager
