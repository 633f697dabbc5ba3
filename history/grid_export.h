#pragma once

#include <QList>
#include <QString>

class QAbstractItemModel;
class TProgress;

// One shown column of a grid, as exported: the model column, its title, its width in pixels,
// whether it holds stored date-times to be written as the program shows dates, and whether it
// holds numbers: then a cell whose Qt::EditRole value is a number is written as a number cell
// (a spreadsheet sums it), any other as text.
struct TExportColumn {
    int column = 0;
    QString title;
    int widthPx = 80;
    bool dateText = false;
    bool number = false;
};

enum class TExportResult {
    Saved,   // written and handed to the desktop
    Stopped, // the operator said No or cancelled a dialog or the progress
    Failed,  // the file could not be written: told so, no file left behind
};

// Data rows a .xls sheet holds under its title row.
inline constexpr int kXlsDataRows = 65535;

// Writes what a grid shows, its given columns under their titles, every cell as text (the
// model's display text; NULL and empty give an empty text cell) except the numbers of number
// columns, into a workbook the operator
// chooses: asks before exporting a result that does not fit one .xls sheet, asks the file name
// (proposing proposedName, when given, in the documents folder) offering .xls and .xlsx
// (which holds every row); a name ending in ".xlsx" in any letter case, or a name without
// ".xls" under the .xlsx filter, gives an .xlsx, every other name follows the ".xls" suffix
// rule. Asks once before replacing a file, writes a temporary file beside the target and
// renames it into place when complete, then opens it with the desktop's program (or says
// where it was saved). All prompts go through TUi; progress may be null.
TExportResult ExportGridToExcel(const QAbstractItemModel &model,
                                const QList<TExportColumn> &columns, TProgress *progress,
                                const QString &proposedName = QString());

// Writers behind it, usable on their own. Each writes rows [0, rowCount) of columns into path
// through a temporary file beside it; false with *error set when the file could not be written
// (no file is left at path then, an existing one stays untouched, and no file the writer
// opened stays open). Cancelling through progress returns false with an empty *error.
bool writeXls(const QString &path, const QAbstractItemModel &model,
              const QList<TExportColumn> &columns, int rowCount, TProgress *progress,
              QString *error);
bool writeXlsx(const QString &path, const QAbstractItemModel &model,
               const QList<TExportColumn> &columns, int rowCount, TProgress *progress,
               QString *error);
