#include "win_main.h"

#include "artwork.h"
#include "quit_on_signals.h"
#include "sbf_manager_dialog.h"
#include "translations.h"

#include <QApplication>
#include <QTimer>

namespace SBFManager {

void winMain(int& argc, char** argv)
{
    QApplication app(argc, argv);
    // LANG, LC_ALL or LC_MESSAGES choose the language, as for any Qt program.
    installTranslations(app);
    // The desktop's own style and colours (light or dark) apply as they are.
    QApplication::setWindowIcon(dialogArtwork(u"$this.Icon"));
    // Qt titles a window that has none (the message boxes) with the program's
    // name: this one rather than the executable's. A display name would do the
    // same but also be appended to every other title.
    QCoreApplication::setApplicationName(QStringLiteral("SBF Manager"));
    // Ties the windows to the desktop entry (its icon and name in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("sbfmanager"));
    {
        SBFManagerDialog dialog;
        const QuitOnSignals quitOnSignals;
        // "sbfmanager FILE.sbf", as a file manager's Open With passes it. Opened
        // once the window shows, so that a failure's message sits over it.
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1) {
            const QString path = arguments.at(1);
            QTimer::singleShot(0, &dialog, [&dialog, path] { dialog.openArchive(path); });
        }
        // The window's document stops the audio engine as the window goes,
        // while Qt is still up.
        dialog.exec();
    }
}

} // namespace SBFManager
