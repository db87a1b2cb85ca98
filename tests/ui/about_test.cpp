// The About window, opened from Help, About.
#include "about.h"
#include "window_harness.h"

#include "sbffile.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

// Receives the addresses that QDesktopServices is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were handed over; the link test compares the whole list.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the slot name "open" passed to setUrlHandler, so it must stay
    // a slot with that exact name.
    void open(const QUrl& url) { opened.append(url); }
};

// Each test builds its own WindowHarness, so no window state carries over from one test to the
// next.
class AboutTest : public QObject {
    Q_OBJECT

private:
    // Runs check on the About window that Help, About shows, then closes it
    // with its Ok button as a user would; returns the window seen, now gone.
    QPointer<SBFManager::About> showAbout(WindowHarness& ui, const std::function<void(SBFManager::About&)>& check)
    {
        // A QPointer becomes null once the window is deleted, which lets callers tell whether
        // closing the window destroyed it.
        QPointer<SBFManager::About> seen;
        // trigger does not return until the window closes, so this check cannot run after it. The
        // zero-delay timer fires inside the window's own event loop, once the window is up.
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<SBFManager::About*>(QApplication::activeModalWidget());
            // If no About window is the active modal widget, check never runs. The caller's flags
            // then stay false, and the test fails on them.
            if (!seen)
                return;
            check(*seen);
            // Clicking Ok ends the window's loop, which lets trigger return.
            QTest::mouseClick(seen->buttonOk, Qt::LeftButton);
        });
        ui.action("aboutToolStripMenuItem")->trigger();
        return seen;
    }

private slots:

    void showsTheProgramAndClosesWithOk()
    {
        WindowHarness ui;
        bool checked = false;
        // Values are gathered inside the lambda and checked only after the window closes. A
        // QVERIFY inside the lambda would return from the lambda alone, not fail the test cleanly.
        QString version, author, release, link;
        bool frameless = false, okFocused = false, modal = false, centred = false, pictureSize = false;
        QWidget* owner = nullptr;
        showAbout(ui, [&](SBFManager::About& about) {
            checked = true;
            version = about.labelVersion->text();
            author = about.labelAuthorName->text();
            release = about.labelReleaseDate->text();
            link = about.linkLabelURL->text();
            frameless = about.windowFlags().testFlag(Qt::FramelessWindowHint);
            okFocused = about.focusWidget() == about.buttonOk;
            modal = about.isModal();
            owner = about.parentWidget();
            // Up to 2 pixels of Manhattan distance are allowed, to cover rounding when the two
            // sizes differ by an odd number.
            centred = (about.geometry().center() - ui.window().geometry().center()).manhattanLength() <= 2;
            // deviceIndependentSize divides by the pixmap's device pixel ratio, so the 64 by 64
            // check holds at any display scale.
            pictureSize = about.pictureBox1->pixmap().deviceIndependentSize() == QSizeF(64, 64);
        });
        QVERIFY(checked);
        QCOMPARE(version, QStringLiteral("SBF Manager v1.0"));
        QCOMPARE(author, QString::fromLatin1(SBFManager::kAuthor));
        QCOMPARE(release, QStringLiteral("2018-05-03"));
        QVERIFY(link.contains(QString::fromLatin1(SBFManager::kWebSite)));
        QVERIFY(frameless);
        QVERIFY(okFocused);
        QVERIFY(modal);
        QVERIFY(centred);
        QVERIFY(pictureSize);
        QCOMPARE(owner, &ui.window());
    }

    void openingTwiceShowsTwoWindows()
    {
        WindowHarness ui;
        int shown = 0;
        const auto first = showAbout(ui, [&](SBFManager::About&) { ++shown; });
        // A null pointer shows the first window was deleted and not merely hidden. shown reaching
        // 2 shows that each command builds a new window.
        QVERIFY(first.isNull()); // the first window is gone once its command returns
        const auto second = showAbout(ui, [&](SBFManager::About&) { ++shown; });
        QVERIFY(second.isNull());
        QCOMPARE(shown, 2);
    }

    void linkOpensTheWebSiteAndKeepsTheWindowOpen()
    {
        WindowHarness ui;
        UrlCatcher catcher;
        // Sends https URLs to catcher instead of a browser. The handler is removed once the window
        // has closed, so later tests open links normally.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        bool stillOpen = false;
        showAbout(ui, [&](SBFManager::About& about) {
            // Once with the mouse, once from the keyboard.
            QLabel* link = about.linkLabelURL;
            QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
            link->setFocus();
            // Pressing Return on the focused link must open it just as a click does.
            QTest::keyClick(link, Qt::Key_Return);
            stillOpen = about.isVisible();
        });
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QVERIFY(stillOpen);
        // Two equal URLs: exactly one open per activation, with none lost and none doubled.
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(SBFManager::kWebSite), QUrl(SBFManager::kWebSite)}));
    }

    void tabMovesBetweenOkAndTheLink()
    {
        WindowHarness ui;
        QStringList focus;
        showAbout(ui, [&](SBFManager::About& about) {
            for (int press = 0; press < 2; ++press) {
                // Tab starts from whatever has focus, which is Ok when the window opens. Two
                // presses must reach the link and then Ok again, so the focus chain holds only
                // these two.
                QTest::keyClick(about.focusWidget(), Qt::Key_Tab);
                focus.append(about.focusWidget() ? about.focusWidget()->objectName() : QString());
            }
            // Focus goes back to Ok before the helper clicks it.
            about.buttonOk->setFocus();
        });
        QCOMPARE(focus, (QStringList{"linkLabelURL", "buttonOk"}));
    }

    // Escape closes the window as its OK button does.
    void escapeClosesItAndTheButtonReadsOK()
    {
        WindowHarness ui;
        QString button;
        bool closedByEscape = false;
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<SBFManager::About*>(QApplication::activeModalWidget());
            if (!about)
                return;
            button = about->buttonOk->text();
            QTest::keyClick(about, Qt::Key_Escape);
            closedByEscape = !about->isVisible();
            // If Escape left the window open, it is closed by hand. That lets trigger return, so
            // the test fails on the flag instead of hanging.
            if (!closedByEscape)
                about->close();
        });
        ui.action("aboutToolStripMenuItem")->trigger();
        // Shown as "OK", its O the mnemonic.
        QCOMPARE(button, QStringLiteral("&OK"));
        QVERIFY(closedByEscape);
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
