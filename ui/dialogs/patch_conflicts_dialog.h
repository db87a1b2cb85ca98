#pragma once
// Where the patches being applied collide: one row per sample of the archive
// that two patches treat differently, each side playable, and a choice per
// row of the side that wins (or the sample as it is).
#include <QDialog>

#include <cstdint>
#include <map>
#include <span>

class QAbstractButton;
class QComboBox;
class QTreeWidget;

namespace sbf {
class sbffile;
struct ArchivePatch;
struct PatchPlan;
} // namespace sbf

namespace SBFManager {

class PatchConflictsDialog : public QDialog {
    Q_OBJECT

public:
    // names: each patch as the user knows it, in the order given. player
    // plays the archive's samples and the patches' blocks.
    PatchConflictsDialog(const sbf::PatchPlan& plan, std::span<const sbf::ArchivePatch> patches,
                         const QStringList& names, sbf::sbffile& player, QWidget* parent = nullptr);

    int rowCount() const;
    // The row's sample in the archive.
    std::uint32_t sample(int row) const;
    // The row's choice: the patch whose side it takes, or sbf::kKeepBase.
    QComboBox* choiceBox(int row) const;
    // Chooses the side of patch (or sbf::kKeepBase) for the row; false when
    // no side of that row is that patch's.
    bool choose(int row, std::uint32_t patch);
    // Every row's choice, by sample.
    std::map<std::uint32_t, std::uint32_t> choices() const;

private:
    QTreeWidget* rows_;
    // The play button whose side was started last.
    QAbstractButton* sounding_ = nullptr;
};

} // namespace SBFManager
