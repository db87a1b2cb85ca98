// The main window's geometry and looks: controls placed for any size, the
// waveform pane under the list, and the list's colours from the desktop's.
#include "sbf_manager_dialog.h"

#include "dialog_units.h"
#include "waveform_view.h"

#include "sbffile.h"

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

namespace SBFManager {

void SBFManagerDialog::layoutControls()
{
    // At the design size (512 x 260) every control sits where it was drawn;
    // a larger window gives the list (and the pane) the extra room.
    const DialogUnits units(fontMetrics());
    const int wider = width() - units.x(512);
    const int paneSpace = waveformPane->isVisibleTo(this) ? waveformHeight_ + units.y(4) : 0;
    const int taller = height() - units.y(260) - paneSpace;
    menuStrip1->setGeometry(0, 0, width(), units.y(24));
    const int listHeight = std::max(units.y(40), units.y(188) + taller);
    const QRect list(0, units.y(24), units.x(479) + wider, listHeight);
    listViewSampleList->setGeometry(list);
    waveformPane->setGeometry(0, list.bottom() + 1 + units.y(4), list.width(), waveformHeight_);
    QPushButton* const column[] = {buttonAdd, buttonUP, buttonDOWN, buttonRemove, buttonReplaceSample};
    for (int i = 0; i < 5; ++i)
        column[i]->setGeometry(units.rect(485, 59 + 29 * i, 23, 23).translated(wider, 0));
    const int down = taller + paneSpace;
    buttonPlay->setGeometry(units.rect(12, 225, 75, 23).translated(0, down));
    buttonStop->setGeometry(units.rect(93, 225, 75, 23).translated(0, down));
}

void SBFManagerDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutControls();
}

void SBFManagerDialog::showWaveform(bool shown)
{
    if (shown == waveformPane->isVisibleTo(this))
        return;
    waveformPane->setVisible(shown);
    // The window grows by the pane rather than squeezing the list.
    const int change = waveformHeight_ + DialogUnits(fontMetrics()).y(4);
    const int target = height() + (shown ? change : -change);
    setMinimumHeight(minimumHeight() + (shown ? change : -change));
    if (!isMaximized() && !isFullScreen())
        resize(width(), target);
    layoutControls();
    syncWaveform();
}

void SBFManagerDialog::syncWaveform()
{
    if (!waveformPane->isVisibleTo(this)) {
        waveformPane->clearAudio();
        return;
    }
    const auto row = focusedRow();
    const sbf::SampleEntry* entry = row ? sbfFile->sample(*row) : nullptr;
    if (entry == nullptr) {
        waveformPane->clearAudio();
        return;
    }
    const auto block = entry->block();
    const auto format = sbf::PcmFormat::parse(std::span<const std::uint8_t, sbf::PcmFormat::kSize>(
        block.data(), sbf::PcmFormat::kSize));
    const std::size_t available = block.size() - sbf::kSampleHeaderSize;
    waveformPane->setAudio(block.subspan(sbf::kSampleHeaderSize, std::min<std::size_t>(entry->size, available)),
                           format);
    if (sbfFile->playingIndex() == row)
        waveformPane->followPlayback();
}

void SBFManagerDialog::applyListColours()
{
    // The selection stays visible when the list loses the focus, but in a
    // paler colour, so that the user sees where the keyboard is.
    // Only these two roles are set on the list: every other colour stays
    // the desktop's and follows it when it changes.
    const QPalette desktop = QApplication::palette(listViewSampleList);
    const QColor active = desktop.color(QPalette::Active, QPalette::Highlight);
    const QColor base = desktop.color(QPalette::Active, QPalette::Base);
    const QColor pale((active.red() + base.red()) / 2, (active.green() + base.green()) / 2,
                      (active.blue() + base.blue()) / 2);
    QPalette own;
    own.setColor(QPalette::Inactive, QPalette::Highlight, pale);
    own.setColor(QPalette::Inactive, QPalette::HighlightedText, desktop.color(QPalette::Active, QPalette::Text));
    listViewSampleList->setPalette(own);
}

void SBFManagerDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A switch between light and dark follows the desktop at once.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyListColours();
}

void SBFManagerDialog::setTitle(const QString& title)
{
    setWindowTitle(title + QStringLiteral("[*]"));
}

} // namespace SBFManager
