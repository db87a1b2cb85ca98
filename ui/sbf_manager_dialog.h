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

class QAction;
class QFileDialog;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QProgressDialog;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sbf {
class sbffile;
namespace convert {
struct ConvertOptions;
}
}

namespace SBFManager {

class AudioImportDialog;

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

    QMenuBar* menuStrip1 = nullptr;
    QMenu* fileToolStripMenuItem = nullptr;
    QAction* newToolStripMenuItem = nullptr;
    QAction* openToolStripMenuItem = nullptr;
    QAction* saveToolStripMenuItem = nullptr;
    QAction* exitToolStripMenuItem = nullptr;
    QMenu* actionsToolStripMenuItem = nullptr;
    QAction* exportToolStripMenuItem = nullptr;
    QAction* importAudioToolStripMenuItem = nullptr;
    QAction* replaceWithAudioToolStripMenuItem = nullptr;
    QMenu* helpToolStripMenuItem = nullptr;
    QAction* aboutToolStripMenuItem = nullptr;

    QTreeWidget* listViewSampleList = nullptr;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InitializeComponent();

    // File menu, Actions and Help menus, playback and clipboard.
    void fileToolStripMenuItem_MouseDown();
    void newToolStripMenuItem_Click();
    void openToolStripMenuItem_Click();
    void saveToolStripMenuItem_Click();
    void exitToolStripMenuItem_Click();
    void exportToolStripMenuItem_Click();
    void aboutToolStripMenuItem_Click();
    void buttonPlay_Click();
    void buttonStop_Click();
    void listViewSampleList_MouseDoubleClick();
    void listViewSampleList_KeyPress(char16_t keyChar);
    void listViewSampleList_KeyDown(const QKeyEvent& event);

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
    QTreeWidgetItem* buildRow(std::uint32_t index) const;
    void clearRows();
    void showImportError(std::int32_t result);

    std::optional<QString> askForFile(QFileDialog& dialog);
    void showError(const QString& text);
    bool askYesNo(const QString& text);

    // The archive file as it was when opened or last saved, so that a save
    // over it can tell that another program changed it meanwhile.
    void rememberDiskState(const std::string& path);
    bool mayOverwrite(const std::string& path);
    std::string stampedPath;
    std::optional<sbf::FileStamp> diskStamp;
};

} // namespace SBFManager
