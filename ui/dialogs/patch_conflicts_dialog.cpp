/*
 * Builds one tree row per conflict in the plan. Each row names the sides, has play buttons for the
 * base sample and for each changing side, and has a combo box whose item data is kKeepBase or the
 * first patch index of a side. Play buttons share the one player, and sounding_ records which
 * button started last so only that one shows as playing. choose() and choices() read and write the
 * combo boxes through their item data.
 */
#include "patch_conflicts_dialog.h"

#include "dialog_units.h"
#include "play_button_state.h"

#include "archive_patch.h"
#include "byte_order.h"
#include "sample_header.h"
#include "sbffile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace SBFManager {
namespace {

// Order matches the header labels set on the tree, so each value is also a column index.
enum Column { SampleColumn, SidesColumn, PlayColumn, KeepColumn };

// Lists a side's patches as "name (number)", numbered from 1. For example, patches {0, 2} with
// names {a, b, c} give "a (1), c (3)". An index past the end of names yields an empty name.
QString sidePatches(const sbf::ConflictSide& side, const QStringList& names)
{
    QStringList named;
    for (const std::uint32_t patch : side.patches)
        named << QStringLiteral("%1 (%2)").arg(names.value(static_cast<int>(patch))).arg(patch + 1);
    return named.join(QStringLiteral(", "));
}

// What one side does to the sample, as the patch tool words it.
QString sideAction(const sbf::ConflictSide& side, std::span<const sbf::ArchivePatch> patches)
{
    // The side's first patch stands for all its patches, so side.patches must not be empty.
    const sbf::ArchivePatch& first = patches[side.patches.front()];
    const sbf::PatchOperation& op = first.operations[side.operation];
    switch (side.action) {
    case sbf::PatchAction::Change:
        // The byte count is read from the size field of the header at the start of the replacement
        // block.
        return QCoreApplication::translate("SBFManager::PatchConflictsDialog", "change (%1 bytes)")
            .arg(sbf::readU32(first.block(op.block), sbf::header_field::size));
    case sbf::PatchAction::Remove: return QCoreApplication::translate("SBFManager::PatchConflictsDialog", "remove");
    case sbf::PatchAction::Move:
        return side.after
                   ? QCoreApplication::translate("SBFManager::PatchConflictsDialog", "move after %1").arg(*side.after)
                   : QCoreApplication::translate("SBFManager::PatchConflictsDialog", "move to start");
    // No wording exists for an addition, so the function falls through to an empty string.
    case sbf::PatchAction::Add: break;
    }
    return {};
}

} // namespace

PatchConflictsDialog::PatchConflictsDialog(const sbf::PatchPlan& plan, std::span<const sbf::ArchivePatch> patches,
                                           const QStringList& names, sbf::sbffile& player, QWidget* parent)
    : QDialog(parent), rows_(new QTreeWidget)
{
    // The button last pressed stays down while its side plays; pressing
    // another starts that side and brings the first one up.
    const auto showPlaying = [this, &player](QAbstractButton* button, const QString& playingName,
                                             std::function<void()> play) {
        // The button reads as playing only while it is the last one started and the player still
        // reports a position. Starting another button therefore releases this one.
        auto* state = new PlayButtonState(
            button, [this, &player, button] { return sounding_ == button && player.playingPosition().has_value(); },
            button, playingName);
        connect(button, &QAbstractButton::clicked, this, [this, button, state, play = std::move(play)] {
            play();
            // sounding_ is set after play() and before watch(), so the state check that watch()
            // starts already sees this button as the current one.
            sounding_ = button;
            state->watch();
        });
    };

    setObjectName(QStringLiteral("patchConflictsDialog"));
    setWindowTitle(tr("Patch Conflicts"));
    auto* intro = new QLabel(tr("These patches do different things to the same samples. Choose what "
                                            "each sample becomes."));
    intro->setWordWrap(true);

    rows_->setObjectName(QStringLiteral("conflictList"));
    rows_->setAccessibleName(tr("Conflicts"));
    rows_->setRootIsDecorated(false);
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->setHeaderLabels({tr("Sample"), tr("What the patches do"), tr("Play"),
                            tr("Keep")});
    for (const sbf::PatchConflict& conflict : plan.conflicts) {
        auto* item = new QTreeWidgetItem(rows_);
        item->setText(SampleColumn, QString::number(conflict.sample));
        // The sample number is also kept as data, so sample() does not depend on the shown text.
        item->setData(SampleColumn, Qt::UserRole, conflict.sample);
        QStringList sides;
        for (const sbf::ConflictSide& side : conflict.sides)
            sides << sidePatches(side, names) + QStringLiteral(": ") + sideAction(side, patches);
        item->setText(SidesColumn, sides.join(QStringLiteral("; ")));
        item->setToolTip(SidesColumn, sides.join(u'\n'));

        auto* play = new QWidget;
        auto* playRow = new QHBoxLayout(play);
        playRow->setContentsMargins(0, 0, 0, 0);
        auto* base = new QToolButton;
        base->setText(tr("Base"));
        base->setObjectName(QStringLiteral("playBase"));
        base->setToolTip(tr("Play sample %1 as it is").arg(conflict.sample));
        base->setAccessibleName(base->toolTip());
        showPlaying(base, tr("Playing sample %1 as it is").arg(conflict.sample),
                    [&player, sample = conflict.sample] { player.playSample(sample, false); });
        playRow->addWidget(base);

        auto* keep = new QComboBox;
        keep->setAccessibleName(tr("Keep for sample %1").arg(conflict.sample));
        // Base comes first, so a new row keeps the sample as it is unless a side is chosen.
        keep->addItem(tr("Base"), QVariant::fromValue(sbf::kKeepBase));
        for (const sbf::ConflictSide& side : conflict.sides) {
            const QString label = sidePatches(side, names);
            // The item data is the first patch of the side, which is the value choose() looks up
            // and choices() returns.
            keep->addItem(label, QVariant::fromValue(side.patches.front()));
            // A removal has nothing to hear; a move sounds as the base does.
            if (side.action != sbf::PatchAction::Change)
                continue;
            const sbf::ArchivePatch& patch = patches[side.patches.front()];
            // The span points into the patch's own data and is captured by the play lambda. The
            // patches must therefore outlive any press of this button.
            const std::span<const std::uint8_t> block = patch.block(patch.operations[side.operation].block);
            auto* button = new QToolButton;
            // Numbered from 1, as in the sides text.
            button->setText(QString::number(side.patches.front() + 1));
            button->setObjectName(QStringLiteral("playPatch%1").arg(side.patches.front() + 1));
            button->setToolTip(tr("Play the sample as %1 makes it").arg(label));
            button->setAccessibleName(button->toolTip());
            showPlaying(button, tr("Playing the sample as %1 makes it").arg(label),
                        [&player, block] { player.playBlock(block); });
            playRow->addWidget(button);
        }
        playRow->addStretch();
        // The tree takes over the play widget and the combo box as the row's cell widgets.
        rows_->setItemWidget(item, PlayColumn, play);
        rows_->setItemWidget(item, KeepColumn, keep);
    }
    // The sides text takes the spare width; the other columns fit their contents.
    rows_->header()->setStretchLastSection(false);
    rows_->header()->setSectionResizeMode(SidesColumn, QHeaderView::Stretch);
    rows_->header()->setSectionResizeMode(SampleColumn, QHeaderView::ResizeToContents);
    rows_->header()->setSectionResizeMode(PlayColumn, QHeaderView::ResizeToContents);
    rows_->header()->setSectionResizeMode(KeepColumn, QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sound started here stops with the dialog.
    connect(this, &QDialog::finished, this, [&player] { player.stopSample(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(rows_);
    layout->addWidget(buttons);
    const DialogUnits units(fontMetrics());
    resize(units.size(640, 260));
}

int PatchConflictsDialog::rowCount() const
{
    return rows_->topLevelItemCount();
}

std::uint32_t PatchConflictsDialog::sample(int row) const
{
    // The row must exist, since topLevelItem gives null for an index out of range.
    return rows_->topLevelItem(row)->data(SampleColumn, Qt::UserRole).toUInt();
}

QComboBox* PatchConflictsDialog::choiceBox(int row) const
{
    return qobject_cast<QComboBox*>(rows_->itemWidget(rows_->topLevelItem(row), KeepColumn));
}

bool PatchConflictsDialog::choose(int row, std::uint32_t patch)
{
    QComboBox* box = choiceBox(row);
    // The lookup compares the stored data, so the value must be the first patch of a side or
    // kKeepBase. Any other value leaves the choice unchanged and returns false.
    const int at = box->findData(QVariant::fromValue(patch));
    if (at < 0)
        return false;
    box->setCurrentIndex(at);
    return true;
}

std::map<std::uint32_t, std::uint32_t> PatchConflictsDialog::choices() const
{
    std::map<std::uint32_t, std::uint32_t> chosen;
    for (int row = 0; row < rowCount(); ++row)
        chosen[sample(row)] = choiceBox(row)->currentData().value<std::uint32_t>();
    return chosen;
}

} // namespace SBFManager
