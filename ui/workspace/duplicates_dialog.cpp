/*
 * Lists the folder's groups of identical samples as a tree: one top row per SHA-256, with a child
 * row per copy giving its archive and index. Only the child rows are tagged with setSampleRef; the
 * top rows carry no sample. refresh clears and rebuilds the whole tree on each call, and totals
 * the bytes spent on copies beyond the first. A missing index or a failing query is reported in
 * the status line, and the tree is left empty.
 */
#include "duplicates_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

namespace SBFManager {

// Positions of the four columns; they must follow the order of the header labels set below.
enum Column { WhatColumn, IndexColumn, CopiesColumn, CostColumn };

DuplicatesDialog::DuplicatesDialog(QWidget* parent)
    : SampleRefsDialog(parent)
{
    setObjectName(QStringLiteral("duplicatesDialog"));
    setWindowTitle(tr("Duplicates"));
    results_->setObjectName(QStringLiteral("duplicateGroups"));
    results_->setAccessibleName(tr("Groups of identical samples"));
    results_->setRootIsDecorated(true);
    results_->setHeaderLabels({tr("SHA-256 / Archive"), tr("Index"), tr("Copies"), tr("Bytes they cost")});
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("duplicatesStatus"));
    status_->setTextFormat(Qt::PlainText);
    play_->setObjectName(QStringLiteral("duplicatesPlay"));
    open_->setObjectName(QStringLiteral("duplicatesOpen"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(play_, QDialogButtonBox::ActionRole);
    buttons->addButton(open_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(results_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(640, 420);
}

void DuplicatesDialog::refresh()
{
    results_->clear();
    // Without an index the tree stays empty and only the status line explains.
    if (!indexed_) {
        status_->setText(tr("The folder has no index yet."));
        return;
    }
    std::vector<sbf::workspace::DuplicateGroup> groups;
    // An exception from the index becomes the status text instead of rows.
    try {
        groups = indexed_->index->duplicates();
    } catch (const std::exception& error) {
        status_->setText(QString::fromLocal8Bit(error.what()));
        return;
    }
    const QLocale locale;
    std::uint64_t total = 0;
    for (const auto& group : groups) {
        // Every copy past the first is what the group costs.
        const std::uint64_t cost = group.size * (group.samples.size() - 1);
        total += cost;
        auto* top = new QTreeWidgetItem(QStringList{QString::fromStdString(group.sha256), QString(),
                                                    locale.toString(static_cast<qulonglong>(group.samples.size())),
                                                    locale.formattedDataSize(static_cast<qint64>(cost))});
        // The column shows a rounded size in data units, so the tooltip gives the exact byte
        // count.
        top->setToolTip(CostColumn, tr("%1 bytes").arg(locale.toString(static_cast<qulonglong>(cost))));
        for (const int column : {CopiesColumn, CostColumn})
            top->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        for (const auto& sample : group.samples) {
            auto* member = new QTreeWidgetItem(
                top, QStringList{QFile::decodeName(sample.archive.c_str()), locale.toString(sample.index)});
            member->setTextAlignment(IndexColumn, Qt::AlignRight | Qt::AlignVCenter);
            setSampleRef(*member, sample.archive, sample.index);
        }
        results_->addTopLevelItem(top);
    }
    // Every group is opened, and the first column is widened to fit its hashes and archive paths.
    results_->expandAll();
    results_->resizeColumnToContents(WhatColumn);
    status_->setText(tr("Groups of identical samples: %1 (%2 in extra copies)")
                         .arg(locale.toString(static_cast<qulonglong>(groups.size())),
                              locale.formattedDataSize(static_cast<qint64>(total))));
}

} // namespace SBFManager
