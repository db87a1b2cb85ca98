/*
 * Carries out patches on the document's samples as one undo step. The constructor copies each new
 * block the patches bring in, finds which old samples no longer appear, and reserves memory up
 * front. redo and undo each hand the document a function that rearranges its entry list; the
 * document calls apply or takeBack with it. Samples move between the document, added_ and leftOut_
 * without copies.
 */
#include "apply_patches_command.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <new>
#include <numeric>
#include <utility>

namespace SBFManager {

ApplyPatchesCommand::ApplyPatchesCommand(ArchiveDocument& document, std::span<const sbf::ArchivePatch> patches,
                                         std::vector<sbf::ResultItem> order)
    : document_(document), order_(std::move(order)), countBefore_(document.sampleCount()),
      labelsBefore_(document.labels()), currentBefore_(document.current())
{
    setText(QCoreApplication::translate("SBFManager::UndoCommands", "Apply Patches"));
    try {
        // Marks the old indexes that order_ still uses; every unmarked index is one the patches
        // drop, and it goes into leftOutIndexes_.
        std::vector<bool> kept(countBefore_, false);
        for (std::uint32_t at = 0; at < order_.size(); ++at) {
            const sbf::ResultItem& item = order_[at];
            if (item.patch == sbf::ResultItem::kTarget) {
                kept[item.index] = true;
                if (currentBefore_ == item.index)
                    currentAfter_ = at;
                continue;
            }
            added_.push_back(sbf::blockEntry(patches[item.patch].block(item.index)));
            // A block that was not stored returns early with ready_ still false, so the step is
            // never used.
            if (!added_.back().stored)
                return;
        }
        for (std::uint32_t index = 0; index < countBefore_; ++index)
            if (!kept[index])
                leftOutIndexes_.push_back(index);
        leftOut_.reserve(leftOutIndexes_.size());
        // Sized for the larger list, because apply fills it with order_.size() entries and
        // takeBack fills it with countBefore_ entries.
        slots_.reserve(std::max<std::size_t>(order_.size(), countBefore_));
    } catch (const std::bad_alloc&) {
        return;
    }
    // The current sample stays current wherever it went; gone, the first is.
    if (!currentAfter_ && !order_.empty())
        currentAfter_ = 0;
    ready_ = true;
}

void ApplyPatchesCommand::apply(std::vector<sbf::SampleEntry>& entries)
{
    std::vector<sbf::SampleEntry>& result = slots_;
    result.resize(order_.size());
    auto next = added_.begin();
    for (std::size_t at = 0; at < order_.size(); ++at) {
        const sbf::ResultItem& item = order_[at];
        // added_ holds the new blocks in order_'s own order, so one iterator hands them out as
        // their items come up.
        result[at] = item.patch == sbf::ResultItem::kTarget ? std::move(entries[item.index]) : std::move(*next++);
    }
    added_.clear();
    for (const std::uint32_t index : leftOutIndexes_)
        leftOut_.push_back(std::move(entries[index]));
    // After the swap, slots_ holds the old list's moved-from entries; clearing them leaves that
    // buffer for the next call.
    entries.swap(result);
    result.clear();
}

void ApplyPatchesCommand::takeBack(std::vector<sbf::SampleEntry>& entries)
{
    std::vector<sbf::SampleEntry>& before = slots_;
    before.resize(countBefore_);
    for (std::size_t at = 0; at < order_.size(); ++at) {
        const sbf::ResultItem& item = order_[at];
        if (item.patch == sbf::ResultItem::kTarget)
            before[item.index] = std::move(entries[at]);
        else
            added_.push_back(std::move(entries[at]));
    }
    for (std::size_t k = 0; k < leftOutIndexes_.size(); ++k)
        before[leftOutIndexes_[k]] = std::move(leftOut_[k]);
    leftOut_.clear();
    entries.swap(before);
    before.clear();
}

void ApplyPatchesCommand::redo()
{
    // Rows of the result are numbered afresh, as after a rebuild.
    std::vector<std::uint32_t> labels(order_.size());
    std::iota(labels.begin(), labels.end(), std::uint32_t{0});
    document_.rearrangeRows([this](std::vector<sbf::SampleEntry>& entries) { apply(entries); }, std::move(labels),
                            currentAfter_);
}

void ApplyPatchesCommand::undo()
{
    document_.rearrangeRows([this](std::vector<sbf::SampleEntry>& entries) { takeBack(entries); }, labelsBefore_,
                            currentBefore_);
}

} // namespace SBFManager
