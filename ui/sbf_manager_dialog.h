#pragma once
// The main window: the sample list, its menus and buttons, and every command
// of the editor.
#include "file_stamp.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QFileDialog;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QProgressDialog;
class QMimeData;
class QPushButton;
class QTreeView;
class QUndoStack;

namespace sbf {
class SbfArchive;
class sbffile;
namespace convert {
struct ConvertOptions;
}
}

namespace SBFManager {

class AudioImportDialog;
class SampleTableModel;
class WaveformView;

class SBFManagerDialog : public QDialog {
    Q_OBJECT

public:
    explicit SBFManagerDialog(QWidget* parent = nullptr);
    ~SBFManagerDialog() override;

    // One archive model for the program. The window's constructor creates it;
    // it outlives the window and is released by winMain at the end of the run.
    static std::unique_ptr<sbf::sbffile> sbfFile;

    // Rebuilds every row from the model and selects the first one.
    void displaySamples();
    // Rewrites the Offset cell of every row from the model.
    void getOffsets();

    // Test seams. When set, a test answers instead of the user: the first gets
    // the prepared dialog and returns the chosen path (nullopt for Cancel), the
    // second receives each message text. Unset, the real dialogs run.
    std::function<std::optional<QString>(QFileDialog&)> answerFileDialog;
    std::function<void(const QString&)> answerMessage;
    // The same for Import Audio and Replace with Audio: the chosen files
    // (nullopt for Cancel); whether the options dialog is accepted, after
    // setting its choices; and each progress step, where a test may cancel.
    std::function<std::optional<QStringList>(QFileDialog&)> answerAudioFiles;
    std::function<bool(AudioImportDialog&)> answerAudioOptions;
    std::function<void(QProgressDialog&)> watchAudioProgress;
    // Receives each yes/no question and returns the answer.
    std::function<bool(const QString&)> answerQuestion;
    // Answers "Save changes to NAME before closing?" with Save, Discard or Cancel.
    std::function<int(const QString&)> answerSaveQuestion;

    // Opens an archive as Open does, without the dialog: the command line and
    // a dropped .sbf file. Asks first about unsaved changes; false if the
    // user cancelled or the file did not load.
    bool openArchive(const QString& path);
    // Adds the files after the given row (-1: at the end) as one edit,
    // reporting the refused ones in one message.
    void addFiles(const QStringList& paths, int afterRow);
    // Asks about unsaved changes; true when the caller may go on.
    bool maybeSaveChanges();

    QMenuBar* menuStrip1 = nullptr;
    QMenu* fileToolStripMenuItem = nullptr;
    QAction* newToolStripMenuItem = nullptr;
    QAction* openToolStripMenuItem = nullptr;
    QAction* saveToolStripMenuItem = nullptr;
    QAction* exportAllToolStripMenuItem = nullptr;
    QAction* rebuildFromFolderToolStripMenuItem = nullptr;
    QAction* exitToolStripMenuItem = nullptr;
    QMenu* actionsToolStripMenuItem = nullptr;
    QAction* exportToolStripMenuItem = nullptr;
    QAction* importAudioToolStripMenuItem = nullptr;
    QAction* replaceWithAudioToolStripMenuItem = nullptr;
    QMenu* helpToolStripMenuItem = nullptr;
    QAction* aboutToolStripMenuItem = nullptr;
    QMenu* editToolStripMenuItem = nullptr;
    QAction* undoToolStripMenuItem = nullptr;
    QAction* redoToolStripMenuItem = nullptr;
    QMenu* viewToolStripMenuItem = nullptr;
    QAction* waveformToolStripMenuItem = nullptr;
    QAction* removeShortcutAction = nullptr;
    QMenu* listContextMenu = nullptr;

    QTreeView* listViewSampleList = nullptr;
    SampleTableModel* sampleRows = nullptr;
    WaveformView* waveformPane = nullptr;
    // Every edit is one step; its clean state is the saved state.
    QUndoStack* undoStack = nullptr;
    QPushButton* buttonPlay = nullptr;
    QPushButton* buttonStop = nullptr;
    QPushButton* buttonAdd = nullptr;
    QPushButton* buttonUP = nullptr;
    QPushButton* buttonDOWN = nullptr;
    QPushButton* buttonRemove = nullptr;
    QPushButton* buttonReplaceSample = nullptr;

    // Kept for the window's life so that each reopens on its last name and folder.
    QFileDialog* openFileDialogSbf = nullptr;
    QFileDialog* saveFileDialogSbf = nullptr;
    QFileDialog* saveFileDialogExport = nullptr;
    QFileDialog* openFileDialogImport = nullptr;
    QFileDialog* openFileDialogAudio = nullptr;
    QFileDialog* folderBrowserDialog = nullptr;

    // Test seam: called with the progress dialog of Export All each time it
    // is brought up to date, so a test can press its Cancel button.
    std::function<void(QProgressDialog&)> watchProgress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void InitializeComponent();
    void buildMenus();
    void buildContextMenu();
    // Places every control for the window's size: the list takes the space,
    // the buttons keep their column and row.
    void layoutControls();
    void showWaveform(bool shown);
    void applyListColours();
    void copyOffset();

    // Unsaved changes: the window's modified flag shows as the title's mark
    // and follows the undo stack's clean state. After New or Open the stack
    // starts afresh.
    void markSaved(const QString& path);
    void startAfresh(const QString& path);
    // Undo steps for the edits that insert rows (Add, drops) and move them.
    void pushAddStep(std::uint32_t index, std::uint32_t count, std::vector<std::uint32_t> labelsBefore,
                     std::optional<std::uint32_t> focusedBefore);
    // The new sample already sits after the one at index, which it replaces.
    void pushReplaceStep(std::uint32_t index);
    void pushMoveStep(int from, int to);
    // The rebuilt archive takes the shown one's place; undo trades them back.
    void pushRebuildStep(std::shared_ptr<sbf::SbfArchive> rebuilt, const QString& title);
    void setTitle(const QString& title);
    bool saveTo(const QString& path);

    // Drops on the list and the window.
    bool acceptsDrop(const QMimeData* mime) const;
    bool handleDrop(const QMimeData* mime, const QPoint& listPosition, bool onList);
    QString exportForDrag(int row);
    // The sample's WAV file written in place of path; false on any failure.
    bool writeSampleFile(std::uint32_t index, const QString& path) const;

    // File menu, Actions and Help menus, playback and clipboard.
    void fileToolStripMenuItem_MouseDown();
    void newToolStripMenuItem_Click();
    void openToolStripMenuItem_Click();
    void saveToolStripMenuItem_Click();
    void exitToolStripMenuItem_Click();
    void exportToolStripMenuItem_Click();
    // Unpacking into a folder and rebuilding from one (folder_commands.cpp).
    void exportAllToolStripMenuItem_Click();
    void rebuildFromFolderToolStripMenuItem_Click();
    void createFolderCommands();
    void aboutToolStripMenuItem_Click();
    void buttonPlay_Click();
    void buttonStop_Click();
    void listViewSampleList_MouseDoubleClick();
    void listViewSampleList_KeyPress(char16_t keyChar);
    void listViewSampleList_KeyDown(const QKeyEvent& event);
    void playFocused();
    // Open without the question: loads, rebuilds and titles, or reports.
    bool loadArchive(const QString& path);

    // Sample editing.
    void buttonAdd_Click();
    void buttonUP_Click();
    void buttonDOWN_Click();
    void buttonRemove_Click();
    void buttonReplaceSample_Click();

    // Any sound file, converted on the way in.
    void importAudioToolStripMenuItem_Click();
    void replaceWithAudioToolStripMenuItem_Click();
    QFileDialog* makeAudioFileDialog();
    std::optional<QStringList> askForAudioFiles(bool several);
    std::optional<sbf::convert::ConvertOptions> askForConversion(bool replacing, std::optional<std::uint32_t> focused);
    bool convertInto(const QStringList& paths, std::uint32_t index, bool replacing,
                     const sbf::convert::ConvertOptions& options);

    // The focused row's index, or nullopt when no row has the focus mark.
    std::optional<std::uint32_t> focusedRow() const;
    void selectRow(int row);
    void clearRows();
    int rowCount() const;
    void syncWaveform();
    void showImportError(std::int32_t result);

    std::optional<QString> askForFile(QFileDialog& dialog);
    // Runs a file dialog and leaves nothing of it holding the mouse or keys.
    int runFileDialog(QFileDialog& dialog);
    void showError(const QString& text);
    bool askYesNo(const QString& text);

    // The archive file as it was when opened or last saved, so that a save
    // over it can tell that another program changed it meanwhile.
    void rememberDiskState(const std::string& path);
    bool mayOverwrite(const std::string& path);
    std::string stampedPath;
    std::optional<sbf::FileStamp> diskStamp;

    // The name the unsaved-changes question gives: the file opened or saved last.
    QString documentName_;
    int waveformHeight_ = 0;
};

} // namespace SBFManager
