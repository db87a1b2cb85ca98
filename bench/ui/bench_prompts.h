#pragma once
// The editor's prompts for the benchmarks: every file dialog chooses one
// archive, every question is declined, nothing is shown.
#include "prompts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace sbfbench {

class ChooseArchive : public SBFManager::Prompts {
public:
    // path: called when a dialog is answered, so that the archive is made
    // only by the benchmark that needs it.
    explicit ChooseArchive(std::function<QString()> path) : path_(std::move(path)) {}

    std::optional<QStringList> chooseFiles(QFileDialog&) override { return QStringList{path_()}; }
    bool askYesNo(const QString&) override { return false; }
    QMessageBox::StandardButton askSaveChanges(const QString&) override { return QMessageBox::Discard; }
    void showError(const QString&) override {}
    void showInformation(const QString&) override {}
    bool chooseConversion(SBFManager::AudioImportDialog&) override { return false; }
    bool chooseRate(SBFManager::SetRateDialog&) override { return false; }
    std::optional<int> chooseAnswer(const QString&, const QStringList&) override { return std::nullopt; }
    bool chooseConflictSides(SBFManager::PatchConflictsDialog&) override { return false; }
    std::optional<int> askNumber(const QString&, const QString&, int, int, int) override { return std::nullopt; }
    std::unique_ptr<SBFManager::Progress> startProgress(const QString&, const QString&, int, int) override
    {
        return nullptr;
    }

private:
    std::function<QString()> path_;
};

} // namespace sbfbench
