// Unsaved changes: the window is modified (an asterisk in the title) while the
// undo stack is away from its clean state; New, Open, Exit, the close box and
// the session's end ask before dropping the edits.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "prompts.h"

#include <QCloseEvent>

namespace SBFManager {

bool SBFManagerDialog::maybeSaveChanges()
{
    if (!document_->isModified())
        return true;
    const QString name = document_->shownName();
    if (document_->sampleCount() == 0) {
        // An empty archive cannot be saved: offer only what can be done.
        const auto discard = prompts_->chooseAnswer(
            tr("%1 has no samples, so its changes cannot be saved. Discard them?").arg(name), {tr("Discard")});
        return discard.has_value();
    }
    const auto answer = prompts_->askSaveChanges(tr("Save changes to %1 before closing?").arg(name));
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // The same save as File, Save: the check for another program's changes included.
    return save();
}

void SBFManagerDialog::closeEvent(QCloseEvent* event)
{
    if (maybeSaveChanges())
        event->accept();
    else
        event->ignore();
}

} // namespace SBFManager
