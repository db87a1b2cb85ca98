#pragma once
// The editor's texts and Qt's own (standard buttons, file dialogs) in the
// user's language, when a catalogue for it exists; English otherwise.
#include <QLocale>
#include <QStringList>

class QCoreApplication;

namespace SBFManager {

// Installs the catalogues for locale on app; they live as long as app. The
// languages whose editor catalogue was found (none for English).
QStringList installTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

} // namespace SBFManager
