#pragma once

#include <QString>
#include <QVariantMap>

namespace db {

class Database;

// The sums the reports are made of, as select-list items over receipt rows (P_ORDERD,
// P_ORDERDBAK): zs (receipts), cost, bcss, cjdl1..3, je1..3 and yebd (bcye - scye), each named
// like the tjhzb column it fills. An empty value counts as 0.
QString receiptSumColumns();

// The grouping of tjhzb: the receipt day, payee, ticket writer, fee month and project.
QString receiptSumKeys();

// Adds to tjhzb the sums of the rows of table (P_ORDERD or P_ORDERDBAK) that condition (SQL
// over that table with bound params; empty: every row) selects, multiplied by sign: +1 for
// receipts that enter the history, -1 for receipts leaving it. Runs inside the caller's
// transaction, together with the move it accounts for.
void addReceiptSums(Database &db, const QString &table, const QString &condition,
                    const QVariantMap &params, int sign);

// Fills tjhzb anew from the whole history (a database of an earlier version had none).
void rebuildReceiptSums(Database &db);

} // namespace db
