/*
 * Holds the results tree and the Play and Open buttons that the search and duplicates dialogs
 * share, and turns the current row into a request signal. Subclasses fill the rows in refresh and
 * tag sample rows with setSampleRef. A row without the archive role, such as a heading, leaves
 * both buttons disabled and is ignored when activated. setIndexed must have given an index before
 * a request does anything, since the full path is built from its folder.
 */
#include "sample_refs_dialog.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace SBFManager {
namespace {

// Set only on column 0 of sample rows; whether it holds a value is what marks a row as a sample.
constexpr int kArchiveRole = Qt::UserRole + 1;
constexpr int kIndexRole = Qt::UserRole + 2;

} // namespace

SampleRefsDialog::SampleRefsDialog(QWidget* parent)
    : QDialog(parent)
{
    results_ = new QTreeWidget;
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setAllColumnsShowFocus(true);
    results_->header()->setStretchLastSection(false);
    play_ = new QPushButton(tr("&Play"));
    play_->setAutoDefault(false);
    open_ = new QPushButton(tr("&Open"));
    open_->setAutoDefault(false);
    connect(play_, &QPushButton::clicked, this, [this] { request(false); });
    connect(open_, &QPushButton::clicked, this, [this] { request(true); });
    // Activating a row with a double click or Enter opens it, as the Open button does.
    connect(results_, &QTreeWidget::itemActivated, this, [this] { request(true); });
    connect(results_, &QTreeWidget::currentItemChanged, this, &SampleRefsDialog::updateButtons);
    updateButtons();
}

void SampleRefsDialog::setIndexed(std::shared_ptr<IndexedFolder> indexed)
{
    indexed_ = std::move(indexed);
    // The subclass rebuilds its rows from the new index first, so updateButtons then judges the
    // row that is current afterwards.
    refresh();
    updateButtons();
}

void SampleRefsDialog::setSampleRef(QTreeWidgetItem& item, const std::string& archive, std::uint32_t index)
{
    item.setData(0, kArchiveRole, QFile::decodeName(archive.c_str()));
    item.setData(0, kIndexRole, static_cast<qulonglong>(index));
}

void SampleRefsDialog::request(bool open)
{
    const QTreeWidgetItem* item = results_->currentItem();
    if (!item || !indexed_ || !item->data(0, kArchiveRole).isValid())
        return;
    // The stored archive is relative to the folder: folder /a with archive sub/kit gives
    // /a/sub/kit.
    const QString path = QDir(indexed_->folder).filePath(item->data(0, kArchiveRole).toString());
    const auto index = static_cast<std::uint32_t>(item->data(0, kIndexRole).toULongLong());
    if (open)
        emit openRequested(path, index);
    else
        emit playRequested(path, index);
}

void SampleRefsDialog::updateButtons()
{
    const QTreeWidgetItem* item = results_->currentItem();
    const bool sample = item && item->data(0, kArchiveRole).isValid();
    play_->setEnabled(sample);
    open_->setEnabled(sample);
}

} // namespace SBFManager
