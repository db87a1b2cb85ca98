// Import Audio… and Replace with Audio…: the options dialog, where the
// converted samples go, matching the focused sample, and that a refusal or
// Cancel leaves model and list as they were.
#include "window_harness.h"

#include "audio_import_dialog.h"
#include "sample_audio.h"
#include "sbffile.h"
#include "tone_files.h"

#include <QAction>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <sndfile.h>

using SBFManager::AudioImportDialog;
using sbftest::Tone;

namespace {

using Blocks = std::vector<std::vector<std::uint8_t>>;

// Copies every sample's block into owned byte vectors, in archive order, so two snapshots can be
// compared with == to show that no sample in the model changed.
Blocks blocks(const sbf::SbfArchive& archive)
{
    Blocks all;
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        const auto b = archive.sample(i)->block();
        all.emplace_back(b.begin(), b.end());
    }
    return all;
}

// An archive of real tones, so that loudness can be measured: 22050 Hz loud,
// 11025 Hz quiet, 22050 Hz loud.
fixture::Bytes toneArchive(const WindowHarness& ui)
{
    sbf::SbfArchive archive;
    int n = 0;
    // The first and third tones keep the default frequency; only the middle one sets 300 Hz. Tests
    // focus row 1, so the focused sample is the quiet 11025 Hz tone.
    for (const Tone& tone : {Tone{.amplitude = 0.4, .seconds = 0.3, .sampleRate = 22050, .channels = 1},
                             Tone{.frequency = 300.0, .amplitude = 0.05, .seconds = 1.0, .sampleRate = 11025, .channels = 1},
                             Tone{.amplitude = 0.4, .seconds = 0.3, .sampleRate = 22050, .channels = 1}}) {
        // Each tone goes to its own file (t0.wav, t1.wav, t2.wav) under the harness folder.
        const QString path = ui.path(QStringLiteral("t%1.wav").arg(n++));
        // Each file is appended at the current end. A failed write, or an add that returns zero or
        // less, only warns, so the later comparisons fail instead of the helper stopping.
        if (!sbftest::writeTone(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone) ||
            archive.addSample(archive.getSampleCount(), path.toStdString()) <= 0)
            qWarning("cannot build the tone archive");
    }
    // The archive is saved and read back as bytes, so the harness opens it as it would open any
    // file on disk.
    const QString saved = ui.path(QStringLiteral("made.sbf"));
    archive.saveFile(saved.toStdString());
    return fixture::readFile(saved);
}

// Returns the path even when writing failed. The warning names the file, and the checks that use
// it then fail.
QString writeTone(const WindowHarness& ui, const QString& name, int format, const Tone& tone)
{
    const QString path = ui.path(name);
    if (!sbftest::writeTone(path.toStdString(), format, tone))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class AudioImportTest : public QObject {
    Q_OBJECT

private slots:

    void importInsertsConvertedFilesAfterTheFocusedRow()
    {
        WindowHarness ui;
        ui.open("tones.sbf", toneArchive(ui));
        ui.focusRow(1);
        const QString flac = writeTone(ui, "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, Tone{.seconds = 0.5});
        const QString ogg = writeTone(ui, "b.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Tone{.seconds = 1.0});
        QString filters;
        // Records the dialog's name filters so the check further down can see that FLAC and Ogg
        // are offered, then answers with both files.
        ui.prompts().audioFiles = [&](QFileDialog& dialog) -> std::optional<QStringList> {
            filters = dialog.nameFilters().join(u';');
            return QStringList{flac, ogg};
        };
        bool defaultsSeen = false;
        // Checks the defaults before changing them: the file's own rate, loudness untouched, and a
        // focused-sample choice labelled with that sample's 11025 Hz. It then picks a fixed 22050
        // Hz for both files.
        ui.prompts().conversion = [&](AudioImportDialog& dialog) {
            defaultsSeen = dialog.rateOwn->isChecked() && dialog.loudnessOff->isChecked() &&
                           dialog.rateFocused->text().contains(QStringLiteral("11025 Hz"));
            dialog.rateValue->setChecked(true);
            dialog.rateHz->setValue(22050);
            return true;
        };
        ui.action("importAudioToolStripMenuItem")->trigger();

        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.prompts().progressTitles, QStringList{QStringLiteral("Import Audio")});
        QVERIFY(defaultsSeen);
        QVERIFY(filters.contains(QStringLiteral("*.flac")) && filters.contains(QStringLiteral("*.ogg")));
        // Three rows plus the two imported files.
        QCOMPARE(ui.list().model()->rowCount(), 5);
        // Row 2 is a.flac, inserted just after focused row 1: 0.5 s at 22050 Hz is 11025 frames,
        // and at two bytes a frame that is 22050 bytes. The same figure appears in the Size
        // column.
        QCOMPARE(ui.model().getSampleSize(2), 11025u * 2);
        // Row 3 is the Ogg file, which was also resampled to the chosen 22050 Hz.
        QCOMPARE(sbf::convert::sampleRate(ui.model(), 3), std::optional<std::uint32_t>(22050u));
        QCOMPARE(ui.list().model()->index(2, 3).data().toString(), QStringLiteral("22050 bytes"));
        // One step for both files, focused on the last, as a drop of several is.
        QCOMPARE(ui.focusedRow(), 3);
        // Both files count as one undo step, so a single Undo takes the list back to three rows.
        QCOMPARE(fixture::shown(ui.action("undoToolStripMenuItem")->text()), QStringLiteral("Undo Add 2 Samples"));
        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(ui.list().model()->rowCount(), 3);
    }

    void replaceMatchesTheReplacedSample()
    {
        WindowHarness ui;
        ui.open("tones.sbf", toneArchive(ui));
        // Snapshot and loudness are taken before the replacement, so the neighbours and the level
        // can be compared afterwards.
        const Blocks before = blocks(ui.model());
        const auto loudness = sbf::convert::sampleLoudness(ui.model(), 1);
        QVERIFY(loudness.has_value());
        ui.focusRow(1);
        // A louder 48 kHz file, so matching the focused sample has to lower both its rate and its
        // level.
        const QString line =
            writeTone(ui, "line.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, Tone{.amplitude = 0.7, .sampleRate = 48000});
        // Answers only if the dialog is in single-file mode. Otherwise it cancels, and the checks
        // that follow fail.
        ui.prompts().audioFiles = [&](QFileDialog& dialog) -> std::optional<QStringList> {
            if (dialog.fileMode() != QFileDialog::ExistingFile)
                return std::nullopt; // one file replaces one sample
            return QStringList{line};
        };
        bool matchPreselected = false;
        ui.prompts().conversion = [&](AudioImportDialog& dialog) {
            // For a replacement, both the rate and the loudness of the focused sample are
            // preselected.
            matchPreselected = dialog.rateFocused->isChecked() && dialog.loudnessFocused->isChecked();
            return true;
        };
        ui.action("replaceWithAudioToolStripMenuItem")->trigger();

        QVERIFY(ui.messages.isEmpty());
        // The progress is titled for the command that shows it.
        QCOMPARE(ui.prompts().progressTitles, QStringList{QStringLiteral("Replace with Audio")});
        QVERIFY(matchPreselected);
        QCOMPARE(ui.list().model()->rowCount(), 3);
        const Blocks after = blocks(ui.model());
        // Rows 0 and 2 stay byte for byte as they were; only row 1 changed.
        QVERIFY(after[0] == before[0] && after[2] == before[2]);
        // The 48 kHz file was resampled to the replaced sample's 11025 Hz.
        QCOMPARE(sbf::convert::sampleRate(ui.model(), 1), std::optional<std::uint32_t>(11025u));
        // The new loudness must come within 0.5 of the measured loudness of the sample it
        // replaced.
        QVERIFY(std::abs(sbf::convert::sampleLoudness(ui.model(), 1).value_or(0.0) - *loudness) < 0.5);
        QCOMPARE(ui.focusedRow(), 1);
    }

    // Four ways of stopping times two commands gives eight rows. "how" picks which prompt refuses
    // or cancels.
    void refusedOrCancelledChangesNothing_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<QString>("how");
        for (const bool replacing : {false, true}) {
            const char* command = replacing ? "replace" : "import";
            QTest::addRow("%s refused", command) << replacing << QStringLiteral("refused");
            QTest::addRow("%s cancelled in progress", command) << replacing << QStringLiteral("progress");
            QTest::addRow("%s options cancelled", command) << replacing << QStringLiteral("options");
            QTest::addRow("%s no file chosen", command) << replacing << QStringLiteral("files");
        }
    }

    void refusedOrCancelledChangesNothing()
    {
        QFETCH(bool, replacing);
        QFETCH(QString, how);
        WindowHarness ui;
        ui.open("tones.sbf", toneArchive(ui));
        ui.focusRow(1);
        const Blocks before = blocks(ui.model());
        const QList<QStringList> rows = fixture::rowTexts(ui.list());

        const QString good = writeTone(ui, "good.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone{.seconds = 2.0});
        // 4000 bytes of 0x42 with an .ogg name, which the converter cannot read.
        const QString junk = ui.file("junk.ogg", fixture::Bytes(4000, 0x42));
        // A refused import puts the junk file between two good ones, so the good files must not go
        // in either. A refused replace takes the junk file alone. Every other case chooses two
        // good files.
        const QStringList chosen = how == QStringLiteral("refused") && !replacing ? QStringList{good, junk, good}
                                   : how == QStringLiteral("refused")             ? QStringList{junk}
                                                                                  : QStringList{good, good};
        // For "files" the dialog returns nothing, as if the file choice had been cancelled.
        ui.prompts().audioFiles = [&](QFileDialog&) -> std::optional<QStringList> {
            if (how == QStringLiteral("files"))
                return std::nullopt;
            return chosen;
        };
        // The options are filled in, but for "options" the dialog is declined.
        ui.prompts().conversion = [&](AudioImportDialog& dialog) {
            dialog.rateValue->setChecked(true);
            dialog.rateHz->setValue(8000);
            return how != QStringLiteral("options");
        };
        // An import is stopped once its first file is converted (half the
        // way), so that Cancel must drop that sample again.
        ui.prompts().cancelProgress = [&] {
            // Replace is cancelled at the first poll. Import is cancelled only when the progress
            // value reaches 500, after its first file has gone in.
            return how == QStringLiteral("progress") && (replacing || ui.prompts().progressValue >= 500);
        };
        (replacing ? ui.action("replaceWithAudioToolStripMenuItem") : ui.action("importAudioToolStripMenuItem"))
            ->trigger();

        // The samples and every shown cell must be as they were before the command, whatever way
        // it was stopped.
        QVERIFY(blocks(ui.model()) == before);
        QCOMPARE(fixture::rowTexts(ui.list()), rows);
        if (how == QStringLiteral("refused")) {
            // A single message that names the junk file with its reason and leaves the good file
            // out.
            QCOMPARE(ui.messages.size(), 1);
            QVERIFY(ui.messages[0].startsWith(QStringLiteral("Error Importing Sample\n")));
            QVERIFY(ui.messages[0].contains(QStringLiteral("junk.ogg: ")));
            QVERIFY(!ui.messages[0].contains(QStringLiteral("good.flac")));
        } else {
            QVERIFY(ui.messages.isEmpty());
        }
    }

    // A file the strict import refuses for its format is named with what it
    // holds, and converting it is offered: declined, nothing changes;
    // accepted, it goes in as 16-bit mono in one undoable step.
    void refusedFormatOffersConversion_data()
    {
        // Four ways of bringing in a file times accept or decline gives eight rows.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("convert");
        for (const char* command : {"add", "replace", "drop", "rebuild"}) {
            QTest::addRow("%s, converted", command) << QString::fromLatin1(command) << true;
            QTest::addRow("%s, declined", command) << QString::fromLatin1(command) << false;
        }
    }

    void refusedFormatOffersConversion()
    {
        QFETCH(QString, command);
        QFETCH(bool, convert);
        WindowHarness ui;
        ui.open("tones.sbf", toneArchive(ui));
        ui.focusRow(1);
        const Blocks before = blocks(ui.model());
        // Half a second of 48 kHz stereo, a format the strict import refuses, as the question
        // below shows.
        const Tone stereoTone{.seconds = 0.5, .sampleRate = 48000, .channels = 2};
        QString stereo = writeTone(ui, "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, stereoTone);
        // For a rebuild, all samples are exported to a folder, and the file for row 1 is then
        // overwritten with the stereo take.
        if (command == "rebuild") {
            // The folder's second file edited into a stereo 48 kHz take.
            ui.answer(ui.path("folder"));
            ui.action("exportAllToolStripMenuItem")->trigger();
            stereo = writeTone(ui, "folder/Sample 1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, stereoTone);
            // Clears any messages from the export, so the check below sees only those from the
            // rebuild.
            ui.messages.clear();
        }
        // When converting, the offer is answered with its first choice. Otherwise it is declined.
        if (convert)
            ui.prompts().answerIndexes = {0};
        bool matchOffered = false;
        ui.prompts().conversion = [&](AudioImportDialog& dialog) {
            // A rebuild matches each file to the sample it replaces.
            matchOffered = dialog.rateFocused->isEnabled();
            if (command == "rebuild")
                dialog.rateFocused->setChecked(true);
            return true;
        };
        if (command == "add" || command == "replace") {
            ui.answer(stereo);
            ui.click(ui.window().findChild<QPushButton*>(command == "add" ? "buttonAdd" : "buttonReplaceSample"));
        } else if (command == "drop") {
            // The drop path inserts after row 1 directly, without a file dialog.
            ui.window().addFiles({stereo}, 1);
        } else {
            ui.answer(ui.path("folder"));
            ui.action("rebuildFromFolderToolStripMenuItem")->trigger();
        }

        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join(u'|')));
        // Exactly one question, naming the refused file with its rate, channels, depth and
        // container.
        QCOMPARE(ui.questions.size(), 1);
        const QString question = ui.questions.front();
        QVERIFY2(question.startsWith(QStringLiteral("Unsupported sample format. Ensure 16bit Mono RIFF.\n\n")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("stereo.wav: 48000 Hz stereo 16-bit WAV")) ||
                     question.contains(QStringLiteral("Sample 1.wav: 48000 Hz stereo 16-bit WAV")),
                 qPrintable(question));
        // Declining leaves the samples untouched and the window unmarked.
        if (!convert) {
            QVERIFY(blocks(ui.model()) == before);
            QVERIFY(!ui.window().isWindowModified());
            return;
        }
        QVERIFY(matchOffered);
        const bool adds = command == "add" || command == "drop";
        // Add and drop insert after row 1, giving four samples with the new one at row 2. Replace
        // and rebuild change row 1 in place.
        QCOMPARE(ui.model().getSampleCount(), adds ? 4u : 3u);
        const std::uint32_t changed = adds ? 2 : 1;
        // A replacement and this rebuild match the replaced sample's 11025 Hz.
        const std::uint32_t rate = command == "rebuild" || command == "replace" ? 11025u : 48000u;
        QCOMPARE(sbf::convert::sampleRate(ui.model(), changed), std::optional<std::uint32_t>(rate));
        // Half a second of mono 16-bit: two bytes a frame, give or take the resampler's edge.
        QVERIFY(std::abs(static_cast<double>(ui.model().getSampleSize(changed)) - rate) <= 4.0);
        QVERIFY(ui.window().isWindowModified());
        // One Undo removes the whole conversion.
        ui.action("undoToolStripMenuItem")->trigger();
        QVERIFY(blocks(ui.model()) == before);
    }
};

QTEST_MAIN(AudioImportTest)
#include "audio_import_test.moc"
