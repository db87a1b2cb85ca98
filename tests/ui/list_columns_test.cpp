// The list's column table: a filter skips a column whose texts cannot hold
// the typed characters, so every text a column shows must be made of its
// row's alphabet, or rows would vanish from a filter that should find them;
// and the names the rows give for sbftool's listing are names it lists.
#include "window_harness.h"

#include "cell_text_writer.h"
#include "list_columns.h"
#include "sample_measures.h"
#include "sample_properties.h"
#include "sample_table_model.h"
#include "translations.h"

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QLocale>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>

namespace {

using SBFManager::kColumns;
using SBFManager::listColumn;

SBFManager::SampleTableModel& tableModel(WindowHarness& ui)
{
    auto* proxy = qobject_cast<QAbstractProxyModel*>(ui.list().model());
    return *qobject_cast<SBFManager::SampleTableModel*>(proxy->sourceModel());
}

// The catalogue of a language for one case; English when none.
class Language {
public:
    explicit Language(const QString& name)
    {
        if (!name.isEmpty())
            SBFManager::installTranslations(*qApp, QLocale(name));
    }
    ~Language()
    {
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
};

} // namespace

class ListColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void everyShownTextIsOfItsColumnsAlphabet_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QString();
        QTest::newRow("German") << QStringLiteral("de");
        QTest::newRow("French") << QStringLiteral("fr");
    }

    void everyShownTextIsOfItsColumnsAlphabet()
    {
        QFETCH(QString, language);
        const Language shown(language);
        WindowHarness ui;
        // Odd headers too: no byte rate (an infinite length), other tags, an
        // empty block, a rate the list writes with many digits.
        ui.open("odd.sbf", fixture::archive({{64, 44100, "data", 1},
                                             {64, 0, "data", 2},
                                             {0, 22050, "JUNK", 3},
                                             {96, 1234567, "cue ", 4},
                                             {32, 8000, "abcd", 5}}));
        SBFManager::SampleTableModel& model = tableModel(ui);
        for (int row = 0; row < model.rowCount(); ++row) {
            model.shownText(row, SBFManager::PeakColumn);
            model.shownText(row, SBFManager::LoudnessColumn);
        }
        auto* measures = ui.window().findChild<SBFManager::SampleMeasures*>();
        QTRY_VERIFY(!measures->busy());

        SBFManager::CellTextWriter writer = model.cellTexts();
        for (int column = 0; column < kColumns; ++column) {
            for (int row = 0; row < model.rowCount(); ++row) {
                const QString text = model.shownText(row, column);
                QVERIFY2(writer.mayContain(column, text),
                         qPrintable(QStringLiteral("column %1 shows \"%2\"").arg(column).arg(text)));
            }
        }
    }

    void listingNamesAreThoseSbftoolLists()
    {
        const auto listed = sbf::propertyColumns();
        for (int column = 0; column < kColumns; ++column) {
            const std::string_view name = listColumn(column).property;
            if (name.empty())
                continue;
            const bool known =
                name == sbf::kLoudnessProperty ||
                std::any_of(listed.begin(), listed.end(), [name](const sbf::PropertyColumn& p) { return p.name == name; });
            QVERIFY2(known, listColumn(column).title);
        }
    }
};

QTEST_MAIN(ListColumnsTest)
#include "list_columns_test.moc"
