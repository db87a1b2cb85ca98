// Opens a small archive in the editor and saves a picture of the window, for
// the README. Usage: ui_screenshot OUTPUT.png [ABOUT.png]
#include "about.h"
#include "sbf_manager_dialog.h"
#include "scripted_prompts.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QAction>
#include <QTreeView>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The count is checked after QApplication is built, which removes the Qt options it recognises
    // from argc and argv; 2 means wrong usage and 1 any other failure.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [ABOUT.png]\n", argv[0]);
        return 2;
    }
    // The Fusion style makes the picture independent of the platform's native style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("voices.sbf"));
    const std::vector<fixture::Sample> samples = {
        {22050, 44100, "data", 1}, {4410, 44100, "data", 2},  {13230, 22050, "JUNK", 3},
        {882, 441, "data", 4},     {30870, 44100, "cue ", 5}, {2205, 44100, "data", 6},
        {640, 2205, "data", 7},    {17640, 22050, "data", 8},
    };
    if (!folder.isValid() || !fixture::writeFile(archive, fixture::archive(samples))) {
        std::fprintf(stderr, "cannot write the sample archive\n");
        return 1;
    }

    // The Open dialog that the menu command shows takes the queued archive path; the dialog owns
    // the prompts through the unique_ptr.
    auto* prompts = new ScriptedPrompts;
    prompts->answers.push_back(archive);
    SBFManager::SBFManagerDialog dialog{std::unique_ptr<SBFManager::Prompts>(prompts)};
    // Opened through the File menu's own command, as a user would.
    dialog.findChild<QAction*>(QStringLiteral("openToolStripMenuItem"))->trigger();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("listViewSampleList"));
    // Row 2 is selected, the block whose tag is JUNK.
    list->setCurrentIndex(list->model()->index(2, 0));
    // With the waveform pane, as View, Waveform shows it.
    dialog.findChild<QAction*>(QStringLiteral("waveformToolStripMenuItem"))->setChecked(true);
    dialog.show();
    dialog.activateWindow();
    list->setFocus();

    int status = 1;
    // The 300 ms delay lets the window lay out and paint before it is grabbed; status becomes 0
    // only if the main picture saves, and a failed About picture sets it back to 1.
    QTimer::singleShot(300, [&] {
        if (dialog.grab().save(QString::fromLocal8Bit(argv[1])))
            status = 0;
        if (argc == 3) {
            SBFManager::About about(&dialog);
            about.show();
            if (!about.grab().save(QString::fromLocal8Bit(argv[2])))
                status = 1;
        }
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}
