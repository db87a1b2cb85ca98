/*
 * Keeps an on-disk recovery copy in step with the document's unsaved edits. Undo-stack moves and
 * changes of the modified state reach documentChanged, which either schedules a write through a
 * single-shot timer or, once the document is unmodified again, removes the copy. writeCopy hands
 * the archive's held blocks and a record of the file, its disk stamp, edit count and labels to the
 * writer, which writes in the background; writeNow and finish wait for it. At start-up offerCopies
 * asks about each copy found, and recover loads one as the document, the writer taking over its
 * folder and lock.
 */
#include "recovery_keeper.h"

#include "archive_document.h"
#include "prompts.h"

#include "error_text.h"
#include "printable_text.h"
#include "recovery_writer.h"
#include "sbf_archive.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUndoStack>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace SBFManager {

RecoveryKeeper::RecoveryKeeper(ArchiveDocument& document, const std::string& folder, QObject* parent)
    : QObject(parent), document_(document), folder_(folder), writer_(std::make_unique<sbf::RecoveryWriter>(folder))
{
    // Single-shot, so each burst of edits gives one write; writeSoon restarts it only once it has
    // fired.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RecoveryKeeper::writeCopy);
    connect(document_.undoStack(), &QUndoStack::indexChanged, this, &RecoveryKeeper::documentChanged);
    connect(&document_, &ArchiveDocument::modifiedChanged, this, &RecoveryKeeper::documentChanged);
}

RecoveryKeeper::~RecoveryKeeper() = default;

void RecoveryKeeper::setDelays(std::chrono::milliseconds afterEdit, std::chrono::milliseconds betweenWrites)
{
    afterEdit_ = afterEdit;
    betweenWrites_ = betweenWrites;
}

void RecoveryKeeper::documentChanged()
{
    if (document_.isModified()) {
        stale_ = true;
        writeSoon();
        return;
    }
    timer_.stop();
    // An unmodified document, whether reached by saving or by undoing back to the clean state,
    // needs no copy, so any copy written or recovered goes.
    if (stale_ || !writer_->copyFolder().empty() || recoveredEdits_ != 0) {
        stale_ = false;
        recoveredEdits_ = 0;
        writer_->remove();
    }
}

// Leaving a running timer alone folds the edits made meanwhile into the write already scheduled.
void RecoveryKeeper::writeSoon()
{
    if (timer_.isActive())
        return;
    auto wait = afterEdit_;
    // With afterEdit 500 ms, betweenWrites 3000 ms and the last write 1000 ms ago, left is 2000
    // and the write waits 2000 ms; 4000 ms ago gives -1000, so it waits 500 ms.
    if (sinceWrite_.isValid()) {
        const auto left = betweenWrites_ - std::chrono::milliseconds(sinceWrite_.elapsed());
        wait = std::max(wait, left);
    }
    timer_.start(wait);
}

void RecoveryKeeper::writeCopy()
{
    if (!document_.isModified() || !stale_)
        return;
    // No blocks leaves stale_ set, which writeNow reads as there being no copy of these edits.
    auto blocks = document_.archive().heldBlocks();
    if (!blocks)
        return;
    const QUndoStack& stack = *document_.undoStack();
    const int clean = stack.cleanIndex();
    sbf::RecoveryRecord record;
    record.original = document_.diskPath();
    record.openedStamp = document_.diskStamp();
    record.writtenAt = static_cast<std::int64_t>(::time(nullptr));
    // A negative clean index means the stack cannot reach a clean state, so the recovered copy's
    // edits are added to this run's steps; otherwise it counts the steps from the clean index
    // either way: clean 3 with index 5 or index 1 both give 2.
    record.edits = static_cast<std::uint32_t>(clean < 0 ? recoveredEdits_ + stack.index()
                                                        : std::abs(stack.index() - clean));
    record.samples = document_.sampleCount();
    record.labels = document_.labels();
    writer_->write(std::move(*blocks), std::move(record));
    stale_ = false;
    sinceWrite_.start();
}

bool RecoveryKeeper::writeNow(std::chrono::milliseconds timeout)
{
    timer_.stop();
    // Nothing unsaved: only a write already under way is waited for.
    if (!document_.isModified())
        return writer_->finish(timeout);
    if (stale_) {
        writeCopy();
        // Memory ran out for the list of blocks: there is no copy of these edits.
        if (stale_)
            return false;
    }
    // A copy is only there if the writer holds a folder once it is done.
    return writer_->finish(timeout) && !writer_->copyFolder().empty();
}

void RecoveryKeeper::discard()
{
    timer_.stop();
    stale_ = false;
    recoveredEdits_ = 0;
    writer_->remove();
}

bool RecoveryKeeper::finish(std::chrono::milliseconds timeout)
{
    return writer_->finish(timeout);
}

QString RecoveryKeeper::copyFolder() const
{
    return QFile::decodeName(QByteArray::fromStdString(writer_->copyFolder()));
}

QString RecoveryKeeper::describe(const sbf::FoundCopy& copy)
{
    const QString original = QString::fromStdString(sbf::printableText(copy.record.original));
    const QString name = original.isEmpty() ? tr("Untitled") : original;
    const QString when =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(copy.record.writtenAt), QLocale::ShortFormat);
    const auto edits = copy.record.edits;
    const QString count = edits == 1 ? tr("1 unsaved edit") : tr("%1 unsaved edits").arg(edits);
    QString text = tr("%1, %2, %3").arg(name, when, count);
    if (copy.original == sbf::OriginalState::Changed)
        text += tr(" (the file has been changed by another program since)");
    else if (copy.original == sbf::OriginalState::Missing)
        text += tr(" (the file is no longer there)");
    if (!original.isEmpty() && !copy.originalWritable)
        text += tr(" (not a file you may write: it can only be saved with Save As)");
    return text;
}

QString RecoveryKeeper::refusalText(const sbf::FolderRefusal& refusal)
{
    QString why;
    switch (refusal.reason) {
    case sbf::FolderRefusal::Reason::Link: why = tr("it is a link"); break;
    case sbf::FolderRefusal::Reason::NotFolder: why = tr("it is not a folder"); break;
    case sbf::FolderRefusal::Reason::NotOwned: why = tr("it belongs to another user"); break;
    case sbf::FolderRefusal::Reason::OpenToOthers: why = tr("other users can write to it"); break;
    case sbf::FolderRefusal::Reason::Unusable:
    // Both take their reason from the error number the refusal carries.
    case sbf::FolderRefusal::Reason::None: why = QString::fromStdString(sbf::errnoText(refusal.error)); break;
    }
    return tr("The recovery folder %1 is not used: %2. No recovery copies are kept or offered until it is a "
              "folder of your own that no other user can write to.")
        .arg(QString::fromStdString(sbf::printableText(refusal.path)), why);
}

bool RecoveryKeeper::offerCopies(Prompts& prompts)
{
    sbf::FolderRefusal refusal;
    auto copies = sbf::findRecoveryCopies(folder_, refusal, ::geteuid());
    if (refusal) {
        prompts.showError(refusalText(refusal));
        return false;
    }
    for (sbf::FoundCopy& copy : copies) {
        const QString question =
            tr("SBF Manager ended without saving these edits:\n\n%1\n\nRecover them now?").arg(describe(copy));
        const QStringList answers{tr("Recover"), tr("Discard"), tr("Later")};
        // Escape maps to the last answer, Later, which leaves the copy where it is for a later
        // run.
        const int chosen = prompts.chooseRecovery(question, answers);
        // Recovering ends the loop: one document holds one recovered copy, and the rest stay for
        // later.
        if (chosen == 0)
            return recover(copy);
        if (chosen == 1) {
            sbf::RecoveryCopy dropped;
            // Taking the copy's lock into a RecoveryCopy lets its folder be removed.
            dropped.adopt(copy.folder, std::move(copy.lock));
            dropped.remove();
        }
    }
    return false;
}

bool RecoveryKeeper::recover(sbf::FoundCopy& copy)
{
    const QString copyPath = QFile::decodeName(QByteArray::fromStdString(sbf::recoveryArchivePath(copy.folder)));
    // A file the user may not write is never offered as the place to save:
    // the copy opens untitled, and Save asks where.
    const QString original =
        copy.originalWritable ? QFile::decodeName(QByteArray::fromStdString(copy.record.original)) : QString();
    // Any copy of this document's own edits goes first: they are being replaced.
    discard();
    // On failure the copy keeps its lock and folder, and this document's own copy is already gone.
    if (!document_.loadRecovered(copyPath, original, copy.record.openedStamp, copy.record.labels))
        return false;
    // From here on this editor's writes replace the recovered copy rather than starting a new one.
    writer_->adopt(copy.folder, std::move(copy.lock));
    recoveredEdits_ = static_cast<int>(copy.record.edits);
    // The copy on disk already holds every edit, so nothing is written until the next edit.
    stale_ = false;
    return true;
}

} // namespace SBFManager
