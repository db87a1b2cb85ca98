// The workspace: a folder opened beside the editor, its archives listed and
// filtered, opened by a double click; the folder's search and duplicates with
// their Open and Play.
#include "archive_document.h"
#include "duplicates_dialog.h"
#include "folder_search_dialog.h"
#include "window_harness.h"
#include "workspace_pane.h"

#include "folder_fixtures.h"
#include "folder_prints.h"
#include "workspace_index.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <set>
#include <utility>

using SampleRefs = std::vector<std::pair<QString, int>>;
Q_DECLARE_METATYPE(SampleRefs)
Q_DECLARE_METATYPE(std::vector<wstest::ToneSpec>)

namespace {

QTreeView& tree(WindowHarness& harness)
{
    // The tree is found by object name and dereferenced unchecked, so a window without
    // "workspaceTree" crashes the test instead of failing it.
    return *harness.window().findChild<QTreeView*>(QStringLiteral("workspaceTree"));
}

// Opens the fixture's folder and waits for its index.
void openFolder(WindowHarness& harness, const wstest::SampleFolder& folder)
{
    // The spy is attached before openFolder so it is already listening when indexing starts. A
    // QVERIFY failure here returns only from this helper, so the calling test carries on after a
    // 30 s timeout.
    QSignalSpy indexed(&harness.window().workspace(), &SBFManager::WorkspacePane::folderIndexed);
    harness.window().openFolder(QString::fromStdString(folder.folder));
    QVERIFY(indexed.wait(30000));
}

// Each shown row as "path<TAB>samples", parents before their children.
QStringList shownRows(const QAbstractItemModel& model, const QModelIndex& parent = {}, const QString& prefix = {})
{
    // A row with children adds only its descendants, each prefixed with "name/", so folders never
    // appear as rows of their own. For example, the "effects" folder holding steps.sbf gives
    // "effects/steps.sbf\t3", taken from columns 0 and 1.
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex name = model.index(row, 0, parent);
        const QString path = prefix + name.data().toString();
        if (model.hasChildren(name))
            rows += shownRows(model, name, path + u'/');
        else
            rows << path + u'\t' + model.index(row, 1, parent).data().toString();
    }
    return rows;
}

QModelIndex findShown(const QAbstractItemModel& model, const QString& name, const QModelIndex& parent = {})
{
    // Searches depth first in row order and checks each row before its children, so the first name
    // that matches wins. Returns an invalid index when nothing matches.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
        if (const QModelIndex inside = findShown(model, name, index); inside.isValid())
            return inside;
    }
    return {};
}

void doubleClick(QTreeView& view, const QModelIndex& index)
{
    // Scrolling first keeps the centre of visualRect inside the viewport, so the clicks land on
    // the row.
    view.scrollTo(index);
    const QPoint at = view.visualRect(index).center();
    // A double click is a press and release followed by one.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

SampleRefs refsShown(const QTreeWidget& results)
{
    // Each top-level result becomes (column 0 text, column 1 as int); a column 1 that is not a
    // number reads as 0.
    SampleRefs refs;
    for (int row = 0; row < results.topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = results.topLevelItem(row);
        refs.emplace_back(item->text(0), item->text(1).toInt());
    }
    return refs;
}

QString fileName(const QString& path)
{
    // Returns the text after the last '/'; a path with no '/' comes back whole.
    return path.section(u'/', -1);
}

} // namespace

class WorkspacePaneTest : public QObject {
    Q_OBJECT

private slots:
    void thePaneListsTheFoldersArchivesWithTheirCounts()
    {
        // Declared before the harness: locals are destroyed in reverse order, so the window closes
        // while its cache and folder still exist.
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        WindowHarness harness;
        // Folder search stays disabled until a folder has been indexed.
        QVERIFY(!harness.action("searchFolderToolStripMenuItem")->isEnabled());
        openFolder(harness, folder);
        QVERIFY(harness.window().workspace().isVisible());
        // This listing order is expected again by the filter data and the save test.
        QCOMPARE(shownRows(*tree(harness).model()),
                 QStringList({"effects/steps.sbf\t3", "music.SBF\t3", "voices.sbf\t4"}));
        QVERIFY(harness.action("searchFolderToolStripMenuItem")->isEnabled());
        QVERIFY(harness.action("findDuplicatesToolStripMenuItem")->isEnabled());
        // The index stays in the cache folder.
        QVERIFY(QDir(QString::fromStdString(cache.path())).exists());
    }

    void anIndexThatCannotBeMadeIsReportedAndNothingIsListed()
    {
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        // A file where the cache folder should be: no index can be made there.
        QFile blocker(QString::fromStdString(cache.path()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        WindowHarness harness;
        openFolder(harness, folder);
        QCOMPARE(tree(harness).model()->rowCount(), 0);
        QVERIFY(!harness.window().findChild<QLabel*>(QStringLiteral("workspaceStatus"))->text().isEmpty());
        QVERIFY(!harness.action("searchFolderToolStripMenuItem")->isEnabled());
        QVERIFY(!harness.action("findDuplicatesToolStripMenuItem")->isEnabled());
        // The blocker is still a plain file, so the window did not replace it with a folder.
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
        // The editor goes on working: an archive of the folder still opens.
        QVERIFY(harness.window().openArchive(QString::fromStdString(folder.folder) + QStringLiteral("/voices.sbf")));
    }

    void theSearchBoxNarrowsTheTree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing") << QString() << QStringList({"effects/steps.sbf\t3", "music.SBF\t3", "voices.sbf\t4"});
        QTest::newRow("a name, any case") << "MUSIC" << QStringList({"music.SBF\t3"});
        // Matching a folder's name keeps every archive under it.
        QTest::newRow("a folder keeps its archives") << "effects" << QStringList({"effects/steps.sbf\t3"});
        // "s/st" straddles the separator, so the filter is matched against the whole relative path
        // "effects/steps.sbf".
        QTest::newRow("a path across the folder") << "s/st" << QStringList({"effects/steps.sbf\t3"});
        QTest::newRow("no match") << "zzz" << QStringList();
    }

    void theSearchBoxNarrowsTheTree()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        WindowHarness harness;
        openFolder(harness, folder);
        auto* filter = harness.window().findChild<QLineEdit*>(QStringLiteral("workspaceFilter"));
        // Keys are typed one at a time, as a user would type them. The "nothing" row types nothing
        // and leaves the full tree.
        QTest::keyClicks(filter, text);
        QCOMPARE(shownRows(*tree(harness).model()), shown);
    }

    void aDoubleClickOpensTheArchiveAfterTheUnsavedChangesQuestion()
    {
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        WindowHarness harness;
        openFolder(harness, folder);
        QTreeView& view = tree(harness);
        doubleClick(view, findShown(*view.model(), "voices.sbf"));
        QCOMPARE(fileName(harness.window().document().documentPath()), QStringLiteral("voices.sbf"));
        QCOMPARE(harness.list().model()->rowCount(), 4);

        // Removing a row marks the archive as modified, so the next open asks about unsaved
        // changes.
        harness.focusRow(0);
        harness.click(harness.button("buttonRemove"));
        QCOMPARE(harness.list().model()->rowCount(), 3);
        // Cancel keeps the edited archive; Discard opens the other.
        harness.questionAnswers = {QMessageBox::Cancel, QMessageBox::Discard};
        doubleClick(view, findShown(*view.model(), "steps.sbf"));
        // Only the first double click has asked so far, because Cancel stopped that open.
        QCOMPARE(harness.questions.size(), 1);
        QCOMPARE(fileName(harness.window().document().documentPath()), QStringLiteral("voices.sbf"));
        QCOMPARE(harness.list().model()->rowCount(), 3);
        doubleClick(view, findShown(*view.model(), "steps.sbf"));
        QCOMPARE(fileName(harness.window().document().documentPath()), QStringLiteral("steps.sbf"));
        // steps.sbf also has 3 samples, the same count as the edited voices.sbf, so only the path
        // check tells the two apart.
        QCOMPARE(harness.list().model()->rowCount(), 3);
        // A folder row opens nothing.
        doubleClick(view, findShown(*view.model(), "effects"));
        QCOMPARE(fileName(harness.window().document().documentPath()), QStringLiteral("steps.sbf"));
    }

    void savingAnArchiveOfTheFolderUpdatesThePane()
    {
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        WindowHarness harness;
        openFolder(harness, folder);
        QTreeView& view = tree(harness);
        doubleClick(view, findShown(*view.model(), "voices.sbf"));
        // Removes the last of voices.sbf's four samples.
        harness.focusRow(3);
        harness.click(harness.button("buttonRemove"));
        // This spy is made before the save so that the re-index the save causes is caught.
        QSignalSpy indexed(&harness.window().workspace(), &SBFManager::WorkspacePane::folderIndexed);
        // Ctrl+S on the sample list saves over the open file. The empty message list shows no
        // prompt or error came up.
        QTest::keySequence(&harness.list(), QKeySequence::Save);
        QCOMPARE(harness.messages, QStringList());
        QVERIFY(indexed.wait(30000));
        // voices.sbf now counts 3 samples; the other archives are unchanged.
        QCOMPARE(shownRows(*view.model()), QStringList({"effects/steps.sbf\t3", "music.SBF\t3", "voices.sbf\t3"}));
        // The editor's updates keep the fingerprints with the samples, as
        // sbftool's do: finding by ear needs no other update after a save.
        std::string error;
        // The index file is named from the canonical folder path, which resolves any links in the
        // fixture's folder path.
        const std::string indexFile = sbf::workspace::WorkspaceIndex::defaultIndexFile(
            std::filesystem::canonical(folder.folder).string());
        // A null table means the fingerprint postings could not be opened, and error then says
        // why.
        QVERIFY2(sbf::fingerprint::openPostings(indexFile, error).table, error.c_str());
        // The quiet tone is no longer stored twice.
        harness.action("findDuplicatesToolStripMenuItem")->trigger();
        auto* dialog = harness.window().findChild<SBFManager::DuplicatesDialog*>();
        // Before the save there were two groups (see duplicatesListTheGroupsMostCostlyFirst), the
        // second being music.SBF 1 and voices.sbf 3. Removing voices.sbf 3 leaves that sample with
        // a single copy, so only the shared-tone group is left.
        QCOMPARE(dialog->findChild<QTreeWidget*>(QStringLiteral("duplicateGroups"))->topLevelItemCount(), 1);
    }

    void searchFindsTheMatchingSamples_data()
    {
        QTest::addColumn<QStringList>("fields"); // object name, text, ...
        QTest::addColumn<SampleRefs>("found");
        QTest::addColumn<QString>("status");
        // Each status line counts the refs expected on its row.
        QTest::newRow("rate") << QStringList({"searchRate", "44100"})
                              << SampleRefs{{"effects/steps.sbf", 2}, {"voices.sbf", 2}} << "Samples found: 2";
        QTest::newRow("tag, any case")
            << QStringList({"searchTag", "cue"}) << SampleRefs{{"effects/steps.sbf", 2}} << "Samples found: 1";
        QTest::newRow("duration range")
            << QStringList({"searchDurationLow", "0.25", "searchDurationHigh", "0.45"})
            << SampleRefs{{"effects/steps.sbf", 0}, {"voices.sbf", 1}} << "Samples found: 2";
        // Two fields narrow the search together: only voices.sbf 1 passes both the peak bound and
        // the rate.
        QTest::newRow("peak above, rate together")
            << QStringList({"searchPeakLow", "-3", "searchRate", "22050"})
            << SampleRefs{{"voices.sbf", 1}} << "Samples found: 1";
        // Bad input lists nothing, and the status names the rejected text or the expected hash
        // form.
        QTest::newRow("not a number") << QStringList({"searchLoudnessLow", "loud"}) << SampleRefs{}
                                      << "Not a number: loud";
        QTest::newRow("short hash") << QStringList({"searchSha256", "abc"}) << SampleRefs{}
                                    << "A SHA-256 is 64 hexadecimal digits.";
    }

    void searchFindsTheMatchingSamples()
    {
        QFETCH(QStringList, fields);
        QFETCH(SampleRefs, found);
        QFETCH(QString, status);
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        WindowHarness harness;
        openFolder(harness, folder);
        harness.action("searchFolderToolStripMenuItem")->trigger();
        auto* dialog = harness.window().findChild<SBFManager::FolderSearchDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        // Reads fields as name/text pairs; the i + 1 bound skips an unpaired trailing name. Four
        // entries set two fields.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
            dialog->findChild<QLineEdit*>(fields[i])->setText(fields[i + 1]);
        // The Find button runs the search, while the next test calls search() directly.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("searchFind")), Qt::LeftButton);
        QCOMPARE(refsShown(*dialog->findChild<QTreeWidget*>(QStringLiteral("searchResults"))), found);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("searchStatus"))->text(), status);
    }

    void openFromTheSearchSelectsTheSample()
    {
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        WindowHarness harness;
        openFolder(harness, folder);
        harness.action("searchFolderToolStripMenuItem")->trigger();
        auto* dialog = harness.window().findChild<SBFManager::FolderSearchDialog*>();
        dialog->findChild<QLineEdit*>(QStringLiteral("searchRate"))->setText(QStringLiteral("44100"));
        dialog->search();
        auto* results = dialog->findChild<QTreeWidget*>(QStringLiteral("searchResults"));
        // In the 44100 results, row 1 is voices.sbf sample 2.
        results->setCurrentItem(results->topLevelItem(1));
        // A filter in the list that hides the sample is cleared to show it.
        harness.window().findChild<QLineEdit*>(QStringLiteral("filterBox"))->setText(QStringLiteral("no such"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("searchOpen")), Qt::LeftButton);
        QCOMPARE(fileName(harness.window().document().documentPath()), QStringLiteral("voices.sbf"));
        // Selected row 2 is the sample's index, so the filter was cleared and the row is visible.
        QCOMPARE(harness.selectedRow(), 2);
        QCOMPARE(harness.messages, QStringList());
    }

    void duplicatesListTheGroupsMostCostlyFirst()
    {
        const wstest::ScratchCache cache;
        const wstest::SampleFolder folder;
        WindowHarness harness;
        openFolder(harness, folder);
        harness.action("findDuplicatesToolStripMenuItem")->trigger();
        auto* dialog = harness.window().findChild<SBFManager::DuplicatesDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        auto* groups = dialog->findChild<QTreeWidget*>(QStringLiteral("duplicateGroups"));
        // Two groups, ordered by bytes wasted: 17640 before 4410.
        QCOMPARE(groups->topLevelItemCount(), 2);
        const auto members = [](const QTreeWidgetItem* group) {
            SampleRefs refs;
            for (int i = 0; i < group->childCount(); ++i)
                refs.emplace_back(group->child(i)->text(0), group->child(i)->text(1).toInt());
            return refs;
        };
        // The shared tone: 4410 frames of 16-bit mono, two copies too many.
        QCOMPARE(members(groups->topLevelItem(0)),
                 (SampleRefs{{"effects/steps.sbf", 1}, {"music.SBF", 2}, {"voices.sbf", 0}}));
        // Column 3's tool tip gives the waste with the locale's digit grouping. 4410 frames × 2
        // bytes = 8820 per copy, and two extra copies make 17640.
        QCOMPARE(groups->topLevelItem(0)->toolTip(3), QStringLiteral("%1 bytes").arg(QLocale().toString(17640)));
        QCOMPARE(members(groups->topLevelItem(1)), (SampleRefs{{"music.SBF", 1}, {"voices.sbf", 3}}));
        // A two-member group wastes one copy's bytes.
        QCOMPARE(groups->topLevelItem(1)->toolTip(3), QStringLiteral("%1 bytes").arg(QLocale().toString(4410)));
        // The group row's column 0 holds 64 characters, the length of a SHA-256 in hex.
        QCOMPARE(groups->topLevelItem(0)->text(0).size(), 64);

        // A group's row is no sample: nothing to play or open.
        groups->setCurrentItem(groups->topLevelItem(0));
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("duplicatesOpen"))->isEnabled());
        // Child 0 of the second group is music.SBF sample 1.
        groups->setCurrentItem(groups->topLevelItem(1)->child(0));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("duplicatesPlay")), Qt::LeftButton);
        // Playing a member sample reports nothing to the user.
        QVERIFY(harness.messages.isEmpty());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("duplicatesOpen")), Qt::LeftButton);
        QCOMPARE(fileName(harness.window().document().documentPath()), QStringLiteral("music.SBF"));
        // Open loads that member's archive and selects its index, 1.
        QCOMPARE(harness.selectedRow(), 1);
    }

    void compareListsTheDifferences_data()
    {
        using Tones = std::vector<wstest::ToneSpec>;
        QTest::addColumn<Tones>("a");
        QTest::addColumn<Tones>("b");
        QTest::addColumn<QStringList>("rows"); // change|in A|in B|what changed
        const wstest::ToneSpec one{2205, 22050, 0.5, 20};
        const wstest::ToneSpec two{1000, 22050, 0.5, 30};
        // twoAgain differs from two only in its last field, and the compare reports that
        // difference as "audio".
        const wstest::ToneSpec twoAgain{1000, 22050, 0.5, 31};
        const wstest::ToneSpec three{500, 44100, 0.5, 40};
        // Index 1 is changed on both sides, and the new third tone is added at B's index 2 with an
        // empty A column.
        QTest::newRow("changed and added") << Tones{one, two} << Tones{one, twoAgain, three}
                                           << QStringList({"changed|1|1|audio", "added||2|"});
        QTest::newRow("removed") << Tones{one, two} << Tones{one} << QStringList({"removed|1||"});
        // Swapping two samples gives two "moved" rows, each with its index in A and its index in
        // B.
        QTest::newRow("moved") << Tones{one, two, three} << Tones{one, three, two}
                               << QStringList({"moved|1|2|", "moved|2|1|"});
        QTest::newRow("the same") << Tones{one} << Tones{one} << QStringList();
    }

    void compareListsTheDifferences()
    {
        using Tones = std::vector<wstest::ToneSpec>;
        QFETCH(Tones, a);
        QFETCH(Tones, b);
        QFETCH(QStringList, rows);
        WindowHarness harness;
        // The answers are taken in order: the first file dialog gets a.sbf and the second gets
        // b.sbf.
        harness.answer(harness.file(QStringLiteral("a.sbf"), wstest::archiveOf(a)));
        harness.answer(harness.file(QStringLiteral("b.sbf"), wstest::archiveOf(b)));
        harness.action("compareToolStripMenuItem")->trigger();
        QCOMPARE(harness.messages, QStringList());
        auto* dialog = harness.window().findChild<QDialog*>(QStringLiteral("compareDialog"));
        QVERIFY(dialog && dialog->isVisible());
        auto* results = dialog->findChild<QTreeWidget*>(QStringLiteral("compareResults"));
        QStringList shown;
        for (int row = 0; row < results->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = results->topLevelItem(row);
            // Columns are joined by '|' to match the data rows; an empty column leaves two bars
            // side by side.
            shown << QStringList({item->text(0), item->text(1), item->text(2), item->text(3)}).join(u'|');
        }
        QCOMPARE(shown, rows);
        if (!rows.isEmpty()) {
            // Each side plays where it has the sample.
            auto* playA = dialog->findChild<QPushButton*>(QStringLiteral("comparePlayA"));
            auto* playB = dialog->findChild<QPushButton*>(QStringLiteral("comparePlayB"));
            // A side's Play is enabled only when that side has an index. For an "added" row A is
            // empty, so B plays.
            QCOMPARE(playA->isEnabled(), !results->topLevelItem(0)->text(1).isEmpty());
            QCOMPARE(playB->isEnabled(), !results->topLevelItem(0)->text(2).isEmpty());
            QTest::mouseClick(playA->isEnabled() ? playA : playB, Qt::LeftButton);
            QCOMPARE(harness.messages, QStringList());
        }
    }

    void compareRefusesADamagedArchive()
    {
        WindowHarness harness;
        // a.sbf is a real archive of one default tone, while b.sbf is text bytes.
        harness.answer(harness.file(QStringLiteral("a.sbf"), wstest::archiveOf({{}})));
        harness.answer(harness.file(QStringLiteral("b.sbf"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c'}));
        harness.action("compareToolStripMenuItem")->trigger();
        // Exactly one message is shown, naming the failed compare, and no compare dialog is made.
        QCOMPARE(harness.messages.size(), 1);
        QVERIFY(harness.messages.front().startsWith(QStringLiteral("Cannot compare ")));
        QVERIFY(!harness.window().findChild<QDialog*>(QStringLiteral("compareDialog")));
    }

    void aPathThatIsNoFolderIsRefused()
    {
        const wstest::ScratchCache cache;
        WindowHarness harness;
        const QString file = harness.file(QStringLiteral("plain.txt"), {1, 2, 3});
        // The path is a plain file, so the folder is refused with one message and the pane stays
        // hidden.
        harness.window().openFolder(file);
        QCOMPARE(harness.messages.size(), 1);
        QVERIFY(harness.messages.front().contains(QStringLiteral("Not a folder")));
        QVERIFY(!harness.window().workspace().isVisible());
    }
};

QTEST_MAIN(WorkspacePaneTest)
#include "workspace_pane_test.moc"
