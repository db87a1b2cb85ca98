#include "win_main.h"

#include "artwork.h"
#include "quit_on_signals.h"
#include "recovery_keeper.h"
#include "sbf_manager_dialog.h"
#include "translations.h"

#include "project_info.h"
#include "recovery_copy.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace SBFManager {
namespace {

void print(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    // Seen at once, not when the window closes, when standard output is a pipe.
    std::fflush(to);
}

constexpr const char* kUsage =
    "Usage: sbfmanager [FILE.sbf]\n"
    "       sbfmanager FOLDER\n"
    "       sbfmanager --recover [N]\n"
    "Edits SBF sound archives.\n"
    "\n"
    "  FILE.sbf       the archive to open\n"
    "  FOLDER         a folder of archives to show in the workspace pane\n"
    "  --recover [N]  lists the recovery copies the last run left, newest first,\n"
    "                 and opens the newest (or the Nth)\n"
    "  --help         shows this text\n"
    "  --version      shows the version\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken as well.\n";

// --help and --version, answered before Qt starts: they need no display
// and no sound device. Nullopt for a run that is not asking either.
std::optional<int> answerInformationOptions(int argc, char** argv)
{
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (argument == "--")
            break;
        const bool help = argument == "--help" || argument == "-h";
        if (help || argument == "--version") {
            std::fputs(help ? kUsage : "sbfmanager " SBF_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    return std::nullopt;
}

// The copies, numbered as --recover N takes them; nullopt ends the program
// with that status before any window shows.
std::optional<int> listForRecover(const QStringList& arguments, std::vector<sbf::FoundCopy>& copies,
                                  std::size_t& chosen)
{
    sbf::FolderRefusal refusal;
    copies = sbf::findRecoveryCopies(sbf::recoveryFolder(), refusal, ::geteuid());
    if (refusal) {
        print(stderr, QStringLiteral("sbfmanager: %1\n").arg(RecoveryKeeper::refusalText(refusal)));
        return 1;
    }
    if (copies.empty()) {
        print(stdout, QCoreApplication::translate("winMain", "No recovery copies to open.\n"));
        return 0;
    }
    for (std::size_t k = 0; k < copies.size(); ++k)
        print(stdout, QStringLiteral("%1. %2\n").arg(k + 1).arg(RecoveryKeeper::describe(copies[k])));
    chosen = 0;
    if (arguments.size() > 2) {
        bool number = false;
        const int asked = arguments.at(2).toInt(&number);
        if (!number || asked < 1 || static_cast<std::size_t>(asked) > copies.size()) {
            print(stderr, QCoreApplication::translate("winMain", "sbfmanager: no recovery copy numbered %1\n")
                              .arg(arguments.at(2)));
            return 2;
        }
        chosen = static_cast<std::size_t>(asked - 1);
    }
    return std::nullopt;
}

} // namespace

int winMain(int& argc, char** argv)
{
    if (const auto status = answerInformationOptions(argc, argv))
        return *status;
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

    const QStringList arguments = QCoreApplication::arguments();
    const bool recover = arguments.size() > 1 && arguments.at(1) == QLatin1String("--recover");
    // Held, locked, until the window has taken the one it opens.
    std::vector<sbf::FoundCopy> copies;
    std::size_t chosen = 0;
    if (recover) {
        if (const auto status = listForRecover(arguments, copies, chosen))
            return *status;
    }
    {
        SBFManagerDialog dialog;
        const QuitOnSignals quitOnSignals;
        QObject::connect(&quitOnSignals, &QuitOnSignals::ending, &dialog, &SBFManagerDialog::endSession);
        // Once the window shows, so that the questions and a failure's
        // message sit over it: a recovery copy named on the command line, or
        // the copies the last run left and then "sbfmanager FILE.sbf", as a
        // file manager's Open With passes it.
        QTimer::singleShot(0, &dialog, [&dialog, &copies, chosen, recover, &arguments] {
            if (recover) {
                dialog.recovery().recover(copies[chosen]);
                copies.clear();
                return;
            }
            if (dialog.recovery().offerCopies(dialog.prompts()))
                return;
            if (arguments.size() > 1) {
                if (QFileInfo(arguments.at(1)).isDir())
                    dialog.openFolder(arguments.at(1));
                else
                    dialog.openArchive(arguments.at(1));
            }
        });
        // The window's document stops the audio engine as the window goes,
        // while Qt is still up.
        dialog.exec();
    }
    return 0;
}

} // namespace SBFManager
