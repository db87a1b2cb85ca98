// Unsaved changes: the window is modified (an asterisk in the title) while the
// undo stack is away from its clean state; New, Open, Exit, the close box and
// the close box ask before dropping the edits. The session's end asks
// nothing: it keeps them in the recovery copy.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "prompts.h"
#include "recovery_keeper.h"

#include <QCloseEvent>

namespace SBFManager {

bool SBFManagerDialog::maybeSaveChanges()
{
    if (!document_->isModified() || editsKeptForRecovery_)
        return true;
    const QString name = document_->shownName();
    if (document_->sampleCount() == 0) {
        // An empty archive cannot be saved: offer only what can be done.
        const auto discard = prompts_->chooseAnswer(
            tr("%1 has no samples, so its changes cannot be saved. Discard them?").arg(name), {tr("Discard")});
        if (discard)
            recovery_->discard();
        return discard.has_value();
    }
    const auto answer = prompts_->askSaveChanges(tr("Save changes to %1 before closing?").arg(name));
    if (answer == QMessageBox::Discard) {
        recovery_->discard();
        return true;
    }
    if (answer != QMessageBox::Save)
        return false;
    // The same save as File, Save: the check for another program's changes included.
    return save();
}

void SBFManagerDialog::endSession()
{
    if (!document_->isModified())
        return;
    // Waits for a copy under way rather than leave these edits out of it: a
    // kill that comes first still leaves the last whole copy.
    editsKeptForRecovery_ = recovery_->writeNow(std::chrono::seconds(10));
}

void SBFManagerDialog::closeEvent(QCloseEvent* event)
{
    if (maybeSaveChanges())
        event->accept();
    else
        event->ignore();
}

} // namespace SBFManager
