/*
 * Drives the main window for the UI tests. It builds the window with scripted prompts in place of
 * real dialogs, and points settings at a temporary folder of the tests' own. Tests queue prompt
 * answers, then trigger actions or click widgets found by their object names, and the window reads
 * those answers in order. For example, open writes the fixture file, queues its path and triggers
 * Open. Clearing the undo stack on destruction keeps a test's unsaved edits from raising a prompt.
 */
#include "window_harness.h"

#include "archive_document.h"
#include "editor_settings.h"
#include "waveform_view.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QMessageBox>
#include <QTreeView>
#include <QUndoStack>

namespace {

// Every window starts from no remembered settings, kept in a folder of the
// test's own rather than the user's.
ScriptedPrompts* withSettings(ScriptedPrompts* prompts, WindowHarness::Settings settings)
{
    // Both statics are made once for the whole process, so the config variable points at this
    // folder before the first window reads its settings. Each later harness shares the same
    // folder.
    static QTemporaryDir config;
    static const bool pointed = qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    Q_UNUSED(pointed);
    if (settings == WindowHarness::Settings::Fresh)
        SBFManager::EditorSettings().clear();
    // This returns prompts unchanged, so the call can sit in the member initialiser list and take
    // effect as prompts_ is set.
    return prompts;
}

} // namespace

WindowHarness::WindowHarness(Settings settings)
    : prompts_(withSettings(new ScriptedPrompts, settings)),
      window_(std::make_unique<SBFManager::SBFManagerDialog>(std::unique_ptr<SBFManager::Prompts>(prompts_))),
      messages(prompts_->messages), questions(prompts_->questions), questionAnswers(prompts_->saveAnswers),
      questionAnswer(prompts_->questionAnswer), dialogsShown(prompts_->dialogsShown),
      unansweredDialogs(prompts_->unansweredDialogs)
{
    prompts_->owner = window_.get();
    window_->show();
    window_->activateWindow();
    // A window that never becomes active only raises a warning, and the test goes on.
    if (!QTest::qWaitForWindowActive(window_.get()))
        qWarning("the main window did not become active");
}

WindowHarness::~WindowHarness()
{
    // A test that leaves edits unsaved must not be asked about them here.
    undoStack().clear();
}

QTreeView& WindowHarness::list() const
{
    return *window_->findChild<QTreeView*>(QStringLiteral("listViewSampleList"));
}

sbf::sbffile& WindowHarness::model()
{
    return window_->document().player();
}

QUndoStack& WindowHarness::undoStack()
{
    return *window_->document().undoStack();
}

QPushButton* WindowHarness::button(const char* name) const
{
    return window_->findChild<QPushButton*>(QLatin1String(name));
}

QAction* WindowHarness::action(const char* name) const
{
    return window_->findChild<QAction*>(QLatin1String(name));
}

QMenu* WindowHarness::menu(const char* name) const
{
    return window_->findChild<QMenu*>(QLatin1String(name));
}

QMenuBar* WindowHarness::menuBar() const
{
    return window_->findChild<QMenuBar*>(QStringLiteral("menuStrip1"));
}

SBFManager::WaveformView* WindowHarness::pane() const
{
    return window_->findChild<SBFManager::WaveformView*>(QStringLiteral("waveformPane"));
}

QFileDialog* WindowHarness::fileDialog(const char* name) const
{
    return window_->findChild<QFileDialog*>(QLatin1String(name));
}

void WindowHarness::acceptProposedName()
{
    prompts_->acceptProposal = true;
    prompts_->proposalFolder = folder_.path();
}

QString WindowHarness::titleText() const
{
    QString title = window_->windowTitle();
    return title.remove(QStringLiteral("[*]"));
}

QString WindowHarness::shownTitle() const
{
    QString title = window_->windowTitle();
    // The title's [*] marker becomes an asterisk when the window is modified, and nothing
    // otherwise.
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
    // No path queues an empty string as the answer.
    prompts_->answers.push_back(path.value_or(QString()));
}

void WindowHarness::open(const QString& name, const fixture::Bytes& bytes)
{
    answer(file(name, bytes));
    action("openToolStripMenuItem")->trigger();
}

void WindowHarness::click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowHarness::showFileMenu()
{
    QMenuBar* bar = menuBar();
    QMenu* menu = this->menu("fileToolStripMenuItem");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // This waits until the menu is shown, up to qWaitFor's default timeout, then closes it.
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        qWarning("the File menu did not open");
    menu->close();
}

void WindowHarness::focusRow(int row)
{
    QTreeView& view = list();
    const QRect cell = view.visualRect(view.model()->index(row, 0));
    // Clicks go to the viewport, which is the widget that receives mouse input in an item view.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
}

int WindowHarness::focusedRow() const
{
    const QTreeView& view = list();
    return view.currentIndex().isValid() ? view.currentIndex().row() : -1;
}

int WindowHarness::selectedRow() const
{
    const QTreeView& view = list();
    const auto selected = view.selectionModel()->selectedRows();
    // Returns -1 unless exactly one row is selected.
    return selected.size() == 1 ? selected.front().row() : -1;
}
