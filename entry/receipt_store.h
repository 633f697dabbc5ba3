#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Database;
}

// The columns of a receipt row (tables P_ORDERD, P_ORDERDBAK, P_ORDERD_del) without iid, in
// the tables' column order.
const QStringList &receiptColumns();

// The text that lists the current receipts, newest first: the data set of the current list.
// It reads the columns the list shows and its row actions use (iid, sjxh, lbmc, fkzt, ...).
QString currentListSql();
// The same columns for one current receipt, by its iid (parameter :iid): a row of the list.
QString currentListRowSql();

// One receipt row to write: column name (as in receiptColumns()) → value. Numbers are doubles,
// texts QStrings, date-times QDateTimes; a missing column is NULL.
using TReceiptRow = QHash<QString, QVariant>;

// A customer record as a save writes it.
struct TCustomerRecord {
    QString hh, hm, cmc, hmpy, cmcpy;
    double dd = 0;
    QString addr, khyh, yhzh, qt;
};

// The SQL of the saves: duplicate-month counts over the current and the history receipts,
// the customer record a save keeps up to date, and the receipt row itself.
class TReceiptStore {
public:
    explicit TReceiptStore(db::Database &db) : m_db(db) {}

    // Receipts of the account for that fee year and month in P_ORDERD / P_ORDERDBAK.
    qint64 currentCount(const QString &nf, const QString &yf, const QString &bhh) const;
    qint64 historyCount(const QString &nf, const QString &yf, const QString &bhh) const;

    bool customerExists(const QString &hh) const;
    // New-save: the last reading and the four detail fields of every customer with that number.
    void updateCustomer(const TCustomerRecord &c);
    // Modify-save: the last reading only.
    void updateCustomerReading(const QString &hh, double dd);
    // withDetails: new-save writes the four detail fields too, modify-save leaves them NULL.
    void insertCustomer(const TCustomerRecord &c, bool withDetails);

    // Inserts a new current receipt; returns its iid.
    qint64 insertReceipt(const TReceiptRow &row);
    // Rewrites the current receipt (sjxh, lbmc) of the row; number, category, sequence,
    // project, fee period, customer and the filler columns keep their stored values. Returns
    // the iids rewritten.
    QList<qint64> updateReceipt(const TReceiptRow &row);

private:
    db::Database &m_db;
};
