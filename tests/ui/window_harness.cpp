#include "window_harness.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QMessageBox>
#include <QTreeView>

WindowHarness::WindowHarness() : window_(std::make_unique<SBFManager::SBFManagerDialog>())
{
    window_->answerFileDialog = [this](QFileDialog& dialog) -> std::optional<QString> {
        dialogsShown.append(dialog.objectName());
        if (acceptProposal_) {
            acceptProposal_ = false;
            dialog.setDirectory(folder_.path());
            return dialog.selectedFiles().value(0);
        }
        if (answers_.empty()) {
            ++unansweredDialogs;
            return std::nullopt;
        }
        const QString next = answers_.front();
        answers_.pop_front();
        if (next.isNull())
            return std::nullopt;
        return next;
    };
    window_->answerMessage = [this](const QString& text) { messages.append(text); };
    window_->answerQuestion = [this](const QString& text) {
        questions.append(text);
        return questionAnswer;
    };
    window_->answerSaveQuestion = [this](const QString& text) {
        questions.append(text);
        if (questionAnswers.empty())
            return static_cast<int>(QMessageBox::Cancel);
        const int next = questionAnswers.front();
        questionAnswers.pop_front();
        return next;
    };
    window_->show();
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get()))
        qWarning("the main window did not become active");
}

WindowHarness::~WindowHarness()
{
    // A test that leaves edits unsaved must not be asked about them here.
    window_->setWindowModified(false);
}

QString WindowHarness::titleText() const
{
    QString title = window_->windowTitle();
    return title.remove(QStringLiteral("[*]"));
}

QString WindowHarness::shownTitle() const
{
    QString title = window_->windowTitle();
    return title.replace(QStringLiteral("[*]"), window_->isWindowModified() ? QStringLiteral("*") : QString());
}

QString WindowHarness::file(const QString& name, const fixture::Bytes& bytes)
{
    const QString full = path(name);
    if (!fixture::writeFile(full, bytes))
        qWarning("cannot write %s", qPrintable(full));
    return full;
}

void WindowHarness::answer(std::optional<QString> path)
{
    answers_.push_back(path.value_or(QString()));
}

void WindowHarness::open(const QString& name, const fixture::Bytes& bytes)
{
    answer(file(name, bytes));
    window_->openToolStripMenuItem->trigger();
}

void WindowHarness::click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowHarness::showFileMenu()
{
    QMenuBar* bar = window_->menuStrip1;
    QMenu* menu = window_->fileToolStripMenuItem;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        qWarning("the File menu did not open");
    menu->close();
}

void WindowHarness::focusRow(int row)
{
    QTreeView& view = list();
    const QRect cell = view.visualRect(view.model()->index(row, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
}

int WindowHarness::focusedRow() const
{
    const QTreeView& view = *window_->listViewSampleList;
    return view.currentIndex().isValid() ? view.currentIndex().row() : -1;
}

int WindowHarness::selectedRow() const
{
    const QTreeView& view = *window_->listViewSampleList;
    const auto selected = view.selectionModel()->selectedRows();
    return selected.size() == 1 ? selected.front().row() : -1;
}
