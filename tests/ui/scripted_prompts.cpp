/*
 * Answers the editor's prompts from queues and callbacks that a test fills in, recording each
 * question, dialog name, message and progress title so the test can check them afterwards. Each
 * chooser pops its next queued answer, and an empty queue, a null path or a negative index stands
 * for a cancelled prompt. realFileDialogs and realMessages pass calls on to DialogPrompts instead.
 * A progress writes each value into progressValue and asks cancelProgress whether to stop.
 */
#include "scripted_prompts.h"

#include "dialog_prompts.h"

#include <QFileDialog>

namespace {

class ScriptedProgress : public SBFManager::Progress {
public:
    ScriptedProgress(const std::function<bool()>& cancel, int& value) : cancel_(cancel), value_(value) {}
    void setLabel(const QString&) override {}
    bool setValue(int value) override
    {
        value_ = value;
        // Once cancel_ returns true the progress stays cancelled, and every later setValue also
        // returns false.
        cancelled_ = cancelled_ || (cancel_ && cancel_());
        return !cancelled_;
    }
    void finish() override {}

private:
    std::function<bool()> cancel_;
    int& value_;
    bool cancelled_ = false;
};

} // namespace

std::optional<QStringList> ScriptedPrompts::chooseFiles(QFileDialog& dialog)
{
    // Real dialogs are not recorded in dialogsShown.
    if (realFileDialogs)
        return SBFManager::DialogPrompts(owner).chooseFiles(dialog);
    dialogsShown.append(dialog.objectName());
    // The audio and patch callbacks are tried first, then the one-shot proposal, then the answers
    // queue.
    if (audioFiles && dialog.objectName() == QStringLiteral("openFileDialogAudio"))
        return audioFiles(dialog);
    if (patchFiles && dialog.objectName() == QStringLiteral("openFileDialogPatches"))
        return patchFiles(dialog);
    // The proposal is accepted once: the dialog is pointed at proposalFolder, and whatever it
    // selects there is returned.
    if (acceptProposal) {
        acceptProposal = false;
        dialog.setDirectory(proposalFolder);
        return dialog.selectedFiles();
    }
    if (answers.empty()) {
        ++unansweredDialogs;
        return std::nullopt;
    }
    // severalAtOnce hands the whole queue over as one multi-file choice, then resets so later
    // dialogs take one answer each.
    if (severalAtOnce) {
        severalAtOnce = false;
        QStringList all(answers.begin(), answers.end());
        answers.clear();
        return all;
    }
    const QString next = answers.front();
    answers.pop_front();
    // A null string in the queue uses up an answer but cancels the dialog.
    if (next.isNull())
        return std::nullopt;
    return QStringList{next};
}

bool ScriptedPrompts::askYesNo(const QString& question)
{
    questions.append(question);
    return questionAnswer;
}

QMessageBox::StandardButton ScriptedPrompts::askSaveChanges(const QString& question)
{
    questions.append(question);
    // With no save answer queued the question is cancelled.
    if (saveAnswers.empty())
        return QMessageBox::Cancel;
    const int next = saveAnswers.front();
    saveAnswers.pop_front();
    return static_cast<QMessageBox::StandardButton>(next);
}

void ScriptedPrompts::showError(const QString& text)
{
    if (realMessages)
        SBFManager::DialogPrompts(owner).showError(text);
    else
        messages.append(text);
}

void ScriptedPrompts::showInformation(const QString& text)
{
    if (realMessages)
        SBFManager::DialogPrompts(owner).showInformation(text);
    else
        messages.append(text);
}

bool ScriptedPrompts::chooseConversion(SBFManager::AudioImportDialog& dialog)
{
    // Without callbacks the conversion is accepted, while Set Rate and the conflict choice are
    // declined.
    return conversion ? conversion(dialog) : true;
}

bool ScriptedPrompts::chooseRate(SBFManager::SetRateDialog& dialog)
{
    return rate ? rate(dialog) : false;
}

std::optional<int> ScriptedPrompts::chooseAnswer(const QString& question, const QStringList&)
{
    questions.append(question);
    if (answerIndexes.empty())
        return std::nullopt;
    const int next = answerIndexes.front();
    answerIndexes.pop_front();
    // A negative index acts like Escape: the question is recorded but nothing is chosen.
    if (next < 0)
        return std::nullopt;
    return next;
}

std::optional<int> ScriptedPrompts::askNumber(const QString&, const QString& label, int, int, int)
{
    questions.append(label);
    if (numbers.empty())
        return std::nullopt;
    const auto next = numbers.front();
    numbers.pop_front();
    return next;
}

bool ScriptedPrompts::chooseConflictSides(SBFManager::PatchConflictsDialog& dialog)
{
    return conflictSides ? conflictSides(dialog) : false;
}

std::unique_ptr<SBFManager::Progress> ScriptedPrompts::startProgress(const QString& title, const QString&, int, int)
{
    progressTitles.append(title);
    // progressValue is reset for each new progress, so it holds only the latest task's value.
    progressValue = 0;
    return std::make_unique<ScriptedProgress>(cancelProgress, progressValue);
}
