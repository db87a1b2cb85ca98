// Unsaved changes: the window is modified (an asterisk in the title) while the
// undo stack is away from its clean state; New, Open, Exit, the close box and
// the session's end ask before dropping the edits.
#include "sbf_manager_dialog.h"

#include "model_text.h"

#include "messages.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QUndoStack>

namespace SBFManager {

void SBFManagerDialog::markSaved(const QString& path)
{
    documentName_ = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    undoStack->setClean();
    setWindowModified(false);
}

void SBFManagerDialog::startAfresh(const QString& path)
{
    undoStack->clear();
    markSaved(path);
}

bool SBFManagerDialog::maybeSaveChanges()
{
    if (!isWindowModified())
        return true;
    const QString name = documentName_.isEmpty() ? QStringLiteral("Untitled") : documentName_;
    const QString question = QStringLiteral("Save changes to %1 before closing?").arg(name);
    int answer = QMessageBox::Cancel;
    if (answerSaveQuestion) {
        answer = answerSaveQuestion(question);
    } else {
        QMessageBox box(QMessageBox::Warning, QString(), question,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        answer = box.exec();
    }
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    if (rowCount() == 0) {
        showError(modelText(sbf::message::kNoSamples));
        return false;
    }
    const auto path = askForFile(*saveFileDialogSbf);
    return path && saveTo(*path);
}

void SBFManagerDialog::closeEvent(QCloseEvent* event)
{
    if (maybeSaveChanges())
        event->accept();
    else
        event->ignore();
}

} // namespace SBFManager
