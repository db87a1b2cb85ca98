/*
 * Implements each Prompts request around one owner widget given at construction. Some requests
 * arrive as a dialog the caller has already built and set up (files, conversion, rate, conflict
 * sides). The others arrive as texts and bounds from which the question is put.
 */
#pragma once
// The prompts as the desktop shows them: modal dialogs over the owner window.
#include "prompts.h"

class QWidget;

namespace SBFManager {

class DialogPrompts : public Prompts {
public:
    explicit DialogPrompts(QWidget* owner) : owner_(owner) {}

    std::optional<QStringList> chooseFiles(QFileDialog& dialog) override;
    bool askYesNo(const QString& question) override;
    QMessageBox::StandardButton askSaveChanges(const QString& question) override;
    void showError(const QString& text) override;
    void showInformation(const QString& text) override;
    bool chooseConversion(AudioImportDialog& dialog) override;
    bool chooseRate(SetRateDialog& dialog) override;
    std::optional<int> chooseAnswer(const QString& question, const QStringList& answers) override;
    std::optional<int> askNumber(const QString& title, const QString& label, int value, int minimum,
                                 int maximum) override;
    int chooseRecovery(const QString& question, const QStringList& answers) override;
    bool chooseConflictSides(PatchConflictsDialog& dialog) override;
    std::unique_ptr<Progress> startProgress(const QString& title, const QString& label, int maximum,
                                            int minimumDuration) override;

private:
    // Stored as given; this class declares no destructor that would delete it.
    QWidget* owner_;
};

} // namespace SBFManager
