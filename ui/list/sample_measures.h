#pragma once
// The samples' peak and loudness, measured in the background and kept by the
// sample's identity (its bytes and format), so that moves, removes and undo
// find the values again and a changed sample is measured afresh. Nothing is
// measured that no column or pane asks for.
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QThreadPool;

namespace sbf {
struct SampleEntry;
}

namespace SBFManager {

class ArchiveDocument;

class SampleMeasures : public QObject {
    Q_OBJECT

public:
    enum Kind : unsigned { Peak = 1, Loudness = 2 };

    explicit SampleMeasures(const ArchiveDocument& document, QObject* parent = nullptr);
    // Waits for the few samples being measured.
    ~SampleMeasures() override;

    // What every row is measured for, first to last: the columns shown.
    void setWanted(unsigned kinds);
    unsigned wanted() const { return wanted_; }

    // nullopt while the row's sample is not measured yet, which asks for it
    // ahead of the other rows; an empty inner value for a sample that has no
    // such measure (no audio, a format it cannot read, silence for loudness).
    std::optional<std::optional<double>> peak(int row);
    std::optional<std::optional<double>> loudness(int row);
    // The same without asking: what sorting and filtering read, so that
    // scanning every row does not queue every row ahead of the rest.
    std::optional<std::optional<double>> peek(int row, Kind kind) const;
    // Asks for the row's measures ahead of the rest, whatever is wanted.
    void request(int row, unsigned kinds);

    // Work is queued or under way.
    bool busy() const { return running_ != 0 || !urgent_.empty() || scanFrom_ < rowCount(); }

signals:
    // Values arrived for the rows first to last: one run of rows, sent once
    // per turn of the event loop, never a range that holds rows unchanged.
    void measured(int first, int last);

private:
    struct Key {
        // The bytes held, or the file the block is left in and where.
        const void* stored = nullptr;
        std::uint64_t sourceOffset = 0;
        std::uint32_t storedLength = 0;
        std::uint32_t size = 0;
        std::uint32_t rate = 0;
        std::uint16_t bits = 0;
        std::uint16_t blockAlign = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Known {
        // The owner of the bytes when they were measured: the same key under
        // another owner is other bytes at a reused address.
        std::weak_ptr<const void> holder;
        unsigned done = 0;
        std::optional<double> peak;
        std::optional<double> loudness;
    };
    struct Item;
    struct Result;

    static Key keyOf(const sbf::SampleEntry& entry);
    const Known* known(int row) const;
    unsigned missing(int row, unsigned kinds) const;
    std::optional<std::optional<double>> value(int row, Kind kind);
    int rowCount() const;
    void rowsChanged();
    // Rows from `first` on changed or shifted: a scan that had found every
    // row measured looks again only from there.
    void rowsChangedFrom(int first);
    void startNext();
    void take(std::vector<Result>&& results, std::uint64_t generation);
    void announce(int row, const Key& key);
    void announceArrived();

    const ArchiveDocument& document_;
    QThreadPool* pool_;
    unsigned wanted_ = 0;
    std::unordered_map<Key, Known, KeyHash> known_;
    std::unordered_set<Key, KeyHash> inFlight_;
    std::vector<std::pair<int, unsigned>> urgent_;
    // Rows shown empty lately: after the rows change, a result finds the
    // rows it fills among these.
    std::vector<int> asked_;
    // Rows with new values, and the sample each was measured for: a change
    // of the rows before they are sent may have moved the sample away.
    std::vector<std::pair<int, Key>> arrived_;
    bool announceQueued_ = false;
    int scanFrom_ = 0;
    int running_ = 0;
    int maxRunning_ = 1;
    // Counts the changes of the rows, so that a result knows whether the
    // rows it was asked for are still where they were.
    std::uint64_t generation_ = 0;
};

} // namespace SBFManager
