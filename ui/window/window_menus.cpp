// The window's menus, the list's context menu and the file dialogs.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "artwork.h"
#include "audio_names.h"
#include "file_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

namespace SBFManager {
namespace {

// Builds the Import Audio filter from the extensions that sbf::convert::audioExtensions() lists.
// Each extension gets a "*." prefix and they are joined by spaces: the extensions wav and flac
// would give "Audio files (*.wav *.flac)". A free function has no tr(), so the text is translated
// under the window class's context, where the class's own strings are.
QString audioNameFilter()
{
    QStringList patterns;
    // A string_view need not end in a null character, so its size is passed explicitly rather than
    // read up to a terminator.
    for (const std::string_view extension : sbf::convert::audioExtensions())
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
    return QCoreApplication::translate("SBFManager::SBFManagerDialog", "Audio files (%1)").arg(patterns.join(u' '));
}

} // namespace

// Fills menuStrip1 with File, Edit, Actions, View and Help, in that order. The bar and document_
// must already exist, since the Edit actions come from the document's undo stack. Most actions are
// connected at the end; Set Rate is connected where it is made.
void SBFManagerDialog::buildMenus()
{
    fileToolStripMenuItem = menuStrip1->addMenu(tr("&File"));
    fileToolStripMenuItem->setObjectName(QStringLiteral("fileToolStripMenuItem"));
    newToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"newToolStripMenuItem.Image"),
                                                            tr("&New"));
    openToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"openToolStripMenuItem.Image"),
                                                             tr("&Open"));
    // Open Recent starts as an empty submenu.
    openRecentToolStripMenuItem = fileToolStripMenuItem->addMenu(tr("Open &Recent"));
    openRecentToolStripMenuItem->setObjectName(QStringLiteral("openRecentToolStripMenuItem"));
    saveToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"saveToolStripMenuItem.Image"),
                                                             tr("&Save"));
    // Save and Save As start disabled; nothing in this function enables them again.
    saveToolStripMenuItem->setEnabled(false);
    saveAsToolStripMenuItem = fileToolStripMenuItem->addAction(tr("Save &As…"));
    saveAsToolStripMenuItem->setEnabled(false);
    // Must run here, after Save As and before the separator: it appends Export All, Rebuild from
    // Folder and whatever createPatchCommands adds straight to the File menu, so those entries
    // land between Save As and Exit.
    createFolderCommands();
    fileToolStripMenuItem->addSeparator();
    exitToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"exitToolStripMenuItem.Image"),
                                                             tr("E&xit"));

    editToolStripMenuItem = menuStrip1->addMenu(tr("&Edit"));
    editToolStripMenuItem->setObjectName(QStringLiteral("editToolStripMenuItem"));
    // QUndoStack's own undo action keeps its enabled state and its "Undo …" text in step with the
    // stack, so nothing else needs to update it.
    undoToolStripMenuItem = document_->undoStack()->createUndoAction(this, tr("&Undo"));
    undoToolStripMenuItem->setObjectName(QStringLiteral("undoToolStripMenuItem"));
    undoToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoToolStripMenuItem = document_->undoStack()->createRedoAction(this, tr("&Redo"));
    redoToolStripMenuItem->setObjectName(QStringLiteral("redoToolStripMenuItem"));
    // Redo answers to both of the common desktop keys, Ctrl+Shift+Z and Ctrl+Y.
    redoToolStripMenuItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    editToolStripMenuItem->addAction(undoToolStripMenuItem);
    editToolStripMenuItem->addAction(redoToolStripMenuItem);

    actionsToolStripMenuItem = menuStrip1->addMenu(tr("&Actions"));
    actionsToolStripMenuItem->setObjectName(QStringLiteral("actionsToolStripMenuItem"));
    exportToolStripMenuItem = actionsToolStripMenuItem->addAction(dialogArtwork(u"exportToolStripMenuItem.Image"),
                                                                  tr("&Export"));
    importAudioToolStripMenuItem = actionsToolStripMenuItem->addAction(tr("&Import Audio…"));
    replaceWithAudioToolStripMenuItem = actionsToolStripMenuItem->addAction(tr("Re&place with Audio…"));
    setRateToolStripMenuItem = actionsToolStripMenuItem->addAction(tr("Set &Rate…"));
    setRateToolStripMenuItem->setObjectName(QStringLiteral("setRateToolStripMenuItem"));
    connect(setRateToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::setRateToolStripMenuItem_Click);

    viewToolStripMenuItem = menuStrip1->addMenu(tr("&View"));
    viewToolStripMenuItem->setObjectName(QStringLiteral("viewToolStripMenuItem"));
    waveformToolStripMenuItem = viewToolStripMenuItem->addAction(tr("&Waveform"));
    // The Waveform entry is checkable, and toggled drives showWaveform. A setChecked call made in
    // code therefore resizes the window too, unless the pane is already in that state.
    waveformToolStripMenuItem->setCheckable(true);

    helpToolStripMenuItem = menuStrip1->addMenu(tr("&Help"));
    helpToolStripMenuItem->setObjectName(QStringLiteral("helpToolStripMenuItem"));
    aboutToolStripMenuItem = helpToolStripMenuItem->addAction(dialogArtwork(u"aboutToolStripMenuItem.Image"),
                                                              tr("&About"));

    newToolStripMenuItem->setObjectName(QStringLiteral("newToolStripMenuItem"));
    openToolStripMenuItem->setObjectName(QStringLiteral("openToolStripMenuItem"));
    saveToolStripMenuItem->setObjectName(QStringLiteral("saveToolStripMenuItem"));
    saveAsToolStripMenuItem->setObjectName(QStringLiteral("saveAsToolStripMenuItem"));
    exitToolStripMenuItem->setObjectName(QStringLiteral("exitToolStripMenuItem"));
    exportToolStripMenuItem->setObjectName(QStringLiteral("exportToolStripMenuItem"));
    importAudioToolStripMenuItem->setObjectName(QStringLiteral("importAudioToolStripMenuItem"));
    replaceWithAudioToolStripMenuItem->setObjectName(QStringLiteral("replaceWithAudioToolStripMenuItem"));
    waveformToolStripMenuItem->setObjectName(QStringLiteral("waveformToolStripMenuItem"));
    aboutToolStripMenuItem->setObjectName(QStringLiteral("aboutToolStripMenuItem"));

    newToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    exitToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    exportToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // F1 opens About, as Help conventionally does.
    aboutToolStripMenuItem->setShortcut(QKeySequence(Qt::Key_F1));
    // The menu bar's shortcuts act wherever the focus is in this window.
    addActions({newToolStripMenuItem, openToolStripMenuItem, saveToolStripMenuItem, saveAsToolStripMenuItem,
                exitToolStripMenuItem,
                undoToolStripMenuItem, redoToolStripMenuItem, exportToolStripMenuItem, aboutToolStripMenuItem});

    // aboutToShow fires every time the File menu opens, before it is drawn, so its entries can be
    // brought up to date first.
    connect(fileToolStripMenuItem, &QMenu::aboutToShow, this, &SBFManagerDialog::fileToolStripMenuItem_MouseDown);
    connect(newToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::newToolStripMenuItem_Click);
    connect(openToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::openToolStripMenuItem_Click);
    connect(saveToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::saveToolStripMenuItem_Click);
    connect(saveAsToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::saveAsToolStripMenuItem_Click);
    connect(exitToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exitToolStripMenuItem_Click);
    connect(exportToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exportToolStripMenuItem_Click);
    connect(importAudioToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::importAudioToolStripMenuItem_Click);
    connect(replaceWithAudioToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::replaceWithAudioToolStripMenuItem_Click);
    connect(aboutToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::aboutToolStripMenuItem_Click);
    // toggled passes the new checked state through as showWaveform's shown argument.
    connect(waveformToolStripMenuItem, &QAction::toggled, this, &SBFManagerDialog::showWaveform);
}

// Every context entry is recorded in commandBindings_ with its EditorCommand and a null widget, so
// the binding is carried by the action. updateActions then runs each time the menu is about to
// open, which leaves only the commands that can act enabled.
void SBFManagerDialog::buildContextMenu()
{
    listContextMenu = new QMenu(this);
    listContextMenu->setObjectName(QStringLiteral("listContextMenu"));
    // handler is a pointer to a member function connected to the action. The lambda returns the
    // action so that callers can still add shortcuts to it.
    const auto add = [this](const char* name, const QString& text, auto handler, EditorCommand command) {
        QAction* action = listContextMenu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        commandBindings_.push_back({command, nullptr, action});
        return action;
    };
    using enum EditorCommand;
    add("contextPlay", tr("&Play"), &SBFManagerDialog::buttonPlay_Click, Play);
    add("contextExport", tr("&Export..."), &SBFManagerDialog::exportToolStripMenuItem_Click, Export);
    add("contextReplace", tr("&Replace..."), &SBFManagerDialog::buttonReplaceSample_Click, Replace);
    QAction* remove = add("contextRemove", tr("Re&move"), &SBFManagerDialog::buttonRemove_Click, Remove);
    // Delete removes the selected rows.
    remove->setShortcut(QKeySequence::Delete);
    // A shortcut on an action that sits only in a closed menu never fires. Adding Remove to the
    // window as well lets Delete work anywhere in the window.
    addAction(remove);
    add("contextMoveUp", tr("Move &Up"), &SBFManagerDialog::buttonUP_Click, MoveUp);
    add("contextMoveDown", tr("Move &Down"), &SBFManagerDialog::buttonDOWN_Click, MoveDown);
    QAction* copy = add("contextCopyOffset", tr("&Copy Offset"), &SBFManagerDialog::copyOffset, CopyOffset);
    // Unlike Remove, Copy Offset is not added to the window, so Ctrl+C here only labels the menu
    // entry.
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Shown only: the list's own key handling copies.
    copy->setShortcutContext(Qt::WidgetShortcut);
    // Enabling is decided at the moment the menu opens, so it reflects the selection the right
    // click has just made.
    connect(listContextMenu, &QMenu::aboutToShow, this, &SBFManagerDialog::updateActions);
}

// Appends to the File menu, so fileToolStripMenuItem must already exist. createPatchCommands runs
// after these two entries are added.
void SBFManagerDialog::createFolderCommands()
{
    exportAllToolStripMenuItem = fileToolStripMenuItem->addAction(tr("Export A&ll…"));
    exportAllToolStripMenuItem->setObjectName(QStringLiteral("exportAllToolStripMenuItem"));
    rebuildFromFolderToolStripMenuItem = fileToolStripMenuItem->addAction(tr("Re&build from Folder…"));
    rebuildFromFolderToolStripMenuItem->setObjectName(QStringLiteral("rebuildFromFolderToolStripMenuItem"));
    connect(exportAllToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exportAllToolStripMenuItem_Click);
    connect(rebuildFromFolderToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::rebuildFromFolderToolStripMenuItem_Click);
    createPatchCommands();
}

// Each dialog is made once by makeFileDialog from its object name, title, accept mode, file mode,
// name filters and default suffix. The header keeps them for the window's life so that each
// reopens on its last name.
void SBFManagerDialog::createFileDialogs()
{
    const QString sbf = tr("SBF (*.sbf)");
    const QString wav = tr("WAV (*.wav)");
    // Default suffixes are given without a dot, and only for a name typed without an extension.
    const QString sbfSuffix = QStringLiteral("sbf");
    const QString wavSuffix = QStringLiteral("wav");
    openFileDialogSbf = makeFileDialog(this, {"openFileDialogSbf", tr("Load SBF File"),
                                              QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {sbf}, sbfSuffix});
    saveFileDialogSbf = makeFileDialog(this, {"saveFileDialogSbf", tr("Save SBF File"),
                                              QFileDialog::AcceptSave, QFileDialog::AnyFile, {sbf}, sbfSuffix});
    saveFileDialogExport = makeFileDialog(this, {"saveFileDialogExport", tr("Export sample to WAV"),
                                                 QFileDialog::AcceptSave, QFileDialog::AnyFile, {wav}, wavSuffix});
    openFileDialogImport = makeFileDialog(this, {"openFileDialogImport", tr("Import RIFF WAV"),
                                                 QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {wav}, wavSuffix});
    // Import Audio accepts several files at once. It has no default suffix because many extensions
    // are valid.
    openFileDialogAudio = makeFileDialog(this, {"openFileDialogAudio", tr("Import Audio"),
                                                QFileDialog::AcceptOpen, QFileDialog::ExistingFiles,
                                                {audioNameFilter()}, QString()});
    // Titled and turned to open or save by the command that runs it.
    folderBrowserDialog = makeFileDialog(this, {"folderBrowserDialog", QString(), QFileDialog::AcceptOpen,
                                                QFileDialog::Directory, {}, QString()});
}

} // namespace SBFManager
