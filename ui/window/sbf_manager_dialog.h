#pragma once
// The main window: it shows one archive document, the sample list, its menus
// and buttons, and runs every command of the editor against the document,
// asking the user through its prompts.
#include "editor_commands.h"
#include "prompts.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QFileDialog;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMenuBar;
class QMimeData;
class QPushButton;
class QSplitter;
class QTreeView;

namespace sbf {
class SbfArchive;
struct FolderResult;
}

namespace sbf::convert {
struct ConvertOptions;
}

namespace SBFManager {

class ArchiveDocument;
class FilterBox;
class PlayButtonState;
class PropertiesPane;
class RecoveryKeeper;
class SampleFilterProxy;
class SampleMeasures;
class SampleTableModel;
class StatusLine;
class WaveformView;
class WorkspacePane;
class FolderSearchDialog;
class DuplicatesDialog;
class CompareDialog;

class SBFManagerDialog : public QDialog {
    Q_OBJECT

public:
    // Without prompts the window asks through real dialogs.
    explicit SBFManagerDialog(std::unique_ptr<Prompts> prompts = nullptr, QWidget* parent = nullptr);
    ~SBFManagerDialog() override;

    ArchiveDocument& document() { return *document_; }
    Prompts& prompts() { return *prompts_; }
    RecoveryKeeper& recovery() { return *recovery_; }

    // Opens an archive as Open does, without the dialog: the command line and
    // a dropped .sbf file. Asks first about unsaved changes; false if the
    // user cancelled or the file did not load.
    bool openArchive(const QString& path);
    // Shows the folder's archives in the workspace pane, indexing it in the
    // background: File > Open Folder and "sbfmanager FOLDER".
    void openFolder(const QString& folder);
    WorkspacePane& workspace() { return *workspacePane; }
    // Opens an archive of the folder and selects a sample in it; false when
    // the user cancelled or it did not load.
    bool openSampleInArchive(const QString& path, std::uint32_t index);
    // Plays a sample of the folder from its archive, open or not.
    void playSampleInArchive(const QString& path, std::uint32_t index);
    // Adds the files after the given row (-1: at the end) as one edit,
    // reporting the refused ones in one message.
    void addFiles(const QStringList& paths, int afterRow);
    // Asks about unsaved changes; true when the caller may go on.
    bool maybeSaveChanges();
    // The session ends (a signal, logging out): unsaved edits go into the
    // recovery copy, and the window then closes without a question. Should
    // the copy fail, closing asks as it always does.
    void endSession();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction (sbf_manager_dialog.cpp, window_menus.cpp).
    void InitializeComponent();
    void buildMenus();
    void buildContextMenu();
    void createFileDialogs();
    void createFolderCommands();
    // Open Folder, the workspace pane's wiring, the folder's search and
    // duplicates (workspace_commands.cpp).
    void createWorkspaceCommands();
    void openFolderToolStripMenuItem_Click();
    void searchFolderToolStripMenuItem_Click();
    void findDuplicatesToolStripMenuItem_Click();
    void compareToolStripMenuItem_Click();
    void followDocument();
    // Each button and action that starts an editor command, enabled by its rule.
    void bindCommands();

    // The property columns, which are shown, and the Properties pane
    // (property_commands.cpp).
    void createPropertyCommands();
    void propertiesToolStripMenuItem_Click();
    void showListColumn(int column, bool shown);
    // The column choices' checks and what is measured follow the columns shown.
    void followShownColumns();

    // Looks (window_looks.cpp): the waveform pane, column widths, colours.
    void showWaveform(bool shown);
    void fitColumns();
    void applyListColours();
    void syncWaveform();
    void showCurrentRow();
    void updateTitle();

    // Remembered between runs (window_settings.cpp).
    void restoreSettings();
    void saveSettings() const;
    void rememberDialogFolders();
    void fillRecentMenu(const QStringList& files);
    void openRecentFile(const QString& path);

    // Drops on the list and the window (drag_drop.cpp).
    bool acceptsDrop(const QMimeData* mime) const;
    bool handleDrop(const QMimeData* mime, const QPoint& listPosition, bool onList);
    QString exportForDrag(int row);
    // Writes the files of a drag out, showing progress; false when the user
    // cancelled or a file failed, and then none is left.
    bool writeDragFiles(const std::vector<std::uint32_t>& rows);
    // The sample's WAV file written in place of path; false on any failure.
    bool writeSampleFile(std::uint32_t index, const QString& path);

    // File menu, Actions and Help menus, playback and clipboard (file_commands.cpp).
    void fileToolStripMenuItem_MouseDown();
    void newToolStripMenuItem_Click();
    void openToolStripMenuItem_Click();
    void saveToolStripMenuItem_Click();
    void saveAsToolStripMenuItem_Click();
    void exitToolStripMenuItem_Click();
    void exportToolStripMenuItem_Click();
    void aboutToolStripMenuItem_Click();
    void buttonPlay_Click();
    void buttonStop_Click();
    void listViewSampleList_MouseDoubleClick();
    void listViewSampleList_KeyPress(char16_t keyChar);
    void listViewSampleList_KeyDown(const QKeyEvent& event);
    void playFocused();
    void copyOffset();
    // Saves to the file opened or saved last, asking for a name when there
    // is none; false when nothing was saved.
    bool save();
    // Asks for a file name and saves there; false when nothing was saved.
    bool saveAs();
    // Saves to path, the result shown in the status bar; false on failure.
    bool saveTo(const QString& path);

    // Unpacking into a folder and rebuilding from one (folder_commands.cpp).
    void exportAllToolStripMenuItem_Click();
    void rebuildFromFolderToolStripMenuItem_Click();

    // Mod patches made from the edits and applied (patch_commands.cpp).
    void createPatchCommands();
    void createPatchToolStripMenuItem_Click();
    void applyPatchesToolStripMenuItem_Click();

    // Finding one's way in a long list: the filter box, sorting, Go to
    // Sample and the status bar (find_commands.cpp).
    void createFindCommands();
    void applyFilter();
    void goToSampleToolStripMenuItem_Click();
    void fileOrderToolStripMenuItem_Click();
    void updateFindActions();
    // The list's index of an archive row (invalid when the filter hides
    // it), and the archive row of one of the list's indexes.
    QModelIndex viewIndex(int row) const;
    int archiveRow(const QModelIndex& viewIndex) const;
    void showResult(const QString& text);

    // Sample editing (edit_commands.cpp).
    void buttonAdd_Click();
    void buttonUP_Click();
    void buttonDOWN_Click();
    void buttonRemove_Click();
    void buttonReplaceSample_Click();
    // Several selected rows' samples into a folder, named by their labels (export_rows.cpp).
    void exportRowsToFolder(const std::vector<std::uint32_t>& rows);
    void showImportError(std::int32_t result);

    // Any sound file, converted on the way in (audio_import_commands.cpp).
    void importAudioToolStripMenuItem_Click();
    void replaceWithAudioToolStripMenuItem_Click();
    // The rate a sample plays at, without resampling (rate_commands.cpp).
    void setRateToolStripMenuItem_Click();
    std::optional<QStringList> askForAudioFiles(bool several);
    std::optional<sbf::convert::ConvertOptions> askForConversion(bool replacing, std::optional<std::uint32_t> focused);
    bool convertInto(const QStringList& paths, sbf::SbfArchive& staging, const QString& title,
                     const sbf::convert::ConvertOptions& options);

    // Files refused for their format, converted when the user agrees
    // (conversion_offer.cpp). offerConversion names them and asks; the others
    // ask for the choices, convert, and push the step; false when nothing changed.
    bool offerConversion(const QStringList& refused);
    bool addConverted(const QStringList& paths, std::uint32_t index);
    bool replaceConverted(const QString& path, std::uint32_t row);
    sbf::FolderResult packConverted(const QString& folder, sbf::SbfArchive& into);
    static QString folderFailureText(const sbf::FolderResult& result);

    // The rows the user sees selected, in file order. Every command acts on
    // these, never on the focus outline alone.
    std::vector<std::uint32_t> selectedRows() const;
    // The row a one-row command acts on: the selection when it is one row.
    std::optional<std::uint32_t> selectedRow() const;
    // Enables each command and button only where it can act.
    void updateActions();
    int rowCount() const;
    void selectRow(int row);
    // Selects exactly these rows (ascending), the document's current one focused.
    void selectRows(const std::vector<std::uint32_t>& rows);

    std::unique_ptr<Prompts> prompts_;
    ArchiveDocument* document_ = nullptr;
    RecoveryKeeper* recovery_ = nullptr;
    // One of widget or action starts command.
    struct CommandBinding {
        EditorCommand command;
        QWidget* widget = nullptr;
        QAction* action = nullptr;
    };
    std::vector<CommandBinding> commandBindings_;
    // Set once the session's end has put the edits in the recovery copy;
    // the next edit clears it.
    bool editsKeptForRecovery_ = false;

    QMenuBar* menuStrip1 = nullptr;
    QMenu* fileToolStripMenuItem = nullptr;
    QAction* newToolStripMenuItem = nullptr;
    QAction* openToolStripMenuItem = nullptr;
    QAction* saveToolStripMenuItem = nullptr;
    QAction* saveAsToolStripMenuItem = nullptr;
    QMenu* openRecentToolStripMenuItem = nullptr;
    QAction* exportAllToolStripMenuItem = nullptr;
    QAction* rebuildFromFolderToolStripMenuItem = nullptr;
    QAction* createPatchToolStripMenuItem = nullptr;
    QAction* applyPatchesToolStripMenuItem = nullptr;
    QAction* exitToolStripMenuItem = nullptr;
    QMenu* actionsToolStripMenuItem = nullptr;
    QAction* exportToolStripMenuItem = nullptr;
    QAction* importAudioToolStripMenuItem = nullptr;
    QAction* replaceWithAudioToolStripMenuItem = nullptr;
    QAction* setRateToolStripMenuItem = nullptr;
    QMenu* helpToolStripMenuItem = nullptr;
    QAction* aboutToolStripMenuItem = nullptr;
    QMenu* editToolStripMenuItem = nullptr;
    QAction* undoToolStripMenuItem = nullptr;
    QAction* redoToolStripMenuItem = nullptr;
    QMenu* viewToolStripMenuItem = nullptr;
    QAction* waveformToolStripMenuItem = nullptr;
    QAction* fileOrderToolStripMenuItem = nullptr;
    QAction* filterToolStripMenuItem = nullptr;
    QAction* goToSampleToolStripMenuItem = nullptr;
    QMenu* listContextMenu = nullptr;
    QMenu* columnsToolStripMenuItem = nullptr;
    QAction* propertiesToolStripMenuItem = nullptr;

    QSplitter* listAndWaveform = nullptr;
    WorkspacePane* workspacePane = nullptr;
    QMenu* toolsToolStripMenuItem = nullptr;
    QAction* openFolderToolStripMenuItem = nullptr;
    QAction* searchFolderToolStripMenuItem = nullptr;
    QAction* findDuplicatesToolStripMenuItem = nullptr;
    QAction* compareToolStripMenuItem = nullptr;
    FolderSearchDialog* searchDialog_ = nullptr;
    DuplicatesDialog* duplicatesDialog_ = nullptr;
    CompareDialog* compareDialog_ = nullptr;
    QTreeView* listViewSampleList = nullptr;
    SampleTableModel* sampleRows = nullptr;
    // What the list shows of sampleRows: filtered and sorted.
    SampleFilterProxy* sampleView = nullptr;
    FilterBox* filterBox = nullptr;
    StatusLine* statusLine = nullptr;
    WaveformView* waveformPane = nullptr;
    SampleMeasures* sampleMeasures = nullptr;
    PropertiesPane* propertiesPane = nullptr;
    QPushButton* buttonPlay = nullptr;
    QPushButton* buttonStop = nullptr;
    QPushButton* buttonAdd = nullptr;
    QPushButton* buttonUP = nullptr;
    QPushButton* buttonDOWN = nullptr;
    QPushButton* buttonRemove = nullptr;
    QPushButton* buttonReplaceSample = nullptr;

    // Kept for the window's life so that each reopens on its last name; each
    // starts in the folder of the archive opened or saved last.
    QFileDialog* openFileDialogSbf = nullptr;
    QFileDialog* saveFileDialogSbf = nullptr;
    QFileDialog* saveFileDialogExport = nullptr;
    QFileDialog* openFileDialogImport = nullptr;
    QFileDialog* openFileDialogAudio = nullptr;
    QFileDialog* folderBrowserDialog = nullptr;
    QFileDialog* saveFileDialogPatch = nullptr;
    QFileDialog* openFileDialogPatches = nullptr;
    QFileDialog* openFileDialogPatchBase = nullptr;

    // The pane's height while it is hidden or waits for the window to grow.
    int waveformHeight_ = 0;
    bool paneWaitsForRoom_ = false;
    PlayButtonState* playState_ = nullptr;
    // The files written for the drag starting now, by row, until it has them.
    std::map<int, QString> dragFiles_;
    bool writingDragFiles_ = false;
    unsigned dragFilesRound_ = 0;
};

} // namespace SBFManager
