// Finding one's way in a long list: the filter box above it, sorting by a
// click on a column's header and back to file order, Go to Sample, and the
// status bar's totals and results.
#include "sbf_manager_dialog.h"

#include "archive_document.h"
#include "filter_box.h"
#include "prompts.h"
#include "sample_filter_proxy.h"
#include "sample_table_model.h"
#include "status_line.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <limits>

namespace SBFManager {

void SBFManagerDialog::createFindCommands()
{
    filterBox = new FilterBox;
    connect(filterBox, &QLineEdit::textChanged, this, &SBFManagerDialog::applyFilter);
    connect(filterBox, &FilterBox::leaveRequested, this, [this] { listViewSampleList->setFocus(); });

    statusLine = new StatusLine(*document_, this);

    // Sorting starts in file order; a third click on the sorted column's
    // header returns to it, as File Order does.
    QHeaderView* header = listViewSampleList->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    listViewSampleList->setSortingEnabled(true);
    // After the list's own handler has sorted.
    connect(header, &QHeaderView::sortIndicatorChanged, this, &SBFManagerDialog::updateActions);

    filterToolStripMenuItem = editToolStripMenuItem->addAction(tr("&Filter"));
    filterToolStripMenuItem->setObjectName(QStringLiteral("filterToolStripMenuItem"));
    filterToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(filterToolStripMenuItem, &QAction::triggered, this, [this] {
        filterBox->setFocus(Qt::ShortcutFocusReason);
        filterBox->selectAll();
    });
    goToSampleToolStripMenuItem = editToolStripMenuItem->addAction(tr("&Go to Sample…"));
    goToSampleToolStripMenuItem->setObjectName(QStringLiteral("goToSampleToolStripMenuItem"));
    goToSampleToolStripMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(goToSampleToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::goToSampleToolStripMenuItem_Click);
    fileOrderToolStripMenuItem = viewToolStripMenuItem->addAction(tr("File &Order"));
    fileOrderToolStripMenuItem->setObjectName(QStringLiteral("fileOrderToolStripMenuItem"));
    fileOrderToolStripMenuItem->setStatusTip(tr("Shows the samples in the archive's own order again."));
    connect(fileOrderToolStripMenuItem, &QAction::triggered, this, &SBFManagerDialog::fileOrderToolStripMenuItem_Click);
    addActions({filterToolStripMenuItem, goToSampleToolStripMenuItem});
}

void SBFManagerDialog::applyFilter()
{
    // A text is looked for in the columns the user sees, and only there.
    std::vector<int> shown;
    for (int column = 0; column < sampleView->columnCount(); ++column) {
        if (!listViewSampleList->isColumnHidden(column))
            shown.push_back(column);
    }
    sampleView->setFilter(filterBox->text(), std::move(shown));
    if (listViewSampleList->currentIndex().isValid())
        listViewSampleList->scrollTo(listViewSampleList->currentIndex());
    updateActions();
}

void SBFManagerDialog::fileOrderToolStripMenuItem_Click()
{
    listViewSampleList->header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void SBFManagerDialog::goToSampleToolStripMenuItem_Click()
{
    const auto& labels = document_->labels();
    if (labels.empty())
        return;
    constexpr std::uint32_t largest = std::numeric_limits<int>::max();
    const auto highest = static_cast<int>(std::min(*std::max_element(labels.begin(), labels.end()), largest));
    const auto current = document_->current();
    const int proposed = current ? static_cast<int>(std::min(document_->label(*current), largest)) : 0;
    const auto number = prompts_->askNumber(tr("Go to Sample"), tr("Sample number:"), proposed, 0, highest);
    if (!number)
        return;
    const auto found = *number < 0 ? labels.end()
                                   : std::find(labels.begin(), labels.end(), static_cast<std::uint32_t>(*number));
    if (found == labels.end()) {
        prompts_->showError(tr("There is no Sample %1: the numbers go from 0 to %2.").arg(*number).arg(highest));
        return;
    }
    const int row = static_cast<int>(found - labels.begin());
    // The user asked for this sample: a filter that hides it goes.
    if (!viewIndex(row).isValid())
        filterBox->clear();
    selectRow(row);
    listViewSampleList->scrollTo(viewIndex(row), QAbstractItemView::PositionAtCenter);
    listViewSampleList->setFocus();
}

void SBFManagerDialog::updateFindActions()
{
    goToSampleToolStripMenuItem->setEnabled(rowCount() != 0);
    fileOrderToolStripMenuItem->setEnabled(sampleView->sortColumn() >= 0);
    // Moves act on the file order; in a sorted or filtered list they would
    // seem to do nothing, or something else.
    const QString why = sampleView->isRearranged()
                            ? tr("Move Up and Move Down work in file order: choose View, File Order and clear the "
                                 "filter to use them.")
                            : QString();
    buttonUP->setStatusTip(why);
    buttonDOWN->setStatusTip(why);
    for (QAction* action : listContextMenu->actions()) {
        if (action->objectName() == QLatin1String("contextMoveUp") ||
            action->objectName() == QLatin1String("contextMoveDown"))
            action->setStatusTip(why);
    }
    statusLine->showSelection(selectedRows());
}

QModelIndex SBFManagerDialog::viewIndex(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return sampleView->mapFromSource(sampleRows->index(row, 0));
}

int SBFManagerDialog::archiveRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    return sampleView->mapToSource(index).row();
}

void SBFManagerDialog::showResult(const QString& text)
{
    statusLine->showResult(text);
}

} // namespace SBFManager
