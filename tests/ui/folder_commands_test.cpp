// File, Export All and Rebuild from Folder: the same folder as sbftool's
// unpack, a rebuilt archive shown unsaved, and failures that keep the window's
// archive.
#include "window_harness.h"

#include "archive_folder.h"
#include "byte_builders.h"
#include "sample_audio.h"
#include "sbffile.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Tags, unusual chunk fields and fill that a WAV file cannot hold.
fixture::Bytes untidyArchive()
{
    sbftest::HeaderFields junk;
    junk.chunkCode = "JUNK";
    junk.chunkLength = 0xDEADBEEF;
    junk.chunkWord = 0xDEADBEEF;
    junk.size = 33;
    sbftest::HeaderFields cue;
    cue.chunkCode = "cue ";
    cue.size = 100;
    return sbftest::concat({sbftest::block(100), sbftest::block(junk, 0x20), sbftest::block(cue, 0x30)});
}

QStringList folderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

std::vector<fixture::Bytes> modelBlocks(sbf::SbfArchive& archive)
{
    std::vector<fixture::Bytes> blocks;
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i)
        blocks.push_back(sbf::wholeBlock(*archive.sample(i)));
    return blocks;
}

} // namespace

class FolderCommandsTest : public QObject {
    Q_OBJECT

private slots:

    void exportAllWritesTheUnpackedFolder()
    {
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), untidyArchive());
        ui.answer(ui.path(QStringLiteral("out")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));

        sbf::SbfArchive archive;
        const fixture::Bytes bytes = untidyArchive();
        sbf::MemorySource source(bytes);
        QCOMPARE(archive.loadFrom(source), -1);
        const std::string reference = ui.path(QStringLiteral("reference")).toStdString();
        QVERIFY(sbf::unpackArchive(archive, reference, {}, &sbf::convert::imageLoudness).ok);
        const QStringList names = folderNames(QString::fromStdString(reference));
        QCOMPARE(folderNames(ui.path(QStringLiteral("out"))).join(','), names.join(','));
        for (const QString& name : names)
            QCOMPARE(fixture::readFile(ui.path(QStringLiteral("out/") + name)),
                     fixture::readFile(QString::fromStdString(reference) + '/' + name));
    }

    void cancelledExportLeavesWholeFiles()
    {
        WindowHarness ui;
        fixture::Bytes bytes;
        for (int i = 0; i < 300; ++i)
            sbftest::append(bytes, sbftest::block(static_cast<std::uint32_t>(2000 + i), static_cast<std::uint8_t>(i)));
        ui.open(QStringLiteral("big.sbf"), bytes);
        ui.prompts().cancelProgress = [] { return true; };
        ui.answer(ui.path(QStringLiteral("out")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        QVERIFY(ui.messages.isEmpty());
        for (const QString& name : folderNames(ui.path(QStringLiteral("out")))) {
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
            if (!name.endsWith(QStringLiteral(".wav")))
                continue;
            const int index = name.mid(7, name.size() - 11).toInt();
            QCOMPARE(fixture::readFile(ui.path(QStringLiteral("out/") + name)),
                     sbftest::exportImage(sbf::wholeBlock(*ui.model().sample(static_cast<std::uint32_t>(index)))));
        }
    }

    void rebuildShowsTheArchiveUnsaved()
    {
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), untidyArchive());
        const auto original = modelBlocks(ui.model());
        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        ui.action("newToolStripMenuItem")->trigger();
        QCOMPARE(ui.list().model()->rowCount(), 0);

        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("rebuildFromFolderToolStripMenuItem")->trigger();
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));
        QCOMPARE(ui.window().windowTitle(), QStringLiteral("SBF Manager - sounds : 3 samples[*]"));
        QVERIFY(ui.window().isWindowModified());
        QCOMPARE(ui.list().model()->rowCount(), 3);
        QCOMPARE(ui.list().model()->index(1, 1).data().toString(), QStringLiteral("JUNK"));
        QVERIFY(modelBlocks(ui.model()) == original);
        // Nothing was saved for the user.
        QVERIFY(!QFileInfo::exists(ui.path(QStringLiteral("sounds.sbf"))));
    }

    void rebuildFailureNamesTheFileAndKeepsTheArchive_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");
        QTest::newRow("missing file") << QStringLiteral("remove") << QStringLiteral("sounds/Sample 1.wav");
        QTest::newRow("damaged manifest") << QStringLiteral("manifest") << QStringLiteral("sounds/sbf-manifest.tsv");
        QTest::newRow("not our folder") << QStringLiteral("foreign") << QStringLiteral("sounds/sbf-manifest.tsv");
    }

    void rebuildFailureNamesTheFileAndKeepsTheArchive()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), untidyArchive());
        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        if (damage == QStringLiteral("remove"))
            QFile::remove(ui.path(QStringLiteral("sounds/Sample 1.wav")));
        else if (damage == QStringLiteral("manifest"))
            ui.file(QStringLiteral("sounds/sbf-manifest.tsv"), {'x', '\n'});
        else
            QFile::remove(ui.path(QStringLiteral("sounds/sbf-manifest.tsv")));
        const QString title = ui.window().windowTitle();
        const auto before = modelBlocks(ui.model());

        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("rebuildFromFolderToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.messages.front().contains(ui.path(named)), qPrintable(ui.messages.front()));
        QCOMPARE(ui.window().windowTitle(), title);
        QVERIFY(modelBlocks(ui.model()) == before);
        QCOMPARE(ui.list().model()->rowCount(), 3);
    }
};

QTEST_MAIN(FolderCommandsTest)
#include "folder_commands_test.moc"
