// Files dropped on the window and rows dragged out of it: WAV files dropped
// on the list are added after the row under the pointer, an archive dropped
// anywhere opens, and the rows dragged out become "Sample N.wav" files.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "export_file_names.h"
#include "input_pause.h"
#include "model_path.h"
#include "model_text.h"
#include "prompts.h"
#include "sample_table_model.h"
#include "undo_commands.h"

#include "batch_import.h"
#include "messages.h"
#include "sbf_archive.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <vector>


namespace SBFManager {
namespace {

QStringList localFiles(const QMimeData* mime)
{
    QStringList files;
    if (mime == nullptr || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

bool isArchive(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("sbf"), Qt::CaseInsensitive) == 0;
}

// Where dragged-out samples are written; removed with the program.
QTemporaryDir& dragFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sbfmanager-drag-XXXXXX"));
    return folder;
}

} // namespace

bool SBFManagerDialog::acceptsDrop(const QMimeData* mime) const
{
    return !localFiles(mime).isEmpty();
}

bool SBFManagerDialog::handleDrop(const QMimeData* mime, const QPoint& listPosition, bool onList)
{
    const QStringList files = localFiles(mime);
    if (files.isEmpty())
        return false;
    for (const QString& file : files) {
        if (isArchive(file)) {
            openArchive(file);
            return true;
        }
    }
    if (!onList)
        return false;
    const QModelIndex target = listViewSampleList->indexAt(listPosition);
    addFiles(files, archiveRow(target));
    return true;
}

void SBFManagerDialog::dragEnterEvent(QDragEnterEvent* event)
{
    // Outside the list only an archive is taken.
    const QStringList files = localFiles(event->mimeData());
    if (event->source() == nullptr && std::any_of(files.begin(), files.end(), isArchive))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SBFManagerDialog::dropEvent(QDropEvent* event)
{
    if (event->source() == nullptr && handleDrop(event->mimeData(), {}, false))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SBFManagerDialog::addFiles(const QStringList& paths, int afterRow)
{
    if (paths.isEmpty())
        return;
    sbf::SbfArchive& archive = document_->archive();
    const auto count = static_cast<int>(archive.getSampleCount());
    const std::uint32_t first = afterRow < 0 || afterRow >= count ? static_cast<std::uint32_t>(count)
                                                                  : static_cast<std::uint32_t>(afterRow) + 1;
    std::vector<std::string> files;
    QStringList refusedFormat;
    for (const QString& path : paths) {
        files.push_back(modelPath(path));
        if (archive.checkSample(files.back()) < 0)
            refusedFormat << path;
    }
    // Converted, the drop is still one step with its files in the order dropped.
    if (!refusedFormat.isEmpty() && offerConversion(refusedFormat)) {
        addConverted(paths, first);
        return;
    }
    const sbf::convert::BatchImportResult result = sbf::convert::importBatch(archive, first, files);
    QStringList refused;
    for (const auto& refusal : result.refused) {
        // Those refused for their format were named in the offer just declined.
        if (!refusedFormat.isEmpty() && refusal.text == sbf::message::kUnsupportedFormat)
            continue;
        refused.append(QFileInfo(paths[static_cast<qsizetype>(refusal.file)]).fileName() + QStringLiteral(": ") +
                       modelText(refusal.text));
    }
    // All files of one drop are one step.
    if (result.taken > 0)
        document_->undoStack()->push(new AddSamplesCommand(*document_, first, result.taken));
    if (!refused.isEmpty())
        prompts_->showError(tr("These files were not added:\n") + refused.join(QLatin1Char('\n')));
}

QString SBFManagerDialog::exportForDrag(int row)
{
    if (row < 0 || row >= rowCount())
        return {};
    // A drag asks for its rows one by one: the first question writes them
    // all, so that the user sees one progress and may cancel the whole drag.
    if (dragFiles_.empty()) {
        if (writingDragFiles_)
            return {};
        std::vector<std::uint32_t> rows = selectedRows();
        if (std::find(rows.begin(), rows.end(), static_cast<std::uint32_t>(row)) == rows.end())
            rows = {static_cast<std::uint32_t>(row)};
        if (!writeDragFiles(rows))
            return {};
        // Held until the drag has asked for every row; forgotten then, or at
        // the latest once the drag has begun.
        QTimer::singleShot(0, this, [this, drag = dragFilesRound_] {
            if (drag == dragFilesRound_)
                dragFiles_.clear();
        });
    }
    const auto found = dragFiles_.find(row);
    if (found == dragFiles_.end()) {
        // A row the selection did not hold: on its own, as it is labelled.
        const QString path = dragFolder().filePath(sampleRows->text(row, 0) + QStringLiteral(".wav"));
        return writeSampleFile(static_cast<std::uint32_t>(row), path) ? path : QString();
    }
    const QString path = found->second;
    dragFiles_.erase(found);
    return path;
}

bool SBFManagerDialog::writeDragFiles(const std::vector<std::uint32_t>& rows)
{
    QTemporaryDir& folder = dragFolder();
    if (!folder.isValid() || rows.empty())
        return false;
    QStringList labels;
    for (const std::uint32_t row : rows)
        labels.append(sampleRows->text(static_cast<int>(row), 0));
    const QStringList names = exportFileNames(labels);

    writingDragFiles_ = true;
    ++dragFilesRound_;
    // The progress lets events through: a click, a key or a second drag
    // handled now would change the rows being written.
    const InputPause paused(this);
    const auto count = static_cast<int>(rows.size());
    // A few rows are written before anyone would notice; many show progress.
    constexpr int kShowAfterMs = 400;
    const auto progress = prompts_->startProgress(tr("Drag"), tr("Preparing samples to drag…"), count, kShowAfterMs);
    QStringList written;
    QString failed;
    bool cancelled = false;
    for (int done = 0; done < count; ++done) {
        if (progress && !progress->setValue(done)) {
            cancelled = true;
            break;
        }
        const QString path = folder.filePath(names[done]);
        if (!writeSampleFile(rows[static_cast<std::size_t>(done)], path)) {
            failed = names[done];
            break;
        }
        written.append(path);
    }
    if (progress)
        progress->finish();
    writingDragFiles_ = false;
    if (cancelled || !failed.isEmpty()) {
        // An abandoned drag leaves nothing behind.
        for (const QString& path : written)
            QFile::remove(path);
        if (!failed.isEmpty())
            prompts_->showError(modelText(sbf::message::kErrorExporting) + QStringLiteral(": ") + failed);
        return false;
    }
    dragFiles_.clear();
    for (int done = 0; done < count; ++done)
        dragFiles_.emplace(static_cast<int>(rows[static_cast<std::size_t>(done)]), written[done]);
    return true;
}

} // namespace SBFManager
