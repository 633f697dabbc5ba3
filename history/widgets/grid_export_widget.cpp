#include "history/widgets/grid_export_widget.h"

#include "history/date_text_proxy.h"

#include <QHeaderView>
#include <QTableView>

TExportResult ExportGridToExcel(QTableView *grid, TProgress *progress, const QString &proposedName)
{
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return TExportResult::Stopped;
    // The date proxy formats cell by cell at a cost that tells on 1.7 million cells: read
    // its source and format the date columns while writing instead.
    const auto *dates = qobject_cast<const TDateTextProxy *>(model);
    if (dates)
        model = dates->sourceModel();
    const QHeaderView *header = grid->horizontalHeader();
    QList<TExportColumn> columns;
    // Visual order; hidden columns leave no gap.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (header->isSectionHidden(c))
            continue;
        columns << TExportColumn{c, model->headerData(c, Qt::Horizontal).toString(),
                                 grid->columnWidth(c), dates && dates->isDateColumn(c)};
    }
    return ExportGridToExcel(*model, columns, progress, proposedName);
}
