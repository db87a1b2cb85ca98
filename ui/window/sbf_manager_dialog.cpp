#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "artwork.h"
#include "dialog_prompts.h"
#include "dialog_units.h"
#include "editor_settings.h"
#include "filter_box.h"
#include "grid_line_delegate.h"
#include "play_button_state.h"
#include "properties_pane.h"
#include "recovery_keeper.h"
#include "sample_filter_proxy.h"
#include "sample_measures.h"
#include "sample_table_model.h"
#include "status_line.h"
#include "waveform_view.h"
#include "workspace_pane.h"

#include "recovery_copy.h"
#include "sbffile.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSplitter>
#include <QTreeView>
#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace SBFManager {

namespace {

// Sound cannot start: the process ends once the user has closed the box,
// before any window exists to own it.
void showAudioStartupFailure(const char* message)
{
    sbf::reportAudioStartupOnStderr(message);
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromUtf8(message), QMessageBox::Ok);
    box.exec();
}

// The character a key types, as the list's key-press command sees it.
char16_t typedCharacter(const QKeyEvent& event)
{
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

SBFManagerDialog::SBFManagerDialog(std::unique_ptr<Prompts> prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>(this))
{
    document_ = new ArchiveDocument(std::make_unique<sbf::sbffile>(showAudioStartupFailure), *prompts_, this);
    recovery_ = new RecoveryKeeper(*document_, sbf::recoveryFolder(), this);
    InitializeComponent();
    followDocument();
    restoreSettings();
    bindCommands();
    updateActions();
    connect(document_->undoStack(), &QUndoStack::indexChanged, this, [this] { editsKeptForRecovery_ = false; });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session ending (log out, shut down): nobody is there to answer
        // a question, so the edits go into the recovery copy instead. Only
        // when that fails does it ask like the close box.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!document_->isModified())
                return;
            endSession();
            if (editsKeptForRecovery_ || !manager.allowsInteraction())
                return;
            const bool goOn = maybeSaveChanges();
            manager.release();
            if (!goOn)
                manager.cancel();
        });
    }
}

SBFManagerDialog::~SBFManagerDialog()
{
    saveSettings();
    // The views go before the document they read, unwatched while they go.
    listViewSampleList->viewport()->removeEventFilter(this);
    listViewSampleList->removeEventFilter(this);
    delete listViewSampleList;
    listViewSampleList = nullptr;
    delete propertiesPane;
    delete sampleMeasures;
    // A copy is left behind only for the session's end (or a crash): any
    // other way here, the edits were saved or let go. The keeper goes before
    // the document, whose undo steps going would look like edits undone.
    if (!editsKeptForRecovery_)
        recovery_->discard();
    delete recovery_;
    delete document_;
}

void SBFManagerDialog::InitializeComponent()
{
    const DialogUnits units(fontMetrics());

    setObjectName(QStringLiteral("SBFManagerDialog"));
    updateTitle();
    setWindowIcon(dialogArtwork(u"$this.Icon"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setAcceptDrops(true);

    menuStrip1 = new QMenuBar(this);
    menuStrip1->setObjectName(QStringLiteral("menuStrip1"));
    menuStrip1->setNativeMenuBar(false);
    menuStrip1->setFixedHeight(units.y(24));
    buildMenus();

    listViewSampleList = new QTreeView;
    listViewSampleList->setObjectName(QStringLiteral("listViewSampleList"));
    listViewSampleList->setAccessibleName(tr("Samples"));
    listViewSampleList->setAccessibleDescription(
        tr("Space or Enter plays the focused sample, Escape stops it, Delete removes it."));
    sampleRows = new SampleTableModel(*document_, listViewSampleList);
    sampleRows->exportForDrag = [this](int row) { return exportForDrag(row); };
    sampleView = new SampleFilterProxy(*sampleRows, listViewSampleList);
    listViewSampleList->setModel(sampleView);
    fitColumns();
    listViewSampleList->header()->setStretchLastSection(false);
    listViewSampleList->header()->setSectionsMovable(false);
    listViewSampleList->setRootIsDecorated(false);
    listViewSampleList->setItemsExpandable(false);
    listViewSampleList->setUniformRowHeights(true);
    listViewSampleList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listViewSampleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    listViewSampleList->setAllColumnsShowFocus(true);
    listViewSampleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewSampleList->setItemDelegate(new GridLineDelegate(listViewSampleList));
    applyListColours();
    listViewSampleList->installEventFilter(this);
    // Rows drag out as WAV files; files dropped in are taken by the filter.
    listViewSampleList->setDragDropMode(QAbstractItemView::DragOnly);
    listViewSampleList->setDragEnabled(true);
    listViewSampleList->setAcceptDrops(true);
    listViewSampleList->viewport()->setAcceptDrops(true);
    listViewSampleList->viewport()->installEventFilter(this);
    listViewSampleList->setContextMenuPolicy(Qt::CustomContextMenu);

    waveformPane = new WaveformView;
    waveformPane->hide();
    waveformPane->setAccessibleName(tr("Waveform"));
    waveformPane->setAccessibleDescription(tr("The focused sample's sound; its value is the playing position."));
    waveformHeight_ = units.y(96);
    waveformPane->playingFrame = [this]() -> std::optional<std::uint64_t> {
        const auto row = document_->current();
        if (!row || document_->player().playingIndex() != row)
            return std::nullopt;
        return document_->player().playingFrame();
    };

    // The list over the waveform pane; the list takes what room the window
    // gains, the pane keeps the height the user gave it.
    listAndWaveform = new QSplitter(Qt::Vertical);
    listAndWaveform->setObjectName(QStringLiteral("listAndWaveform"));
    listAndWaveform->setChildrenCollapsible(false);
    listAndWaveform->setHandleWidth(units.y(4));
    listAndWaveform->addWidget(listViewSampleList);
    listAndWaveform->addWidget(waveformPane);
    listAndWaveform->setStretchFactor(0, 1);
    listAndWaveform->setStretchFactor(1, 0);
    createFindCommands();

    const auto makeButton = [this, &units](const char* name, int width, const QString& toolTip) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(units.x(width), units.y(23));
        button->setIcon(dialogArtwork(QString::fromLatin1(name) + QStringLiteral(".Image")));
        button->setToolTip(toolTip);
        // Icon only: a screen reader would announce a nameless "push button".
        button->setAccessibleName(toolTip);
        // No button answers Enter for the window.
        button->setAutoDefault(false);
        return button;
    };
    buttonPlay = makeButton("buttonPlay", 75, tr("Play Sample"));
    buttonStop = makeButton("buttonStop", 75, tr("Stop Sample"));
    buttonAdd = makeButton("buttonAdd", 23, tr("Add Sample"));
    buttonUP = makeButton("buttonUP", 23, tr("Move Sample Up"));
    buttonDOWN = makeButton("buttonDOWN", 23, tr("Move Sample Down"));
    buttonRemove = makeButton("buttonRemove", 23, tr("Remove Sample"));
    buttonReplaceSample = makeButton("buttonReplaceSample", 23, tr("Replace Sample"));

    // The drawn design (512 x 260 dialog pixels) in layouts: every gap is the
    // difference of two drawn positions, so that the controls sit exactly
    // where they were drawn at that size and keep their edges when it grows.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPushButton* const editButtons[] = {buttonAdd, buttonUP, buttonDOWN, buttonRemove, buttonReplaceSample};
    int above = 24;
    for (int i = 0; i < 5; ++i) {
        const int top = 59 + 29 * i;
        column->addSpacing(units.y(top) - units.y(above) - (i == 0 ? 0 : units.y(23)));
        column->addWidget(editButtons[i]);
        above = top;
    }
    column->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, units.x(512) - units.x(485) - units.x(23), 0);
    middle->setSpacing(units.x(485) - units.x(479));
    // The filter box over the list; the list keeps its drawn size below it.
    auto* listColumn = new QVBoxLayout;
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(units.y(2));
    listColumn->addWidget(filterBox);
    listColumn->addWidget(listAndWaveform, 1);
    middle->addLayout(listColumn, 1);
    middle->addLayout(column);
    // The workspace pane beside the editor, shown once a folder is opened;
    // hidden, it takes no room and every control keeps its drawn place.
    workspacePane = new WorkspacePane;
    workspacePane->setMinimumWidth(units.x(140));
    workspacePane->hide();
    auto* workspaceAndEditor = new QHBoxLayout;
    workspaceAndEditor->setContentsMargins(0, 0, 0, 0);
    workspaceAndEditor->setSpacing(0);
    workspaceAndEditor->addWidget(workspacePane);
    workspaceAndEditor->addLayout(middle, 1);

    auto* playRow = new QHBoxLayout;
    playRow->setContentsMargins(units.x(12), units.y(225) - units.y(24) - units.y(188), 0,
                                units.y(260) - units.y(225) - units.y(23));
    playRow->setSpacing(units.x(93) - units.x(12) - units.x(75));
    playRow->addWidget(buttonPlay);
    playRow->addWidget(buttonStop);
    playRow->addStretch(1);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->setMenuBar(menuStrip1);
    window->addLayout(workspaceAndEditor, 1);
    window->addLayout(playRow);
    window->addWidget(statusLine);
    // Opens at its design size, grown by the filter box and the status bar;
    // below it the button column would overlap.
    const QSize added(0, filterBox->sizeHint().height() + units.y(2) + statusLine->sizeHint().height());
    setMinimumSize(units.size(320, 260) + added);
    resize(units.size(512, 260) + added);

    setTabOrder(filterBox, listViewSampleList);
    setTabOrder(listViewSampleList, waveformPane);
    setTabOrder(waveformPane, buttonPlay);
    setTabOrder(buttonPlay, buttonStop);
    setTabOrder(buttonStop, buttonAdd);
    setTabOrder(buttonAdd, buttonUP);
    setTabOrder(buttonUP, buttonDOWN);
    setTabOrder(buttonDOWN, buttonRemove);
    setTabOrder(buttonRemove, buttonReplaceSample);
    listViewSampleList->setFocus();
    buildContextMenu();
    createPropertyCommands();
    createFileDialogs();
    createWorkspaceCommands();

    connect(buttonPlay, &QPushButton::clicked, this, &SBFManagerDialog::buttonPlay_Click);
    connect(buttonStop, &QPushButton::clicked, this, &SBFManagerDialog::buttonStop_Click);
    connect(buttonAdd, &QPushButton::clicked, this, &SBFManagerDialog::buttonAdd_Click);
    connect(buttonUP, &QPushButton::clicked, this, &SBFManagerDialog::buttonUP_Click);
    connect(buttonDOWN, &QPushButton::clicked, this, &SBFManagerDialog::buttonDOWN_Click);
    connect(buttonRemove, &QPushButton::clicked, this, &SBFManagerDialog::buttonRemove_Click);
    connect(buttonReplaceSample, &QPushButton::clicked, this, &SBFManagerDialog::buttonReplaceSample_Click);
    connect(listViewSampleList, &QAbstractItemView::doubleClicked, this,
            &SBFManagerDialog::listViewSampleList_MouseDoubleClick);
    connect(listViewSampleList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        listContextMenu->popup(listViewSampleList->viewport()->mapToGlobal(at));
    });
    playState_ = new PlayButtonState(
        buttonPlay, [this] { return document_->player().playingPosition().has_value(); }, this);
    connect(waveformPane, &WaveformView::playFromRequested, this, [this](std::uint64_t frame) {
        if (const auto row = document_->current()) {
            document_->player().playSampleFrom(*row, frame);
            waveformPane->followPlayback();
            playState_->watch();
        }
    });
    connect(waveformPane, &WaveformView::playRequested, this, &SBFManagerDialog::playFocused);
    connect(waveformPane, &WaveformView::stopRequested, this, &SBFManagerDialog::buttonStop_Click);
}

void SBFManagerDialog::followDocument()
{
    // The user moves the focus: the document's current sample follows.
    connect(listViewSampleList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = archiveRow(current);
                document_->setCurrent(row >= 0 ? std::optional<std::uint32_t>(row) : std::nullopt);
            });
    // An edit, an undo or a load moves it: the list and the pane follow.
    connect(document_, &ArchiveDocument::currentChanged, this, [this] {
        showCurrentRow();
        syncWaveform();
    });
    connect(document_, &ArchiveDocument::rowsSelected, this, &SBFManagerDialog::selectRows);
    connect(document_, &ArchiveDocument::titleChanged, this, &SBFManagerDialog::updateTitle);
    // The commands follow what the user sees selected, and the rows there are.
    connect(listViewSampleList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SBFManagerDialog::updateActions);
    // Sent last by every edit, once the list has selected the current row again.
    connect(document_, &ArchiveDocument::currentChanged, this, &SBFManagerDialog::updateActions);
    connect(document_, &ArchiveDocument::fileUsed, this,
            [this](const QString& path) { fillRecentMenu(rememberRecentFile(path)); });
    connect(document_, &ArchiveDocument::modifiedChanged, this, &QWidget::setWindowModified);
    connect(document_, &ArchiveDocument::folderChanged, this, [this](const QString& folder) {
        for (QFileDialog* dialog : {openFileDialogSbf, saveFileDialogSbf, saveFileDialogExport, openFileDialogImport,
                                    openFileDialogAudio, folderBrowserDialog})
            dialog->setDirectory(folder);
    });
}

bool SBFManagerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listViewSampleList && event->type() == QEvent::Resize)
        fitColumns();
    if (listViewSampleList != nullptr && watched == listViewSampleList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->source() == nullptr && acceptsDrop(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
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
    if (key.matches(QKeySequence::Save) && !saveToolStripMenuItem->isEnabled()) {
        // The item waits for the File menu to follow the count; the key does not.
        saveToolStripMenuItem_Click();
        return true;
    }
    if (key.keyCombination() == (Qt::CTRL | Qt::SHIFT | Qt::Key_S) && !saveAsToolStripMenuItem->isEnabled()) {
        saveAsToolStripMenuItem_Click();
        return true;
    }
    listViewSampleList_KeyDown(key);
    const char16_t typed = typedCharacter(key);
    if (typed != 0)
        listViewSampleList_KeyPress(typed);
    // Copy is ours alone (the list would copy the label instead). Escape and
    // Enter end here, so that the window neither closes nor looks for a
    // default button; every other key goes on to the list.
    const bool copy = key.key() == Qt::Key_C && key.modifiers().testFlag(Qt::ControlModifier);
    return copy || typed == u'\x1b' || typed == u'\r';
}

void SBFManagerDialog::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Save) && !saveToolStripMenuItem->isEnabled()) {
        event->accept();
        saveToolStripMenuItem_Click();
        return;
    }
    if (event->keyCombination() == (Qt::CTRL | Qt::SHIFT | Qt::Key_S) && !saveAsToolStripMenuItem->isEnabled()) {
        event->accept();
        saveAsToolStripMenuItem_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::vector<std::uint32_t> SBFManagerDialog::selectedRows() const
{
    // From the ranges, not row by row: Ctrl+A on 20,000 rows is one range.
    std::vector<std::uint32_t> rows;
    // Each of the list's rows mapped to its archive row: sorted, a range of
    // the list is no range of the archive.
    for (const QItemSelectionRange& range : listViewSampleList->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(static_cast<std::uint32_t>(archiveRow(sampleView->index(row, 0))));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::optional<std::uint32_t> SBFManagerDialog::selectedRow() const
{
    const auto rows = selectedRows();
    if (rows.size() != 1)
        return std::nullopt;
    return rows.front();
}

void SBFManagerDialog::bindCommands()
{
    using enum EditorCommand;
    const std::pair<QWidget*, EditorCommand> buttons[] = {
        {buttonPlay, Play}, {buttonReplaceSample, Replace}, {buttonAdd, Add},
        {buttonRemove, Remove}, {buttonUP, MoveUp}, {buttonDOWN, MoveDown}};
    for (const auto& [button, command] : buttons)
        commandBindings_.push_back({command, button, nullptr});
    const std::pair<QAction*, EditorCommand> actions[] = {
        {exportToolStripMenuItem, Export},
        {replaceWithAudioToolStripMenuItem, ReplaceWithAudio},
        {setRateToolStripMenuItem, SetRate},
        {propertiesToolStripMenuItem, Properties},
        {importAudioToolStripMenuItem, ImportAudio},
        {exportAllToolStripMenuItem, ExportAll}};
    for (const auto& [action, command] : actions)
        commandBindings_.push_back({command, nullptr, action});
}

void SBFManagerDialog::updateActions()
{
    // Mid-edit the selection is empty for a moment; disabling the button
    // that has the focus then would send the focus, and the current row, to
    // the list's first row. The edit's end brings the update.
    if (document_->isEditing())
        return;
    const std::vector<std::uint32_t> rows = selectedRows();
    const CommandContext context{static_cast<std::uint32_t>(rowCount()), rows, !sampleView->isRearranged()};
    for (const CommandBinding& binding : commandBindings_) {
        const bool enabled = SBFManager::isEnabled(binding.command, context);
        if (binding.widget != nullptr)
            binding.widget->setEnabled(enabled);
        else
            binding.action->setEnabled(enabled);
    }
    updateFindActions();
}

void SBFManagerDialog::selectRow(int row)
{
    // A row the filter hides is not selected: nothing shows selected then.
    listViewSampleList->selectionModel()->setCurrentIndex(
        viewIndex(row), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SBFManagerDialog::selectRows(const std::vector<std::uint32_t>& rows)
{
    // One range per run of the list's rows, set at once: a selection of
    // 1,000 rows is one change, not 1,000. Rows the filter hides are left out.
    std::vector<int> shown;
    shown.reserve(rows.size());
    for (const std::uint32_t row : rows) {
        const QModelIndex index = viewIndex(static_cast<int>(row));
        if (index.isValid())
            shown.push_back(index.row());
    }
    std::sort(shown.begin(), shown.end());
    QItemSelection selection;
    const int lastColumn = sampleView->columnCount() - 1;
    for (std::size_t first = 0; first < shown.size();) {
        std::size_t last = first;
        while (last + 1 < shown.size() && shown[last + 1] == shown[last] + 1)
            ++last;
        selection.append(QItemSelectionRange(sampleView->index(shown[first], 0),
                                             sampleView->index(shown[last], lastColumn)));
        first = last + 1;
    }
    QItemSelectionModel* model = listViewSampleList->selectionModel();
    const auto current = document_->current();
    model->setCurrentIndex(current ? viewIndex(static_cast<int>(*current)) : QModelIndex(),
                           QItemSelectionModel::NoUpdate);
    // Cleared first: the model compares an old and a new selection range by
    // range, which for 1,000 runs on each side costs a million comparisons.
    if (model->hasSelection())
        model->clearSelection();
    model->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int SBFManagerDialog::rowCount() const
{
    return static_cast<int>(document_->sampleCount());
}

} // namespace SBFManager
