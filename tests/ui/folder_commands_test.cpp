// File, Export All and Rebuild from Folder: the same folder as sbftool's
// unpack, a rebuilt archive shown unsaved, and failures that keep the window's
// archive.
#include "window_harness.h"

#include "archive_folder.h"
#include "byte_builders.h"
#include "sample_audio.h"
#include "sbffile.h"
#include "untidy_archives.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The untidy fixture archive from sbftest::untidyBlocks(100), built afresh on each call so that
// the window and a reference load start from equal bytes. The tests below expect it to give three
// rows, with the second tagged JUNK.
fixture::Bytes untidyArchive()
{
    return sbftest::concat(sbftest::untidyBlocks(100));
}

// Names of plain files, hidden ones included, sorted by name. Subfolders are left out, so two
// folders compare by their files alone, and a dot-named leftover still shows up.
QStringList folderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Each sample's whole block, read back through sbf::wholeBlock in file order. Two archives compare
// equal only when every sample's bytes and their order match, whatever the rows show.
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

    // Export All into "out" must give, file for file and byte for byte, what sbf::unpackArchive
    // writes for a second load of the same bytes with convert::imageLoudness as the measure. The
    // same bytes are loaded again from a fresh untidyArchive() call.
    void exportAllWritesTheUnpackedFolder()
    {
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), untidyArchive());
        ui.answer(ui.path(QStringLiteral("out")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Exported 3 samples to %1.").arg(ui.path("out"))});

        sbf::SbfArchive archive;
        const fixture::Bytes bytes = untidyArchive();
        sbf::MemorySource source(bytes);
        QCOMPARE(archive.loadFrom(source), -1);
        const std::string reference = ui.path(QStringLiteral("reference")).toStdString();
        QVERIFY(sbf::unpackArchive(archive, reference, {}, &sbf::convert::imageLoudness).ok);
        const QStringList names = folderNames(QString::fromStdString(reference));
        // Names are compared first as one comma-joined string, so a missing or extra file fails
        // with the whole list shown. Then each file's contents are compared.
        QCOMPARE(folderNames(ui.path(QStringLiteral("out"))).join(','), names.join(','));
        for (const QString& name : names)
            QCOMPARE(fixture::readFile(ui.path(QStringLiteral("out/") + name)),
                     fixture::readFile(QString::fromStdString(reference) + '/' + name));
    }

    // The 300 blocks make the export long enough for cancelProgress, which answers yes at its
    // first ask, to stop it partway. No message may be shown, no dot-named file may be left, and
    // every .wav that remains must equal its sample's full export image, not a cut-off one.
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
            // The index sits between "Sample " (7 characters) and ".wav" (4). For "Sample 12.wav",
            // 13 characters long, mid(7, 2) gives "12".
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
        ui.messages.clear();
        // New needs no save answer here because the archive was only opened and exported, not
        // edited. The empty list shows that the rebuild below starts from nothing.
        ui.action("newToolStripMenuItem")->trigger();
        QCOMPARE(ui.list().model()->rowCount(), 0);

        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("rebuildFromFolderToolStripMenuItem")->trigger();
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));
        // The title takes the folder's name, and [*] is the place where Qt shows the modified mark
        // that isWindowModified turns on.
        QCOMPARE(ui.window().windowTitle(), QStringLiteral("SBF Manager - sounds : 3 samples[*]"));
        QVERIFY(ui.window().isWindowModified());
        QCOMPARE(ui.list().model()->rowCount(), 3);
        // The second row's tag must survive the trip out to the folder and back.
        QCOMPARE(ui.list().model()->index(1, 1).data().toString(), QStringLiteral("JUNK"));
        QVERIFY(modelBlocks(ui.model()) == original);
        // Nothing was saved for the user.
        QVERIFY(!QFileInfo::exists(ui.path(QStringLiteral("sounds.sbf"))));
    }

    // Each row damages the exported folder one way and names the file that the single error
    // message must contain. The damages are a removed WAV, a manifest rewritten as "x\n", and a
    // removed manifest, which leaves a folder Export All did not write.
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
        ui.messages.clear();
        if (damage == QStringLiteral("remove"))
            QFile::remove(ui.path(QStringLiteral("sounds/Sample 1.wav")));
        else if (damage == QStringLiteral("manifest"))
            ui.file(QStringLiteral("sounds/sbf-manifest.tsv"), {'x', '\n'});
        else
            QFile::remove(ui.path(QStringLiteral("sounds/sbf-manifest.tsv")));
        // The title and blocks are taken after the damage and before the rebuild, so a failed
        // rebuild can be shown to leave both as they were.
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

    // After a move the rows read "Sample 1, Sample 0, ...": each file is
    // named as its row is labelled, and the manifest keeps the rows' order,
    // so a rebuild (and pack) gives back the edited archive exactly.
    void exportAllNamesFilesByLabelAndRebuildsExactly()
    {
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), untidyArchive());
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        QCOMPARE(fixture::column(ui.list(), 0), (QStringList{"Sample 1", "Sample 0", "Sample 2"}));
        // These are the blocks in their moved order; both the export and the rebuild are checked
        // against them.
        const auto edited = modelBlocks(ui.model());
        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        // Each row's file is named by that row's label, so after the move "Sample 1.wav" holds the
        // block that is now first.
        for (std::uint32_t row = 0; row < 3; ++row) {
            const QString name = fixture::cell(ui.list(), static_cast<int>(row), 0) + QStringLiteral(".wav");
            QCOMPARE(fixture::readFile(ui.path(QStringLiteral("sounds/") + name)),
                     sbftest::exportImage(edited[row]));
        }

        sbf::SbfArchive packed;
        // packFolder, the library's own pack, reads the same folder and must give the edited
        // blocks in the same order.
        QVERIFY(sbf::packFolder(ui.path(QStringLiteral("sounds")).toStdString(), packed).ok);
        QVERIFY(modelBlocks(packed) == edited);
        // The move left the archive modified, so New asks whether to save. Discard drops the edit
        // before the window rebuilds the archive from the folder.
        ui.prompts().saveAnswers = {QMessageBox::Discard};
        ui.action("newToolStripMenuItem")->trigger();
        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("rebuildFromFolderToolStripMenuItem")->trigger();
        QVERIFY(modelBlocks(ui.model()) == edited);
    }

    // A Replace after a move gives two rows one label: the later file gets a
    // number, so neither is lost and the folder still rebuilds the archive.
    void exportAllKeepsRowsOfOneLabelApart()
    {
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), untidyArchive());
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        // After the move, row 0 holds Sample 1. Replacing it with new.wav leaves two rows labelled
        // Sample 0, as the next check requires.
        ui.focusRow(0);
        ui.answer(ui.file(QStringLiteral("new.wav"), fixture::wav({90})));
        ui.click(ui.button("buttonReplaceSample"));
        QCOMPARE(fixture::column(ui.list(), 0), (QStringList{"Sample 0", "Sample 0", "Sample 2"}));
        const auto edited = modelBlocks(ui.model());
        ui.answer(ui.path(QStringLiteral("sounds")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        // The expected file for each row: the first row with the label keeps the plain name, and
        // the second gets " (2)".
        const std::pair<std::uint32_t, const char*> files[] = {
            {0, "Sample 0.wav"}, {1, "Sample 0 (2).wav"}, {2, "Sample 2.wav"}};
        for (const auto& [row, name] : files) {
            QCOMPARE(fixture::readFile(ui.path(QStringLiteral("sounds/") + QLatin1String(name))),
                     sbftest::exportImage(edited[row]));
        }
        sbf::SbfArchive packed;
        QVERIFY(sbf::packFolder(ui.path(QStringLiteral("sounds")).toStdString(), packed).ok);
        QVERIFY(modelBlocks(packed) == edited);
    }

    // A folder Export All cannot use is refused in the editor's words before
    // anything is written; a new folder's name is created.
    void exportAllFolderHandling_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("new, nested") << "new/deeper" << "Exported 3 samples to %1.";
        QTest::newRow("holds other files")
            << "full"
            << "Export All cannot use %1: it already holds other files. Choose an empty folder, a new one, or one "
               "that Export All wrote before.";
        QTest::newRow("a file") << "file.txt" << "Export All cannot use %1: it is a file, not a folder.";
    }

    void exportAllFolderHandling()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        WindowHarness ui;
        ui.open(QStringLiteral("game.sbf"), untidyArchive());
        // Both refused targets are set up for every data row: "full" holding notes.txt, and
        // file.txt as a plain file. Only the folder answered decides the outcome.
        QVERIFY(QDir().mkpath(ui.path(QStringLiteral("full"))));
        ui.file(QStringLiteral("full/notes.txt"), {'h', 'i'});
        ui.file(QStringLiteral("file.txt"), {'h', 'i'});
        ui.answer(ui.path(folder));
        ui.action("exportAllToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages, QStringList{message.arg(ui.path(folder))});
        // The manifest exists afterwards exactly when the message reports success. So a refused
        // folder gets nothing written into it, and "new/deeper" is created with both levels.
        const bool written = QFileInfo::exists(ui.path(folder + QStringLiteral("/sbf-manifest.tsv")));
        QCOMPARE(written, message.startsWith(QStringLiteral("Exported")));
    }

    // Qt's own folder dialog refuses a name that does not exist; saving, the
    // name typed is made into a folder and chosen.
    void folderDialogCreatesTheFolderTyped()
    {
        WindowHarness ui;
        QFileDialog* dialog = ui.fileDialog("folderBrowserDialog");
        // AcceptSave lets the dialog accept a name that does not exist yet.
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDirectory(ui.path(QString()));
        dialog->show();
        // "fileNameEdit" is the object name of the name box in Qt's own, non-native file dialog.
        // The QVERIFY stops the test if no such widget is found.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("typed"));
        // The call goes through QDialog*, so the public QDialog::accept is used, and virtual
        // dispatch still reaches QFileDialog's own accept.
        static_cast<QDialog*>(dialog)->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(ui.path(QStringLiteral("typed"))).isDir());
        QCOMPARE(dialog->selectedFiles(), QStringList{ui.path(QStringLiteral("typed"))});
    }
};

QTEST_MAIN(FolderCommandsTest)
#include "folder_commands_test.moc"
