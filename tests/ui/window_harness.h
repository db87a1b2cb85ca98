#pragma once
// A main window shown offscreen, whose prompts are answered by the test
// through a script: each file dialog takes the next queued answer, and every
// message text is recorded.
#include "sbf_manager_dialog.h"
#include "sbffile.h"
#include "scripted_prompts.h"
#include "ui_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTreeView;
class QUndoStack;

namespace SBFManager {
class WaveformView;
}

// The window's icon buttons by object name, with the text each carries
// both as its tool tip and as its name for screen readers.
struct IconButton {
    const char* objectName;
    const char* text;
};
inline constexpr IconButton kIconButtons[] = {
    {"buttonPlay", "Play Sample"},         {"buttonStop", "Stop Sample"},
    {"buttonAdd", "Add Sample"},           {"buttonUP", "Move Sample Up"},
    {"buttonDOWN", "Move Sample Down"},    {"buttonRemove", "Remove Sample"},
    {"buttonReplaceSample", "Replace Sample"},
};

class WindowHarness {
public:
    // Fresh: the window starts from no remembered settings; Kept: from what
    // the windows before it in this test left.
    enum class Settings { Fresh, Kept };
    explicit WindowHarness(Settings settings = Settings::Fresh);
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    SBFManager::SBFManagerDialog& window() { return *window_; }
    // The title as the desktop shows it: the modified mark as an asterisk.
    QString shownTitle() const;
    // The title's text without the modified mark.
    QString titleText() const;
    QTreeView& list() const;
    sbf::sbffile& model();
    ScriptedPrompts& prompts() { return *prompts_; }
    QUndoStack& undoStack();

    // The window's controls, found by their object names.
    QPushButton* button(const char* name) const;
    QAction* action(const char* name) const;
    QMenu* menu(const char* name) const;
    QMenuBar* menuBar() const;
    SBFManager::WaveformView* pane() const;
    QFileDialog* fileDialog(const char* name) const;

    QString path(const QString& name) const { return folder_.filePath(name); }
    // Writes bytes under name in the test's folder and returns the full path.
    QString file(const QString& name, const fixture::Bytes& bytes);

    // The next file dialog returns this path; nullopt cancels it.
    void answer(std::optional<QString> path);
    // The next file dialog confirms the name it proposes, in the test's folder.
    void acceptProposedName();

    // Opens an archive through File, Open.
    void open(const QString& name, const fixture::Bytes& bytes);

    // A user's click on a button.
    void click(QPushButton* button);
    // Opens the File menu with the mouse and closes it again.
    void showFileMenu();
    void focusRow(int row);
    // Index of the focused row, -1 for none; index of the one selected row, -1 for none.
    int focusedRow() const;
    int selectedRow() const;

private:
    QTemporaryDir folder_;
    ScriptedPrompts* prompts_;
    std::unique_ptr<SBFManager::SBFManagerDialog> window_;

public:
    // The script's records and answers (see ScriptedPrompts).
    QStringList& messages;
    // "Save changes to ..." and yes/no questions asked; the queued answers to
    // the first (QMessageBox::Save, Discard or Cancel; Cancel when none is
    // queued); the answer to each of the others (the save over a changed file).
    QStringList& questions;
    std::deque<int>& questionAnswers;
    bool& questionAnswer;
    QStringList& dialogsShown;
    int& unansweredDialogs;
};
