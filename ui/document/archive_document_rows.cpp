// The document's edits of sets of rows: Remove, its undo and the moves of
// several selected rows. Each passes the archive's list once, whatever the
// count, and tells the list once: a run of rows as one insertion or removal,
// rows spread over the list as one reset, and moves (which leave the count
// as it is) as the span of rows they touched, so that the view keeps its
// layout and a move costs no more on 20,000 rows than on twenty.
#include "archive_document.h"

#include "sbf_archive.h"

#include <algorithm>
#include <utility>

namespace SBFManager {
namespace {

bool oneRun(const std::vector<std::uint32_t>& rows)
{
    return !rows.empty() && rows.back() - rows.front() + 1 == rows.size();
}

} // namespace

std::vector<sbf::SampleEntry> ArchiveDocument::removeRows(const std::vector<std::uint32_t>& rows,
                                                          std::optional<std::uint32_t> currentAfter,
                                                          const std::vector<std::uint32_t>& selectedAfter)
{
    std::vector<sbf::SampleEntry> taken;
    if (rows.empty() || rows.back() >= sampleCount())
        return taken;
    // Everything that can fail first: the list is not touched until then.
    const std::size_t left = labels_.size() - rows.size();
    std::vector<sbf::SampleEntry> kept;
    std::vector<std::uint32_t> keptLabels;
    taken.reserve(rows.size());
    kept.reserve(left);
    keptLabels.reserve(left);

    ++editing_;
    const bool run = oneRun(rows);
    if (run)
        emit rowsAboutToBeRemoved(static_cast<int>(rows.front()), static_cast<int>(rows.back()));
    else
        emit rowsAboutToBeReset();
    std::vector<sbf::SampleEntry> entries;
    archive_->exchangeSamples(entries);
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (next < rows.size() && rows[next] == i) {
            taken.push_back(std::move(entries[i]));
            ++next;
        } else {
            kept.push_back(std::move(entries[i]));
            keptLabels.push_back(labels_[i]);
        }
    }
    archive_->exchangeSamples(kept);
    labels_ = std::move(keptLabels);
    if (run)
        emit rowsRemoved();
    else
        emit rowsReset();
    --editing_;
    rowsEdited(static_cast<int>(rows.front()), static_cast<int>(sampleCount()) - 1, currentAfter, selectedAfter);
    return taken;
}

void ArchiveDocument::insertRows(const std::vector<std::uint32_t>& rows, std::vector<sbf::SampleEntry>&& entries,
                                 const std::vector<std::uint32_t>& labels, std::optional<std::uint32_t> currentAfter,
                                 const std::vector<std::uint32_t>& selectedAfter)
{
    if (rows.empty() || rows.size() != entries.size() || rows.size() != labels.size())
        return;
    const std::size_t total = labels_.size() + rows.size();
    if (rows.back() >= total)
        return;
    std::vector<sbf::SampleEntry> merged;
    std::vector<std::uint32_t> mergedLabels;
    merged.reserve(total);
    mergedLabels.reserve(total);

    ++editing_;
    const bool run = oneRun(rows);
    if (run)
        emit rowsAboutToBeInserted(static_cast<int>(rows.front()), static_cast<int>(rows.back()));
    else
        emit rowsAboutToBeReset();
    std::vector<sbf::SampleEntry> held;
    archive_->exchangeSamples(held);
    std::size_t next = 0;
    std::size_t old = 0;
    for (std::size_t at = 0; at < total; ++at) {
        if (next < rows.size() && rows[next] == at) {
            merged.push_back(std::move(entries[next]));
            mergedLabels.push_back(labels[next]);
            ++next;
        } else {
            merged.push_back(std::move(held[old]));
            mergedLabels.push_back(labels_[old]);
            ++old;
        }
    }
    entries.clear();
    archive_->exchangeSamples(merged);
    labels_ = std::move(mergedLabels);
    if (run)
        emit rowsInserted();
    else
        emit rowsReset();
    --editing_;
    rowsEdited(static_cast<int>(rows.front()), static_cast<int>(sampleCount()) - 1, currentAfter, selectedAfter);
}

void ArchiveDocument::moveRows(const std::vector<std::uint32_t>& rows, bool up,
                               std::optional<std::uint32_t> currentAfter,
                               const std::vector<std::uint32_t>& selectedAfter)
{
    if (rows.empty() || (up && rows.front() == 0) || (!up && rows.back() + 1 >= sampleCount()))
        return;
    ++editing_;
    std::vector<sbf::SampleEntry> entries;
    archive_->exchangeSamples(entries);
    // Row by row through a run, the row it passes bubbles to its far end.
    if (up) {
        for (const std::uint32_t row : rows) {
            std::swap(entries[row - 1], entries[row]);
            std::swap(labels_[row - 1], labels_[row]);
        }
    } else {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            std::swap(entries[*row], entries[*row + 1]);
            std::swap(labels_[*row], labels_[*row + 1]);
        }
    }
    archive_->exchangeSamples(entries);
    --editing_;
    // The rows outside the span keep their samples and offsets: a run and the
    // row it passes take up the same bytes as before, in another order.
    const auto first = static_cast<int>(up ? rows.front() - 1 : rows.front());
    const auto last = static_cast<int>(up ? rows.back() : rows.back() + 1);
    rowsEdited(first, last, currentAfter, selectedAfter);
}

void ArchiveDocument::rowsEdited(int first, int last, std::optional<std::uint32_t> currentAfter,
                                 const std::vector<std::uint32_t>& selectedAfter)
{
    if (currentAfter && *currentAfter >= sampleCount())
        currentAfter.reset();
    current_ = currentAfter;
    ++editing_;
    emit rowsSelected(selectedAfter);
    --editing_;
    if (first <= last)
        emit rowsChanged(first, last);
    emit currentChanged();
    emit titleChanged();
}

} // namespace SBFManager
