#pragma once
// The editor's prompts answered by a test: each file dialog takes the next
// queued answer, questions get the queued or standing answers, and every
// message and question is recorded.
#include "prompts.h"

#include <QStringList>

#include <deque>
#include <functional>

class QWidget;

class ScriptedPrompts : public SBFManager::Prompts {
public:
    std::optional<QStringList> chooseFiles(QFileDialog& dialog) override;
    bool askYesNo(const QString& question) override;
    QMessageBox::StandardButton askSaveChanges(const QString& question) override;
    void showError(const QString& text) override;
    void showInformation(const QString& text) override;
    bool chooseConversion(SBFManager::AudioImportDialog& dialog) override;
    bool chooseRate(SBFManager::SetRateDialog& dialog) override;
    std::optional<int> chooseAnswer(const QString& question, const QStringList& answers) override;
    bool chooseConflictSides(SBFManager::PatchConflictsDialog& dialog) override;
    std::optional<int> askNumber(const QString& title, const QString& label, int value, int minimum,
                                 int maximum) override;
    std::unique_ptr<SBFManager::Progress> startProgress(const QString& title, const QString& label, int maximum,
                                                        int minimumDuration) override;

    // File dialogs: the queued paths (a null string cancels), or the name a
    // dialog proposes, confirmed in proposalFolder.
    std::deque<QString> answers;
    bool acceptProposal = false;
    // The next file dialog returns every queued path at once, as several
    // names typed in its box.
    bool severalAtOnce = false;
    QString proposalFolder;
    // Answers the audio file dialog instead of the queue when set.
    std::function<std::optional<QStringList>(QFileDialog&)> audioFiles;
    // Answers the patches' file dialog (several files) instead of the queue when set.
    std::function<std::optional<QStringList>(QFileDialog&)> patchFiles;
    // Object names of the file dialogs shown, in order; those with no answer.
    QStringList dialogsShown;
    int unansweredDialogs = 0;

    // Errors and notes, in order.
    QStringList messages;
    // Questions asked; the standing yes/no answer; the queued answers to
    // "Save changes?" (Cancel when none is queued).
    QStringList questions;
    bool questionAnswer = false;
    std::deque<int> saveAnswers;

    // Sets the conversion choices; false cancels. Accepts as shown when unset.
    std::function<bool(SBFManager::AudioImportDialog&)> conversion;
    // Sets the rate in Set Rate…'s dialog; false cancels. Cancels when unset.
    std::function<bool(SBFManager::SetRateDialog&)> rate;
    // Questions with several answers: the queued indexes (Cancel when none
    // is queued or one is -1); each question is recorded in questions.
    std::deque<int> answerIndexes;
    // Sets the side of each patch conflict; false cancels. Cancels when unset.
    std::function<bool(SBFManager::PatchConflictsDialog&)> conflictSides;
    // Number questions: the queued answers (Cancel when none is queued or
    // one is nullopt), taken as typed, range or not; each label is recorded
    // in questions.
    std::deque<std::optional<int>> numbers;
    // Asked at each progress step: true presses Cancel.
    std::function<bool()> cancelProgress;
    // The value the last progress display was set to.
    int progressValue = 0;
    // Titles of the progress displays started, in order.
    QStringList progressTitles;

    // The real dialogs instead, over owner.
    bool realFileDialogs = false;
    bool realMessages = false;
    QWidget* owner = nullptr;
};
