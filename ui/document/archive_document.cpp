/*
 * Keeps one sbffile together with a row-label list, an undo stack and the on-disk stamp of the
 * file last opened or saved. Every edit brackets its change between rowsAboutToBeReset and
 * rowsReset with editing_ raised, then calls editDone to settle the current row and emit change
 * signals. load() and save() compare file stamps to catch outside changes, and trade() swaps the
 * whole shown archive with a held one.
 */
#include "archive_document.h"

#include "model_path.h"
#include "model_text.h"
#include "prompts.h"
#include "wait_cursor.h"
#include "window_title.h"

#include "messages.h"
#include "sbffile.h"

#include <QFileInfo>
#include <QUndoStack>

#include <new>
#include <numeric>

namespace SBFManager {

// archive_ points at the object file_ owns; the two are replaced together.
ArchiveDocument::ArchiveDocument(std::unique_ptr<sbf::sbffile> file, Prompts& prompts, QObject* parent)
    : QObject(parent), file_(std::move(file)), archive_(file_.get()), prompts_(prompts),
      undoStack_(new QUndoStack(this))
{
    // The modified state is derived only from the undo stack's clean point.
    connect(undoStack_, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

ArchiveDocument::~ArchiveDocument()
{
    // The steps hold blocks of the archive: they go first.
    undoStack_->clear();
}

void ArchiveDocument::setArchive(std::unique_ptr<sbf::sbffile> file)
{
    // While editing_ is nonzero, setCurrent ignores row changes that views report during the
    // reset.
    ++editing_;
    emit rowsAboutToBeReset();
    // The undo steps are cleared before the old file is dropped, since they hold its blocks.
    undoStack_->clear();
    // The labels are emptied, not rebuilt, so sampleCount() stays zero until relabel runs.
    labels_.clear();
    file_ = std::move(file);
    archive_ = file_.get();
    emit rowsReset();
    --editing_;
    editDone(std::nullopt);
}

std::uint32_t ArchiveDocument::sampleCount() const
{
    // The count comes from the labels, not from the archive itself.
    return static_cast<std::uint32_t>(labels_.size());
}

void ArchiveDocument::setCurrent(std::optional<std::uint32_t> row)
{
    if (editing_ != 0 || row == current_)
        return;
    current_ = row;
    emit currentChanged();
}

QString ArchiveDocument::title() const
{
    if (titleName_.isEmpty())
        return tr("SBF Manager");
    return openedTitle(titleName_, sampleCount());
}

bool ArchiveDocument::isModified() const
{
    return !undoStack_->isClean();
}

void ArchiveDocument::relabel()
{
    // Labels become 0 to n-1, so three samples give {0, 1, 2}. With no archive the list is empty.
    labels_.resize(archive_ ? archive_->getSampleCount() : 0);
    std::iota(labels_.begin(), labels_.end(), std::uint32_t{0});
}

void ArchiveDocument::editDone(std::optional<std::uint32_t> currentAfter)
{
    // A row past the end becomes no current row. With three samples, a row of 3 is dropped.
    if (currentAfter && *currentAfter >= sampleCount())
        currentAfter.reset();
    current_ = currentAfter;
    // editing_ is raised during the selection signal so that selection echoes from views do not
    // move current_.
    ++editing_;
    emit rowsSelected(current_ ? std::vector<std::uint32_t>{*current_} : std::vector<std::uint32_t>{});
    --editing_;
    emit cellsChanged();
    emit currentChanged();
    emit titleChanged();
}

void ArchiveDocument::startAfresh(const QString& path, const QString& titleName)
{
    titleName_ = titleName;
    undoStack_->clear();
    // setClean after clear marks the empty stack as the unmodified state.
    undoStack_->setClean();
    setFilePath(path);
    ++editing_;
    emit rowsAboutToBeReset();
    relabel();
    emit rowsReset();
    --editing_;
    // The first row becomes current, or none when the archive is empty.
    editDone(labels_.empty() ? std::nullopt : std::optional<std::uint32_t>(0));
    emit modifiedChanged(false);
}

QString ArchiveDocument::shownName() const
{
    if (!documentPath_.isEmpty())
        return QFileInfo(documentPath_).fileName();
    if (!titleName_.isEmpty())
        return titleName_;
    return tr("Untitled");
}

void ArchiveDocument::setFilePath(const QString& path)
{
    documentPath_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (path.isEmpty())
        return;
    emit fileUsed(documentPath_);
    const QString folder = QFileInfo(path).absolutePath();
    // folderChanged fires only when the folder differs, while fileUsed fires for every non-empty
    // path.
    if (folder != folder_) {
        folder_ = folder;
        emit folderChanged(folder_);
    }
}

void ArchiveDocument::clear()
{
    opened_.reset();
    rememberDiskState({});
    archive_->clearSamples();
    startAfresh(QString(), QString());
}

bool ArchiveDocument::load(const QString& path)
{
    std::int32_t loaded = 0;
    QString reason;
    {
        const WaitCursor busy;
        // Taken before reading: a change while the file is read counts too.
        rememberDiskState(modelPath(path));
        loaded = loadHeaders(path);
        if (loaded == 0) {
            // Composed with an offset in the model, as sbftool prints it: left as it is.
            reason = QString::fromStdString(sbf::describe(archive_->loadFailure()));
        } else if (archive_->getSampleCount() == 0 && QFileInfo(path).size() > 0) {
            // Too short to hold a header: the walk finds nothing wrong, and
            // nothing at all.
            loaded = 0;
            reason = tr("no sample found");
        }
        opened_.reset();
        // The open file is recorded only when its stamp could be taken.
        if (loaded != 0 && diskStamp_)
            opened_ = OpenedFile{stampedPath_, *diskStamp_};
        if (loaded != 0)
            startAfresh(path, QFileInfo(path).fileName());
    }
    if (loaded != 0)
        return true;
    // Nothing is left to lose or undo: the archive is empty. The title keeps
    // the name it had.
    rememberDiskState({});
    archive_->clearSamples();
    // The path is dropped but titleName_ is passed back unchanged.
    startAfresh(QString(), titleName_);
    QString text = modelText(sbf::message::kErrorLoading) + QStringLiteral(": ") + QFileInfo(path).fileName();
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    prompts_.showError(text);
    return false;
}

bool ArchiveDocument::loadRecovered(const QString& copyPath, const QString& originalPath,
                                    const std::optional<sbf::FileStamp>& stamp,
                                    const std::vector<std::uint32_t>& labels)
{
    std::int32_t loaded = 0;
    {
        const WaitCursor busy;
        loaded = loadHeaders(copyPath);
    }
    if (loaded == 0) {
        rememberDiskState({});
        archive_->clearSamples();
        startAfresh(QString(), titleName_);
        prompts_.showError(modelText(sbf::message::kErrorLoading));
        return false;
    }
    stampedPath_ = modelPath(originalPath);
    // With no original path there is nothing on disk to compare against, so no stamp is kept.
    diskStamp_ = originalPath.isEmpty() ? std::nullopt : stamp;
    opened_.reset();
    if (diskStamp_)
        opened_ = OpenedFile{stampedPath_, *diskStamp_};
    startAfresh(originalPath, originalPath.isEmpty() ? tr("Untitled") : QFileInfo(originalPath).fileName());
    // Saved labels are applied only when they match the loaded sample count; otherwise the 0 to
    // n-1 labels from startAfresh remain.
    if (labels.size() == labels_.size() && !labels.empty()) {
        ++editing_;
        emit rowsAboutToBeReset();
        labels_ = labels;
        emit rowsReset();
        --editing_;
        editDone(0);
    }
    // Unsaved until saved, however far back the edits are undone.
    undoStack_->resetClean();
    emit modifiedChanged(true);
    return true;
}

std::int32_t ArchiveDocument::loadHeaders(const QString& path)
{
    // The blocks stay in the file, read when they are played, shown, measured
    // or edited; the entries share the open file, so that undo steps and
    // background copies can read them after the archive moved on, and a save
    // over this very path still reads the old file through it.
    std::shared_ptr<sbf::FileSource> source;
    try {
        // Only bad_alloc is caught here, leaving the archive empty with a result of 0. Other
        // exceptions pass to the caller.
        source = std::make_shared<sbf::FileSource>(modelPath(path));
    } catch (const std::bad_alloc&) {
        archive_->clearSamples();
        return 0;
    }
    blocksFrom_ = QFileInfo(path).fileName();
    return archive_->loadFile(source, sbf::LoadScope::headersOnly());
}

void ArchiveDocument::rememberDiskState(const std::string& path)
{
    stampedPath_ = path;
    diskStamp_ = path.empty() ? std::nullopt : sbf::stampFile(path);
}

bool ArchiveDocument::mayOverwrite(const std::string& path)
{
    // A different path, or no stamp on record, is written without asking.
    if (path != stampedPath_ || !diskStamp_)
        return true;
    const auto now = sbf::stampFile(path);
    // A file that is gone loses nothing by being written again.
    if (!now || *now == *diskStamp_)
        return true;
    return prompts_.askYesNo(tr("This file has been changed by another program since it was opened or "
                                            "last saved. Save over those changes?"));
}

bool ArchiveDocument::save(const QString& path)
{
    if (!mayOverwrite(modelPath(path)))
        return false;
    std::int32_t written = 0;
    bool sourceChanged = false;
    {
        const WaitCursor busy;
        // sourceChanged is set by saveFile and is read only when nothing was written.
        written = archive_->saveFile(modelPath(path), {}, sourceChanged);
    }
    if (written == 0) {
        QString text = modelText(sbf::message::kErrorSaving);
        // Blocks not yet read are gone from the file they were opened from:
        // nothing was written, and the document keeps what it has.
        if (sourceChanged)
            text += QStringLiteral(": ") + blocksFrom_ + QStringLiteral(": ") +
                    QString::fromUtf8(sbf::describe(sbf::WalkError::FileChanged));
        prompts_.showError(text);
        return false;
    }
    // The stamp is retaken after writing, so the next save compares against this write.
    rememberDiskState(modelPath(path));
    setFilePath(path);
    undoStack_->setClean();
    return true;
}

void ArchiveDocument::insertSamples(std::uint32_t index, std::vector<sbf::SampleEntry>&& entries,
                                   std::optional<std::uint32_t> currentAfter)
{
    ++editing_;
    emit rowsAboutToBeReset();
    // Inserting at index + k keeps the entries in their given order.
    for (std::uint32_t k = 0; k < entries.size(); ++k)
        archive_->insertSample(index + k, std::move(entries[k]));
    entries.clear();
    relabel();
    emit rowsReset();
    --editing_;
    editDone(currentAfter);
}

std::vector<sbf::SampleEntry> ArchiveDocument::takeSamples(std::uint32_t index, std::uint32_t count,
                                                           std::vector<std::uint32_t> labels,
                                                           std::optional<std::uint32_t> currentAfter)
{
    ++editing_;
    emit rowsAboutToBeReset();
    std::vector<sbf::SampleEntry> taken;
    taken.reserve(count);
    // Each extraction at the same index takes the next following sample, so count consecutive rows
    // are removed.
    for (std::uint32_t k = 0; k < count; ++k)
        taken.push_back(archive_->extractSample(index));
    // The caller supplies the labels for the rows that remain.
    labels_ = std::move(labels);
    emit rowsReset();
    --editing_;
    editDone(currentAfter);
    return taken;
}

sbf::SampleEntry ArchiveDocument::replaceRow(std::uint32_t row, sbf::SampleEntry&& entry, std::uint32_t label)
{
    ++editing_;
    // The row count does not change, so no reset signals are sent; the old entry is returned to
    // the caller.
    sbf::SampleEntry old = archive_->extractSample(row);
    archive_->insertSample(row, std::move(entry));
    labels_[row] = label;
    --editing_;
    editDone(row);
    return old;
}

void ArchiveDocument::rearrangeRows(const std::function<void(std::vector<sbf::SampleEntry>&)>& rearrange,
                                    std::vector<std::uint32_t> labels, std::optional<std::uint32_t> currentAfter)
{
    ++editing_;
    emit rowsAboutToBeReset();
    std::vector<sbf::SampleEntry> entries;
    // The first exchange moves all entries out; after rearranging, the second exchange puts them
    // back.
    archive_->exchangeSamples(entries);
    rearrange(entries);
    archive_->exchangeSamples(entries);
    labels_ = std::move(labels);
    emit rowsReset();
    --editing_;
    editDone(currentAfter);
}

void ArchiveDocument::trade(Shown& held)
{
    ++editing_;
    // The current view is captured before the swap so that held can receive it afterwards.
    Shown shown{nullptr, std::move(labels_), current_, titleName_, documentPath_};
    emit rowsAboutToBeReset();
    // held.archive must be set, since it is dereferenced here.
    archive_->swapSamples(*held.archive);
    labels_ = std::move(held.labels);
    emit rowsReset();
    titleName_ = held.titleName;
    documentPath_ = held.documentPath;
    const auto currentAfter = held.current;
    // The archive object passed in goes back into the new held, so only the samples move between
    // the two.
    shown.archive = std::move(held.archive);
    held = std::move(shown);
    --editing_;
    editDone(currentAfter);
}

} // namespace SBFManager
