/*
 * Measures the peak and loudness of samples on a thread pool of its own and caches the results by
 * sample identity rather than by row. A read through peak() or loudness() is answered from the
 * cache, or it records the row and queues it as urgent. startNext() packs chunks from the newest
 * urgent rows first, then from a background scan over all rows for the wanted kinds. Results are
 * merged back on the object's thread by take(), which batches the arrived rows into measured()
 * ranges. Any change to the document bumps generation_, drops the urgent queue and moves the scan
 * back.
 */
#include "sample_measures.h"

#include "archive_document.h"

#include "sample_levels.h"
#include "sbf_archive.h"

#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>

namespace SBFManager {
namespace {

// A chunk is a few samples, or fewer when they are long: results come back
// often, and a change of the rows waits for little.
constexpr std::size_t kChunkSamples = 16;
// Equals 4 MiB. Since full() is checked before each add, a single sample of 5 MiB fills a chunk by
// itself.
constexpr std::size_t kChunkBytes = 4u << 20;

} // namespace

// One sample to measure. The entry is copied in, so the worker reads its bytes without touching
// the document.
struct SampleMeasures::Item {
    int row = 0;
    Key key;
    sbf::SampleEntry entry; // shares the bytes: nothing writes to them once held
    unsigned kinds = 0;
};

// holder lets take() tell whether a cached Key still belongs to the same live owner, since a freed
// pointer may be reused.
struct SampleMeasures::Result {
    int row = 0;
    Key key;
    std::weak_ptr<const void> holder;
    unsigned kinds = 0;
    sbf::convert::SampleLevels levels;
};

// Mixes the pointer with the offset, length and format fields by multiply-then-xor. A sample whose
// format changes therefore gets a new key and is measured again.
std::size_t SampleMeasures::KeyHash::operator()(const Key& key) const
{
    std::size_t h = std::hash<const void*>()(key.stored);
    for (const std::size_t part : {std::size_t(key.sourceOffset), std::size_t{key.storedLength}, std::size_t{key.size}, std::size_t{key.rate},
                                   std::size_t{key.bits}, std::size_t{key.blockAlign}})
        h = h * 1000003u ^ part;
    return h;
}

// With 8 ideal threads the pool runs 7 chunks at once, and never fewer than 1.
SampleMeasures::SampleMeasures(const ArchiveDocument& document, QObject* parent)
    : QObject(parent), document_(document), pool_(new QThreadPool(this))
{
    // One core stays the window's.
    maxRunning_ = std::max(1, QThread::idealThreadCount() - 1);
    pool_->setMaxThreadCount(maxRunning_);
    for (const auto signal : {&ArchiveDocument::rowsReset, &ArchiveDocument::rowsInserted,
                              &ArchiveDocument::cellsChanged})
        connect(&document, signal, this, &SampleMeasures::rowsChanged);
    // Removed rows leave nothing new to measure; changed ones only in their range.
    connect(&document, &ArchiveDocument::rowsRemoved, this, [this] { rowsChangedFrom(rowCount()); });
    connect(&document, &ArchiveDocument::rowsChanged, this, [this](int first, int) { rowsChangedFrom(first); });
}

// Blocks until every running chunk ends, before the pool (a child of this object) is destroyed.
SampleMeasures::~SampleMeasures()
{
    pool_->waitForDone();
}

// A sample not yet stored is keyed by its source file and offset, and a stored one by its byte
// pointer with offset 0.
SampleMeasures::Key SampleMeasures::keyOf(const sbf::SampleEntry& entry)
{
    if (!entry.stored && entry.file)
        return {entry.file.get(), entry.sourceOffset, entry.sourceLength, entry.size,
                entry.sampleRate, entry.bitsPerSample, entry.blockAlign};
    return {entry.stored, 0, entry.storedLength, entry.size, entry.sampleRate, entry.bitsPerSample, entry.blockAlign};
}

int SampleMeasures::rowCount() const
{
    return static_cast<int>(document_.sampleCount());
}

// A key match alone is not enough: the owner check rejects a cache entry left by a different
// sample at a reused address.
const SampleMeasures::Known* SampleMeasures::known(int row) const
{
    if (known_.empty())
        return nullptr;
    const sbf::SampleEntry* entry = document_.archive().sample(static_cast<std::uint32_t>(row));
    if (entry == nullptr)
        return nullptr;
    const auto found = known_.find(keyOf(*entry));
    if (found == known_.end())
        return nullptr;
    const auto& holder = found->second.holder;
    // Neither weak pointer ordering before the other means both share one control block.
    const bool sameOwner = !holder.owner_before(entry->holder) && !entry->holder.owner_before(holder);
    return sameOwner ? &found->second : nullptr;
}

// With kinds Peak|Loudness and done holding Peak, this returns Loudness.
unsigned SampleMeasures::missing(int row, unsigned kinds) const
{
    const Known* k = known(row);
    return kinds & ~(k ? k->done : 0u);
}

// The outer optional is empty while the value is not known yet. The inner one is the measured
// result, which may itself be empty.
std::optional<std::optional<double>> SampleMeasures::peek(int row, Kind kind) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const Known* k = known(row);
    if (k && (k->done & kind))
        return kind == Peak ? k->peak : k->loudness;
    return std::nullopt;
}

std::optional<std::optional<double>> SampleMeasures::value(int row, Kind kind)
{
    auto found = peek(row, kind);
    if (found || row < 0 || row >= rowCount())
        return found;
    // Keeps the list bounded: at 1024 rows the oldest 512 are dropped.
    if (asked_.size() >= 1024)
        asked_.erase(asked_.begin(), asked_.begin() + 512);
    asked_.push_back(row);
    // Both measures in one reading of the audio when both columns are shown.
    request(row, kind | wanted_);
    return std::nullopt;
}

std::optional<std::optional<double>> SampleMeasures::peak(int row)
{
    return value(row, Peak);
}

std::optional<std::optional<double>> SampleMeasures::loudness(int row)
{
    return value(row, Loudness);
}

// Only newly added kinds restart the scan from row 0. Dropping a kind leaves the scan where it is.
void SampleMeasures::setWanted(unsigned kinds)
{
    if (kinds == wanted_)
        return;
    const bool more = (kinds & ~wanted_) != 0;
    wanted_ = kinds;
    if (more) {
        scanFrom_ = 0;
        startNext();
    }
}

void SampleMeasures::request(int row, unsigned kinds)
{
    if (row < 0 || row >= rowCount() || missing(row, kinds) == 0)
        return;
    // The rows painted last are the ones on screen now; those painted long
    // ago have scrolled away and wait for their turn in order.
    if (urgent_.size() >= 1024)
        urgent_.erase(urgent_.begin(), urgent_.begin() + 512);
    urgent_.emplace_back(row, kinds);
    startNext();
}

void SampleMeasures::rowsChanged()
{
    rowsChangedFrom(0);
}

void SampleMeasures::rowsChangedFrom(int first)
{
    ++generation_;
    urgent_.clear();
    // rowCount() is already the new count: a scan past it had finished.
    scanFrom_ = scanFrom_ >= rowCount() ? std::clamp(first, 0, rowCount()) : 0;
    // Pruning only when the cache is empty or holds over twice the sample count keeps it from
    // running on every change.
    if (document_.sampleCount() == 0 || known_.size() > 2 * document_.sampleCount()) {
        // Samples that no longer exist anywhere, undo included.
        std::erase_if(known_, [](const auto& pair) { return pair.second.holder.expired(); });
    }
    startNext();
}

void SampleMeasures::startNext()
{
    // Each pass builds one chunk, until maxRunning_ chunks run or nothing is left.
    while (running_ < maxRunning_) {
        std::vector<Item> items;
        std::size_t bytes = 0;
        const auto add = [&](int row, unsigned kinds) {
            const sbf::SampleEntry& entry = *document_.archive().sample(static_cast<std::uint32_t>(row));
            const Key key = keyOf(entry);
            kinds = missing(row, kinds);
            // Samples sharing a key, such as duplicates, are measured once.
            if (kinds == 0 || inFlight_.contains(key))
                return;
            inFlight_.insert(key);
            items.push_back({row, key, entry, kinds});
            // Only one of the two lengths is normally set, depending on where the sample's bytes
            // are.
            bytes += entry.storedLength + entry.sourceLength;
        };
        const auto full = [&] { return items.size() >= kChunkSamples || bytes >= kChunkBytes; };
        while (!urgent_.empty() && !full()) {
            // Taken from the back, so the rows painted most recently go first.
            const auto [row, kinds] = urgent_.back();
            urgent_.pop_back();
            // Row numbers queued before a removal may now be past the end.
            if (row < rowCount())
                add(row, kinds);
        }
        while (wanted_ != 0 && scanFrom_ < rowCount() && !full())
            add(scanFrom_++, wanted_);
        // With nothing wanted, the background scan counts as done.
        if (wanted_ == 0)
            scanFrom_ = rowCount();
        if (items.empty())
            return;

        ++running_;
        auto* watcher = new QFutureWatcher<std::vector<Result>>(this);
        // Captured so take() can tell whether the rows changed while this chunk ran.
        const std::uint64_t generation = generation_;
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
            watcher->deleteLater();
            --running_;
            take(watcher->future().takeResult(), generation);
        });
        // The worker owns only its copied items and never reads the document.
        watcher->setFuture(QtConcurrent::run(pool_, [items = std::move(items)]() {
            std::vector<Result> results;
            results.reserve(items.size());
            for (const Item& item : items) {
                results.push_back({item.row, item.key, item.entry.holder, item.kinds,
                                   sbf::convert::sampleLevels(item.entry, item.kinds & Peak, item.kinds & Loudness)});
            }
            return results;
        }));
    }
}

void SampleMeasures::take(std::vector<Result>&& results, std::uint64_t generation)
{
    for (Result& result : results) {
        inFlight_.erase(result.key);
        // Inserts an empty entry for a key seen for the first time. An entry from an expired or
        // different owner is reset before merging.
        Known& k = known_[result.key];
        const bool sameOwner = !k.holder.owner_before(result.holder) && !result.holder.owner_before(k.holder);
        if (!sameOwner || k.holder.expired())
            k = Known{result.holder, 0, std::nullopt, std::nullopt};
        k.done |= result.kinds;
        if (result.kinds & Peak)
            k.peak = result.levels.peak;
        if (result.kinds & Loudness)
            k.loudness = result.levels.loudness;
        announce(result.row, result.key);
    }
    // The rows changed meanwhile: a sample that moved and was shown since
    // asked for its values at its new row. Rows not shown read the values
    // when they are.
    if (generation != generation_) {
        for (const int row : asked_) {
            const sbf::SampleEntry* entry = document_.archive().sample(static_cast<std::uint32_t>(row));
            if (entry == nullptr)
                continue;
            const Key key = keyOf(*entry);
            if (std::any_of(results.begin(), results.end(), [&](const Result& r) { return r.key == key; }))
                announce(row, key);
        }
    }
    startNext();
}

// Collects the announcements of one event loop turn, and queues a single flush.
void SampleMeasures::announce(int row, const Key& key)
{
    arrived_.emplace_back(row, key);
    if (announceQueued_)
        return;
    // Every result of this turn in one go: the list repaints once, and a
    // list sorted by these values moves its rows once.
    announceQueued_ = true;
    QMetaObject::invokeMethod(this, &SampleMeasures::announceArrived, Qt::QueuedConnection);
}

void SampleMeasures::announceArrived()
{
    announceQueued_ = false;
    std::vector<int> rows;
    rows.reserve(arrived_.size());
    for (const auto& [row, key] : arrived_) {
        // A row that holds another sample by now was announced by the change.
        const sbf::SampleEntry* entry = document_.archive().sample(static_cast<std::uint32_t>(row));
        if (entry != nullptr && keyOf(*entry) == key)
            rows.push_back(row);
    }
    arrived_.clear();
    // Sorted and deduplicated rows are emitted as contiguous runs, for example rows 3, 4, 5 and 9
    // give measured(3,5) and measured(9,9).
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        emit measured(rows[first], rows[last]);
        first = last + 1;
    }
}

} // namespace SBFManager
