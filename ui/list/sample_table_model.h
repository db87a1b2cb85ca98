#pragma once
// The sample list's rows, computed on demand from the document's archive and
// labels: the list holds nothing per sample, so opening a large archive costs
// no more than the load. The rows follow the document's signals.
#include "cell_text_writer.h"
#include "list_columns.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace SBFManager {

class ArchiveDocument;
class SampleMeasures;

class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using enum Column;
    static constexpr int kColumns = SBFManager::kColumns;

    explicit SampleTableModel(const ArchiveDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // Every cell read again from the document.
    void refreshCells();
    // Where the peak and loudness columns find their values; without it
    // they stay empty.
    void setMeasures(SampleMeasures* measures);

    // The model's texts, the same as sbftool's: names of exported files and
    // what Copy Offset copies.
    QString text(int row, int column) const;
    // What the list shows: the labels and units in the user's language.
    QString shownText(int row, int column) const;
    // The N of the row's "Sample N".
    std::uint32_t sampleNumber(int row) const;
    // The value a numeric column shows, read without making its text: what
    // the column sorts by. nullopt for a column of text, and for a level not
    // measured yet (which this does not ask for).
    std::optional<double> number(int row, int column) const;
    // Every column but the tag sorts by number().
    static bool isNumeric(int column) { return isNumericColumn(column); }
    // Writes the shown texts of many cells without a string for each.
    CellTextWriter cellTexts() const;

    // Writes a sample as a WAV file for a drag out of the list and returns
    // its path, empty when it cannot.
    std::function<QString(int row)> exportForDrag;

private:
    QString propertyText(int row, int column) const;

    const ArchiveDocument& document_;
    SampleMeasures* measures_ = nullptr;
    // The rows were just reset: the cells an edit's end announces were read
    // afresh already.
    bool freshRows_ = false;
};

} // namespace SBFManager
