/*
 * Fills a status bar with three labels: the last result at the left, and the selection's and the
 * archive's totals as permanent widgets at the right. Document signals only mark the totals stale
 * and queue one refresh for the next turn of the event loop, so an edit that sends several signals
 * costs a single pass over the samples. Moves of the undo stack's index become "Done" and "Undone"
 * results, and the watched window's status tips are shown as temporary messages over them.
 */
#include "status_line.h"

#include "archive_document.h"
#include "sample_properties.h"

#include "sbf_archive.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUndoStack>

#include <cmath>

namespace SBFManager {

namespace {

QString sizeText(std::uint64_t bytes)
{
    // A byte count formatted for the user's locale.
    return QLocale().formattedDataSize(static_cast<qint64>(bytes));
}

} // namespace

StatusLine::StatusLine(const ArchiveDocument& document, QWidget* window, QWidget* parent)
    : QStatusBar(parent), document_(document), result_(new QLabel), selection_(new QLabel), totals_(new QLabel)
{
    setObjectName(QStringLiteral("statusLine"));
    setSizeGripEnabled(false);
    result_->setObjectName(QStringLiteral("statusResult"));
    selection_->setObjectName(QStringLiteral("statusSelection"));
    totals_->setObjectName(QStringLiteral("statusTotals"));
    addWidget(result_, 1);
    addPermanentWidget(selection_);
    addPermanentWidget(totals_);
    // The filter sees the window's StatusTip events before the window does.
    window->installEventFilter(this);

    // Each of these signals can change the count, duration or size, and all four lead to the same
    // deferred refresh.
    for (auto signal : {&ArchiveDocument::rowsReset, &ArchiveDocument::rowsInserted, &ArchiveDocument::rowsRemoved,
                        &ArchiveDocument::cellsChanged})
        connect(&document, signal, this, &StatusLine::totalsChanged);
    followUndoSteps();
    // totalsStale_ starts true, so this first call fills the label at once.
    refreshTotals();
}

void StatusLine::followUndoSteps()
{
    QUndoStack* stack = document_.undoStack();
    undoIndex_ = stack->index();
    connect(stack, &QUndoStack::indexChanged, this, [this, stack](int index) {
        // The new index is compared with the old one: going from 3 to 2 names command 2 as undone,
        // and going from 2 to 3 names command 2 as done.
        const int before = undoIndex_;
        undoIndex_ = index;
        if (index < before && stack->command(index) != nullptr)
            showResult(tr("Undone: %1").arg(stack->command(index)->actionText()));
        else if (index > before && stack->command(index - 1) != nullptr)
            showResult(tr("Done: %1").arg(stack->command(index - 1)->actionText()));
    });
    // A new archive starts a new history: its steps are not undone ones.
    connect(stack, &QUndoStack::cleanChanged, this, [this, stack] { undoIndex_ = stack->index(); });
}

void StatusLine::totalsChanged()
{
    // A refresh is already queued, so further signals in the same turn add nothing.
    if (totalsStale_)
        return;
    totalsStale_ = true;
    // The zero-delay timer fires after all of the current edit's signals have been delivered.
    QTimer::singleShot(0, this, &StatusLine::refreshTotals);
}

void StatusLine::refreshTotals()
{
    // totalsText also calls this directly; the flag makes a call with nothing changed cost
    // nothing, and a queued timer that finds the flag cleared does nothing.
    if (!totalsStale_)
        return;
    totalsStale_ = false;
    const sbf::SbfArchive& archive = document_.archive();
    const std::uint32_t count = archive.getSampleCount();
    double seconds = 0;
    for (std::uint32_t index = 0; index < count; ++index)
        seconds += sbf::sampleDuration(archive, index);
    // Exactly one sample gets the singular text; %L1 groups the digits for the locale.
    const QString samples = count == 1 ? tr("1 sample") : tr("%L1 samples").arg(count);
    totals_->setText(tr("%1, %2, %3").arg(samples, durationText(seconds), sizeText(archive.savedLength())));
}

QString StatusLine::totalsText()
{
    refreshTotals();
    return totals_->text();
}

QString StatusLine::selectionText() const
{
    return selection_->text();
}

QString StatusLine::resultText() const
{
    return result_->text();
}

void StatusLine::showSelection(const std::vector<std::uint32_t>& rows)
{
    if (rows.empty()) {
        selection_->clear();
        return;
    }
    const sbf::SbfArchive& archive = document_.archive();
    double seconds = 0;
    std::uint64_t bytes = 0;
    for (const std::uint32_t row : rows) {
        seconds += sbf::sampleDuration(archive, row);
        bytes += archive.getSampleSize(row);
    }
    selection_->setText(tr("%L1 selected: %2, %3").arg(rows.size()).arg(durationText(seconds), sizeText(bytes)));
}

void StatusLine::showResult(const QString& text)
{
    result_->setText(text);
}

QString StatusLine::durationText(double seconds)
{
    // The value is rounded to whole milliseconds before splitting, and negatives are clamped to 0,
    // so 59.9996 s becomes 60000 ms and shows as 1:00.000 rather than 0:60.000.
    const auto millis = static_cast<long long>(std::llround(std::max(0.0, seconds) * 1000.0));
    const long long wholeSeconds = millis / 1000;
    const long long minutes = wholeSeconds / 60;
    const QString rest = QStringLiteral("%1.%2")
                             .arg(wholeSeconds % 60, 2, 10, QLatin1Char('0'))
                             .arg(millis % 1000, 3, 10, QLatin1Char('0'));
    // Minutes are not padded below an hour: 75.5 s gives 1:15.500, and 3725 s gives 1:02:05.000.
    if (minutes < 60)
        return QStringLiteral("%1:%2").arg(minutes).arg(rest);
    return QStringLiteral("%1:%2:%3").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')).arg(rest);
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event)
{
    // The window is a dialog, not a main window: its controls' status tips
    // arrive there and are shown here, over the last result while they last.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty())
            clearMessage();
        else
            showMessage(tip);
        // The event is consumed so the window does not handle it; clearing the message brings the
        // result label back into view.
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace SBFManager
