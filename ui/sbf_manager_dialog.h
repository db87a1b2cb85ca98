#pragma once
// The main window: the sample list, its menus and buttons, and every command
// of the editor.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
}

namespace SBFManager {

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
    QFileDialog* folderBrowserDialog = nullptr;

    // Test seam: called with the progress dialog of Export All each time it
    // is brought up to date, so a test can press its Cancel button.
    std::function<void(QProgressDialog&)> watchProgress;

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

    // Sample editing.
    void buttonAdd_Click();
    void buttonUP_Click();
    void buttonDOWN_Click();
    void buttonRemove_Click();
    void buttonReplaceSample_Click();

    // The focused row's index, or nullopt when no row has the focus mark.
    std::optional<std::uint32_t> focusedRow() const;
    void selectRow(int row);
    QTreeWidgetItem* buildRow(std::uint32_t index) const;
    void clearRows();
    void showImportError(std::int32_t result);

    std::optional<QString> askForFile(QFileDialog& dialog);
    void showError(const QString& text);
};

} // namespace SBFManager
