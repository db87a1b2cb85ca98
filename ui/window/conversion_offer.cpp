// A file the strict import refuses for its format (stereo, 48 kHz, FLAC...)
// is named with what it holds, and converting it is offered with the Import
// Audio choices: in Add, Replace, a drop and Rebuild from Folder.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "audio_import_dialog.h"
#include "editor_settings.h"
#include "model_path.h"
#include "model_text.h"
#include "prompts.h"
#include "undo_commands.h"
#include "wait_cursor.h"

#include "conversion.h"
#include "folder_conversion.h"
#include "messages.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

namespace SBFManager {
namespace {

namespace cv = sbf::convert;

// "voice.wav: 48000 Hz stereo 16-bit WAV", or the file's name alone when
// not even its header reads.
QString refusedFileLine(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the header is probed; when even that fails, there is no format to describe.
    const cv::ProbeOutcome probed = cv::probeFile(modelPath(path));
    if (!probed.format)
        return name;
    return name + QStringLiteral(": ") + QString::fromStdString(cv::describe(*probed.format));
}

} // namespace

// Names each refused file with its probed format and asks once for all of them; true only when the
// offered Convert… answer is chosen, false when the question is dismissed.
bool SBFManagerDialog::offerConversion(const QStringList& refused)
{
    QStringList lines;
    for (const QString& path : refused)
        lines << refusedFileLine(path);
    // The last line agrees in number: one file asks "Convert it", two or more ask "Convert them".
    const QString question = modelText(sbf::message::kUnsupportedFormat) + QStringLiteral("\n\n") +
                             lines.join(u'\n') + QStringLiteral("\n\n") +
                             (refused.size() == 1 ? tr("Convert it to 16-bit mono?")
                                                  : tr("Convert them to 16-bit mono?"));
    return prompts_->chooseAnswer(question, {tr("Convert…")}).has_value();
}

// Converts every given path, not only the refused ones, so a drop keeps its order and stays one
// undo step; false on Cancel in the dialog or on any refusal, with the archive unchanged.
bool SBFManagerDialog::addConverted(const QStringList& paths, std::uint32_t index)
{
    const auto options = askForConversion(false, selectedRow());
    if (!options || !convertInto(paths, index, tr("Add Sample"), *options))
        return false;
    // Reached only when convertInto took every file, so paths.size() is the number of samples now
    // at index.
    document_->undoStack()->push(new AddSamplesCommand(*document_, index, static_cast<std::uint32_t>(paths.size())));
    return true;
}

bool SBFManagerDialog::replaceConverted(const QString& path, std::uint32_t row)
{
    const auto options = askForConversion(true, row);
    // Converted in at row + 1, after the sample it replaces, which the pushed step then takes out.
    if (!options || !convertInto({path}, row + 1, tr("Replace Sample"), *options))
        return false;
    document_->undoStack()->push(new ReplaceSampleCommand(*document_, row));
    return true;
}

// Rebuild from Folder has no focused sample, so the dialog gets no rate, and its choice becomes a
// ConversionTarget that goes to packFolder.
sbf::FolderResult SBFManagerDialog::packConverted(const QString& folder, sbf::SbfArchive& into)
{
    AudioImportDialog dialog(AudioImportDialog::Purpose::Rebuild, std::nullopt, this);
    // Cancel returns a result marked cancelled before the folder is touched.
    if (!prompts_->chooseConversion(dialog)) {
        sbf::FolderResult cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    const AudioImportChoice choice = dialog.choice();
    cv::ConversionTarget target;
    // Focused maps to Match, Value maps to Value, and any other rate choice maps to Keep; loudness
    // maps the same way, with Off in place of Keep.
    target.rate = choice.rate == AudioImportChoice::Rate::Focused ? cv::ConversionTarget::Rate::Match
                  : choice.rate == AudioImportChoice::Rate::Value ? cv::ConversionTarget::Rate::Value
                                                                  : cv::ConversionTarget::Rate::Keep;
    target.hz = choice.rateHz;
    target.loudness = choice.loudness == AudioImportChoice::Loudness::Focused ? cv::ConversionTarget::Loudness::Match
                      : choice.loudness == AudioImportChoice::Loudness::Value
                          ? cv::ConversionTarget::Loudness::Value
                          : cv::ConversionTarget::Loudness::Off;
    target.lufs = choice.lufs;
    QStringList notes;
    sbf::FolderResult result;
    {
        // Scoped to the pack alone, so the wait cursor is gone before any message shows.
        const WaitCursor busy;
        result = sbf::packFolder(modelPath(folder), into, {},
                                 cv::changedFileConversion(target, [&notes](const std::string& path,
                                                                            const std::string& note) {
                                     notes << QFileInfo(QString::fromStdString(path)).fileName() +
                                                  QStringLiteral(": ") + QString::fromStdString(note);
                                 }));
    }
    // Notes from the conversion callback are shown only for a pack that succeeded.
    if (result.ok && !notes.isEmpty())
        prompts_->showInformation(notes.join(u'\n'));
    return result;
}

QString SBFManagerDialog::folderFailureText(const sbf::FolderResult& result)
{
    // The message on a line of its own: it ends in a full stop of its own.
    QString text = QString::fromStdString(result.message);
    if (!result.file.empty()) {
        text += QStringLiteral("\n\n") + QDir::toNativeSeparators(QString::fromStdString(result.file));
        if (result.line != 0)
            text += tr(", line %1").arg(result.line);
    }
    if (!result.reason.empty())
        text += QStringLiteral(": ") + QString::fromStdString(result.reason);
    return text;
}

} // namespace SBFManager
