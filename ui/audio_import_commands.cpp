// "Import Audio…" and "Replace with Audio…": any sound file, converted to the
// archive's 16-bit mono, inserted after the focused row as Add does, or put
// in place of the focused sample. A refusal or Cancel leaves the archive and
// the list exactly as they were.
#include "sbf_manager_dialog.h"

#include "audio_import_dialog.h"
#include "dialog_units.h"
#include "model_path.h"
#include "model_text.h"
#include "sample_table_model.h"

#include "archive_insert.h"
#include "audio_names.h"
#include "messages.h"
#include "sample_audio.h"
#include "sbffile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

namespace SBFManager {
namespace {

namespace cv = sbf::convert;

QString audioNameFilter()
{
    QStringList patterns;
    for (const std::string_view extension : cv::audioExtensions())
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
    return QStringLiteral("Audio files (%1)").arg(patterns.join(u' '));
}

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

QFileDialog* SBFManagerDialog::makeAudioFileDialog()
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Import Audio"));
    dialog->setObjectName(QStringLiteral("openFileDialogAudio"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters({audioNameFilter(), QStringLiteral("All files (*)")});
    // Wide enough that names, sizes and dates show whole, as the other dialogs.
    const DialogUnits units(dialog->fontMetrics());
    dialog->resize(units.size(780, 440));
    return dialog;
}

std::optional<QStringList> SBFManagerDialog::askForAudioFiles(bool several)
{
    openFileDialogAudio->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (answerAudioFiles)
        return answerAudioFiles(*openFileDialogAudio);
    if (runFileDialog(*openFileDialogAudio) != QDialog::Accepted || openFileDialogAudio->selectedFiles().isEmpty())
        return std::nullopt;
    return openFileDialogAudio->selectedFiles();
}

std::optional<cv::ConvertOptions> SBFManagerDialog::askForConversion(bool replacing,
                                                                      std::optional<std::uint32_t> focused)
{
    const auto rate = focused ? cv::sampleRate(*sbfFile, *focused) : std::nullopt;
    AudioImportDialog dialog(replacing ? AudioImportDialog::Purpose::Replace : AudioImportDialog::Purpose::Import,
                             rate, this);
    const bool accepted = answerAudioOptions ? answerAudioOptions(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return std::nullopt;
    return optionsFor(dialog.choice(), *sbfFile, rate ? focused : std::nullopt);
}

// Converts the files one after another into the archive from index on,
// under a progress dialog. On Cancel or any refusal, the samples taken so
// far are removed again; refusals are reported together.
bool SBFManagerDialog::convertInto(const QStringList& paths, std::uint32_t index, bool replacing,
                                   const cv::ConvertOptions& options)
{
    QProgressDialog progress(QStringLiteral("Converting audio…"), QStringLiteral("Cancel"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("audioImportProgress"));
    progress.setWindowTitle(replacing ? QStringLiteral("Replace with Audio") : QStringLiteral("Import Audio"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(200);
    progress.setValue(0);

    QStringList refusals;
    QStringList notes;
    std::uint32_t taken = 0;
    bool cancelled = false;
    for (qsizetype i = 0; i < paths.size() && !cancelled; ++i) {
        progress.setLabelText(QStringLiteral("Converting %1…").arg(QFileInfo(paths[i]).fileName()));
        const auto step = [&](double done) {
            progress.setValue(static_cast<int>((static_cast<double>(i) + done) * 1000.0 / static_cast<double>(paths.size())));
            QCoreApplication::processEvents();
            if (watchAudioProgress)
                watchAudioProgress(progress);
            return !progress.wasCanceled();
        };
        const auto outcome = cv::importAudioFile(*sbfFile, index + taken,
                                                 replacing ? cv::Placement::Replace : cv::Placement::Insert,
                                                 modelPath(paths[i]), options, step);
        if (outcome.cancelled()) {
            cancelled = true;
        } else if (outcome.ok()) {
            if (!replacing)
                ++taken;
            if (const std::string note = cv::gainNote(outcome.conversion.audio); !note.empty())
                notes << refusalLine(paths[i], note);
        } else {
            refusals << refusalLine(paths[i], outcome.error);
        }
    }
    progress.setValue(1000);
    if (cancelled || !refusals.isEmpty()) {
        // Inserted samples are taken out again; a replacement never happened.
        while (taken > 0)
            sbfFile->removeSample(index + --taken);
        if (!refusals.isEmpty())
            showError(modelText(sbf::message::kErrorImporting) + QStringLiteral("\n\n") + refusals.join(u'\n'));
        return false;
    }
    if (!notes.isEmpty()) {
        if (answerMessage)
            answerMessage(notes.join(u'\n'));
        else
            QMessageBox::information(this, QString(), notes.join(u'\n'));
    }
    return true;
}

void SBFManagerDialog::importAudioToolStripMenuItem_Click()
{
    const auto row = focusedRow();
    if (!row && rowCount() != 0)
        return;
    const auto paths = askForAudioFiles(true);
    if (!paths || paths->isEmpty())
        return;
    const auto options = askForConversion(false, row);
    if (!options)
        return;
    const std::uint32_t index = row ? *row + 1 : 0;
    std::vector<std::uint32_t> labelsBefore = sampleRows->labels();
    if (!convertInto(*paths, index, false, *options))
        return;
    // All files of one import are one step, as a drop is.
    pushAddStep(index, static_cast<std::uint32_t>(paths->size()), std::move(labelsBefore), row);
}

void SBFManagerDialog::replaceWithAudioToolStripMenuItem_Click()
{
    const auto row = focusedRow();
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
    if (!convertInto({paths->front()}, *row + 1, false, *options))
        return;
    pushReplaceStep(*row);
}

} // namespace SBFManager
