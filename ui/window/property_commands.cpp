// The list's property columns: which are shown (View, Columns and the
// header's menu), what is measured for them, and the Properties pane.
#include "sbf_manager_dialog.h"

#include "filter_box.h"
#include "list_columns.h"
#include "properties_pane.h"
#include "sample_filter_proxy.h"
#include "sample_measures.h"
#include "sample_table_model.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

namespace SBFManager {

void SBFManagerDialog::createPropertyCommands()
{
    sampleMeasures = new SampleMeasures(*document_, this);
    sampleRows->setMeasures(sampleMeasures);

    // Every column but the first can be hidden: a row always shows its label.
    columnsToolStripMenuItem = viewToolStripMenuItem->addMenu(tr("&Columns"));
    columnsToolStripMenuItem->setObjectName(QStringLiteral("columnsToolStripMenuItem"));
    for (int column = 1; column < SampleTableModel::kColumns; ++column) {
        QAction* action = columnsToolStripMenuItem->addAction(
            sampleRows->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setObjectName(QStringLiteral("showColumn%1").arg(column));
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, this, [this, column](bool shown) { showListColumn(column, shown); });
    }
    QHeaderView* header = listViewSampleList->header();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& at) { columnsToolStripMenuItem->popup(header->mapToGlobal(at)); });

    propertiesToolStripMenuItem = actionsToolStripMenuItem->addAction(tr("Pr&operties…"));
    propertiesToolStripMenuItem->setObjectName(QStringLiteral("propertiesToolStripMenuItem"));
    propertiesToolStripMenuItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    addAction(propertiesToolStripMenuItem);
    listContextMenu->addSeparator();
    QAction* contextProperties = listContextMenu->addAction(tr("Propert&ies…"));
    contextProperties->setObjectName(QStringLiteral("contextProperties"));
    connect(propertiesToolStripMenuItem, &QAction::triggered, this,
            &SBFManagerDialog::propertiesToolStripMenuItem_Click);
    connect(contextProperties, &QAction::triggered, this, &SBFManagerDialog::propertiesToolStripMenuItem_Click);

    propertiesPane = new PropertiesPane(*document_, *sampleMeasures, [this] { return selectedRow(); }, this);
    connect(listViewSampleList->selectionModel(), &QItemSelectionModel::selectionChanged, propertiesPane,
            &PropertiesPane::refresh);
    followShownColumns();
}

void SBFManagerDialog::propertiesToolStripMenuItem_Click()
{
    propertiesPane->show();
    propertiesPane->raise();
    propertiesPane->activateWindow();
}

void SBFManagerDialog::showListColumn(int column, bool shown)
{
    if (listViewSampleList->isColumnHidden(column) == !shown)
        return;
    listViewSampleList->setColumnHidden(column, !shown);
    fitColumns();
    followShownColumns();
    // A text is looked for in the shown columns only: the rows must match
    // what the columns now say. A range of numbers reads no column.
    if (SampleFilter::parse(filterBox->text()).kind == SampleFilter::Kind::Text)
        applyFilter();
}

void SBFManagerDialog::followShownColumns()
{
    for (QAction* action : columnsToolStripMenuItem->actions()) {
        const int column = action->objectName().mid(QStringLiteral("showColumn").size()).toInt();
        const QSignalBlocker quiet(action);
        action->setChecked(!listViewSampleList->isColumnHidden(column));
    }
    // A hidden column costs nothing: its values are not measured.
    unsigned wanted = 0;
    for (int column = 0; column < SampleTableModel::kColumns; ++column) {
        if (!listViewSampleList->isColumnHidden(column))
            wanted |= listColumn(column).measures;
    }
    sampleMeasures->setWanted(wanted);
}

} // namespace SBFManager
