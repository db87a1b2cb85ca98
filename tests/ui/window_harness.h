#pragma once
// A main window shown offscreen, whose file dialogs and message boxes are
// answered by the test: each dialog takes the next queued answer, and every
// message text is recorded.
#include "sbf_manager_dialog.h"
#include "ui_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>

class QPushButton;
class QTreeView;

class WindowHarness {
public:
    WindowHarness();
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    SBFManager::SBFManagerDialog& window() { return *window_; }
    // The title as the desktop shows it: the modified mark as an asterisk.
    QString shownTitle() const;
    // The title's text without the modified mark.
    QString titleText() const;
    QTreeView& list() { return *window_->listViewSampleList; }
    sbf::sbffile& model() { return *SBFManager::SBFManagerDialog::sbfFile; }

    QString path(const QString& name) const { return folder_.filePath(name); }
    // Writes bytes under name in the test's folder and returns the full path.
    QString file(const QString& name, const fixture::Bytes& bytes);

    // The next file dialog returns this path; nullopt cancels it.
    void answer(std::optional<QString> path);
    // The next file dialog confirms the name it proposes, in the test's folder.
    void acceptProposedName() { acceptProposal_ = true; }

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

    QStringList messages;
    // "Save changes to ..." questions asked, and the queued answers to them
    // (QMessageBox::Save, Discard or Cancel; Cancel when none is queued).
    QStringList questions;
    // Answer to each other yes/no question (the save-over-a-changed-file one).
    bool questionAnswer = false;
    std::deque<int> questionAnswers;
    // Object names of the file dialogs shown, in order.
    QStringList dialogsShown;
    int unansweredDialogs = 0;

private:
    QTemporaryDir folder_;
    std::unique_ptr<SBFManager::SBFManagerDialog> window_;
    std::deque<QString> answers_; // a null string cancels
    bool acceptProposal_ = false;
};
