#pragma once
// Work done for each index on a few threads, ahead of one consumer that takes
// the results in index order: files are read and checked while those before
// them are written. What waits to be taken stays bounded, in results and in
// the bytes their costs add up to; the next result is always allowed, however
// large, so an oversized one cannot stall the run.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace sbf {

template <class Result, class Scratch>
class ReadAhead {
public:
    // Bytes the result for index will hold, until it is released.
    using Cost = std::function<std::uint64_t(std::uint32_t index)>;
    // Fills result; scratch is the thread's own, kept from index to index.
    // An exception it throws is thrown again by take().
    using Work = std::function<void(std::uint32_t index, Result& result, Scratch& scratch)>;

    struct Limits {
        std::uint32_t results = 1;
        std::uint64_t bytes = 0;
        unsigned threads = 1;
    };

    ReadAhead(std::uint32_t count, Limits limits, Cost cost, Work work)
        : count_(count),
          budget_(limits.bytes),
          cost_(std::move(cost)),
          work_(std::move(work)),
          slots_(std::clamp<std::uint32_t>(limits.results, 1, std::max<std::uint32_t>(count, 1)))
    {
        const unsigned wanted = std::min<std::uint32_t>(limits.threads, count);
        try {
            threads_.reserve(wanted);
            for (unsigned i = 0; i < wanted; ++i)
                threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // Fewer threads only make it slower; with none, take() does the work.
        } catch (const std::bad_alloc&) {
        }
    }
    ~ReadAhead() { stop(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The result for index, the one after the last released; waits for it.
    Result& take(std::uint32_t index)
    {
        Slot& slot = slotOf(index);
        if (threads_.empty()) {
            work_(index, slot.result, ownScratch_);
            return slot.result;
        }
        std::unique_lock lock(mutex_);
        awaited_ = index;
        done_.wait(lock, [&slot] { return slot.ready; });
        awaited_ = kNone;
        if (slot.error) {
            std::exception_ptr error;
            std::swap(error, slot.error);
            std::rethrow_exception(error);
        }
        return slot.result;
    }

    // Done with the result taken for index: its room goes back to the threads.
    void release(std::uint32_t index)
    {
        Slot& slot = slotOf(index);
        // Freed outside the lock: no thread touches the slot until released_ moves.
        slot.result = Result{};
        const std::lock_guard lock(mutex_);
        slot.ready = false;
        held_ -= slot.cost;
        slot.cost = 0;
        released_ = index + 1;
        // Waking the threads for each result would cost a switch per file
        // once they are ahead: they go on when half the room is free.
        if (idle_ > 0 && held_ <= budget_ / 2 && claimed_ - released_ <= slots_.size() / 2)
            roomFreed_.notify_all();
    }

    // Lets the work under way finish and starts no more; take() may not be
    // called afterwards.
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        roomFreed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    struct Slot {
        Result result{};
        std::uint64_t cost = 0;
        bool ready = false;
        std::exception_ptr error;
    };

    Slot& slotOf(std::uint32_t index) { return slots_[index % slots_.size()]; }

    // The next index fits; with nothing held it always does.
    bool mayClaim() const
    {
        return claimed_ - released_ < slots_.size() && (held_ == 0 || held_ + cost_(claimed_) <= budget_);
    }

    void run()
    {
        Scratch scratch{};
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            roomFreed_.wait(lock, [this] { return stopping_ || claimed_ >= count_ || mayClaim(); });
            --idle_;
            if (stopping_ || claimed_ >= count_)
                return;
            const std::uint32_t index = claimed_++;
            Slot& slot = slotOf(index);
            slot.cost = cost_(index);
            held_ += slot.cost;
            lock.unlock();
            try {
                work_(index, slot.result, scratch);
            } catch (...) {
                slot.error = std::current_exception();
            }
            lock.lock();
            slot.ready = true;
            if (awaited_ == index)
                done_.notify_one();
        }
    }

    const std::uint32_t count_;
    const std::uint64_t budget_;
    Cost cost_;
    Work work_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    Scratch ownScratch_{};

    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::condition_variable done_;
    // Guarded by mutex_.
    std::uint32_t claimed_ = 0;
    std::uint32_t released_ = 0;
    std::uint64_t held_ = 0;
    std::uint32_t awaited_ = kNone;
    unsigned idle_ = 0;
    bool stopping_ = false;
};

} // namespace sbf
