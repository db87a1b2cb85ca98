/*
 * Keeps what the editor remembers between runs (recent archives, Import Audio choices and each
 * file dialog's last folder) in the user's settings through `EditorSettings`. Every function opens
 * its own `EditorSettings`, so nothing is held in memory between calls. The recent list is read,
 * changed and written back in one call, always through `storeRecent`, which caps it at
 * `kMostRecentFiles`.
 */
#include "editor_settings.h"

#include <QFileInfo>

namespace SBFManager {
namespace {

const QString kRecent = QStringLiteral("recent/files");

QStringList storeRecent(QStringList files)
{
    // Trims from the end, where the oldest entries sit: a ninth file put first pushes the
    // eighth-oldest out.
    while (files.size() > kMostRecentFiles)
        files.removeLast();
    EditorSettings().setValue(kRecent, files);
    return files;
}

} // namespace

QStringList recentFiles()
{
    return EditorSettings().value(kRecent).toStringList();
}

QStringList rememberRecentFile(const QString& path)
{
    // Stored as an absolute path, so one file reached by two relative paths is listed once;
    // `removeAll` then `prepend` moves an entry already listed to the front.
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(full);
    files.prepend(full);
    return storeRecent(files);
}

QStringList forgetRecentFile(const QString& path)
{
    QStringList files = recentFiles();
    files.removeAll(QFileInfo(path).absoluteFilePath());
    return storeRecent(files);
}

void clearRecentFiles()
{
    // Removes the key itself; `recentFiles` then reads an empty list.
    EditorSettings().remove(kRecent);
}

AudioImportChoice savedImportChoice()
{
    const EditorSettings settings;
    AudioImportChoice choice;
    // Values out of range fall back to the defaults rather than reach the dialog.
    const int rate = settings.value(QStringLiteral("import/rate"), 0).toInt();
    if (rate >= 0 && rate <= static_cast<int>(AudioImportChoice::Rate::Value))
        choice.rate = static_cast<AudioImportChoice::Rate>(rate);
    // The current value is the fallback, so a missing key keeps the default.
    choice.rateHz = settings.value(QStringLiteral("import/rateHz"), choice.rateHz).toUInt();
    const int loudness = settings.value(QStringLiteral("import/loudness"), 0).toInt();
    if (loudness >= 0 && loudness <= static_cast<int>(AudioImportChoice::Loudness::Value))
        choice.loudness = static_cast<AudioImportChoice::Loudness>(loudness);
    choice.lufs = settings.value(QStringLiteral("import/lufs"), choice.lufs).toDouble();
    return choice;
}

void saveImportChoice(const AudioImportChoice& choice)
{
    EditorSettings settings;
    settings.setValue(QStringLiteral("import/rate"), static_cast<int>(choice.rate));
    settings.setValue(QStringLiteral("import/rateHz"), choice.rateHz);
    settings.setValue(QStringLiteral("import/loudness"), static_cast<int>(choice.loudness));
    settings.setValue(QStringLiteral("import/lufs"), choice.lufs);
}

QString savedFolder(const QString& dialogName)
{
    // Each dialog has its own key under `folders/`; an unknown dialog name reads back as an empty
    // string.
    return EditorSettings().value(QStringLiteral("folders/") + dialogName).toString();
}

void saveFolder(const QString& dialogName, const QString& folder)
{
    EditorSettings().setValue(QStringLiteral("folders/") + dialogName, folder);
}

} // namespace SBFManager
