// What assistive technology sees of the editor: a name on every control, the
// list's rows and focus, the waveform's playing position; and what low vision
// needs: sharp icons at any scale, and the list and waveform visible in a
// high-contrast palette.
#include "about.h"
#include "audio_import_dialog.h"
#include "contrast.h"
#include "grid_line_delegate.h"
#include "waveform_view.h"
#include "window_harness.h"

#include "pcm_format.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Three samples, so that a middle row can be focused without touching either end of the list; the
// third has a different tag from the other two.
const std::vector<fixture::Sample> kThree = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}};

// Roles that take input or carry content and so need a name. Any other role, such as a label or a
// grouping pane, falls through to false.
bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::Chart:
        return true;
    default:
        return false;
    }
}

// Every shown element that takes input or carries content without a name,
// described for the failure message.
void collectNameless(QAccessibleInterface* iface, const QString& path, QStringList& nameless, int depth = 0)
{
    // The walk stops at null children and at invisible elements, skipping their children too. It
    // also stops below 12 levels of depth, which bounds the walk.
    if (iface == nullptr || depth > 12 || iface->state().invisible)
        return;
    const QAccessible::Role role = iface->role();
    // A list's cells are named by their own texts: checked by the list test.
    if (role == QAccessible::Cell || role == QAccessible::Row || role == QAccessible::ColumnHeader)
        return;
    // Builds a path of hex role numbers and object names joined by slashes, so a failure message
    // points to the element.
    const QString here = path + QLatin1Char('/') + QString::number(role, 16) + QLatin1Char(':') +
                         (iface->object() ? iface->object()->objectName() : QString());
    // A name made only of whitespace counts as missing.
    if (interactive(role) && iface->text(QAccessible::Name).trimmed().isEmpty())
        nameless << here;
    for (int i = 0; i < iface->childCount(); ++i)
        collectNameless(iface->child(i), here, nameless, depth + 1);
}

QStringList namelessIn(QWidget& root)
{
    QStringList nameless;
    // Tests compare this with an empty list, so a failure prints every nameless path at once.
    collectNameless(QAccessible::queryAccessibleInterface(&root), QString(), nameless);
    return nameless;
}

// A palette as a high-contrast theme sets it: the roles the editor draws with
// for lines are the background itself, so only a fallback keeps them visible.
QPalette highContrast(bool dark)
{
    const QColor back = dark ? Qt::black : Qt::white;
    const QColor fore = dark ? Qt::white : Qt::black;
    // Qt's constructor order is window text, button, light, dark, mid, text, bright text, base,
    // window. Every shade role gets the background colour, and only the text roles get the
    // foreground.
    QPalette palette(fore, back, back, back, back, fore, fore, back, back);
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Midlight, back);
    palette.setColor(QPalette::Mid, back);
    // Highlight differs from the background in both variants, so a selection can still be seen.
    palette.setColor(QPalette::Highlight, dark ? QColor(Qt::yellow) : QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, dark ? Qt::black : Qt::white);
    return palette;
}

QPalette darkDesktop()
{
    // An ordinary dark theme in which Midlight equals Base and Mid differs from it only slightly.
    QPalette palette(QColor(53, 53, 53));
    palette.setColor(QPalette::Base, QColor(42, 42, 42));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(42, 42, 42));
    palette.setColor(QPalette::Mid, QColor(60, 60, 60));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The colour in image with the highest contrast to background, in the rect.
double bestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    // Starts at 1.0, the ratio of a colour to itself. An area that is all background, or lies
    // wholly outside the image, therefore returns 1.
    double best = 1.0;
    // Clipping keeps pixelColor within the image when the rect reaches past its edge.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, SBFManager::contrastRatio(image.pixelColor(x, y), background));
    return best;
}

} // namespace

// Lets QPalette serve as a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(QPalette)

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlHasAName()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // Shows the waveform pane, so its controls are part of the walk.
        ui.action("waveformToolStripMenuItem")->setChecked(true);
        ui.focusRow(1);
        QCOMPARE(namelessIn(ui.window()), QStringList());

        // The menus' items, as a screen reader reads an open menu.
        for (QAction* top : ui.menuBar()->actions()) {
            QMenu* menu = top->menu();
            QVERIFY(menu);
            // A closed menu's items are invisible and would be skipped by the walk, so each menu
            // is popped up first and the test waits until it is shown.
            menu->popup(QPoint(0, 0));
            QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
            QCOMPARE(namelessIn(*menu), QStringList());
            menu->close();
        }

        // These dialogs are separate top-level windows, outside the main window's accessible tree,
        // so each is shown and walked on its own.
        SBFManager::AudioImportDialog import(SBFManager::AudioImportDialog::Purpose::Import, 22050, &ui.window());
        import.show();
        QCOMPARE(namelessIn(import), QStringList());
        SBFManager::About about(&ui.window());
        about.show();
        QCOMPARE(namelessIn(about), QStringList());
    }

    void iconButtonsAreNamedByTheirAction_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        for (const IconButton& b : kIconButtons)
            QTest::newRow(b.objectName) << QString(b.objectName) << QString(b.text);
    }

    void iconButtonsAreNamedByTheirAction()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        WindowHarness ui;
        // The middle row of three: every button can act, so each offers its press.
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(1);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(ui.button(qPrintable(button)));
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::PushButton);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // A screen reader presses the button through this action interface.
        QVERIFY(iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    void listReportsItsRowsAndTheFocusedRow()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&ui.list());
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Samples"));
        QVERIFY(!list->text(QAccessible::Description).isEmpty());
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 9);
        QCOMPARE(table->columnDescription(0), QStringLiteral("Sample Number"));

        ui.list().setFocus();
        ui.focusRow(2);
        // Row indices start at 0, so row 2 is the third sample.
        QCOMPARE(table->selectedRows(), QList<int>{2});
        QAccessibleInterface* focused = list->focusChild();
        QVERIFY(focused);
        // The focused element is a cell whose name, "Sample 2", matches the row index.
        QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("Sample 2"));
        QVERIFY(focused->tableCellInterface());
        QCOMPARE(focused->tableCellInterface()->rowIndex(), 2);

        // An edit changes the count assistive technology reads.
        ui.action("contextRemove")->trigger();
        // QTRY_COMPARE retries while events are processed, giving the accessible table time to
        // catch up with the removal.
        QTRY_COMPARE(table->rowCount(), 2);
    }

    void waveformValueIsThePlayingPosition()
    {
        SBFManager::WaveformView pane;
        pane.setAccessibleName(QStringLiteral("Waveform"));
        pane.resize(200, 60);
        pane.show();

        sbf::PcmFormat format;
        format.formatTag = 1;
        format.channels = 1;
        // 16-bit mono at 8000 Hz: 8000 frames a second times 2 bytes gives byteRate 16000 and
        // blockAlign 2.
        format.sampleRate = 8000;
        format.byteRate = 16000;
        format.blockAlign = 2;
        format.bitsPerSample = 16;
        // 16000 bytes at 2 bytes a frame is 8000 frames, one second, which is why maximumValue is
        // 1.0.
        const std::vector<std::uint8_t> audio(16000, 0x10); // one second
        pane.setAudio(audio, format);

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&pane);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Waveform"));
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->maximumValue().toDouble(), 1.0);
        QCOMPARE(value->currentValue().toDouble(), 0.0);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Stopped, 1.00 seconds"));

        // At 8000 frames a second, frame 2000 is 0.25 seconds and frame 6000 is 0.75.
        std::optional<std::uint64_t> playing = 2000;
        pane.playingFrame = [&playing] { return playing; };
        // The next compare needs no retry, so followPlayback reads the position at once. A later
        // change is picked up with no further call, so that check waits with QTRY.
        pane.followPlayback();
        QCOMPARE(value->currentValue().toDouble(), 0.25);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("0.25 of 1.00 seconds"));
        playing = 6000;
        QTRY_COMPARE(value->currentValue().toDouble(), 0.75);

        // Played out: the value goes back with the cursor.
        playing.reset();
        QTRY_COMPARE(value->currentValue().toDouble(), 0.0);
        pane.clearAudio();
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("No sample"));
    }

    void tabVisitsEveryControlAndComesBack()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // The middle row, so that no button is disabled and left out of the chain.
        ui.focusRow(1);
        ui.list().setFocus();
        QSet<QWidget*> visited;
        QWidget* start = QApplication::focusWidget();
        QVERIFY(start);
        // At most 20 presses keeps the loop from spinning if Tab never comes back to start. The i
        // == 0 test lets the first pass run while focus is still on start.
        for (int i = 0; i < 20 && (i == 0 || QApplication::focusWidget() != start); ++i) {
            QWidget* at = QApplication::focusWidget();
            visited.insert(at);
            // The style draws the focus: the widget must take it by Tab.
            QVERIFY2(at->focusPolicy() & Qt::TabFocus, qPrintable(at->objectName()));
            QTest::keyClick(at, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), start);
        for (const char* name : {"buttonPlay", "buttonStop", "buttonAdd", "buttonUP", "buttonDOWN", "buttonRemove",
                                 "buttonReplaceSample"})
            QVERIFY2(visited.contains(ui.button(name)), name);
        QWidget* filter = ui.window().findChild<QWidget*>(QStringLiteral("filterBox"));
        QVERIFY(visited.contains(filter));
        // And back the other way, so that no control holds the keyboard: the
        // filter box over the list, then the last button.
        QTest::keyClick(start, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), filter);
        QTest::keyClick(filter, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), ui.button("buttonReplaceSample"));
    }

    void menusHaveMnemonics()
    {
        WindowHarness ui;
        // Groups are the menu bar's titles, the list's context menu and the items of each top
        // menu. A key must be unique only within a group, since one press chooses within it.
        QList<QList<QAction*>> groups{ui.menuBar()->actions(), ui.menu("listContextMenu")->actions()};
        for (QAction* top : ui.menuBar()->actions())
            groups << top->menu()->actions();
        for (const QList<QAction*>& group : groups) {
            QSet<QChar> keys;
            for (QAction* action : group) {
                if (action->isSeparator())
                    continue;
                const QString text = action->text();
                // The key is the character after the first ampersand, lower-cased so that F and f
                // count as the same key.
                const qsizetype amp = text.indexOf(QLatin1Char('&'));
                QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
                const QChar key = text.at(amp + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("%1 repeats a key").arg(text)));
                keys.insert(key);
            }
        }
    }

    void menuMnemonicOpensItsMenu()
    {
        WindowHarness ui;
        ui.list().setFocus();
        QMenu* file = ui.menu("fileToolStripMenuItem");
        // Alt+F is sent to the window while the list holds focus, and it must still open the File
        // menu.
        QTest::keyClick(&ui.window(), Qt::Key_F, Qt::AltModifier);
        QVERIFY(QTest::qWaitFor([file] { return file->isVisible(); }));
        file->close();
    }

    void iconsAreSharpAtEveryScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }

    void iconsAreSharpAtEveryScale()
    {
        QFETCH(double, scale);
        WindowHarness ui;
        QList<QIcon> icons{ui.window().windowIcon()};
        for (const char* name : {"buttonPlay", "buttonStop", "buttonAdd", "buttonUP", "buttonDOWN", "buttonRemove",
                                 "buttonReplaceSample"})
            icons << ui.button(name)->icon();
        for (const char* name : {"newToolStripMenuItem", "openToolStripMenuItem", "saveToolStripMenuItem",
                                 "exitToolStripMenuItem", "exportToolStripMenuItem", "aboutToolStripMenuItem"})
            icons << ui.action(name)->icon();
        const QSize logical(16, 16);
        // ceil gives 20 pixels at 1.25, 24 at 1.5 and 32 at 2. The check below allows one pixel
        // less for rounding down.
        const QSize device(static_cast<int>(std::ceil(16 * scale)), static_cast<int>(std::ceil(16 * scale)));
        for (const QIcon& icon : icons) {
            // Drawn for the device pixels, not a small picture stretched.
            const QPixmap shown = icon.pixmap(logical, scale);
            QVERIFY(!shown.isNull());
            QVERIFY2(shown.size().width() >= device.width() - 1 && shown.size().width() <= device.width(),
                     qPrintable(QStringLiteral("%1 px").arg(shown.width())));
            // A pixmap drawn straight at device size must differ from the 16-pixel one scaled up
            // smoothly, which is what a stretched small picture would give.
            const QImage direct = icon.pixmap(device).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage scaled = icon.pixmap(logical).toImage().convertToFormat(QImage::Format_ARGB32).scaled(
                device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QVERIFY(direct != scaled);
        }
    }

    void windowFollowsTheScaleFactor()
    {
        // Run again by ctest with QT_SCALE_FACTOR set.
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // On a plain run the variable is unset, so the factor is 1 and the window's ratio must be
        // exactly 1.
        QCOMPARE(ui.window().devicePixelRatioF(), factor);
        QPushButton* play = ui.button("buttonPlay");
        const QImage shot = play->grab().toImage();
        // grab returns device pixels, so the image width is the logical width times the factor,
        // rounded.
        QCOMPARE(shot.width(), static_cast<int>(std::round(play->width() * factor)));
        const QPixmap icon = play->icon().pixmap(play->iconSize(), play->devicePixelRatioF());
        QCOMPARE(icon.devicePixelRatio(), factor);
    }

    void visibleInEveryPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        // Takes the application palette as it is when the data function runs, before any row
        // changes it.
        QTest::newRow("desktop") << QApplication::palette();
        QTest::newRow("dark") << darkDesktop();
        QTest::newRow("high contrast, dark") << highContrast(true);
        QTest::newRow("high contrast, light") << highContrast(false);
    }

    void visibleInEveryPalette()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        // Set before the harness exists, so the window is built with this palette. It is restored
        // only after the block has destroyed the window, so each row starts from the original
        // palette.
        QApplication::setPalette(palette);
        {
            WindowHarness ui;
            ui.open("voices.sbf", fixture::archive(kThree));
            ui.action("waveformToolStripMenuItem")->setChecked(true);
            ui.focusRow(1);
            // Every contrast check below is measured against the list's Base colour.
            const QColor base = palette.color(QPalette::Base);
            QTreeView& list = ui.list();

            const QImage rows = list.viewport()->grab().toImage();
            const qreal ratio = rows.devicePixelRatio();
            // visualRect is in logical pixels and the grabbed image in device pixels, so both the
            // corner and the size are scaled.
            const auto device = [ratio](const QRect& r) {
                return QRect((r.topLeft() * ratio), r.size() * ratio);
            };
            // The grid line under an unselected row.
            const QRect row0 = list.visualRect(list.model()->index(0, 1));
            // A one-pixel strip along the bottom of row 0's cell in column 1, where the grid line
            // is drawn.
            QVERIFY2(bestContrast(rows, device(QRect(row0.left(), row0.bottom(), row0.width(), 1)), base) >=
                         SBFManager::GridLineDelegate::kGridContrast,
                     "grid line");
            // The selected row stands out from the rows around it, focused or not.
            const QRect row1 = list.visualRect(list.model()->index(1, 3));
            // Sampled 3 pixels inside the cell's corner, away from its border and focus frame.
            const QColor selected = rows.pixelColor(device(row1).topLeft() + QPoint(3, 3));
            // A ratio of 1.1 only asks that the selection differ visibly from plain Base.
            QVERIFY2(SBFManager::contrastRatio(selected, base) >= 1.1, "selection");
            // Moving focus to a button shows the selection as drawn without the focus.
            ui.button("buttonPlay")->setFocus();
            const QImage inactive = list.viewport()->grab().toImage();
            const QColor pale = inactive.pixelColor(device(row1).topLeft() + QPoint(3, 3));
            QVERIFY2(SBFManager::contrastRatio(pale, base) >= 1.1, "selection without the focus");
            // 4.5 is the WCAG minimum contrast for normal text. The cell is shrunk one device
            // pixel on each side to stay off its edges.
            QVERIFY2(bestContrast(inactive, device(row1).adjusted(1, 1, -1, -1), pale) >= 4.5, "selected text");

            // The sound in the pane against its background.
            SBFManager::WaveformView* pane = ui.pane();
            QVERIFY(pane->isVisible());
            const QImage wave = pane->grab().toImage();
            // The middle half of the pane's width, inset 2 pixels from top and bottom, away from
            // the pane's border.
            const QRect middle(wave.width() / 4, 2, wave.width() / 2, wave.height() - 4);
            QVERIFY2(bestContrast(wave, middle, base) >= SBFManager::WaveformView::kWaveContrast, "waveform");
        }
        // Restores the palette saved before this row began.
        QApplication::setPalette(before);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
