// The editor in the user's language: started under LANG=de_DE.UTF-8 (set by
// ctest), its menus, buttons and messages are German, Qt's own buttons too;
// and no text it shows in English is missing from the catalogues.
#include "about.h"
#include "audio_import_dialog.h"
#include "translations.h"
#include "waveform_view.h"
#include "window_harness.h"

#include "project_info.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

const std::vector<fixture::Sample> kThree = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}};

// Takes out what installTranslations put in, so that each case starts in English.
void removeTranslations()
{
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

QStringList menuTitles(WindowHarness& ui)
{
    QStringList titles;
    for (QAction* menu : ui.menuBar()->actions())
        titles << menu->text();
    return titles;
}

// Answers every text it is asked for with the text in marks, and remembers
// what it was asked: a text shown without marks never went through it.
class MarkingTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        asked.insert({QString::fromUtf8(context), QString::fromUtf8(source)});
        return QStringLiteral("⟦") + QString::fromUtf8(source) + QStringLiteral("⟧");
    }
    mutable QSet<QPair<QString, QString>> asked;
};

// The text without its marked parts and without the data it names.
QString unmarked(QString text, const QStringList& data)
{
    static const QRegularExpression innermost(QStringLiteral("⟦[^⟦⟧]*⟧"));
    for (QString before; before != text;) {
        before = text;
        text.replace(innermost, QStringLiteral(" "));
    }
    for (const QString& item : data)
        text.remove(item);
    return text;
}

bool hasLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The texts a user sees on a widget and its children.
void collectTexts(QWidget& root, QStringList& texts)
{
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible())
            continue;
        texts << widget->windowTitle() << widget->toolTip() << widget->accessibleName()
              << widget->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        for (QAction* action : widget->actions())
            texts << action->text();
    }
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { removeTranslations(); }

    void germanFromTheEnvironment()
    {
        QCOMPARE(qEnvironmentVariable("LANG"), QStringLiteral("de_DE.UTF-8"));
        const QStringList found = SBFManager::installTranslations(*qApp);
        QCOMPARE(found, QStringList{QStringLiteral("de_DE")});

        WindowHarness ui;
        QCOMPARE(menuTitles(ui), (QStringList{"&Datei", "&Bearbeiten", "A&ktionen", "&Ansicht", "E&xtras", "&Hilfe"}));
        QCOMPARE(ui.action("openToolStripMenuItem")->text(), QStringLiteral("Ö&ffnen"));
        QCOMPARE(ui.button("buttonPlay")->toolTip(), QStringLiteral("Sample abspielen"));
        QCOMPARE(ui.button("buttonPlay")->accessibleName(), QStringLiteral("Sample abspielen"));
        QCOMPARE(ui.list().model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Länge"));

        // A message shared with sbftool, which stays English there.
        QTest::keySequence(&ui.list(), QKeySequence::Save);
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Die SBF-Datei enthält keine Samples")});

        ui.open("stimmen.sbf", fixture::archive(kThree));
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - stimmen.sbf : 3 Samples"));
        // The list's units, though export names and sbftool keep the model's.
        QCOMPARE(fixture::cell(ui.list(), 1, 3), QStringLiteral("40 Bytes"));
        ui.focusRow(1);
        ui.action("contextRemove")->trigger();
        QCOMPARE(ui.action("undoToolStripMenuItem")->text(), QStringLiteral("&Rückgängig – Sample 1 entfernen"));
        ui.questionAnswers.push_back(QMessageBox::Cancel);
        ui.action("newToolStripMenuItem")->trigger();
        QCOMPARE(ui.questions.value(0), QStringLiteral("Änderungen an „stimmen.sbf“ vor dem Schließen speichern?"));

        // Qt's own buttons come from Qt's catalogue.
        SBFManager::AudioImportDialog dialog(SBFManager::AudioImportDialog::Purpose::Import, 22050);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Audio importieren"));
    }

    void frenchByLocale()
    {
        const QStringList found = SBFManager::installTranslations(*qApp, QLocale(QLocale::French, QLocale::France));
        QCOMPARE(found, QStringList{QStringLiteral("fr_FR")});
        WindowHarness ui;
        QCOMPARE(menuTitles(ui), (QStringList{"&Fichier", "É&dition", "A&ctions", "Affic&hage", "&Outils", "&Aide"}));
        QTest::keySequence(&ui.list(), QKeySequence::Save);
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Le fichier SBF ne contient aucun échantillon")});
    }

    void englishNeedsNoCatalogue()
    {
        const QStringList found = SBFManager::installTranslations(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(found, QStringList());
        WindowHarness ui;
        QCOMPARE(menuTitles(ui), (QStringList{"&File", "&Edit", "&Actions", "&View", "&Tools", "&Help"}));
        QTest::keySequence(&ui.list(), QKeySequence::Save);
        QCOMPARE(ui.messages, QStringList{QStringLiteral("SBF has no samples")});
    }

    void everyShownTextIsInTheCatalogues()
    {
        MarkingTranslator marks;
        QCoreApplication::installTranslator(&marks);
        QStringList texts;
        QStringList data{QString::fromLatin1(SBFManager::kWebSite), QString::fromLatin1(SBFManager::kAuthor),
                         QStringLiteral(SBF_RELEASE_DATE), QStringLiteral("SBF Manager v" SBF_VERSION),
                         QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(SBFManager::kWebSite))};
        {
            WindowHarness ui;
            data << ui.path(QString()) << QStringLiteral("voices.sbf") << QStringLiteral("broken.sbf")
                 << QStringLiteral("stereo.wav") << QStringLiteral("tone.wav")
                 // The convert layer's description of a file's format, as sbftool prints it.
                 << QStringLiteral("22050 Hz stereo 16-bit WAV")
                 // The model's reason for the broken file, composed with its offset.
                 << QStringLiteral("32 or more bytes without a sample header at offset 0");
            // The fixed messages, a title with a name, undo texts, a question.
            QTest::keySequence(&ui.list(), QKeySequence::Save);
            ui.open("broken.sbf", fixture::Bytes(40, 0xee));
            ui.open("voices.sbf", fixture::archive(kThree));
            ui.focusRow(1);
            fixture::Wav stereo;
            stereo.channels = 2;
            ui.answer(ui.file("stereo.wav", fixture::wav(stereo)));
            ui.button("buttonAdd")->click();
            ui.answer(ui.file("tone.wav", fixture::wav(fixture::Wav())));
            ui.button("buttonAdd")->click();
            ui.action("contextMoveUp")->trigger();
            ui.action("contextRemove")->trigger();
            ui.action("undoToolStripMenuItem")->trigger();
            ui.questionAnswers.push_back(QMessageBox::Cancel);
            ui.action("newToolStripMenuItem")->trigger();
            ui.action("waveformToolStripMenuItem")->setChecked(true);
            if (QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(ui.pane()))
                texts << pane->text(QAccessible::Value);
            // The conversion dialog, as Import Audio shows it.
            ui.prompts().audioFiles = [&](QFileDialog&) { return QStringList{ui.path("tone.wav")}; };
            ui.prompts().conversion = [&](SBFManager::AudioImportDialog& dialog) {
                dialog.show();
                collectTexts(dialog, texts);
                return false;
            };
            ui.action("importAudioToolStripMenuItem")->trigger();
            ui.action("createPatchToolStripMenuItem")->trigger();
            QTimer::singleShot(0, [&] {
                if (auto* about = qobject_cast<SBFManager::About*>(QApplication::activeModalWidget())) {
                    collectTexts(*about, texts);
                    about->close();
                }
            });
            ui.action("aboutToolStripMenuItem")->trigger();

            collectTexts(ui.window(), texts);
            for (QAction* action : ui.window().findChildren<QAction*>())
                texts << action->text();
            for (QFileDialog* dialog : ui.window().findChildren<QFileDialog*>())
                texts << dialog->windowTitle() << dialog->nameFilters();
            for (int column = 0; column < ui.list().model()->columnCount(); ++column)
                texts << ui.list().model()->headerData(column, Qt::Horizontal).toString();
            texts << ui.messages << ui.questions << ui.prompts().progressTitles;
            // No samples to save, the broken file; the stereo file is a question (convert it?).
            QCOMPARE(ui.messages.size(), 2);
            QVERIFY(!ui.questions.isEmpty());
            for (const QStringList& row : fixture::rowTexts(ui.list()))
                data << row;
        }
        QCoreApplication::removeTranslator(&marks);

        // Longest first, so that a name is not cut into by a shorter one.
        std::sort(data.begin(), data.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        QStringList untranslatable;
        for (const QString& text : texts) {
            if (hasLetters(unmarked(text, data)))
                untranslatable << text;
        }
        untranslatable.removeDuplicates();
        QCOMPARE(untranslatable, QStringList());

        // What the editor asked for is in every catalogue; Qt's own texts
        // (contexts named after Qt's classes) are Qt's catalogue's business.
        QStringList missing;
        int ours = 0;
        const QStringList catalogues = QDir(QStringLiteral(":/i18n")).entryList({QStringLiteral("sbfmanager_*.qm")});
        QVERIFY(catalogues.contains(QStringLiteral("sbfmanager_de.qm")));
        QVERIFY(catalogues.contains(QStringLiteral("sbfmanager_fr.qm")));
        for (const QString& language : catalogues) {
            QTranslator catalogue;
            QVERIFY(catalogue.load(QStringLiteral(":/i18n/") + language));
            for (const auto& [context, source] : std::as_const(marks.asked)) {
                if (context.startsWith(QLatin1Char('Q')))
                    continue;
                ++ours;
                if (catalogue.translate(context.toUtf8().constData(), source.toUtf8().constData()).isEmpty())
                    missing << language + QStringLiteral(": ") + context + QStringLiteral(": ") + source;
            }
        }
        QCOMPARE(missing, QStringList());
        QVERIFY(ours > 60);
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
