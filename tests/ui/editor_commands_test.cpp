// When the editor's commands may run: a function of the rows the document
// holds and the rows acted on, checked with no window at all.
#include "editor_commands.h"

#include <QStringList>
#include <QTest>

#include <cstdint>
#include <vector>

using SBFManager::CommandContext;
using SBFManager::editorCommands;

// Declaring the vector as a metatype lets QTest store it in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

class EditorCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void enabledFollowsTheRows_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<std::vector<std::uint32_t>>("rows");
        QTest::addColumn<bool>("fileOrder");
        QTest::addColumn<QStringList>("enabled");
        // These commands are enabled for exactly one selected row; a move is added only where the
        // row has a neighbour to swap with.
        const QStringList oneRow = {"play", "replace", "replace-with-audio", "remove", "set-rate",
                                    "export", "export-all", "properties", "copy-offset", "add", "import-audio"};
        QTest::newRow("no archive") << 0 << std::vector<std::uint32_t>{} << true
                                    << QStringList{"add", "import-audio"};
        QTest::newRow("nothing selected") << 3 << std::vector<std::uint32_t>{} << true << QStringList{"export-all"};
        QTest::newRow("the first row") << 3 << std::vector<std::uint32_t>{0} << true << (oneRow + QStringList{"move-down"});
        QTest::newRow("a middle row") << 3 << std::vector<std::uint32_t>{1} << true
                                      << (oneRow + QStringList{"move-up", "move-down"});
        QTest::newRow("the last row") << 3 << std::vector<std::uint32_t>{2} << true << (oneRow + QStringList{"move-up"});
        QTest::newRow("the only row") << 1 << std::vector<std::uint32_t>{0} << true << oneRow;
        // When the list is not in file order, no move is allowed, even for a middle row.
        QTest::newRow("a sorted list moves nothing") << 3 << std::vector<std::uint32_t>{1} << false << oneRow;
        // With rows 1 and 3 of four, only the commands for several rows apply; move-up stays
        // because no selected row is first, move-down goes because row 3 is last.
        QTest::newRow("several rows") << 4 << std::vector<std::uint32_t>{1, 3} << true
                                      << QStringList{"remove", "export", "export-all", "move-up"};
        QTest::newRow("every row") << 3 << std::vector<std::uint32_t>{0, 1, 2} << true
                                   << QStringList{"remove", "export", "export-all"};
    }

    // For each command, the free isEnabled must agree with the command's own enabled test. Both
    // name lists are then sorted, so the order of the command table does not matter.
    void enabledFollowsTheRows()
    {
        QFETCH(int, rowCount);
        QFETCH(std::vector<std::uint32_t>, rows);
        QFETCH(bool, fileOrder);
        QFETCH(QStringList, enabled);
        // The context's fields are, in order, the row count, the rows acted on and whether the
        // list is in file order.
        const CommandContext context{static_cast<std::uint32_t>(rowCount), rows, fileOrder};
        QStringList got;
        for (const auto& command : editorCommands()) {
            QCOMPARE(SBFManager::isEnabled(command.command, context), command.enabled(context));
            if (command.enabled(context))
                got << QString::fromLatin1(command.name.data(), static_cast<qsizetype>(command.name.size()));
        }
        got.sort();
        enabled.sort();
        QCOMPARE(got, enabled);
    }
};

QTEST_MAIN(EditorCommandsTest)
#include "editor_commands_test.moc"
