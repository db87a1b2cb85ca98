#pragma once
// What the editor remembers between runs (QSettings): the recent archives,
// the folders last used, the window's size, the pane and columns shown, and
// the Import Audio choices.
#include "audio_import_dialog.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace SBFManager {

// ~/.config/sbfmanager/sbfmanager.conf, named like the desktop entry.
class EditorSettings : public QSettings {
public:
    EditorSettings() : QSettings(QSettings::UserScope, QStringLiteral("sbfmanager"), QStringLiteral("sbfmanager")) {}
};

inline constexpr int kMostRecentFiles = 8;

QStringList recentFiles();
// Puts path first (once) and returns the new list.
QStringList rememberRecentFile(const QString& path);
QStringList forgetRecentFile(const QString& path);
void clearRecentFiles();

AudioImportChoice savedImportChoice();
void saveImportChoice(const AudioImportChoice& choice);

// The folder a file dialog last chose from; empty for none.
QString savedFolder(const QString& dialogName);
void saveFolder(const QString& dialogName, const QString& folder);

} // namespace SBFManager
