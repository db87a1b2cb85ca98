// What the editor remembers from one run to the next: the recent archives
// (File, Open Recent), the window's size, the waveform pane, the folders
// last used and the Import Audio choices.
#include "window_harness.h"

#include "audio_import_dialog.h"
#include "editor_settings.h"
#include "sbffile.h"

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

using fixture::Sample;

namespace {
// The sizes 100, 40 and 250 bytes are out of order, so a sort by Size visibly reorders the list
// and a return to file order can be told apart from either sort.
const std::vector<Sample> kThree = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}};
} // namespace
using SBFManager::AudioImportDialog;

namespace {

// Collects the Open Recent menu's entry texts, skipping separators, so a comparison sees only the
// numbered archives and Clear Menu.
QStringList recentTexts(const WindowHarness& ui)
{
    QStringList texts;
    for (QAction* action : ui.menu("openRecentToolStripMenuItem")->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Position counts every action in the menu, separators included; past the end, QList::value
// returns a null pointer.
QAction* recentAction(const WindowHarness& ui, int position)
{
    return ui.menu("openRecentToolStripMenuItem")->actions().value(position);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Opening a, b and then a again leaves two entries with a first: reopening moves an archive to
    // the front instead of listing it twice. With no entries the menu is disabled.
    void recentArchivesAreOfferedNewestFirst()
    {
        QTemporaryDir folder;
        const QString a = folder.filePath("a.sbf");
        const QString b = folder.filePath("b&c.sbf");
        {
            WindowHarness ui;
            QVERIFY(!ui.menu("openRecentToolStripMenuItem")->isEnabled());
            fixture::writeFile(a, fixture::archive({kThree[0]}));
            fixture::writeFile(b, fixture::archive(kThree));
            for (const QString& path : {a, b, a}) {
                ui.answer(path);
                ui.action("openToolStripMenuItem")->trigger();
            }
            // The & in b&c.sbf is shown doubled so the menu displays it literally instead of
            // taking it as a shortcut mark.
            QCOMPARE(recentTexts(ui), (QStringList{"&1 a.sbf", "&2 b&&c.sbf", "&Clear Menu"}));
        }
        {
            // A window built with Kept settings reads what the previous window stored, so the same
            // list must come back.
            WindowHarness ui(WindowHarness::Settings::Kept);
            QCOMPARE(recentTexts(ui), (QStringList{"&1 a.sbf", "&2 b&&c.sbf", "&Clear Menu"}));
            // Entry 2 is b&c.sbf; opening it loads its three rows and moves it to the front,
            // leaving b first and a second.
            recentAction(ui, 1)->trigger();
            QCOMPARE(fixture::rowCount(ui.list()), 3);
            QCOMPARE(recentTexts(ui).first(), QStringLiteral("&1 b&&c.sbf"));

            // A file gone since: its error, and it leaves the menu.
            QVERIFY(QFile::remove(a));
            // Position 1 is now a.sbf, deleted just above, so opening it fails.
            recentAction(ui, 1)->trigger();
            QCOMPARE(ui.messages.size(), 1);
            QVERIFY(ui.messages.front().startsWith(QStringLiteral("Error Loading SBF File: a.sbf: ")));
            QCOMPARE(recentTexts(ui), (QStringList{"&1 b&&c.sbf", "&Clear Menu"}));

            // Clearing empties the list and disables the menu; the next window checks that the
            // empty list was also stored.
            ui.action("clearRecentToolStripMenuItem")->trigger();
            QVERIFY(!ui.menu("openRecentToolStripMenuItem")->isEnabled());
        }
        // One window at a time: each starts the audio engine.
        WindowHarness next(WindowHarness::Settings::Kept);
        QVERIFY(!next.menu("openRecentToolStripMenuItem")->isEnabled());
    }

    // Opens an archive, resizes the window, switches the waveform pane on and closes, then checks
    // that a fresh window restores all three.
    void windowSizePaneAndFoldersAreKept()
    {
        QSize size;
        QTemporaryDir folder;
        const QString archive = folder.filePath("voices.sbf");
        fixture::writeFile(archive, fixture::archive(kThree));
        {
            WindowHarness ui;
            ui.answer(archive);
            ui.action("openToolStripMenuItem")->trigger();
            // Growing the window by 120 by 40 pixels makes the restored size differ from the
            // default one.
            ui.window().resize(ui.window().width() + 120, ui.window().height() + 40);
            ui.action("waveformToolStripMenuItem")->trigger();
            size = ui.window().size();
        }
        WindowHarness ui(WindowHarness::Settings::Kept);
        QCOMPARE(ui.window().size(), size);
        QVERIFY(ui.action("waveformToolStripMenuItem")->isChecked());
        // The file dialogs start in the folder of the archive opened last.
        const QString opened = QFileInfo(archive).absolutePath();
        // Both the archive dialog and the import dialog start in the folder of the archive opened.
        QCOMPARE(ui.fileDialog("openFileDialogSbf")->directory().absolutePath(), opened);
        QCOMPARE(ui.fileDialog("openFileDialogImport")->directory().absolutePath(), opened);
    }

    // The list comes back sorted as it was left; a sort by a column hidden
    // since, or one this version has not, falls back to file order.
    void sortIsKept_data()
    {
        QTest::addColumn<int>("clicks");        // on the Size header
        QTest::addColumn<bool>("hideSize");     // before closing
        QTest::addColumn<int>("storedColumn");  // written over the setting; -2 leaves it
        QTest::addColumn<QStringList>("sizes"); // the Size column after the restart
        // The sizes as stored in the archive, unsorted.
        const QStringList fileOrder{"100 bytes", "40 bytes", "250 bytes"};
        QTest::newRow("ascending") << 1 << false << -2 << QStringList{"40 bytes", "100 bytes", "250 bytes"};
        QTest::newRow("descending") << 2 << false << -2 << QStringList{"250 bytes", "100 bytes", "40 bytes"};
        // A third click on the same header clears the sort: ascending, descending, then file
        // order.
        QTest::newRow("file order") << 3 << false << -2 << fileOrder;
        // No list is given here because the column is hidden after the restart; the expected sizes
        // are set further down.
        QTest::newRow("sorted column hidden") << 1 << true << -2 << QStringList{};
        // 42 names no column, and -3 stores the text "size" instead of a number; both must fall
        // back to file order.
        QTest::newRow("no such column") << 1 << false << 42 << fileOrder;
        QTest::newRow("not a number") << 1 << false << -3 << fileOrder;
    }

    void sortIsKept()
    {
        QFETCH(int, clicks);
        QFETCH(bool, hideSize);
        QFETCH(int, storedColumn);
        QFETCH(QStringList, sizes);
        constexpr int kSize = 3;
        QTemporaryDir folder;
        const QString archive = folder.filePath("voices.sbf");
        fixture::writeFile(archive, fixture::archive(kThree));
        {
            WindowHarness ui;
            ui.answer(archive);
            ui.action("openToolStripMenuItem")->trigger();
            QHeaderView* header = ui.list().header();
            // The point at the middle of the Size header section, where the clicks land.
            const QPoint at(header->sectionViewportPosition(kSize) + header->sectionSize(kSize) / 2,
                            header->height() / 2);
            for (int click = 0; click < clicks; ++click)
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            if (hideSize)
                ui.action("showColumn3")->trigger();
        }
        // Written after the first window has closed, so it replaces the value that window stored.
        if (storedColumn != -2) {
            SBFManager::EditorSettings().setValue(QStringLiteral("view/sortColumn"),
                                                  storedColumn == -3 ? QVariant(QStringLiteral("size"))
                                                                     : QVariant(storedColumn));
        }
        WindowHarness ui(WindowHarness::Settings::Kept);
        ui.answer(archive);
        ui.action("openToolStripMenuItem")->trigger();
        // The sort survives only after one or two clicks, with the column still shown and the
        // stored setting left as the window wrote it.
        const bool sorted = clicks < 3 && !hideSize && storedColumn == -2;
        QCOMPARE(ui.list().header()->sortIndicatorSection(), sorted ? kSize : -1);
        // File Order is offered only while the list is sorted.
        QCOMPARE(ui.action("fileOrderToolStripMenuItem")->isEnabled(), sorted);
        if (hideSize) {
            // Shown again, the column is there, and the list in file order.
            ui.action("showColumn3")->trigger();
            sizes = QStringList{"100 bytes", "40 bytes", "250 bytes"};
        }
        QCOMPARE(fixture::column(ui.list(), kSize), sizes);
    }

    // The first window imports with the rate set to 8000 Hz and loudness to -20 LUFS; the second
    // window's dialog must open with those choices already set.
    void importChoicesAreKept()
    {
        // Writes a small WAV file and answers the audio file dialog with it, bypassing the queue,
        // then hands the dialog to the given conversion callback.
        const auto import = [](WindowHarness& ui, const std::function<bool(AudioImportDialog&)>& conversion) {
            const QString file = ui.file("take.wav", fixture::wav({200}));
            ui.prompts().audioFiles = [file](QFileDialog&) -> std::optional<QStringList> { return QStringList{file}; };
            ui.prompts().conversion = conversion;
            ui.action("importAudioToolStripMenuItem")->trigger();
        };
        {
            WindowHarness ui;
            import(ui, [](AudioImportDialog& dialog) {
                dialog.rateValue->setChecked(true);
            dialog.rateHz->setValue(8000);
            dialog.loudnessValue->setChecked(true);
            dialog.lufs->setValue(-20.0);
            // Accepting lets the import go ahead, which is where the choices get stored; the
            // single row confirms that it happened.
            return true;
        });
        QCOMPARE(fixture::rowCount(ui.list()), 1);
    }
    WindowHarness ui(WindowHarness::Settings::Kept);
    bool kept = false;
        import(ui, [&](AudioImportDialog& dialog) {
            kept = dialog.rateValue->isChecked() && dialog.rateHz->value() == 8000 &&
                   dialog.loudnessValue->isChecked() && dialog.lufs->value() == -20.0;
        // Cancelling after reading the choices keeps this window's list unchanged.
        return false;
        });
        QVERIFY(kept);
        }
        }
        ;

        // Runs every private slot of SettingsTest as a test case, with an application object the
        // windows can use.
        QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
