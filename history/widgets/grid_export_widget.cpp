#include "history/widgets/grid_export_widget.h"

#include <QHeaderView>
#include <QTableView>

TExportResult ExportGridToExcel(QTableView *grid, TProgress *progress)
{
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return TExportResult::Stopped;
    const QHeaderView *header = grid->horizontalHeader();
    QList<TExportColumn> columns;
    // Visual order; hidden columns leave no gap.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (header->isSectionHidden(c))
            continue;
        columns << TExportColumn{c, model->headerData(c, Qt::Horizontal).toString(),
                                 grid->columnWidth(c)};
    }
    return ExportGridToExcel(*model, columns, progress);
}
