#pragma once
// Everything the editor asks the user or tells them, behind one interface:
// the window runs its commands against it, the desktop answers through real
// dialogs and the tests through a script.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;

namespace SBFManager {

class AudioImportDialog;
class SetRateDialog;
class PatchConflictsDialog;

// A long task under way; the user may cancel it.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setLabel(const QString& text) = 0;
    // Brings the display up to date; false once the user has cancelled.
    virtual bool setValue(int value) = 0;
    // The task is over: the display goes.
    virtual void finish() = 0;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // Runs a file dialog the window prepared (open or save, one file or
    // several); the chosen paths, nullopt for Cancel.
    virtual std::optional<QStringList> chooseFiles(QFileDialog& dialog) = 0;
    // A yes/no question whose default is No.
    virtual bool askYesNo(const QString& question) = 0;
    // "Save changes to NAME before closing?": Save, Discard or Cancel.
    virtual QMessageBox::StandardButton askSaveChanges(const QString& question) = 0;
    virtual void showError(const QString& text) = 0;
    virtual void showInformation(const QString& text) = 0;
    // The conversion choices of Import Audio and Replace with Audio; true
    // when the user accepts them.
    virtual bool chooseConversion(AudioImportDialog& dialog) = 0;
    // Set Rate…'s dialog; true when accepted.
    virtual bool chooseRate(SetRateDialog& dialog) = 0;
    // A question with several answers besides Cancel: the index of the
    // one chosen, nullopt for Cancel.
    virtual std::optional<int> chooseAnswer(const QString& question, const QStringList& answers) = 0;
    // A side for each collision of the patches being applied; true when the
    // user accepts them.
    virtual bool chooseConflictSides(PatchConflictsDialog& dialog) = 0;
    // Progress from 0 to maximum; shown after minimumDuration milliseconds.
    virtual std::unique_ptr<Progress> startProgress(const QString& title, const QString& label, int maximum,
                                                    int minimumDuration) = 0;

    // What to do with a recovery copy the last run left: the index of
    // Recover, Discard or Later among answers; Escape means Later.
    virtual int chooseRecovery(const QString& question, const QStringList& answers)
    {
        return chooseAnswer(question, answers).value_or(static_cast<int>(answers.size()) - 1);
    }

    // A whole number from minimum to maximum (Go to Sample…); nullopt for Cancel.
    virtual std::optional<int> askNumber(const QString& title, const QString& label, int value, int minimum,
                                         int maximum) = 0;

    // The first chosen path, nullopt for Cancel or none.
    std::optional<QString> chooseFile(QFileDialog& dialog)
    {
        const auto chosen = chooseFiles(dialog);
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        return chosen->front();
    }
};

} // namespace SBFManager
