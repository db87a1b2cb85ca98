// The Add, Up, Down, Remove and Replace buttons: rows, labels, offsets, the
// focused row, and the refusals that change nothing.
#include "window_harness.h"

#include "byte_order.h"
#include "sbffile.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using fixture::Sample;

namespace {

// Blocks of 64, 96, 160 and 64 bytes: offsets 0, 64, 160, 320.
const std::vector<Sample> kFour = {
    {32, 44100, "data", 1}, {64, 44100, "data", 2}, {100, 44100, "data", 3}, {1, 44100, "data", 4}};

// Offsets as the model holds them, one per sample, as row texts.
QStringList modelOffsets(sbf::sbffile& model)
{
    QStringList offsets;
    for (std::uint32_t i = 0; i < model.getSampleCount(); ++i)
        offsets.append(QString::number(model.getSampleOffset(i)));
    return offsets;
}

QStringList modelSizes(sbf::sbffile& model)
{
    QStringList sizes;
    for (std::uint32_t i = 0; i < model.getSampleCount(); ++i)
        sizes.append(QString::number(model.getSampleSize(i)) + QStringLiteral(" bytes"));
    return sizes;
}

QPushButton* button(WindowHarness& ui, const QString& name)
{
    return ui.window().findChild<QPushButton*>(name);
}

// Lowers the address-space limit for its lifetime, so that a large
// allocation fails as it does when memory runs out.
class AddressSpaceLimit {
public:
    // Reads the current address-space limit, then sets a soft limit of the process's present
    // virtual size plus headroom; for example, 300 MiB mapped plus 256 MiB headroom caps the
    // process near 556 MiB, far below a request of nearly 2 GiB.
    explicit AddressSpaceLimit(rlim_t headroom)
    {
        getrlimit(RLIMIT_AS, &saved_);
        long pages = 0;
        // The first field of /proc/self/statm is the process's total virtual size in pages; if the
        // file can't be read, pages stays 0 and no limit is set.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        rlimit lowered = saved_;
        // Only rlim_cur is lowered and the hard limit is kept, so the destructor may raise the
        // soft limit back to its saved value.
        lowered.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        // active_ is false if statm gave no size or setrlimit failed, so callers can check that
        // the limit really applies.
        active_ = pages > 0 && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    // Restores the saved limit when the guard leaves scope, so later allocations in the test and
    // in harness teardown are not capped.
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    // Copying is deleted so that only one guard restores the saved limit.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

// AddressSanitizer reserves more address space than any limit allows; it
// refuses large blocks itself when told to.
constexpr bool addressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines __SANITIZE_ADDRESS__ when it builds with AddressSanitizer.
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Clang reports AddressSanitizer through __has_feature rather than that macro.
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

class EditCommandsTest : public QObject {
    Q_OBJECT

private slots:

    // With no archive open, Add still offers the import dialog and makes the sample row 0 at
    // offset 0; the title stays plain because no file is named.
    void addIntoAnEmptyList()
    {
        WindowHarness ui;
        ui.answer(ui.file("new.wav", fixture::wav({100})));
        ui.click(ui.button("buttonAdd"));
        QCOMPARE(ui.dialogsShown, QStringList{"openFileDialogImport"});
        QVERIFY(ui.messages.isEmpty());
        // 100 bytes at 44100 Hz is well under a second, so the duration column reads "0 secs".
        const QList<QStringList> rows = {{"Sample 0", "DATA", "0", "100 bytes", "0 secs"}};
        QCOMPARE(fixture::rowTexts(ui.list()), rows);
        QCOMPARE(ui.focusedRow(), 0);
        QCOMPARE(ui.selectedRow(), 0);
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager"));
    }

    void addAfterTheFocusedRow_data()
    {
        QTest::addColumn<int>("focused");
        QTest::newRow("middle row") << 2;
        QTest::newRow("last row") << 3;
        QTest::newRow("first row") << 0;
    }

    void addAfterTheFocusedRow()
    {
        QFETCH(int, focused);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.focusRow(focused);
        ui.click(ui.button("buttonDOWN")); // labels no longer match positions
        // Focus is set again after the move, because Down moves the focus with the row; on the
        // last row Down changes nothing.
        ui.focusRow(focused);
        ui.answer(ui.file("new.wav", fixture::wav({200})));
        ui.click(ui.button("buttonAdd"));

        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(fixture::rowCount(ui.list()), 5);
        // A rebuild numbers every row afresh.
        QCOMPARE(fixture::column(ui.list(), 0),
                 (QStringList{"Sample 0", "Sample 1", "Sample 2", "Sample 3", "Sample 4"}));
        // Offsets are checked against the model rather than fixed numbers, because they depend on
        // where the 200-byte block lands.
        QCOMPARE(fixture::column(ui.list(), 2), modelOffsets(ui.model()));
        // The new sample goes right after the focused row: with row 2 focused it becomes row 3,
        // and focus and selection follow it there.
        QCOMPARE(fixture::cell(ui.list(), focused + 1, 3), QStringLiteral("200 bytes"));
        QCOMPARE(ui.model().getSampleSize(static_cast<std::uint32_t>(focused + 1)), 200u);
        QCOMPARE(ui.focusedRow(), focused + 1);
        QCOMPARE(ui.selectedRow(), focused + 1);
        // The title's count follows the list.
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - four.sbf : 5 samples"));
    }

    // Rows exist but none is current, so Add must return before it shows any dialog, and the count
    // stays at 4.
    void addWithRowsButNoFocusedRowDoesNothing()
    {
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        // Opening the archive records its own dialog, so the list is cleared before Add is
        // checked.
        ui.dialogsShown.clear();
        ui.list().setCurrentIndex(QModelIndex());
        ui.click(ui.button("buttonAdd"));
        QVERIFY(ui.dialogsShown.isEmpty());
        QCOMPARE(ui.model().getSampleCount(), 4u);
    }

    // Each refusal case is built once for Add and once for Replace, six rows each; the command
    // name is put in front of each row name to keep the names unique.
    void refusedImportChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<fixture::Bytes>("wav");
        QTest::addColumn<QString>("message");
        const QString unsupported = QStringLiteral("Unsupported sample format. Ensure 16bit Mono RIFF.");
        const QString cannot = QStringLiteral("Error Importing Sample");
        fixture::Bytes shortFile = fixture::wav({4});
        fixture::Bytes notRiff = fixture::wav({100});
        // Breaking the first byte of the RIFF tag makes the format check refuse the file as
        // unsupported rather than as unreadable.
        notRiff[0] = 'X';
        for (const QString& command : {QStringLiteral("buttonAdd"), QStringLiteral("buttonReplaceSample")}) {
            const QByteArray prefix = command.toLatin1() + ": ";
            QTest::newRow(prefix + "stereo") << command << fixture::wav({100, 2}) << unsupported;
            QTest::newRow(prefix + "float") << command << fixture::wav({100, 1, 3}) << unsupported;
            QTest::newRow(prefix + "not RIFF") << command << notRiff << unsupported;
            QTest::newRow(prefix + "48 bytes") << command << shortFile << cannot;
            QTest::newRow(prefix + "no data") << command << fixture::wav({0}) << cannot;
            // Empty bytes stand for no file at all: the test then answers the dialog with a path
            // that was never written.
            QTest::newRow(prefix + "missing file") << command << fixture::Bytes{} << cannot;
        }
    }

    // Whatever the refusal, the rows, the model's sizes and the focused row 1 must be as they were
    // before the click.
    void refusedImportChangesNothing()
    {
        QFETCH(QString, command);
        QFETCH(fixture::Bytes, wav);
        QFETCH(QString, message);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.focusRow(1);
        const auto rowsBefore = fixture::rowTexts(ui.list());
        const QStringList sizesBefore = modelSizes(ui.model());

        if (wav.empty())
            ui.answer(ui.path("missing.wav"));
        else
            ui.answer(ui.file("refused.wav", wav));
        ui.click(button(ui, command));

        // A format refused is asked about (converting it is offered, here
        // declined), naming the file; any other refusal is only reported.
        if (message == QStringLiteral("Unsupported sample format. Ensure 16bit Mono RIFF.")) {
            QVERIFY(ui.messages.isEmpty());
            QCOMPARE(ui.questions.size(), 1);
            QVERIFY2(ui.questions.front().startsWith(message + QStringLiteral("\n\nrefused.wav")),
                     qPrintable(ui.questions.front()));
        } else {
            QCOMPARE(ui.messages, QStringList{message});
            QVERIFY(ui.questions.isEmpty());
        }
        QCOMPARE(fixture::rowTexts(ui.list()), rowsBefore);
        QCOMPARE(modelSizes(ui.model()), sizesBefore);
        QCOMPARE(ui.focusedRow(), 1);
    }

    // The harness answers the dialog with no file, as a cancel does; neither command then changes
    // the rows, the model or the messages.
    void cancelledImportChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("add") << "buttonAdd";
        QTest::newRow("replace") << "buttonReplaceSample";
    }

    void cancelledImportChangesNothing()
    {
        QFETCH(QString, command);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        const auto rowsBefore = fixture::rowTexts(ui.list());
        ui.answer(std::nullopt);
        ui.click(button(ui, command));
        QCOMPARE(fixture::rowTexts(ui.list()), rowsBefore);
        QCOMPARE(ui.model().getSampleCount(), 4u);
        QVERIFY(ui.messages.isEmpty());
    }

    // Blocks are 64, 96, 160 and 64 bytes. Up on row 2 gives the order 64, 160, 96, 64, so the
    // offsets are 0, 64, 224, 320; Down on row 0 gives 96, 64, 160, 64, so they are 0, 96, 160,
    // 320. At either end the order and the focus stay.
    void moves_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("focused");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("offsets");
        QTest::addColumn<int>("selected");
        const QStringList unchanged = {"Sample 0", "Sample 1", "Sample 2", "Sample 3"};
        QTest::newRow("up on row 2") << "buttonUP" << 2 << QStringList{"Sample 0", "Sample 2", "Sample 1", "Sample 3"}
                                     << QStringList{"0", "64", "224", "320"} << 1;
        QTest::newRow("down on row 0") << "buttonDOWN" << 0
                                       << QStringList{"Sample 1", "Sample 0", "Sample 2", "Sample 3"}
                                       << QStringList{"0", "96", "160", "320"} << 1;
        QTest::newRow("up on the first row") << "buttonUP" << 0 << unchanged << QStringList{"0", "64", "160", "320"}
                                             << 0;
        QTest::newRow("down on the last row") << "buttonDOWN" << 3 << unchanged
                                              << QStringList{"0", "64", "160", "320"} << 3;
    }

    void moves()
    {
        QFETCH(QString, command);
        QFETCH(int, focused);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, offsets);
        QFETCH(int, selected);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.focusRow(focused);
        ui.click(button(ui, command));
        QCOMPARE(fixture::column(ui.list(), 0), labels);
        QCOMPARE(fixture::column(ui.list(), 2), offsets);
        // This checks that the list's offsets are the model's, not only the expected numbers.
        QCOMPARE(fixture::column(ui.list(), 2), modelOffsets(ui.model()));
        // Sizes travel with their rows, in step with the model.
        QCOMPARE(fixture::column(ui.list(), 3), modelSizes(ui.model()));
        QCOMPARE(ui.focusedRow(), selected);
        QCOMPARE(ui.selectedRow(), selected);
    }

    // Removing the last row moves focus to the row above it; removing the only row leaves no
    // focus, so the expected row is -1.
    void remove_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("focused");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("selected");
        QTest::newRow("row 1 of four") << 4 << 1 << QStringList{"Sample 0", "Sample 2", "Sample 3"} << 1;
        QTest::newRow("last of three") << 3 << 2 << QStringList{"Sample 0", "Sample 1"} << 1;
        QTest::newRow("the only row") << 1 << 0 << QStringList{} << -1;
    }

    void remove()
    {
        QFETCH(int, samples);
        QFETCH(int, focused);
        QFETCH(QStringList, labels);
        QFETCH(int, selected);
        WindowHarness ui;
        // The archive holds only the first `samples` entries of kFour, so the same table covers
        // lists of four, three and one.
        ui.open("some.sbf", fixture::archive({kFour.begin(), kFour.begin() + samples}));
        ui.focusRow(focused);
        ui.click(ui.button("buttonRemove"));
        QCOMPARE(fixture::column(ui.list(), 0), labels);
        QCOMPARE(fixture::column(ui.list(), 2), modelOffsets(ui.model()));
        QCOMPARE(fixture::column(ui.list(), 3), modelSizes(ui.model()));
        QCOMPARE(ui.focusedRow(), selected);
        QCOMPARE(ui.selectedRow(), selected);
        // The title counts what is left: one fewer than the archive held.
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - some.sbf : %1 samples").arg(samples - 1));
    }

    void replace_data()
    {
        QTest::addColumn<int>("focused");
        QTest::newRow("middle row") << 1;
        QTest::newRow("last row") << 3;
    }

    // After Down on row 0, rows 0 and 1 carry swapped labels, so the test can tell that a replaced
    // row is named by its position, not by its old label.
    void replace()
    {
        QFETCH(int, focused);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.click(ui.button("buttonDOWN")); // row 1 now reads "Sample 0"
        ui.focusRow(focused);
        auto rows = fixture::rowTexts(ui.list());

        ui.answer(ui.file("new.wav", fixture::wav({300})));
        ui.click(ui.button("buttonReplaceSample"));

        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.model().getSampleCount(), 4u);
        QCOMPARE(ui.model().getSampleSize(static_cast<std::uint32_t>(focused)), 300u);
        // The new row is numbered by its position; the others keep their texts
        // but for the refreshed offsets.
        rows[focused] = QStringList{QStringLiteral("Sample %1").arg(focused), "DATA", "", "300 bytes", "0 secs"};
        // The new 300-byte block moves every later offset, so each expected row takes its offset
        // from the model, including the blank offset in the replaced row.
        const QStringList offsets = modelOffsets(ui.model());
        for (int row = 0; row < rows.size(); ++row)
            rows[row][2] = offsets[row];
        QCOMPARE(fixture::rowTexts(ui.list()), rows);
        QCOMPARE(ui.focusedRow(), focused);
        QCOMPARE(ui.selectedRow(), focused);
    }

    // With no rows there is nothing to replace, so not even the file dialog may open.
    void replaceOnAnEmptyListDoesNothing()
    {
        WindowHarness ui;
        ui.click(ui.button("buttonReplaceSample"));
        QVERIFY(ui.dialogsShown.isEmpty());
    }

    void replaceKeepsTheOldSampleWhenTheImportFails()
    {
        const bool sanitized = addressSanitizer();
        // Under the sanitizer its own allocation cap stands in for the address-space limit, so
        // without that option the test is skipped rather than run unguarded.
        if (sanitized && !qEnvironmentVariable("ASAN_OPTIONS").contains(QStringLiteral("max_allocation_size_mb")))
            QSKIP("under AddressSanitizer this needs max_allocation_size_mb in ASAN_OPTIONS");
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.focusRow(1);
        const auto rowsBefore = fixture::rowTexts(ui.list());
        const QStringList sizesBefore = modelSizes(ui.model());

        // The check reads only the header; the import then needs a block of
        // nearly 2 GiB, which a lowered address-space limit (or the
        // sanitizer's allocation cap) refuses as when memory runs out.
        // The file really is that long (sparse, so it costs no disk): a
        // length claimed past the end would only take the audio present.
        fixture::Bytes huge = fixture::wav({100});
        // 0x7FFF0000 is 2,147,418,112 bytes, 65,536 short of 2 GiB.
        sbf::writeU32(huge, 40, 0x7FFF0000u);
        const QString hugePath = ui.file("huge.wav", huge);
        // The file is extended to the 44-byte header plus the claimed length, so reading that
        // length finds real, zero-filled data.
        QVERIFY(QFile::resize(hugePath, 44 + qint64{0x7FFF0000}));
        ui.answer(hugePath);
        if (sanitized) {
            ui.click(ui.button("buttonReplaceSample"));
        } else {
            // 256u << 20 is 268,435,456 bytes of headroom, enough for normal work but not for the
            // import's block.
            AddressSpaceLimit limit(256u << 20);
            // If the limit could not be set, the import might succeed, so the test fails here
            // instead of giving a misleading result.
            QVERIFY(limit.active());
            // The click runs inside this block so the limit is lifted as soon as it ends, before
            // the checks below.
            ui.click(ui.button("buttonReplaceSample"));
        }
        QCOMPARE(ui.messages, QStringList{"Error Importing Sample"});
        QCOMPARE(fixture::rowTexts(ui.list()), rowsBefore);
        QCOMPARE(modelSizes(ui.model()), sizesBefore);
        QCOMPARE(ui.focusedRow(), 1);
    }
};

QTEST_MAIN(EditCommandsTest)
#include "edit_commands_test.moc"
