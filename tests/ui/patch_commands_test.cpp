// File, Create Patch and Apply Patches: a patch of the edits applies to the
// file as opened to give the edited archive; applying is one undoable step;
// conflicts are settled row by row; missing samples and damaged patches
// change nothing unless the user agrees.
#include "window_harness.h"

#include "patch_conflicts_dialog.h"

#include "archive_patch.h"
#include "byte_source.h"
#include "sbffile.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <span>

using fixture::Sample;

namespace {

// The base archive for most tests, samples 0 to 3; sample 2 carries a "JUNK" tag and sample 3 a
// lower rate, and the other tests make a sample's content differ by giving it another last field,
// as 20 or 30 in place of 2.
const std::vector<Sample> kBase = {
    {100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}, {10, 22050, "data", 4}};

// Loads bytes whole, as the editor does.
bool load(sbf::SbfArchive& archive, const fixture::Bytes& bytes)
{
    sbf::MemorySource source(bytes);
    // Loading counts as done only when loadFrom returns -1, as wholeLoadSaved in the opened-file
    // test also expects.
    return archive.loadFrom(source) == -1;
}

// Archives are compared by the bytes they save: the archive is written to path and read back, and
// a saveFile result of 0 gives empty bytes, which the callers treat as failure.
fixture::Bytes saved(const sbf::SbfArchive& archive, const QString& path)
{
    if (archive.saveFile(path.toStdString()) == 0)
        return {};
    return fixture::readFile(path);
}

// The patch that makes modded of base, written to path.
bool writePatch(const QString& path, const fixture::Bytes& base, const fixture::Bytes& modded)
{
    sbf::SbfArchive from;
    sbf::SbfArchive to;
    // If either side fails to load, no patch file is written and false comes back, so the callers'
    // QVERIFY stops the test.
    if (!load(from, base) || !load(to, modded))
        return false;
    sbf::ArchiveBlocks fromBlocks(from);
    sbf::ArchiveBlocks toBlocks(to);
    // from is the archive the patch must later be applied to and to is the one it must give; both
    // are seen through ArchiveBlocks views.
    const auto patch = sbf::createPatch(fromBlocks, toBlocks);
    std::string error;
    // The error text from writePatchFile is dropped; a patch that could not be made or written
    // both give false.
    return patch && sbf::writePatchFile(path.toStdString(), *patch, error);
}

// What sbftool patch apply makes of base with these patches and choices.
fixture::Bytes appliedByTheTool(const fixture::Bytes& base, const QStringList& patchPaths,
                                const sbf::PatchChoices& choices, const QString& out)
{
    std::vector<sbf::ArchivePatch> patches;
    // Every patch is read first, and any unreadable one makes the whole result empty, so a
    // comparison against a real archive fails.
    for (const QString& path : patchPaths) {
        auto read = sbf::readPatchFile(path.toStdString());
        if (!read.patch)
            return {};
        patches.push_back(std::move(*read.patch));
    }
    sbf::SbfArchive target;
    if (!load(target, base))
        return {};
    // Plan against the base's blocks, execute the plan with the choices to get an order, then
    // build the patched archive in that order; each step can stop the chain.
    sbf::ArchiveBlocks blocks(target);
    const auto plan = sbf::planPatches(blocks, patches);
    if (!plan)
        return {};
    const auto result = sbf::executePlan(*plan, patches, choices);
    // Any problem the execution reports, or a failed build, gives empty bytes rather than a partly
    // patched archive.
    if (result.problem != sbf::PlanExecution::Problem::None || !sbf::buildPatched(target, patches, result.order))
        return {};
    return saved(target, out);
}

// All the user can see of the window: the archive as it saves, the list's row texts and the title;
// the defaulted == checks that undo and redo restore all three at once.
struct Shown {
    fixture::Bytes bytes;
    QList<QStringList> rows;
    QString title;
    bool operator==(const Shown&) const = default;
};

Shown shown(WindowHarness& ui)
{
    // The counter is static, so each snapshot in the process saves to its own file, shown-1.sbf
    // then shown-2.sbf and on, and a later one never overwrites an earlier one's file.
    static int saves = 0;
    return {saved(ui.model(), ui.path(QStringLiteral("shown-%1.sbf").arg(++saves))), fixture::rowTexts(ui.list()),
            ui.titleText()};
}

void applyPatches(WindowHarness& ui, const QStringList& paths)
{
    // The file dialog is answered with these paths in this order; the conflict dialog's playPatch1
    // and playPatch2 buttons belong to the first and second path.
    ui.prompts().patchFiles = [paths](QFileDialog&) { return std::optional<QStringList>(paths); };
    ui.action("applyPatchesToolStripMenuItem")->trigger();
}

} // namespace

class PatchCommandsTest : public QObject {
    Q_OBJECT

private slots:

    void patchOfTheEditsGivesTheEditedArchive_data()
    {
        QTest::addColumn<bool>("againstAnother");
        QTest::newRow("edits since open") << false;
        QTest::newRow("against another archive") << true;
    }

    void patchOfTheEditsGivesTheEditedArchive()
    {
        QFETCH(bool, againstAnother);
        WindowHarness ui;
        // The shown archive is always opened from kBase; only the patch's base changes between the
        // rows.
        const fixture::Bytes original = fixture::archive(kBase);
        ui.open(QStringLiteral("game.sbf"), original);
        // Against another archive: one the shown archive was never opened from.
        const fixture::Bytes other = fixture::archive({kBase[3], {64, 44100, "data", 9}, kBase[0]});
        // other has samples 3, a new 9 and 0, so a patch against it has to carry more than the
        // edits made since the open.
        const fixture::Bytes base = againstAnother ? other : original;

        ui.focusRow(1);
        // Four edits follow: remove row 1, add new.wav, move row 0 down and replace it with
        // other.wav, which is why four undo entries remain at the end.
        ui.click(ui.button("buttonRemove"));
        ui.answer(ui.file(QStringLiteral("new.wav"), fixture::wav({30, 1, 1, 8000, 9})));
        ui.click(ui.button("buttonAdd"));
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        ui.answer(ui.file(QStringLiteral("other.wav"), fixture::wav({60, 1, 1, 11025, 5})));
        ui.click(ui.button("buttonReplaceSample"));
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));

        // Index 0 takes the opened file as the base and 1 another archive; the other archive's
        // file is answered before the patch's save path.
        ui.prompts().answerIndexes = {againstAnother ? 1 : 0};
        if (againstAnother)
            ui.answer(ui.file(QStringLiteral("other.sbf"), other));
        const QString patchPath = ui.path(QStringLiteral("mod.sbfpatch"));
        ui.answer(patchPath);
        ui.action("createPatchToolStripMenuItem")->trigger();
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));
        // Only the question choosing the base was asked.
        QCOMPARE(ui.questions.size(), 1);
        QCOMPARE(ui.dialogsShown.last(), QStringLiteral("saveFileDialogPatch"));

        const fixture::Bytes edited = saved(ui.model(), ui.path(QStringLiteral("edited.sbf")));
        QVERIFY(!edited.empty());
        // The tool applying the patch to the chosen base must save the very bytes the edited
        // window saves.
        QVERIFY(appliedByTheTool(base, {patchPath}, {}, ui.path(QStringLiteral("applied.sbf"))) == edited);
        // Making a patch is no edit.
        QCOMPARE(ui.undoStack().count(), 4);
    }

    void nothingToPatchIsRefused_data()
    {
        QTest::addColumn<bool>("editedBack");
        QTest::newRow("no edits") << false;
        QTest::newRow("an edit undone by another") << true;
    }

    void nothingToPatchIsRefused()
    {
        QFETCH(bool, editedBack);
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), fixture::archive(kBase));
        if (editedBack) {
            ui.focusRow(1);
            // Moving row 1 down and back up leaves the archive as opened, so it too must be
            // refused before any save dialog.
            ui.click(ui.button("buttonDOWN"));
            ui.click(ui.button("buttonUP"));
        }
        ui.prompts().answerIndexes = {0};
        ui.action("createPatchToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages.size(), 1);
        // The message is only checked by its start, so the text after it can change freely.
        QVERIFY2(ui.messages.front().startsWith(QStringLiteral("There is nothing to patch")),
                 qPrintable(ui.messages.front()));
        QVERIFY(!ui.dialogsShown.contains(QStringLiteral("saveFileDialogPatch")));
    }

    void originalSavedOverIsNoBase()
    {
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), fixture::archive(kBase));
        ui.focusRow(0);
        ui.click(ui.button("buttonRemove"));
        // Another program writes the file.
        QTest::qWait(20);
        // The file under the opened name now holds only samples 1 and 2, so it can no longer serve
        // as the base of the edits and the save dialog must not show.
        ui.file(QStringLiteral("game.sbf"), fixture::archive({kBase[1], kBase[2]}));
        ui.prompts().answerIndexes = {0};
        ui.action("createPatchToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.messages.front().contains(QStringLiteral("no longer the archive that was opened")),
                 qPrintable(ui.messages.front()));
        QVERIFY(!ui.dialogsShown.contains(QStringLiteral("saveFileDialogPatch")));
    }

    void appliedPatchesAreOneUndoStep()
    {
        WindowHarness ui;
        const fixture::Bytes base = fixture::archive(kBase);
        // Changes 1, removes 2, adds one at the end and moves 0 after 3.
        const fixture::Bytes modded =
            fixture::archive({{40, 44100, "data", 20}, kBase[3], kBase[0], {80, 22050, "cue ", 21}});
        const QString patch = ui.path(QStringLiteral("mod.sbfpatch"));
        QVERIFY(writePatch(patch, base, modded));
        ui.open(QStringLiteral("game.sbf"), base);
        // The focused row is noted so undo can be checked to bring the focus back to row 2.
        ui.focusRow(2);
        const Shown before = shown(ui);

        applyPatches(ui, {patch});
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));
        // However many changes, removals, additions and moves the patch makes, applying it adds a
        // single undo entry.
        QCOMPARE(ui.undoStack().count(), 1);
        QCOMPARE(ui.undoStack().undoText(), QStringLiteral("Apply Patches"));
        QVERIFY(ui.window().isWindowModified());
        const Shown after = shown(ui);
        QVERIFY(after.bytes == modded);
        // Four samples: the four of the base, less sample 2, plus the one added at the end.
        QCOMPARE(after.title, QStringLiteral("SBF Manager - game.sbf : 4 samples"));
        QCOMPARE(fixture::rowCount(ui.list()), 4);

        ui.undoStack().undo();
        // Undo must restore the bytes, the rows and the title, and clear the modified mark.
        QVERIFY(shown(ui) == before);
        QCOMPARE(ui.focusedRow(), 2);
        QVERIFY(!ui.window().isWindowModified());
        ui.undoStack().redo();
        QVERIFY(shown(ui) == after);
    }

    void conflictsAreSettledRowByRow_data()
    {
        QTest::addColumn<std::uint32_t>("firstChoice");
        QTest::addColumn<std::uint32_t>("secondChoice");
        // A choice is a patch's position, 0 for the first and 1 for the second, or kKeepBase to
        // keep the sample as it is.
        QTest::newRow("first patch, then the base") << 0u << sbf::kKeepBase;
        QTest::newRow("second patch on both") << 1u << 1u;
        QTest::newRow("base, then the first patch") << sbf::kKeepBase << 0u;
    }

    void conflictsAreSettledRowByRow()
    {
        QFETCH(std::uint32_t, firstChoice);
        QFETCH(std::uint32_t, secondChoice);
        WindowHarness ui;
        const fixture::Bytes base = fixture::archive(kBase);
        // Both change 1, differently; one changes 2, the other removes it.
        const QString voices = ui.path(QStringLiteral("voices.sbfpatch"));
        const QString screams = ui.path(QStringLiteral("screams.sbfpatch"));
        // voices changes sample 1 to 30 and sample 2 to 31; screams changes sample 1 to 40 and
        // removes sample 2, so both samples conflict.
        QVERIFY(writePatch(voices, base,
                           fixture::archive({kBase[0], {40, 44100, "data", 30}, {250, 44100, "JUNK", 31}, kBase[3]})));
        QVERIFY(writePatch(screams, base,
                           fixture::archive({kBase[0], {48, 44100, "data", 40}, kBase[3]})));
        ui.open(QStringLiteral("game.sbf"), base);

        QStringList rows;
        // Each row records its sample number and takes firstChoice for sample 1 and secondChoice
        // otherwise; returning false cancels the apply.
        ui.prompts().conflictSides = [&](SBFManager::PatchConflictsDialog& dialog) {
            for (int row = 0; row < dialog.rowCount(); ++row) {
                rows << QString::number(dialog.sample(row));
                const std::uint32_t choice = dialog.sample(row) == 1 ? firstChoice : secondChoice;
                if (!dialog.choose(row, choice))
                    return false;
            }
            // Each side that brings a block has it to play.
            return dialog.findChildren<QToolButton*>(QStringLiteral("playPatch1")).size() == 2 &&
                   dialog.findChildren<QToolButton*>(QStringLiteral("playPatch2")).size() == 1 &&
                   dialog.findChildren<QToolButton*>(QStringLiteral("playBase")).size() == 2;
        };
        applyPatches(ui, {voices, screams});
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));
        // The rows come in sample order, one for each conflicting sample.
        QCOMPARE(rows, QStringList({"1", "2"}));
        QCOMPARE(ui.undoStack().count(), 1);

        sbf::PatchChoices choices;
        // The same choices, keyed by sample number, must make the tool give the bytes the window
        // shows.
        choices.perSample = {{1, firstChoice}, {2, secondChoice}};
        const fixture::Bytes expected =
            appliedByTheTool(base, {voices, screams}, choices, ui.path(QStringLiteral("expected.sbf")));
        QVERIFY(!expected.empty());
        QVERIFY(shown(ui).bytes == expected);
    }

    // The dialog is modal, so the window's Play button is out of reach: the
    // play button pressed last stays down while its side plays, comes up
    // when another starts or the sound ends, and the sound stops with the dialog.
    void conflictPlayButtonsShowWhatPlays()
    {
        WindowHarness ui;
        // 0.9 s each at 44100 bytes a second.
        const fixture::Bytes base = fixture::archive({{40000, 44100, "data", 1}, {40000, 44100, "data", 2}});
        const QString voices = ui.path(QStringLiteral("voices.sbfpatch"));
        const QString screams = ui.path(QStringLiteral("screams.sbfpatch"));
        QVERIFY(writePatch(voices, base, fixture::archive({{40000, 44100, "data", 1}, {40000, 44100, "data", 30}})));
        QVERIFY(writePatch(screams, base, fixture::archive({{40000, 44100, "data", 1}, {40000, 44100, "data", 40}})));
        ui.open(QStringLiteral("game.sbf"), base);

        // Which of the first patch's, the second's and the base's buttons are
        // down after each step, waited for where the poll brings the change.
        QStringList states;
        QStringList names;
        bool stoppedWithTheDialog = false;
        ui.prompts().conflictSides = [&](SBFManager::PatchConflictsDialog& dialog) {
            auto* first = dialog.findChild<QToolButton*>(QStringLiteral("playPatch1"));
            auto* second = dialog.findChild<QToolButton*>(QStringLiteral("playPatch2"));
            auto* asItIs = dialog.findChild<QToolButton*>(QStringLiteral("playBase"));
            if (first == nullptr || second == nullptr || asItIs == nullptr)
                return false;
            const auto down = [&] {
                // One digit for each button, first patch, second patch and base, as "100" when
                // only the first patch's button is down.
                return QString::number(first->isDown()) + QString::number(second->isDown()) +
                       QString::number(asItIs->isDown());
            };
            const auto step = [&](QToolButton* button, const QString& awaited) {
                if (button != nullptr)
                    button->click();
                (void)QTest::qWaitFor([&] { return down() == awaited; }, 5000);
                states << down();
            };
            step(first, QStringLiteral("100"));
            // The accessible name before " as " reads "Playing the sample" while the button is
            // down and "Play the sample" once the sound has ended.
            names << first->accessibleName().section(QStringLiteral(" as "), 0, 0);
            step(second, QStringLiteral("010"));
            step(asItIs, QStringLiteral("001"));
            // Up when the sound has played out.
            step(nullptr, QStringLiteral("000"));
            names << first->accessibleName().section(QStringLiteral(" as "), 0, 0);
            step(second, QStringLiteral("010"));
            dialog.reject();
            // The check is made straight after reject, before any wait, so the sound must have
            // stopped with the dialog itself.
            stoppedWithTheDialog = !ui.model().playingPosition().has_value();
            step(nullptr, QStringLiteral("000"));
            // Returning false cancels the apply, so no undo entry is added.
            return false;
        };
        applyPatches(ui, {voices, screams});
        QCOMPARE(states, (QStringList{"100", "010", "001", "000", "010", "000"}));
        QCOMPARE(names, (QStringList{"Playing the sample", "Play the sample"}));
        QVERIFY(stoppedWithTheDialog);
        QCOMPARE(ui.undoStack().count(), 0);
    }

    void cancelledConflictsChangeNothing()
    {
        WindowHarness ui;
        const fixture::Bytes base = fixture::archive(kBase);
        const QString one = ui.path(QStringLiteral("one.sbfpatch"));
        const QString two = ui.path(QStringLiteral("two.sbfpatch"));
        // Both patches change sample 0, each differently, giving exactly one conflict to settle.
        QVERIFY(writePatch(one, base, fixture::archive({{100, 44100, "data", 50}, kBase[1], kBase[2], kBase[3]})));
        QVERIFY(writePatch(two, base, fixture::archive({{100, 44100, "data", 60}, kBase[1], kBase[2], kBase[3]})));
        ui.open(QStringLiteral("game.sbf"), base);
        const Shown before = shown(ui);
        int asked = 0;
        ui.prompts().conflictSides = [&](SBFManager::PatchConflictsDialog&) {
            ++asked;
            return false;
        };
        applyPatches(ui, {one, two});
        QCOMPARE(asked, 1);
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.undoStack().count(), 0);
        QVERIFY(shown(ui) == before);
    }

    void missingSamplesAreAskedAbout_data()
    {
        QTest::addColumn<bool>("applyTheRest");
        QTest::newRow("declined") << false;
        QTest::newRow("the rest applied") << true;
    }

    void missingSamplesAreAskedAbout()
    {
        QFETCH(bool, applyTheRest);
        WindowHarness ui;
        const fixture::Bytes base = fixture::archive(kBase);
        // Changes 0 and 2; the archive it is applied to has no sample 2.
        const QString patch = ui.path(QStringLiteral("mod.sbfpatch"));
        QVERIFY(writePatch(patch, base,
                           fixture::archive({{90, 44100, "data", 70}, kBase[1], {20, 44100, "data", 71}, kBase[3]})));
        // Patch and target disagree on sample 2, so the user is asked whether to apply the rest.
        const fixture::Bytes target = fixture::archive({kBase[0], kBase[1], kBase[3]});
        ui.open(QStringLiteral("game.sbf"), target);
        const Shown before = shown(ui);

        // The answer to the one question: yes applies the rest, no leaves everything as it was.
        ui.questionAnswer = applyTheRest;
        applyPatches(ui, {patch});
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));
        QCOMPARE(ui.questions.size(), 1);
        QVERIFY2(ui.questions.front().contains(QStringLiteral("sample 2, which mod.sbfpatch (1) changes")),
                 qPrintable(ui.questions.front()));
        if (!applyTheRest) {
            QCOMPARE(ui.undoStack().count(), 0);
            QVERIFY(shown(ui) == before);
            return;
        }
        QCOMPARE(ui.undoStack().count(), 1);
        sbf::PatchChoices partial;
        partial.partial = true;
        // Applying the rest must match the tool run with partial set, and still change the
        // archive.
        QVERIFY(shown(ui).bytes == appliedByTheTool(target, {patch}, partial, ui.path(QStringLiteral("partial.sbf"))));
        QVERIFY(shown(ui).bytes != before.bytes);
    }

    void damagedPatchChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a byte changed") << QStringLiteral("flip");
        QTest::newRow("cut short") << QStringLiteral("truncate");
        QTest::newRow("not a patch") << QStringLiteral("foreign");
    }

    void damagedPatchChangesNothing()
    {
        QFETCH(QString, damage);
        WindowHarness ui;
        const fixture::Bytes base = fixture::archive(kBase);
        const QString good = ui.path(QStringLiteral("good.sbfpatch"));
        QVERIFY(writePatch(good, base, fixture::archive({kBase[0], {40, 44100, "data", 80}, kBase[2], kBase[3]})));
        fixture::Bytes bytes = fixture::readFile(good);
        // Three kinds of damage: bit 0x40 of the middle byte flipped, the last 7 bytes dropped, or
        // an archive given in place of a patch.
        if (damage == QStringLiteral("flip"))
            bytes[bytes.size() / 2] ^= 0x40;
        else if (damage == QStringLiteral("truncate"))
            bytes.resize(bytes.size() - 7);
        else
            bytes = base;
        const QString bad = ui.file(QStringLiteral("bad.sbfpatch"), bytes);
        ui.open(QStringLiteral("game.sbf"), base);
        const Shown before = shown(ui);

        // The good patch given first is not applied alone either.
        applyPatches(ui, {good, bad});
        QCOMPARE(ui.messages.size(), 1);
        // The message names the damaged file's full path, followed by the reason.
        QVERIFY2(ui.messages.front().startsWith(QStringLiteral("Error Loading SBF Patch: ") + bad + ": "),
                 qPrintable(ui.messages.front()));
        QCOMPARE(ui.undoStack().count(), 0);
        QVERIFY(shown(ui) == before);
    }
};

QTEST_MAIN(PatchCommandsTest)
#include "patch_commands_test.moc"
