#pragma once
// Keeps a recovery copy of the document while it has unsaved edits, so that
// the end of the session, a crash or a power cut loses none of them: written
// in the background a moment after each edit, at most one write every few
// seconds, and removed once the edits are saved, discarded or undone.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

namespace sbf {
class FolderLock;
class RecoveryWriter;
struct FolderRefusal;
struct FoundCopy;
}

namespace SBFManager {

class ArchiveDocument;
class Prompts;

class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    // Copies go into folder (recoveryFolder() unless a test gives another).
    RecoveryKeeper(ArchiveDocument& document, const std::string& folder, QObject* parent = nullptr);
    // Leaves the copy in place: the edits it holds are still unsaved.
    ~RecoveryKeeper() override;

    // The wait after an edit, and the least time between two writes.
    void setDelays(std::chrono::milliseconds afterEdit, std::chrono::milliseconds betweenWrites);

    // Brings the copy up to date now and waits for it (the session ends);
    // true when a copy of every edit is on disk, or there are none.
    bool writeNow(std::chrono::milliseconds timeout);
    // The edits are dropped: so is the copy.
    void discard();
    // Waits for the copy being written (tests, benchmarks).
    bool finish(std::chrono::milliseconds timeout);
    // The current copy's folder, empty for none.
    QString copyFolder() const;

    // Offers the copies no running editor holds, one question each, until
    // one is recovered; true when one was. A recovery folder that is not
    // safe to use is said so once, and nothing is offered.
    bool offerCopies(Prompts& prompts);
    // Opens the copy as the document, carrying it on as this editor's copy.
    bool recover(sbf::FoundCopy& copy);
    // One line about a copy: its file (escaped: a record may name anything),
    // when it was written, how many edits, and whether the file changed on
    // disk since or may only be saved elsewhere.
    static QString describe(const sbf::FoundCopy& copy);
    // Why the recovery folder is not used, and what that means.
    static QString refusalText(const sbf::FolderRefusal& refusal);

private:
    void documentChanged();
    void writeSoon();
    void writeCopy();

    ArchiveDocument& document_;
    const std::string folder_;
    std::unique_ptr<sbf::RecoveryWriter> writer_;
    QTimer timer_;
    QElapsedTimer sinceWrite_;
    std::chrono::milliseconds afterEdit_{500};
    std::chrono::milliseconds betweenWrites_{3000};
    // Edits the copy held when it was recovered, before this run's.
    int recoveredEdits_ = 0;
    bool stale_ = false;
};

} // namespace SBFManager
