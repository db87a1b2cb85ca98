/*
 * Builds and runs the main window: the sample list view over a SampleTableModel, the buttons, the
 * menu bar, the list's context menu and five kept file dialogs, each wired to its handler. The
 * constructor creates the one sbf::sbffile, hands it to the row model and gives the waveform pane
 * a callback for the playing position. Key presses and outside file drops on the list pass through
 * eventFilter before the view sees them. The file, question and error helpers defer to the test
 * seams when set and otherwise run modal boxes. The undo stack's clean state drives the window's
 * modified mark.
 */
#include "sbf_manager_dialog.h"

#include "artwork.h"
#include "dialog_units.h"
#include "grid_line_delegate.h"
#include "sample_table_model.h"
#include "waveform_view.h"

#include "sbffile.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

namespace SBFManager {

// Stays empty until a window's constructor fills it.
std::unique_ptr<sbf::sbffile> SBFManagerDialog::sbfFile;

namespace {

// Open dialogs ask for one existing file, and save dialogs take any name. The default suffix is
// added to a name typed without one, and an all-files filter follows the given one. Parented to
// owner, the dialog lives as long as the window.
QFileDialog* makeFileDialog(QWidget* owner, const char* name, const QString& title, QFileDialog::AcceptMode mode,
                            const QString& nameFilter, const QString& suffix)
{
    auto* dialog = new QFileDialog(owner, title);
    dialog->setObjectName(QLatin1String(name));
    // Qt's own dialog behaves the same on every desktop and under test.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilters({nameFilter, QStringLiteral("All files (*)")});
    dialog->setDefaultSuffix(suffix);
    // Wide enough that names, sizes and dates show whole.
    const DialogUnits units(dialog->fontMetrics());
    dialog->resize(units.size(780, 440));
    return dialog;
}

// Sound cannot start: the process ends once the user has closed the box,
// before any window exists to own it.
void showAudioStartupFailure(const char* message)
{
    sbf::reportAudioStartupOnStderr(message);
    // The box has no parent, as no window exists yet; exec blocks until the user closes it.
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromUtf8(message), QMessageBox::Ok);
    box.exec();
}

// The character a key types, as the list's key-press command sees it.
char16_t typedCharacter(const QKeyEvent& event)
{
    // Space, Return, Enter and Escape map to fixed characters whatever text the event carries. Any
    // other key gives the first UTF-16 unit of its text, or 0 when it types nothing (as Shift
    // alone does); eventFilter takes 0 as no character.
    switch (event.key()) {
    case Qt::Key_Space: return u' ';
    case Qt::Key_Return:
    case Qt::Key_Enter: return u'\r';
    case Qt::Key_Escape: return u'\x1b';
    default: break;
    }
    const QString text = event.text();
    return text.isEmpty() ? char16_t{0} : text.front().unicode();
}

} // namespace

SBFManagerDialog::SBFManagerDialog(QWidget* parent) : QDialog(parent)
{
    // Runs first, because sampleRows and waveformPane, used just below, are created there.
    InitializeComponent();
    // Only tests build a second window; never run two audio engines at once.
    sbfFile.reset();
    sbfFile = std::make_unique<sbf::sbffile>(showAudioStartupFailure);
    // The row model reads the archive through this raw pointer, so the pointer stays valid only
    // while sbfFile holds this object.
    sampleRows->setArchive(sbfFile.get());
    // The pane gets a frame only while the focused row's sample is the one playing. With row 2
    // focused and row 5 playing, or with no row focused, it gets nullopt.
    waveformPane->playingFrame = [this]() -> std::optional<std::uint64_t> {
        const auto row = focusedRow();
        if (!row || sbfFile->playingIndex() != row)
            return std::nullopt;
        return sbfFile->playingFrame();
    };
    // A QCoreApplication without a GUI fails the cast, and then no session handler is connected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session ending (log out, shut down) asks like the close box.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // With nothing unsaved, the session may end without a question.
            if (!isWindowModified())
                return;
            // No question may be shown now, so the handler returns without asking or saving.
            if (!manager.allowsInteraction()) {
                return;
            }
            // maybeSaveChanges asks the usual save question. The interaction is released after it,
            // and a false answer cancels the session's ending.
            const bool goOn = maybeSaveChanges();
            manager.release();
            if (!goOn)
                manager.cancel();
        });
    }
}

SBFManagerDialog::~SBFManagerDialog() = default;

void SBFManagerDialog::InitializeComponent()
{
    // Every geometry below is given in dialog units and converted through units, which is built
    // from the window's font metrics.
    const DialogUnits units(fontMetrics());

    setObjectName(QStringLiteral("SBFManagerDialog"));
    setTitle(QStringLiteral("SBF Manager"));
    setWindowIcon(dialogArtwork(u"$this.Icon"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Opens at its design size; below it the button column would overlap.
    setMinimumSize(units.size(320, 260));
    resize(units.size(512, 260));
    setSizeGripEnabled(true);
    setAcceptDrops(true);

    menuStrip1 = new QMenuBar(this);
    menuStrip1->setObjectName(QStringLiteral("menuStrip1"));
    // The menu bar is drawn inside the window at the given geometry rather than handed to a
    // platform menu bar.
    menuStrip1->setNativeMenuBar(false);
    menuStrip1->setGeometry(units.rect(0, 0, 512, 24));

    // Menus come first, because the undo stack and the Save action they create are used by the
    // filters and handlers wired later.
    buildMenus();

    listViewSampleList = new QTreeView(this);
    listViewSampleList->setObjectName(QStringLiteral("listViewSampleList"));
    // Parented to the view, the model is deleted with it. The view shows the model directly, so
    // view rows are model rows.
    sampleRows = new SampleTableModel(listViewSampleList);
    // Drags out of the list reach the window's exportForDrag through this callback.
    sampleRows->exportForDrag = [this](int row) { return exportForDrag(row); };
    listViewSampleList->setModel(sampleRows);
    // One width per model column, in dialog units; the loop's 5 matches
    // SampleTableModel::kColumns.
    const int columnWidths[] = {94, 70, 100, 95, 86};
    for (int column = 0; column < 5; ++column)
        listViewSampleList->setColumnWidth(column, units.x(columnWidths[column]));
    listViewSampleList->header()->setStretchLastSection(false);
    listViewSampleList->header()->setSectionsMovable(false);
    // Headers ignore clicks and sorting stays off, so rows keep the model's order.
    listViewSampleList->header()->setSectionsClickable(false);
    listViewSampleList->setRootIsDecorated(false);
    listViewSampleList->setItemsExpandable(false);
    listViewSampleList->setSortingEnabled(false);
    listViewSampleList->setUniformRowHeights(true);
    listViewSampleList->setSelectionMode(QAbstractItemView::SingleSelection);
    listViewSampleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    listViewSampleList->setAllColumnsShowFocus(true);
    listViewSampleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewSampleList->setItemDelegate(new GridLineDelegate(listViewSampleList));
    applyListColours();
    // List key presses reach eventFilter first, which decides what the list still sees.
    listViewSampleList->installEventFilter(this);
    // Rows drag out as WAV files; files dropped in are taken by the filter.
    listViewSampleList->setDragDropMode(QAbstractItemView::DragOnly);
    listViewSampleList->setDragEnabled(true);
    // The view and its viewport accept drops although the mode is DragOnly. Drag events reach the
    // viewport, and its filter handles outside files before the view could refuse them.
    listViewSampleList->setAcceptDrops(true);
    listViewSampleList->viewport()->setAcceptDrops(true);
    listViewSampleList->viewport()->installEventFilter(this);
    // Right clicks emit customContextMenuRequested, which is connected below to the list's context
    // menu.
    listViewSampleList->setContextMenuPolicy(Qt::CustomContextMenu);

    waveformPane = new WaveformView(this);
    // The pane stays hidden until View > Waveform is checked; its height is converted from dialog
    // units once, here.
    waveformPane->hide();
    waveformHeight_ = units.y(96);

    // Each button gets its name, place and tooltip, and takes its icon from the artwork named
    // after it plus ".Image".
    const auto makeButton = [this](const char* name, const QRect& geometry, const QString& toolTip) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(geometry);
        button->setIcon(dialogArtwork(QString::fromLatin1(name) + QStringLiteral(".Image")));
        button->setToolTip(toolTip);
        // No button answers Enter for the window.
        button->setAutoDefault(false);
        return button;
    };
    buttonPlay = makeButton("buttonPlay", units.rect(12, 225, 75, 23), QStringLiteral("Play Sample"));
    buttonStop = makeButton("buttonStop", units.rect(93, 225, 75, 23), QStringLiteral("Stop Sample"));
    buttonAdd = makeButton("buttonAdd", units.rect(485, 59, 23, 23), QStringLiteral("Add Sample"));
    buttonUP = makeButton("buttonUP", units.rect(485, 88, 23, 23), QStringLiteral("Move Sample Up"));
    buttonDOWN = makeButton("buttonDOWN", units.rect(485, 117, 23, 23), QStringLiteral("Move Sample Down"));
    buttonRemove = makeButton("buttonRemove", units.rect(485, 146, 23, 23), QStringLiteral("Remove Sample"));
    buttonReplaceSample =
        makeButton("buttonReplaceSample", units.rect(485, 175, 23, 23), QStringLiteral("Replace Sample"));

    // Tab runs from the list to Play and Stop, then down the right-hand column from top to bottom.
    setTabOrder(listViewSampleList, buttonPlay);
    setTabOrder(buttonPlay, buttonStop);
    setTabOrder(buttonStop, buttonAdd);
    setTabOrder(buttonAdd, buttonUP);
    setTabOrder(buttonUP, buttonDOWN);
    setTabOrder(buttonDOWN, buttonRemove);
    setTabOrder(buttonRemove, buttonReplaceSample);
    // The list starts with the keyboard, so its key handling works at once.
    listViewSampleList->setFocus();
    buildContextMenu();
    layoutControls();

    const QString sbfFilter = QStringLiteral("SBF (*.sbf)");
    const QString wavFilter = QStringLiteral("WAV (*.wav)");
    openFileDialogSbf = makeFileDialog(this, "openFileDialogSbf", QStringLiteral("Load SBF File"),
                                       QFileDialog::AcceptOpen, sbfFilter, QStringLiteral("sbf"));
    saveFileDialogSbf = makeFileDialog(this, "saveFileDialogSbf", QStringLiteral("Save SBF File"),
                                       QFileDialog::AcceptSave, sbfFilter, QStringLiteral("sbf"));
    saveFileDialogExport = makeFileDialog(this, "saveFileDialogExport", QStringLiteral("Export sample to WAV"),
                                          QFileDialog::AcceptSave, wavFilter, QStringLiteral("wav"));
    openFileDialogImport = makeFileDialog(this, "openFileDialogImport", QStringLiteral("Import RIFF WAV"),
                                          QFileDialog::AcceptOpen, wavFilter, QStringLiteral("wav"));
    // The audio dialog is built by its own method rather than by makeFileDialog.
    openFileDialogAudio = makeAudioFileDialog();

    connect(buttonPlay, &QPushButton::clicked, this, &SBFManagerDialog::buttonPlay_Click);
    connect(buttonStop, &QPushButton::clicked, this, &SBFManagerDialog::buttonStop_Click);
    connect(buttonAdd, &QPushButton::clicked, this, &SBFManagerDialog::buttonAdd_Click);
    connect(buttonUP, &QPushButton::clicked, this, &SBFManagerDialog::buttonUP_Click);
    connect(buttonDOWN, &QPushButton::clicked, this, &SBFManagerDialog::buttonDOWN_Click);
    connect(buttonRemove, &QPushButton::clicked, this, &SBFManagerDialog::buttonRemove_Click);
    connect(buttonReplaceSample, &QPushButton::clicked, this, &SBFManagerDialog::buttonReplaceSample_Click);
    connect(listViewSampleList, &QAbstractItemView::doubleClicked, this,
            &SBFManagerDialog::listViewSampleList_MouseDoubleClick);
    // The selection model exists only after setModel has run, so this connection comes after it.
    // Each change of the current row updates the waveform.
    connect(listViewSampleList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SBFManagerDialog::syncWaveform);
    // A reset by rebuild, setLabels or clear replaces every row, so the waveform follows it as
    // well.
    connect(sampleRows, &QAbstractItemModel::modelReset, this, &SBFManagerDialog::syncWaveform);
    connect(listViewSampleList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The signal's position is in viewport coordinates, so it is mapped from the viewport to
        // place the menu at the cursor.
        listContextMenu->popup(listViewSampleList->viewport()->mapToGlobal(at));
    });
    connect(waveformPane, &WaveformView::playFromRequested, this, [this](std::uint64_t frame) {
        // Playing from a clicked frame needs a focused row, after which the pane follows playback;
        // with no focused row the click does nothing.
        if (const auto row = focusedRow()) {
            sbfFile->playSampleFrom(*row, frame);
            waveformPane->followPlayback();
        }
    });
}

void SBFManagerDialog::buildMenus()
{
    // The stack is created before the Edit menu, whose Undo and Redo actions come from it.
    undoStack = new QUndoStack(this);
    // Modified means away from the clean index: one edit sets the title's mark, and undoing back
    // to the saved state clears it.
    connect(undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });

    fileToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("File"));
    fileToolStripMenuItem->setObjectName(QStringLiteral("fileToolStripMenuItem"));
    newToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"newToolStripMenuItem.Image"),
                                                            QStringLiteral("New"));
    openToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"openToolStripMenuItem.Image"),
                                                             QStringLiteral("Open"));
    saveToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"saveToolStripMenuItem.Image"),
                                                             QStringLiteral("Save"));
    // Save starts disabled. While it is disabled, keyboard Save still reaches
    // saveToolStripMenuItem_Click through eventFilter and keyPressEvent.
    saveToolStripMenuItem->setEnabled(false);
    createFolderCommands();
    fileToolStripMenuItem->addSeparator();
    exitToolStripMenuItem = fileToolStripMenuItem->addAction(dialogArtwork(u"exitToolStripMenuItem.Image"),
                                                             QStringLiteral("Exit"));

    editToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("Edit"));
    editToolStripMenuItem->setObjectName(QStringLiteral("editToolStripMenuItem"));
    // The stack's actions enable themselves and name the next step after the prefix given.
    undoToolStripMenuItem = undoStack->createUndoAction(this, QStringLiteral("Undo"));
    undoToolStripMenuItem->setObjectName(QStringLiteral("undoToolStripMenuItem"));
    undoToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoToolStripMenuItem = undoStack->createRedoAction(this, QStringLiteral("Redo"));
    redoToolStripMenuItem->setObjectName(QStringLiteral("redoToolStripMenuItem"));
    // Redo answers both Ctrl+Shift+Z and Ctrl+Y.
    redoToolStripMenuItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    editToolStripMenuItem->addAction(undoToolStripMenuItem);
    editToolStripMenuItem->addAction(redoToolStripMenuItem);

    actionsToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("Actions"));
    actionsToolStripMenuItem->setObjectName(QStringLiteral("actionsToolStripMenuItem"));
    exportToolStripMenuItem = actionsToolStripMenuItem->addAction(dialogArtwork(u"exportToolStripMenuItem.Image"),
                                                                  QStringLiteral("Export"));
    // Import Audio, Replace with Audio and Waveform carry no shortcut and are not added to the
    // window below.
    importAudioToolStripMenuItem = actionsToolStripMenuItem->addAction(QStringLiteral("Import Audio…"));
    replaceWithAudioToolStripMenuItem = actionsToolStripMenuItem->addAction(QStringLiteral("Replace with Audio…"));

    viewToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("View"));
    viewToolStripMenuItem->setObjectName(QStringLiteral("viewToolStripMenuItem"));
    waveformToolStripMenuItem = viewToolStripMenuItem->addAction(QStringLiteral("Waveform"));
    waveformToolStripMenuItem->setCheckable(true);

    helpToolStripMenuItem = menuStrip1->addMenu(QStringLiteral("Help"));
    helpToolStripMenuItem->setObjectName(QStringLiteral("helpToolStripMenuItem"));
    aboutToolStripMenuItem = helpToolStripMenuItem->addAction(dialogArtwork(u"aboutToolStripMenuItem.Image"),
                                                              QStringLiteral("About"));

    newToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    exitToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    exportToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    aboutToolStripMenuItem->setShortcut(QKeySequence(Qt::Key_F1));
    // The menu bar's shortcuts act wherever the focus is in this window.
    addActions({newToolStripMenuItem, openToolStripMenuItem, saveToolStripMenuItem, exitToolStripMenuItem,
                undoToolStripMenuItem, redoToolStripMenuItem, exportToolStripMenuItem, aboutToolStripMenuItem});

    // aboutToShow runs each time the File menu opens, before it is drawn.
    connect(fileToolStripMenuItem, &QMenu::aboutToShow, this, &SBFManagerDialog::fileToolStripMenuItem_MouseDown);
    connect(newToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::newToolStripMenuItem_Click);
    connect(openToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::openToolStripMenuItem_Click);
    connect(saveToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::saveToolStripMenuItem_Click);
    connect(exitToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exitToolStripMenuItem_Click);
    connect(exportToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::exportToolStripMenuItem_Click);
    connect(importAudioToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::importAudioToolStripMenuItem_Click);
    connect(replaceWithAudioToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::replaceWithAudioToolStripMenuItem_Click);
    connect(aboutToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::aboutToolStripMenuItem_Click);
    connect(waveformToolStripMenuItem, &QAction::toggled, this, &SBFManagerDialog::showWaveform);
}

void SBFManagerDialog::buildContextMenu()
{
    // The add helper names each action and connects it to the same handler as its button or menu
    // item.
    listContextMenu = new QMenu(this);
    listContextMenu->setObjectName(QStringLiteral("listContextMenu"));
    const auto add = [this](const char* name, const QString& text, auto handler) {
        QAction* action = listContextMenu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add("contextPlay", QStringLiteral("Play"), &SBFManagerDialog::buttonPlay_Click);
    add("contextExport", QStringLiteral("Export..."), &SBFManagerDialog::exportToolStripMenuItem_Click);
    add("contextReplace", QStringLiteral("Replace..."), &SBFManagerDialog::buttonReplaceSample_Click);
    // The action is added to the window as well, so Delete runs buttonRemove_Click without the
    // menu being open.
    removeShortcutAction = add("contextRemove", QStringLiteral("Remove"), &SBFManagerDialog::buttonRemove_Click);
    removeShortcutAction->setShortcut(QKeySequence::Delete);
    addAction(removeShortcutAction);
    add("contextMoveUp", QStringLiteral("Move Up"), &SBFManagerDialog::buttonUP_Click);
    add("contextMoveDown", QStringLiteral("Move Down"), &SBFManagerDialog::buttonDOWN_Click);
    QAction* copy = add("contextCopyOffset", QStringLiteral("Copy Offset"), &SBFManagerDialog::copyOffset);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Shown only: the list's own key handling copies.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(listContextMenu, &QMenu::aboutToShow, this, [this] {
        // Each action, Remove included, is enabled only when a row has the focus mark, and keeps
        // that state after the menu closes.
        const bool haveRow = focusedRow().has_value();
        for (QAction* action : listContextMenu->actions())
            action->setEnabled(haveRow);
    });
}

// The viewport's drag and drop events and the list's key presses are handled here; every other
// event goes to QDialog.
bool SBFManagerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (listViewSampleList != nullptr && watched == listViewSampleList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Only drags from outside the program have no source, so a row dragged from the list
            // and let go over it is ignored. An accepted drag shows as a copy.
            if (drag->source() == nullptr && acceptsDrop(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // The filter returns true in both branches, so the view's own drop handling never sees
            // these events.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // handleDrop gets the position in viewport coordinates, with onList set, so it can
            // tell where on the list the files landed.
            if (drop->source() == nullptr && handleDrop(drop->mimeData(), drop->position().toPoint(), true)) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default: return QDialog::eventFilter(watched, event);
        }
    }
    if (watched != listViewSampleList || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // A disabled Save action fires no shortcut, so the key calls the handler here. While Save is
    // enabled, this branch is skipped.
    if (key.matches(QKeySequence::Save) && !saveToolStripMenuItem->isEnabled()) {
        // The item waits for the File menu to follow the count; the key does not.
        saveToolStripMenuItem_Click();
        return true;
    }
    // Every other key goes to KeyDown, and also to KeyPress when it types a character.
    listViewSampleList_KeyDown(key);
    const char16_t typed = typedCharacter(key);
    if (typed != 0)
        listViewSampleList_KeyPress(typed);
    // Copy is ours alone (the list would copy the label instead). Escape and
    // Enter end here, so that the window neither closes nor looks for a
    // default button; every other key goes on to the list.
    const bool copy = key.key() == Qt::Key_C && key.modifiers().testFlag(Qt::ControlModifier);
    // Ctrl+C, Escape, Return and Enter stop here; a letter or an arrow key returns false and
    // reaches the list.
    return copy || typed == u'\x1b' || typed == u'\r';
}

void SBFManagerDialog::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Save pressed with the focus outside the list follows the same path as in eventFilter.
    if (event->matches(QKeySequence::Save) && !saveToolStripMenuItem->isEnabled()) {
        event->accept();
        saveToolStripMenuItem_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<std::uint32_t> SBFManagerDialog::focusedRow() const
{
    // The current index marks focus even when no row is selected. It is a view row, which equals
    // the model row because the view shows the model directly.
    const QModelIndex current = listViewSampleList->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return static_cast<std::uint32_t>(current.row());
}

void SBFManagerDialog::selectRow(int row)
{
    // Moves the focus mark to the row and selects all of its cells, clearing any earlier
    // selection.
    listViewSampleList->selectionModel()->setCurrentIndex(
        sampleRows->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SBFManagerDialog::clearRows()
{
    sampleRows->clear();
}

int SBFManagerDialog::rowCount() const
{
    return sampleRows->rowCount();
}

int SBFManagerDialog::runFileDialog(QFileDialog& dialog)
{
    // exec blocks until the dialog is closed.
    const int result = dialog.exec();
    // The name field's completion list is a popup of its own: left open, it
    // would keep the mouse and the keys of a dialog no longer shown.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr)
            completer->popup()->hide();
    }
    // After the dialog (and any overwrite question over it) the window has
    // the keyboard again, whatever the window manager chose.
    activateWindow();
    raise();
    return result;
}

std::optional<QString> SBFManagerDialog::askForFile(QFileDialog& dialog)
{
    // With the seam set, the dialog is never shown and the seam's answer is returned as given.
    if (answerFileDialog)
        return answerFileDialog(dialog);
    if (runFileDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    // Cancel, or no chosen file, gives nullopt; otherwise the first path is returned.
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}

bool SBFManagerDialog::askYesNo(const QString& text)
{
    if (answerQuestion)
        return answerQuestion(text);
    QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so Enter alone never confirms the warning.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SBFManagerDialog::showError(const QString& text)
{
    // The seam receives the text in place of the error box.
    if (answerMessage) {
        answerMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, this);
    box.exec();
}

} // namespace SBFManager
