// Sample editing: the Add, Up, Down, Remove and Replace buttons. Each keeps
// the list and the model in step; only Add with a focused row rebuilds the
// list, the others move or replace single rows (their labels carried along)
// and refresh the offsets. The model changes first: the rows read from it.
#include "sbf_manager_dialog.h"

#include "model_path.h"
#include "sample_table_model.h"

#include "sbffile.h"

#include <QFileDialog>
#include <QTreeView>

namespace SBFManager {

void SBFManagerDialog::showImportError(std::int32_t result)
{
    showError(result < 0 ? QStringLiteral("Unsupported sample format. Ensure 16bit Mono RIFF.")
                         : QStringLiteral("Error Importing Sample"));
}

void SBFManagerDialog::buttonAdd_Click()
{
    const auto row = focusedRow();
    if (!row && rowCount() != 0)
        return;
    const auto path = askForFile(*openFileDialogImport);
    if (!path)
        return;
    const std::uint32_t index = row ? *row + 1 : 0;
    const std::int32_t result = sbfFile->addSample(index, modelPath(*path));
    if (result <= 0) {
        showImportError(result);
        return;
    }
    markChanged();
    if (row) {
        displaySamples();
        selectRow(static_cast<int>(index));
        return;
    }
    sampleRows->insertRowLabelled(0, 0);
    getOffsets();
    selectRow(0);
}

void SBFManagerDialog::buttonUP_Click()
{
    const auto row = focusedRow();
    if (!row || *row == 0)
        return;
    const int focused = static_cast<int>(*row);
    sbfFile->moveSampleUp(*row);
    sampleRows->moveRowTo(focused, focused - 1);
    markChanged();
    getOffsets();
    selectRow(focused - 1);
}

void SBFManagerDialog::buttonDOWN_Click()
{
    const auto row = focusedRow();
    if (!row || static_cast<int>(*row) + 1 >= rowCount())
        return;
    const int focused = static_cast<int>(*row);
    sbfFile->moveSampleDown(*row);
    sampleRows->moveRowTo(focused, focused + 1);
    markChanged();
    getOffsets();
    selectRow(focused + 1);
}

void SBFManagerDialog::buttonRemove_Click()
{
    const auto row = focusedRow();
    if (!row)
        return;
    int focused = static_cast<int>(*row);
    sbfFile->removeSample(*row);
    sampleRows->removeRowAt(focused);
    markChanged();
    const int rows = rowCount();
    if (rows == 0)
        return;
    if (focused >= rows)
        focused = rows - 1;
    getOffsets();
    selectRow(focused);
}

void SBFManagerDialog::buttonReplaceSample_Click()
{
    const auto row = focusedRow();
    if (rowCount() == 0 || !row)
        return;
    const auto path = askForFile(*openFileDialogImport);
    if (!path)
        return;
    const std::string file = modelPath(*path);
    const std::int32_t checked = sbfFile->checkSample(file);
    if (checked <= 0) {
        showImportError(checked);
        return;
    }
    // The new sample goes in after the old one, which is removed only once the
    // import has worked: a file that changed or vanished since the check, or
    // memory running out, then leaves the old sample and its row in place.
    const std::uint32_t index = *row;
    const std::int32_t added = sbfFile->addSample(index + 1, file);
    if (added <= 0) {
        showImportError(added);
        return;
    }
    sbfFile->removeSample(index);
    // The new row is labelled by its position, as a freshly built row is.
    sampleRows->removeRowAt(static_cast<int>(index));
    sampleRows->insertRowLabelled(static_cast<int>(index), index);
    markChanged();
    getOffsets();
    selectRow(static_cast<int>(index));
    syncWaveform();
}

} // namespace SBFManager
