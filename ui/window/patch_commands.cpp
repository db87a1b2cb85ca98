// File menu's Create Patch and Apply Patches: the mod patches of sbftool
// patch, made from the edits shown and applied as one undoable step.
#include "sbf_manager_dialog.h"

#include "apply_patches_command.h"
#include "archive_document.h"
#include "file_dialogs.h"
#include "model_path.h"
#include "model_text.h"
#include "patch_conflicts_dialog.h"
#include "prompts.h"
#include "wait_cursor.h"

#include "archive_patch.h"
#include "messages.h"
#include "sbf_archive.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QUndoStack>

#include <optional>
#include <vector>

namespace SBFManager {
namespace {

// Missing samples are listed up to this many; the rest are counted.
constexpr int kListedMissing = 12;

// Builds "text: path", with ": reason" added only when `reason` is non-empty.
QString patchError(std::string_view text, const QString& path, const std::string& reason)
{
    QString message = modelText(text) + QStringLiteral(": ") + path;
    if (!reason.empty())
        message += QStringLiteral(": ") + QString::fromStdString(reason);
    return message;
}

// Wraps the blocks' read failure in a `LoadFailure` so that `describe` words it the way a failed
// load is worded.
QString readFailure(const QString& path, const sbf::ArchiveBlocks& blocks)
{
    sbf::LoadFailure failure;
    failure.walk = blocks.readFailure();
    return modelText(sbf::message::kErrorLoading) + QStringLiteral(": ") + path + QStringLiteral(": ") +
           QString::fromStdString(sbf::describe(failure));
}

QString missingLine(const sbf::MissingSample& missing, const QStringList& names)
{
    const QString name =
        QStringLiteral("%1 (%2)").arg(names.value(static_cast<int>(missing.patch))).arg(missing.patch + 1);
    return (missing.asAnchor
                ? QCoreApplication::translate("SBFManager::SBFManagerDialog", "sample %1, where %2 places a sample")
                : QCoreApplication::translate("SBFManager::SBFManagerDialog", "sample %1, which %2 changes"))
        .arg(missing.baseIndex)
        .arg(name);
}

} // namespace

// Adds Create Patch and Apply Patches to the File menu and makes the three file dialogs they use.
void SBFManagerDialog::createPatchCommands()
{
    createPatchToolStripMenuItem = fileToolStripMenuItem->addAction(tr("Create &Patch…"));
    createPatchToolStripMenuItem->setObjectName(QStringLiteral("createPatchToolStripMenuItem"));
    applyPatchesToolStripMenuItem = fileToolStripMenuItem->addAction(tr("Appl&y Patches…"));
    applyPatchesToolStripMenuItem->setObjectName(QStringLiteral("applyPatchesToolStripMenuItem"));
    connect(createPatchToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::createPatchToolStripMenuItem_Click);
    connect(applyPatchesToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::applyPatchesToolStripMenuItem_Click);

    const QString patches = tr("SBF patch (*.sbfpatch)");
    const QString patchSuffix = QStringLiteral("sbfpatch");
    saveFileDialogPatch = makeFileDialog(this, {"saveFileDialogPatch", tr("Save patch"),
                                                QFileDialog::AcceptSave, QFileDialog::AnyFile, {patches}, patchSuffix});
    openFileDialogPatches = makeFileDialog(this, {"openFileDialogPatches", tr("Apply patches"),
                                                  QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, {patches},
                                                  patchSuffix});
    openFileDialogPatchBase = makeFileDialog(this, {"openFileDialogPatchBase", tr("Make the patch against"),
                                                    QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                                                    {tr("SBF (*.sbf)")}, QStringLiteral("sbf")});
    // Each time the document moves to another folder, the patch dialogs follow it.
    connect(document_, &ArchiveDocument::folderChanged, this, [this](const QString& folder) {
        for (QFileDialog* dialog : {saveFileDialogPatch, openFileDialogPatches, openFileDialogPatchBase})
            dialog->setDirectory(folder);
    });
}

// Finds a base archive, diffs the archive shown against it, and writes the difference as a patch
// file.
void SBFManagerDialog::createPatchToolStripMenuItem_Click()
{
    // The base: the file as opened, or another archive the user names.
    std::optional<QString> basePath;
    const auto& opened = document_->openedFile();
    if (opened) {
        const auto answer = prompts_->chooseAnswer(
            tr("Create a patch of the archive shown:"),
            {tr("the edits since the archive was opened"), tr("against another archive…")});
        if (!answer)
            return;
        // Answer 0 is the first choice, the edits since opening. Any other answer leaves
        // `basePath` empty and goes on to the file chooser below.
        if (*answer == 0) {
            const QString path = QFile::decodeName(QByteArray::fromStdString(opened->path));
            // A stamp that differs from the one taken at opening means the file on disk is no
            // longer the base the edits were made on.
            if (sbf::stampFile(opened->path) != opened->stamp) {
                prompts_->showError(tr("%1 is no longer the archive that was opened: it has been saved "
                                                   "over or changed since. Make the patch against another archive.")
                                        .arg(path));
                return;
            }
            basePath = path;
        }
    }
    if (!basePath) {
        basePath = prompts_->chooseFile(*openFileDialogPatchBase);
        if (!basePath)
            return;
    }

    std::optional<sbf::ArchivePatch> patch;
    {
        const WaitCursor busy;
        sbf::FileSource file(modelPath(*basePath));
        sbf::SbfArchive base;
        // Only the headers are loaded, and a result of 0 means the load failed. The blocks made
        // from `base` read sample data through `file`, so both live in this scope.
        if (base.loadFile(file, sbf::LoadScope::headersOnly()) == 0) {
            prompts_->showError(modelText(sbf::message::kErrorLoading) + QStringLiteral(": ") + *basePath +
                                QStringLiteral(": ") + QString::fromStdString(sbf::describe(base.loadFailure())));
            return;
        }
        sbf::ArchiveBlocks baseBlocks(base, &file);
        sbf::ArchiveBlocks shown(document_->archive());
        try {
            // A patch that does not come back means the base's blocks could not be read; running
            // out of memory is reported apart from that.
            patch = sbf::createPatch(baseBlocks, shown);
        } catch (const std::bad_alloc&) {
            prompts_->showError(tr("Not enough memory to make the patch."));
            return;
        }
        if (!patch) {
            prompts_->showError(readFailure(*basePath, baseBlocks));
            return;
        }
    }
    // No operations means the two archives match, so no file is asked for.
    if (patch->operations.empty()) {
        prompts_->showError(tr("There is nothing to patch: the archive shown is the same as %1.")
                                .arg(QFileInfo(*basePath).fileName()));
        return;
    }
    const auto out = prompts_->chooseFile(*saveFileDialogPatch);
    if (!out)
        return;
    std::string error;
    // On failure `writePatchFile` fills `error`, and `patchError` appends it.
    if (!sbf::writePatchFile(modelPath(*out), *patch, error))
        prompts_->showError(patchError(sbf::message::kErrorSavingPatch, *out, error));
}

void SBFManagerDialog::applyPatchesToolStripMenuItem_Click()
{
    // Every patch file is read before anything is planned; the first one that fails to read stops
    // the whole command.
    const auto paths = prompts_->chooseFiles(*openFileDialogPatches);
    if (!paths || paths->isEmpty())
        return;
    std::vector<sbf::ArchivePatch> patches;
    QStringList names;
    for (const QString& path : *paths) {
        sbf::PatchDecoding read = sbf::readPatchFile(modelPath(path));
        if (!read.patch) {
            prompts_->showError(patchError(sbf::message::kErrorLoadingPatch, path, read.error));
            return;
        }
        patches.push_back(std::move(*read.patch));
        names << QFileInfo(path).fileName();
    }

    sbf::PatchChoices choices;
    // `plan` stays empty when memory runs out, so the single check below covers that case.
    std::optional<sbf::PatchPlan> plan;
    try {
        const WaitCursor busy;
        sbf::ArchiveBlocks shown(document_->archive());
        plan = sbf::planPatches(shown, patches);
    } catch (const std::bad_alloc&) {
    }
    if (!plan) {
        prompts_->showError(tr("Not enough memory to apply the patches."));
        return;
    }
    if (!plan->missing.empty()) {
        QStringList lines;
        for (const sbf::MissingSample& missing : plan->missing) {
            // The list is capped: with 15 missing samples the question shows 12 lines and then
            // "and 3 more".
            if (lines.size() == kListedMissing) {
                lines << tr("and %1 more").arg(plan->missing.size() - kListedMissing);
                break;
            }
            lines << missingLine(missing, names);
        }
        const QString question =
            tr("This archive does not hold every sample the patches need (numbered as in the archives "
                           "they were made on):\n\n%1\n\nApply the rest of the patches?")
                .arg(lines.join(u'\n'));
        if (!prompts_->askYesNo(question))
            return;
        // Applying only part of the patches needs the user's yes, recorded here.
        choices.partial = true;
    }
    if (!plan->conflicts.empty()) {
        // The user picks which patch wins each sample that several patches change; cancelling
        // applies nothing.
        PatchConflictsDialog dialog(*plan, patches, names, document_->player(), this);
        if (!prompts_->chooseConflictSides(dialog))
            return;
        for (const auto& [sample, patch] : dialog.choices())
            choices.perSample[sample] = patch;
    }
    const sbf::PlanExecution result = sbf::executePlan(*plan, patches, choices);
    if (result.problem != sbf::PlanExecution::Problem::None) {
        prompts_->showError(QString::fromStdString(result.error));
        return;
    }
    // Counts as a change unless the order has the same length as the archive and every item is the
    // archive's own sample at its own position. For 3 samples, (target,0), (target,1), (target,2)
    // changes nothing.
    bool changes = result.order.size() != document_->sampleCount();
    for (std::uint32_t at = 0; !changes && at < result.order.size(); ++at)
        changes = result.order[at].patch != sbf::ResultItem::kTarget || result.order[at].index != at;
    if (!changes) {
        prompts_->showInformation(tr("The patches change nothing in this archive."));
        return;
    }
    // The command is built before it is pushed. If `ready()` fails, the `unique_ptr` frees it and
    // the undo stack stays untouched.
    auto step = std::make_unique<ApplyPatchesCommand>(*document_, patches, result.order);
    if (!step->ready()) {
        prompts_->showError(tr("Not enough memory to apply the patches."));
        return;
    }
    // `release` hands ownership of the command to the undo stack.
    document_->undoStack()->push(step.release());
}

} // namespace SBFManager
