// Sample editing: the Add, Up, Down, Remove and Replace buttons. Each edit is
// one undo step that keeps the list and the model in step; only Add rebuilds
// the list, the others move or replace single rows (their labels carried
// along) and refresh the offsets. The model changes first: rows read from it.
// A removed or replaced sample's block is kept by its step, never copied.
#include "sbf_manager_dialog.h"

#include "edit_step.h"
#include "model_path.h"
#include "model_text.h"
#include "sample_table_model.h"

#include "messages.h"
#include "sample_row.h"
#include "sbffile.h"

#include <QFileDialog>
#include <QTreeView>
#include <QUndoStack>

#include <memory>
#include <vector>

namespace SBFManager {

void SBFManagerDialog::showImportError(std::int32_t result)
{
    showError(modelText(sbf::message::importRefusal(result)));
}

void SBFManagerDialog::pushAddStep(std::uint32_t index, std::uint32_t count,
                                   std::vector<std::uint32_t> labelsBefore, std::optional<std::uint32_t> focusedBefore)
{
    // Filled by an undo, emptied back into the model by the redo after it.
    auto added = std::make_shared<std::vector<sbf::SampleEntry>>();
    const QString text = count == 1 ? QString::fromStdString(sbf::sampleLabel(index)).prepend(QStringLiteral("Add "))
                                    : QStringLiteral("Add %1 Samples").arg(count);
    undoStack->push(new EditStep(
        text,
        [this, index, count, added] {
            for (std::uint32_t k = 0; k < added->size(); ++k)
                sbfFile->insertSample(index + k, std::move((*added)[k]));
            added->clear();
            displaySamples();
            selectRow(static_cast<int>(index + count - 1));
        },
        [this, index, count, added, labelsBefore, focusedBefore] {
            for (std::uint32_t k = 0; k < count; ++k)
                added->push_back(sbfFile->takeSample(index));
            sampleRows->setLabels(labelsBefore);
            if (focusedBefore)
                selectRow(static_cast<int>(*focusedBefore));
        }));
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
    std::vector<std::uint32_t> labelsBefore = sampleRows->labels();
    const std::int32_t result = sbfFile->addSample(index, modelPath(*path));
    if (result <= 0) {
        showImportError(result);
        return;
    }
    pushAddStep(index, 1, std::move(labelsBefore), row);
}

void SBFManagerDialog::pushMoveStep(int from, int to)
{
    const QString text = QStringLiteral("%1 %2").arg(
        to < from ? QStringLiteral("Move Up") : QStringLiteral("Move Down"), sampleRows->text(from, 0));
    const auto move = [this](int a, int b) {
        if (b < a)
            sbfFile->moveSampleUp(static_cast<std::uint32_t>(a));
        else
            sbfFile->moveSampleDown(static_cast<std::uint32_t>(a));
        sampleRows->moveRowTo(a, b);
        getOffsets();
        selectRow(b);
    };
    undoStack->push(new EditStep(text, [move, from, to] { move(from, to); }, [move, from, to] { move(to, from); }));
}

void SBFManagerDialog::buttonUP_Click()
{
    const auto row = focusedRow();
    if (!row || *row == 0)
        return;
    pushMoveStep(static_cast<int>(*row), static_cast<int>(*row) - 1);
}

void SBFManagerDialog::buttonDOWN_Click()
{
    const auto row = focusedRow();
    if (!row || static_cast<int>(*row) + 1 >= rowCount())
        return;
    pushMoveStep(static_cast<int>(*row), static_cast<int>(*row) + 1);
}

void SBFManagerDialog::buttonRemove_Click()
{
    const auto row = focusedRow();
    if (!row)
        return;
    const int focused = static_cast<int>(*row);
    const std::uint32_t label = sampleRows->label(focused);
    auto kept = std::make_shared<sbf::SampleEntry>();
    undoStack->push(new EditStep(
        QStringLiteral("Remove ") + sampleRows->text(focused, 0),
        [this, focused, kept] {
            *kept = sbfFile->takeSample(static_cast<std::uint32_t>(focused));
            sampleRows->removeRowAt(focused);
            const int rows = rowCount();
            if (rows == 0)
                return;
            getOffsets();
            selectRow(focused < rows ? focused : rows - 1);
        },
        [this, focused, kept, label] {
            sbfFile->insertSample(static_cast<std::uint32_t>(focused), std::move(*kept));
            sampleRows->insertRowLabelled(focused, label);
            getOffsets();
            selectRow(focused);
        }));
}

void SBFManagerDialog::buttonReplaceSample_Click()
{
    const auto row = focusedRow();
    if (rowCount() == 0 || !row)
        return;
    const auto path = askForFile(*openFileDialogImport);
    if (!path)
        return;
    // The new sample goes in after the old one, which is taken out only once
    // the import has worked: a refused file leaves the old sample and its row.
    const std::uint32_t index = *row;
    const std::int32_t added = sbfFile->addSample(index + 1, modelPath(*path));
    if (added <= 0) {
        showImportError(added);
        return;
    }
    pushReplaceStep(index);
}

void SBFManagerDialog::pushReplaceStep(std::uint32_t index)
{
    const int at = static_cast<int>(index);
    const std::uint32_t oldLabel = sampleRows->label(at);
    auto oldEntry = std::make_shared<sbf::SampleEntry>();
    auto newEntry = std::make_shared<sbf::SampleEntry>();
    const auto showRow = [this, at](std::uint32_t label) {
        sampleRows->removeRowAt(at);
        sampleRows->insertRowLabelled(at, label);
        getOffsets();
        selectRow(at);
        syncWaveform();
    };
    undoStack->push(new EditStep(
        QStringLiteral("Replace ") + sampleRows->text(at, 0),
        [this, index, oldEntry, newEntry, showRow] {
            if (newEntry->stored)
                sbfFile->insertSample(index + 1, std::move(*newEntry));
            *oldEntry = sbfFile->takeSample(index);
            // The new row is labelled by its position, as a freshly built row is.
            showRow(index);
        },
        [this, index, oldEntry, newEntry, oldLabel, showRow] {
            *newEntry = sbfFile->takeSample(index);
            sbfFile->insertSample(index, std::move(*oldEntry));
            showRow(oldLabel);
        }));
}

} // namespace SBFManager
