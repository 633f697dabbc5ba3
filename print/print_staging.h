#pragma once

#include "print/report_template.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {
class Database;
class Statement;
} // namespace db
class TQueryModel;
class TDemoDM;

// The 46 columns of a print staging row (table tb_fhzb), in the order of its insert statement.
// The insert, the templates' placeholders and the tests all use this one list.
const QStringList &stagingColumns();

// The caption of a staging column as the receipt names it (bhmc 户名, cjdl2 第二档电量), for
// choosing fields by name; the column itself for a name that is none of them.
QString stagingCaption(const QString &column);

// A receipt row to stage from: the value of a column by name (letter case ignored); a null
// QVariant for NULL. Works for a P_ORDERD statement row and for a history grid row alike.
using TSourceRow = std::function<QVariant(const QString &column)>;
// The statement's current row (valid while the statement stays on that row).
TSourceRow sourceRow(const db::Statement &st);
// Row r of a grid's data set.
TSourceRow sourceRow(const TQueryModel &model, int r);

// The staged texts of one receipt, in stagingColumns() order: amounts and readings with two
// decimals, other numbers in the general format, dates as dateTimeText(), tier quantities,
// prices and amounts empty when zero, hjdl from the row's cjdl, the three tier units from
// unitText (the entry page's unit field at the time of printing), jedx the amount in capital
// numerals of the row's cost.
QStringList stagingValues(const TSourceRow &row, const QString &unitText);

// Empties the staging table.
void clearStaging(db::Database &db);

// Inserts staging rows through one prepared statement, so a batch costs one prepare.
class TStagingWriter {
public:
    explicit TStagingWriter(db::Database &db);
    ~TStagingWriter();
    void add(const TSourceRow &row, const QString &unitText);

private:
    std::unique_ptr<db::Statement> m_insert;
};

// Reopens the staging data set ("select * from tb_fhzb", rows in insertion order) and returns
// its rows for the renderer.
QList<TReportRow> stagedRows(TDemoDM &dm);
