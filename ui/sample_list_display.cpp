// The sample list: one row per sample of the model, in the model's order.
#include "sbf_manager_dialog.h"

#include "sample_table_model.h"

#include <QTreeView>

namespace SBFManager {

void SBFManagerDialog::displaySamples()
{
    sampleRows->rebuild();
    if (rowCount() != 0)
        selectRow(0);
}

void SBFManagerDialog::getOffsets()
{
    sampleRows->refreshOffsets();
}

} // namespace SBFManager
