// The main window's looks: the waveform pane under the list, the list's
// columns and colours, and the title, all following the document.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "contrast.h"
#include "dialog_units.h"
#include "list_columns.h"
#include "sample_table_model.h"
#include "waveform_view.h"

#include "sample_audio.h"
#include "sbffile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <iterator>

namespace SBFManager {
namespace {

// Text on a background, as accessibility guidelines ask of body text.
constexpr double kReadableContrast = 4.5;

} // namespace

void SBFManagerDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (paneWaitsForRoom_ && waveformPane->isVisibleTo(this)) {
        // The window has grown by the pane: the list keeps its height.
        const int total = listAndWaveform->height() - listAndWaveform->handleWidth();
        listAndWaveform->setSizes({std::max(1, total - waveformHeight_), waveformHeight_});
        paneWaitsForRoom_ = !isMaximized() && !isFullScreen() &&
                            listAndWaveform->sizes().value(1) != waveformHeight_;
    }
}

void SBFManagerDialog::showWaveform(bool shown)
{
    if (shown == waveformPane->isVisibleTo(this))
        return;
    if (!shown)
        waveformHeight_ = waveformPane->height();
    // The window grows by the pane rather than squeezing the list.
    const int change = shown ? waveformHeight_ + listAndWaveform->handleWidth()
                             : -(waveformHeight_ + listAndWaveform->handleWidth());
    const int target = height() + change;
    paneWaitsForRoom_ = shown;
    waveformPane->setVisible(shown);
    // The splitter shows the pane's handle once it has seen the pane shown.
    QCoreApplication::sendPostedEvents(listAndWaveform, QEvent::LayoutRequest);
    setMinimumHeight(minimumHeight() + change);
    if (!isMaximized() && !isFullScreen())
        resize(width(), target);
    syncWaveform();
}

void SBFManagerDialog::fitColumns()
{
    // The drawn widths at the drawn size; a wider list shares its room out
    // among the columns shown in the same proportions. The five drawn
    // columns fill the drawn list; the property columns widen it by theirs.
    constexpr int kDrawnList = 479;
    int drawnColumns = 0;
    for (int column = 0; column < RateColumn; ++column)
        drawnColumns += listColumn(column).drawnWidth;
    const DialogUnits units(fontMetrics());
    int shownDrawn = 0;
    for (int column = 0; column < SampleTableModel::kColumns; ++column) {
        if (!listViewSampleList->isColumnHidden(column))
            shownDrawn += listColumn(column).drawnWidth;
    }
    const double drawnList = units.x(kDrawnList) * std::max(1.0, shownDrawn / static_cast<double>(drawnColumns));
    const double scale = std::max(1.0, listViewSampleList->width() / drawnList);
    for (int column = 0; column < SampleTableModel::kColumns; ++column)
        listViewSampleList->setColumnWidth(column, static_cast<int>(units.x(listColumn(column).drawnWidth) * scale));
}

void SBFManagerDialog::showCurrentRow()
{
    const auto current = document_->current();
    if (!current)
        return;
    // Edits select their rows themselves; a row the user has just focused
    // keeps the selection the user is making (Ctrl and Shift with the mouse).
    const int row = static_cast<int>(*current);
    const QModelIndex shown = listViewSampleList->currentIndex();
    if (!shown.isValid() || shown.row() != viewIndex(row).row())
        selectRow(row);
}

void SBFManagerDialog::syncWaveform()
{
    const auto row = document_->current();
    const auto audio = row && waveformPane->isVisibleTo(this) ? sbf::convert::sampleAudio(document_->archive(), *row)
                                                              : std::nullopt;
    if (!audio) {
        waveformPane->clearAudio();
        return;
    }
    waveformPane->setAudio(audio->data, audio->format);
    if (document_->player().playingIndex() == row)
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
    const QColor text = desktop.color(QPalette::Active, QPalette::Text);
    QPalette own;
    // Too pale to read on, or to tell from the background (high contrast
    // palettes): the inactive selection keeps the active colours.
    const bool readable = contrastRatio(pale, text) >= kReadableContrast && contrastRatio(pale, base) >= 1.1;
    own.setColor(QPalette::Inactive, QPalette::Highlight, readable ? pale : active);
    own.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 readable ? text : desktop.color(QPalette::Active, QPalette::HighlightedText));
    listViewSampleList->setPalette(own);
}

void SBFManagerDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A switch between light and dark follows the desktop at once.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
        listViewSampleList != nullptr)
        applyListColours();
}

void SBFManagerDialog::updateTitle()
{
    setWindowTitle(document_->title() + QStringLiteral("[*]"));
}

} // namespace SBFManager
