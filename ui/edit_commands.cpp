// Sample editing: the Add, Up, Down, Remove and Replace buttons. Each keeps
// the list and the model in step; only Add with a focused row rebuilds the
// list, the others move or replace single rows and refresh the offsets.
#include "sbf_manager_dialog.h"

#include "model_path.h"
#include "model_text.h"

#include "messages.h"
#include "sbffile.h"

#include <QFileDialog>
#include <QTreeWidget>

namespace SBFManager {

void SBFManagerDialog::showImportError(std::int32_t result)
{
    showError(modelText(sbf::message::importRefusal(result)));
}

void SBFManagerDialog::buttonAdd_Click()
{
    const auto row = focusedRow();
    if (!row && listViewSampleList->topLevelItemCount() != 0)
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
    if (row) {
        displaySamples();
        selectRow(static_cast<int>(index));
        return;
    }
    listViewSampleList->insertTopLevelItem(0, buildRow(0));
    getOffsets();
    selectRow(0);
}

void SBFManagerDialog::buttonUP_Click()
{
    const auto row = focusedRow();
    if (!row || *row == 0)
        return;
    const int focused = static_cast<int>(*row);
    listViewSampleList->insertTopLevelItem(focused - 1, listViewSampleList->takeTopLevelItem(focused));
    sbfFile->moveSampleUp(*row);
    getOffsets();
    selectRow(focused - 1);
}

void SBFManagerDialog::buttonDOWN_Click()
{
    const auto row = focusedRow();
    if (!row || static_cast<int>(*row) + 1 >= listViewSampleList->topLevelItemCount())
        return;
    const int focused = static_cast<int>(*row);
    listViewSampleList->insertTopLevelItem(focused + 1, listViewSampleList->takeTopLevelItem(focused));
    sbfFile->moveSampleDown(*row);
    getOffsets();
    selectRow(focused + 1);
}

void SBFManagerDialog::buttonRemove_Click()
{
    const auto row = focusedRow();
    if (!row)
        return;
    int focused = static_cast<int>(*row);
    delete listViewSampleList->takeTopLevelItem(focused);
    sbfFile->removeSample(*row);
    const int rows = listViewSampleList->topLevelItemCount();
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
    if (listViewSampleList->topLevelItemCount() == 0 || !row)
        return;
    const auto path = askForFile(*openFileDialogImport);
    if (!path)
        return;
    // The model keeps the old sample whenever the new one cannot be taken, so
    // the row is rebuilt only after a success.
    const std::uint32_t index = *row;
    const std::int32_t replaced = sbfFile->replaceSample(index, modelPath(*path));
    if (replaced <= 0) {
        showImportError(replaced);
        return;
    }
    delete listViewSampleList->takeTopLevelItem(static_cast<int>(index));
    listViewSampleList->insertTopLevelItem(static_cast<int>(index), buildRow(index));
    getOffsets();
    selectRow(static_cast<int>(index));
}

} // namespace SBFManager
