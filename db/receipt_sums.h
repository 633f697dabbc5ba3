#pragma once

#include <QString>
#include <QVariantMap>

namespace db {

class Database;

// The sums the reports are made of, as select-list items over receipt rows (P_ORDERD,
// P_ORDERDBAK): zs (receipts), cost, bcss, cjdl1..3, je1..3 and yebd (bcye - scye), each named
// like the column of tjrb and tjyb it fills. An empty value counts as 0.
QString receiptSumColumns();

// Adds to the history's sums (tjrb per day, payee, ticket writer and project; tjyb per fee
// month and project) the sums of the rows of table (P_ORDERD or P_ORDERDBAK) that condition (SQL
// over that table with bound params; empty: every row) selects, multiplied by sign: +1 for
// receipts that enter the history, -1 for receipts leaving it. Runs inside the caller's
// transaction, together with the move it accounts for.
void addReceiptSums(Database &db, const QString &table, const QString &condition,
                    const QVariantMap &params, int sign);

// Fills tjrb and tjyb anew from the whole history (a database of an earlier version had none).
void rebuildReceiptSums(Database &db);

} // namespace db
