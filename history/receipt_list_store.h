#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <optional>

namespace db {
class Database;
}

// One stored receipt row: its column values by name, letter case ignored.
class TStoredReceipt {
public:
    explicit TStoredReceipt(QVariantHash values) : m_values(std::move(values)) {}
    // The column's value; a null QVariant for NULL or an unknown column.
    QVariant value(const QString &column) const { return m_values.value(column.toLower()); }

private:
    QVariantHash m_values; // keys in lower case
};

// All SQL of the current receipt list: the list query, reading one receipt back for the entry
// form, deleting a whole receipt and moving every current receipt into the history table.
// A receipt is always addressed by its number and category (sjxh, lbmc).
class TReceiptListStore {
public:
    explicit TReceiptListStore(db::Database &db) : m_db(db) {}

    // The list's query: every current receipt, newest first.
    static QString listSql();
    // One row of it, by iid.
    static QString rowSql();

    // Whether the receipt is (still) in the current table.
    bool exists(const QString &sjxh, const QString &lbmc) const;
    // The receipt as it stands in the current table; nothing when it is no longer there.
    std::optional<TStoredReceipt> receipt(const QString &sjxh, const QString &lbmc) const;

    struct TDeleteResult {
        int deleted = 0;           // receipt rows removed (0: it had vanished meanwhile)
        QStringList readingsReset; // accounts whose last reading went back to 0
    };
    // Copies the receipt into P_ORDERD_del and removes it from P_ORDERD; a customer left with
    // no receipt in the current and the history table gets its last reading (hhb.dd) reset
    // to 0, so its next receipt starts from 0. All in one transaction: on any error nothing
    // has changed and the error is thrown.
    TDeleteResult deleteReceipt(const QString &sjxh, const QString &lbmc);

    // Moves every current receipt into P_ORDERDBAK as it is (iid, sjxh, pxxh included) and
    // returns how many moved. One transaction: on any error no receipt has moved, none is in
    // both tables, and the error is thrown.
    int archiveAll();

private:
    db::Database &m_db;
};
