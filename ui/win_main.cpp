#include "win_main.h"

#include "artwork.h"
#include "quit_on_signals.h"
#include "sbf_manager_dialog.h"

#include "sbffile.h"

#include <QApplication>
#include <QStyleFactory>

namespace SBFManager {

void winMain(int& argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(dialogArtwork(u"$this.Icon"));
    // Ties the windows to the desktop entry (its icon and name in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("sbfmanager"));
    {
        SBFManagerDialog dialog;
        const QuitOnSignals quitOnSignals;
        dialog.exec();
    }
    // Stops the audio engine while Qt is still up, before static destruction.
    SBFManagerDialog::sbfFile.reset();
}

} // namespace SBFManager
