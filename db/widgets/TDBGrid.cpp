/*
 * Shows a model as a read-only grid that selects one whole row at a time, and sizes its columns
 * from the header's WidthRole when a model is set and after each reset of that model.
 */
#include "db/widgets/TDBGrid.h"

#include "db/query_model.h"

#include <QHeaderView>

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setFixedWidth(12); // the row indicator column of a data grid
}

void TDBGrid::setModel(QAbstractItemModel *model)
{
    // Drops every connection from the previous model to this grid, so its resets no longer resize
    // these columns.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &TDBGrid::applyColumnWidths);
    applyColumnWidths();
}

void TDBGrid::applyColumnWidths()
{
    QAbstractItemModel *m = model();
    if (!m)
        return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const int width = m->headerData(c, Qt::Horizontal, TQueryModel::WidthRole).toInt();
        // No width or zero (toInt gives 0) leaves that column's width as it is.
        if (width > 0)
            setColumnWidth(c, width);
    }
}
