/*
 * Builds the frameless About dialog by hand, with every position and size in dialog units scaled
 * from the font, so the layout grows with it. Captions are right-aligned against one column and
 * values left-aligned from the next, and the dialog centres itself over its owner each time Qt
 * shows it. OK closes it, and the link opens the web site, with a warning when the desktop cannot
 * open it.
 */
#include "about.h"

#include "artwork.h"
#include "dialog_units.h"
#include "link_label.h"

#include <QDesktopServices>
#include <QFrame>
#include <QShowEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace SBFManager {
namespace {

// Plain text, so names and dates show exactly as written; adjustSize sets the label's width, which
// the caption placement below reads to right-align each caption.
QLabel* makeLabel(QWidget* panel, const char* name, const QString& text)
{
    auto* label = new QLabel(text, panel);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    return label;
}

} // namespace

About::About(QWidget* parent) : QDialog(parent)
{
    InitializeComponent();
}

void About::InitializeComponent()
{
    const DialogUnits units(fontMetrics());

    setObjectName(QStringLiteral("About"));
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(units.size(320, 155));

    // Every other widget is a child of this framed panel, so their geometries are relative to it
    // rather than to the dialog.
    panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("panel1"));
    panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel1->setLineWidth(1);
    panel1->setGeometry(units.rect(5, 5, 311, 146));

    buttonOk = new QPushButton(tr("&OK"), panel1);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setGeometry(units.rect(123, 107, 75, 23));

    labelVersion = makeLabel(panel1, "labelVersion", QStringLiteral("SBF Manager v" SBF_VERSION));
    labelVersion->move(units.x(110), units.y(15));

    linkLabelURL = new LinkLabel(QString::fromLatin1(kWebSite), panel1);
    linkLabelURL->setObjectName(QStringLiteral("linkLabelURL"));

    labelAuthor = makeLabel(panel1, "labelAuthor", tr("Author :"));
    labelAuthor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelURL = makeLabel(panel1, "labelURL", tr("URL :"));
    labelAuthorName = makeLabel(panel1, "labelAuthorName", QString::fromLatin1(kAuthor));
    labelRelease = makeLabel(panel1, "labelRelease", tr("Release :"));
    labelReleaseDate = makeLabel(panel1, "labelReleaseDate", QStringLiteral(SBF_RELEASE_DATE));

    // Captions end, and values begin, on one line whatever the font.
    const int captionsEnd = units.x(141);
    const int valuesBegin = units.x(143);
    const int rows[] = {units.y(40), units.y(60), units.y(81)};
    QLabel* const captions[] = {labelAuthor, labelURL, labelRelease};
    QLabel* const values[] = {labelAuthorName, linkLabelURL, labelReleaseDate};
    for (int i = 0; i < 3; ++i) {
        // Each caption's right edge lands on captionsEnd: a caption 40 px wide moves to
        // captionsEnd minus 40, while every value starts two units to the right of that line.
        captions[i]->move(captionsEnd - captions[i]->width(), rows[i]);
        values[i]->move(valuesBegin, rows[i]);
    }

    pictureBox1 = new QLabel(panel1);
    pictureBox1->setObjectName(QStringLiteral("pictureBox1"));
    // The picture keeps a fixed 64 px square whatever the font, and its pixmap is rendered at the
    // screen's device pixel ratio so that it stays sharp on scaled displays.
    pictureBox1->setGeometry(units.x(17), units.y(40), 64, 64);
    pictureBox1->setPixmap(aboutArtwork(u"pictureBox1.Image").pixmap(QSize(64, 64), devicePixelRatioF()));

    // Tab goes from OK to the link, and OK starts with the focus, so Enter closes the dialog.
    setTabOrder(buttonOk, linkLabelURL);
    buttonOk->setFocus();

    connect(buttonOk, &QPushButton::clicked, this, &About::buttonOk_Click);
    connect(linkLabelURL, &QLabel::linkActivated, this, &About::linkLabelURL_LinkClicked);
}

void About::showEvent(QShowEvent* event)
{
    // Qt's placement over the owner leaves room for a title bar and border
    // this frameless window does not have, so under a window manager it sat
    // off centre by half of them.
    if (QWidget* owner = parentWidget(); owner != nullptr && !event->spontaneous())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    // Events from the window system (spontaneous ones) are left to Qt's own handling; only a show
    // that Qt itself makes is recentred, by putting the dialog's centre on the owner's centre in
    // global coordinates.
    QDialog::showEvent(event);
}


void About::buttonOk_Click()
{
    close();
}

void About::linkLabelURL_LinkClicked()
{
    const QString address = QString::fromLatin1(kWebSite);
    // The warning is modal over the About dialog and names the address it could not open.
    if (!QDesktopServices::openUrl(QUrl(address))) {
        QMessageBox box(QMessageBox::Warning, QString(), tr("Cannot open %1").arg(address), QMessageBox::Ok,
                        this);
        box.exec();
    }
}

} // namespace SBFManager
