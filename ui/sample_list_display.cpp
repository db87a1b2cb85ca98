// The sample list: one row per sample of the model, in the model's order.
#include "sbf_manager_dialog.h"

#include "sample_row.h"
#include "sbffile.h"

#include <QSignalBlocker>
#include <QTreeWidget>


namespace SBFManager {

QTreeWidgetItem* SBFManagerDialog::buildRow(std::uint32_t index) const
{
    const auto texts = sbf::sampleRowTexts(*sbfFile, index);
    QStringList cells;
    cells.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        cells.append(QString::fromStdString(text));
    return new QTreeWidgetItem(cells);
}

void SBFManagerDialog::displaySamples()
{
    clearRows();
    QList<QTreeWidgetItem*> rows;
    for (std::uint32_t i = 0; i < sbfFile->getSampleCount(); ++i)
        rows.append(buildRow(i));
    // One insertion for all rows: the list lays itself out once, not per row.
    listViewSampleList->addTopLevelItems(rows);
    if (!rows.isEmpty())
        selectRow(0);
}

void SBFManagerDialog::getOffsets()
{
    const int rows = listViewSampleList->topLevelItemCount();
    if (rows == 0)
        return;
    QAbstractItemModel* model = listViewSampleList->model();
    {
        // After rows have been moved or removed, a change signal per cell costs
        // the view far more than writing the texts; one signal for the whole
        // column tells it the same.
        const QSignalBlocker quiet(model);
        for (int row = 0; row < rows; ++row)
            listViewSampleList->topLevelItem(row)->setText(
                2, QString::fromStdString(sbf::offsetText(*sbfFile, static_cast<std::uint32_t>(row))));
    }
    emit model->dataChanged(model->index(0, 2), model->index(rows - 1, 2), {Qt::DisplayRole});
}

} // namespace SBFManager
