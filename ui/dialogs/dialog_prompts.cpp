/*
 * Implements DialogPrompts with modal Qt dialogs shown over owner_; a Cancel or a closed dialog
 * gives nullopt or false. startProgress wraps a QProgressDialog as a Progress whose setValue
 * processes events and reports whether to go on. The caller owns that object, and the progress
 * dialog lives until the caller destroys it.
 */
#include "dialog_prompts.h"

#include "audio_import_dialog.h"
#include "patch_conflicts_dialog.h"
#include "set_rate_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QProgressDialog>
#include <QPushButton>

#include <utility>

namespace SBFManager {
namespace {

// Window-modal over the owner, with auto-close and auto-reset off, so reaching the maximum neither
// hides nor resets the dialog; only finish closes it.
class DialogProgress : public Progress {
public:
    DialogProgress(QWidget* owner, const QString& title, const QString& label, int maximum, int minimumDuration)
        : dialog_(label, QCoreApplication::translate("SBFManager::DialogPrompts", "&Cancel"), 0, maximum, owner)
    {
        dialog_.setObjectName(QStringLiteral("progressDialog"));
        dialog_.setWindowTitle(title);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(minimumDuration);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }
    void setLabel(const QString& text) override { dialog_.setLabelText(text); }
    bool setValue(int value) override
    {
        // Processing events here lets a click on Cancel arrive during the caller's work; the
        // result is false once it has been pressed.
        dialog_.setValue(value);
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }
    void finish() override { dialog_.close(); }

private:
    QProgressDialog dialog_;
};

} // namespace

std::optional<QStringList> DialogPrompts::chooseFiles(QFileDialog& dialog)
{
    const int result = dialog.exec();
    // The name field's completion list is a popup of its own: left open, it
    // would keep the mouse and the keys of a dialog no longer shown.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr)
            completer->popup()->hide();
    }
    // After the dialog (and any overwrite question over it) the window has
    // the keyboard again, whatever the window manager chose.
    if (owner_ != nullptr) {
        owner_->activateWindow();
        owner_->raise();
    }
    // An accepted dialog with no file selected counts as no answer.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

bool DialogPrompts::askYesNo(const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QString(), question, QMessageBox::Yes | QMessageBox::No, owner_);
    // No is the default, so pressing Enter never confirms.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QMessageBox::StandardButton DialogPrompts::askSaveChanges(const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QString(), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner_);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // Some desktops' texts for these buttons have no mnemonics: ours then.
    const std::pair<QMessageBox::StandardButton, QString> keyed[] = {
        {QMessageBox::Save, QCoreApplication::translate("SBFManager::DialogPrompts", "&Save")},
        {QMessageBox::Discard, QCoreApplication::translate("SBFManager::DialogPrompts", "&Discard")},
        {QMessageBox::Cancel, QCoreApplication::translate("SBFManager::DialogPrompts", "&Cancel")}};
    for (const auto& [which, text] : keyed) {
        // Only a button whose text lacks an '&' is relabelled; a desktop text that already has a
        // mnemonic stays as it is.
        if (!box.button(which)->text().contains(QLatin1Char('&')))
            box.button(which)->setText(text);
    }
    // exec returns the standard button that was clicked, and Escape answers Cancel.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void DialogPrompts::showError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, owner_);
    box.exec();
}

void DialogPrompts::showInformation(const QString& text)
{
    QMessageBox::information(owner_, QString(), text);
}

bool DialogPrompts::chooseConversion(AudioImportDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

bool DialogPrompts::chooseRate(SetRateDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

std::optional<int> DialogPrompts::chooseAnswer(const QString& question, const QStringList& answers)
{
    QMessageBox box(QMessageBox::Question, QString(), question, QMessageBox::Cancel, owner_);
    QList<QAbstractButton*> buttons;
    // Every answer gets AcceptRole, so any of them closes the box; the answer is found by the
    // button that was clicked, not by role.
    for (const QString& answer : answers)
        buttons.append(box.addButton(answer, QMessageBox::AcceptRole));
    // With no answers, only Cancel is offered and the result is always nullopt.
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Cancel, Escape or closing the box leaves a button that is not in the list, giving nullopt;
    // otherwise the answer's index is returned, so clicking the second of two answers gives 1.
    const auto chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0)
        return std::nullopt;
    return static_cast<int>(chosen);
}

std::optional<int> DialogPrompts::askNumber(const QString& title, const QString& label, int value, int minimum,
                                            int maximum)
{
    bool ok = false;
    // Steps of 1 within minimum and maximum; ok is false when the input dialog is cancelled.
    const int number = QInputDialog::getInt(owner_, title, label, value, minimum, maximum, 1, &ok);
    if (!ok)
        return std::nullopt;
    return number;
}

int DialogPrompts::chooseRecovery(const QString& question, const QStringList& answers)
{
    // Later is the way out: no Cancel beside it.
    QMessageBox box(QMessageBox::Question, QString(), question, QMessageBox::NoButton, owner_);
    QList<QAbstractButton*> buttons;
    for (const QString& answer : answers)
        buttons.append(box.addButton(answer, QMessageBox::AcceptRole));
    // answers must not be empty: the first answer is the default, and the last one is both the
    // Escape button and the fallback.
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto chosen = buttons.indexOf(box.clickedButton());
    // Closing without a click counts as the last answer: with three answers, the result is 2.
    return chosen < 0 ? static_cast<int>(answers.size()) - 1 : static_cast<int>(chosen);
}

bool DialogPrompts::chooseConflictSides(PatchConflictsDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<Progress> DialogPrompts::startProgress(const QString& title, const QString& label, int maximum,
                                                       int minimumDuration)
{
    return std::make_unique<DialogProgress>(owner_, title, label, maximum, minimumDuration);
}

} // namespace SBFManager
