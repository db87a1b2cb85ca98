// "Import Audio…" and "Replace with Audio…": any sound file, converted to the
// archive's 16-bit mono, inserted after the focused row as Add does, or put
// in place of the focused sample. A refusal or Cancel leaves the archive and
// the list exactly as they were.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "audio_import_dialog.h"
#include "editor_settings.h"
#include "model_path.h"
#include "model_text.h"
#include "prompts.h"
#include "undo_commands.h"

#include "batch_import.h"
#include "messages.h"
#include "sample_audio.h"
#include "sbf_archive.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUndoStack>

namespace SBFManager {
namespace {

namespace cv = sbf::convert;

cv::ConvertOptions optionsFor(const AudioImportChoice& choice, const sbf::SbfArchive& archive,
                              std::optional<std::uint32_t> focused)
{
    cv::ConvertOptions options;
    if (choice.rate == AudioImportChoice::Rate::Value)
        options.sampleRate = choice.rateHz;
    else if (choice.rate == AudioImportChoice::Rate::Focused && focused)
        options.sampleRate = cv::sampleRate(archive, *focused);
    if (choice.loudness == AudioImportChoice::Loudness::Value)
        options.loudness = choice.lufs;
    else if (choice.loudness == AudioImportChoice::Loudness::Focused && focused)
        options.loudness = cv::sampleLoudness(archive, *focused);
    return options;
}

QString refusalLine(const QString& path, const std::string& reason)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromStdString(reason);
}

} // namespace

std::optional<QStringList> SBFManagerDialog::askForAudioFiles(bool several)
{
    openFileDialogAudio->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return prompts_->chooseFiles(*openFileDialogAudio);
}

std::optional<cv::ConvertOptions> SBFManagerDialog::askForConversion(bool replacing,
                                                                      std::optional<std::uint32_t> focused)
{
    const auto rate = focused ? cv::sampleRate(document_->archive(), *focused) : std::nullopt;
    AudioImportDialog dialog(replacing ? AudioImportDialog::Purpose::Replace : AudioImportDialog::Purpose::Import,
                             rate, this);
    // An import starts from the choices of the last one; a replacement
    // starts by matching the sample it replaces.
    if (!replacing)
        dialog.setChoice(savedImportChoice());
    if (!prompts_->chooseConversion(dialog))
        return std::nullopt;
    if (!replacing)
        saveImportChoice(dialog.choice());
    return optionsFor(dialog.choice(), document_->archive(), rate ? focused : std::nullopt);
}

// Converts the files one after another into the archive from index on,
// under a progress display with the command's title. On Cancel or any
// refusal, the samples taken so far are removed again; refusals are reported
// together.
bool SBFManagerDialog::convertInto(const QStringList& paths, std::uint32_t index, const QString& title,
                                   const cv::ConvertOptions& options)
{
    sbf::SbfArchive& archive = document_->archive();
    const auto progress = prompts_->startProgress(title, tr("Converting audio…"), 1000, 200);

    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(modelPath(path));
    cv::BatchImportOptions batch;
    batch.conversion = options;
    // On Cancel or any refusal, the samples taken so far are removed again.
    batch.allOrNothing = true;
    batch.startingFile = [&](std::size_t i) {
        progress->setLabel(tr("Converting %1…").arg(QFileInfo(paths[static_cast<qsizetype>(i)]).fileName()));
        return true;
    };
    batch.converting = [&](std::size_t i, double done) {
        return progress->setValue(
            static_cast<int>((static_cast<double>(i) + done) * 1000.0 / static_cast<double>(paths.size())));
    };
    const cv::BatchImportResult result = cv::importBatch(archive, index, files, batch);
    progress->setValue(1000);
    progress->finish();
    QStringList refusals;
    for (const auto& refusal : result.refused)
        refusals << refusalLine(paths[static_cast<qsizetype>(refusal.file)], refusal.reason);
    QStringList notes;
    for (const auto& noted : result.noted)
        notes << refusalLine(paths[static_cast<qsizetype>(noted.file)], noted.reason);
    if (!result.allTaken()) {
        if (!refusals.isEmpty())
            prompts_->showError(modelText(sbf::message::kErrorImporting) + QStringLiteral("\n\n") +
                                refusals.join(u'\n'));
        return false;
    }
    if (!notes.isEmpty())
        prompts_->showInformation(notes.join(u'\n'));
    return true;
}

void SBFManagerDialog::importAudioToolStripMenuItem_Click()
{
    const auto row = selectedRow();
    if (!row && rowCount() != 0)
        return;
    const auto paths = askForAudioFiles(true);
    if (!paths || paths->isEmpty())
        return;
    const auto options = askForConversion(false, row);
    if (!options)
        return;
    const std::uint32_t index = row ? *row + 1 : 0;
    if (!convertInto(*paths, index, tr("Import Audio"), *options))
        return;
    // All files of one import are one step, as a drop is.
    document_->undoStack()->push(new AddSamplesCommand(*document_, index, static_cast<std::uint32_t>(paths->size())));
}

void SBFManagerDialog::replaceWithAudioToolStripMenuItem_Click()
{
    const auto row = selectedRow();
    if (!row)
        return;
    const auto paths = askForAudioFiles(false);
    if (!paths || paths->isEmpty())
        return;
    const auto options = askForConversion(true, row);
    if (!options)
        return;
    // The archive changes only once the conversion is whole, so Cancel always
    // comes before the replacement.
    // Converted in after the old sample, which the step then takes out: the
    // old block stays with the step for Undo.
    if (!convertInto({paths->front()}, *row + 1, tr("Replace with Audio"), *options))
        return;
    document_->undoStack()->push(new ReplaceSampleCommand(*document_, *row));
}

} // namespace SBFManager
