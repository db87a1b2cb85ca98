// Sample editing: the Add, Up, Down, Remove and Replace buttons, each one undo
// command pushed onto the document's stack; Up, Down and Remove take every
// selected row.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "model_path.h"
#include "model_text.h"
#include "prompts.h"
#include "row_commands.h"
#include "undo_commands.h"

#include "messages.h"
#include "sbf_archive.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUndoStack>

namespace SBFManager {

void SBFManagerDialog::showImportError(std::int32_t result)
{
    prompts_->showError(modelText(sbf::message::importRefusal(result)));
}

void SBFManagerDialog::buttonAdd_Click()
{
    const auto row = selectedRow();
    if (!row && rowCount() != 0)
        return;
    const auto paths = prompts_->chooseFiles(*openFileDialogImport);
    if (!paths || paths->isEmpty())
        return;
    const QString path = paths->front();
    const std::uint32_t index = row ? *row + 1 : 0;
    const std::int32_t result = document_->archive().addSample(index, modelPath(path));
    if (result < 0) {
        if (offerConversion({path}))
            addConverted({path}, index);
    } else if (result == 0) {
        showImportError(result);
    } else {
        document_->undoStack()->push(new AddSamplesCommand(*document_, index, 1));
    }
    // Several names typed in the dialog's box: Add takes only the first.
    if (paths->size() > 1)
        prompts_->showInformation(tr("Add takes one file at a time: only %1 was used. Import Audio… or a drop on "
                                     "the list adds several.")
                                      .arg(QFileInfo(path).fileName()));
}

void SBFManagerDialog::buttonUP_Click()
{
    auto rows = selectedRows();
    if (rows.empty() || rows.front() == 0)
        return;
    document_->undoStack()->push(new MoveRowsCommand(*document_, std::move(rows), true));
}

void SBFManagerDialog::buttonDOWN_Click()
{
    auto rows = selectedRows();
    if (rows.empty() || static_cast<int>(rows.back()) + 1 >= rowCount())
        return;
    document_->undoStack()->push(new MoveRowsCommand(*document_, std::move(rows), false));
}

void SBFManagerDialog::buttonRemove_Click()
{
    auto rows = selectedRows();
    if (!rows.empty())
        document_->undoStack()->push(new RemoveRowsCommand(*document_, std::move(rows)));
}

void SBFManagerDialog::buttonReplaceSample_Click()
{
    const auto row = selectedRow();
    if (rowCount() == 0 || !row)
        return;
    const auto path = prompts_->chooseFile(*openFileDialogImport);
    if (!path)
        return;
    // The new sample is read in after the old one, which goes only once the
    // import has worked: a refused file leaves the old sample and its row.
    const std::int32_t added = document_->archive().addSample(*row + 1, modelPath(*path));
    if (added < 0) {
        if (offerConversion({*path}))
            replaceConverted(*path, *row);
        return;
    }
    if (added == 0) {
        showImportError(added);
        return;
    }
    document_->undoStack()->push(new ReplaceSampleCommand(*document_, *row));
}

} // namespace SBFManager
