/*
 * Runs one worker thread that drains a single pending job slot. write() and remove() replace
 * whatever job is waiting, and run() takes it under the mutex and does the disk work on copy_ with
 * the mutex released. It then publishes the copy's folder, the errno and whether the copy matches.
 * The writer is idle when busy_ is false and the slot is empty, and adopt() and finish() wait for
 * that through idle_.
 */
#include "recovery_writer.h"

#include <cerrno>

namespace sbf {

RecoveryWriter::RecoveryWriter(std::string folder) : folder_(std::move(folder)), worker_([this] { run(); }) {}

RecoveryWriter::~RecoveryWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void RecoveryWriter::adopt(const std::string& copyFolder, std::unique_ptr<FolderLock> lock)
{
    std::unique_lock guard(mutex_);
    // Waits until the worker is idle, so copy_ is touched only while no job runs; the old copy is
    // removed before the recovered one is taken over.
    idle_.wait(guard, [this] { return !busy_ && !pending_; });
    copy_.remove();
    copy_.adopt(copyFolder, std::move(lock));
    copyFolder_ = copyFolder;
}

void RecoveryWriter::write(std::vector<HeldBlock> blocks, RecoveryRecord record)
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = Job{false, std::move(blocks), std::move(record)};
        // A new request means the disk no longer matches; only the worker can set matches_ again,
        // once it ends a job with nothing newer waiting.
        matches_ = false;
    }
    wake_.notify_one();
}

void RecoveryWriter::remove()
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = Job{true, {}, {}};
        matches_ = false;
    }
    wake_.notify_one();
}

bool RecoveryWriter::finish(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // A timeout gives false whatever the write's outcome; once idle, matches_ tells whether the
    // newest request was carried out.
    return idle_.wait_for(lock, timeout, [this] { return !busy_ && !pending_; }) && matches_;
}

std::string RecoveryWriter::copyFolder() const
{
    const std::lock_guard lock(mutex_);
    return copyFolder_;
}

int RecoveryWriter::lastError() const
{
    const std::lock_guard lock(mutex_);
    return lastError_;
}

void RecoveryWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        // Reached only when stopping_ is set and no job waits, so the destructor's join returns
        // after any queued job is done.
        if (!pending_)
            return;
        Job job = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        // The lock is released so callers can queue newer jobs during a long write; those replace
        // pending_ and are picked up on the next pass.
        lock.unlock();

        bool ok = true;
        int error = 0;
        if (job.remove) {
            copy_.remove();
        } else {
            ok = copy_.isOpen() || copy_.create(folder_);
            ok = ok && copy_.write(job.blocks, job.record);
            // errno is read at once, before the lock is taken again or anything else can overwrite
            // it; a remove job leaves ok true.
            error = ok ? 0 : errno;
        }
        // The blocks go here, off the window's thread.
        job.blocks.clear();

        lock.lock();
        copyFolder_ = copy_.folder();
        lastError_ = error;
        busy_ = false;
        // When a newer job arrived meanwhile, matches_ stays false and no waiter is woken, since
        // the disk holds an outdated request.
        if (!pending_) {
            matches_ = ok;
            idle_.notify_all();
        }
    }
}

} // namespace sbf
