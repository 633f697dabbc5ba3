#pragma once

#include "history/grid_export.h"

class QTableView;
class TProgress;

// Exports what grid shows: its visible columns in their shown order, with their titles and
// widths, and every row of its model (see the logic of the same name).
TExportResult ExportGridToExcel(QTableView *grid, TProgress *progress,
                                const QString &proposedName = QString());
