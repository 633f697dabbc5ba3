#pragma once

#include "master/master_check.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace db {
class Database;
}

// The eight fields of the customer group, by column.
struct TCustomer {
    QString hm;    // 户名
    QString hh;    // 户号, the key
    QString addr;  // 地址
    QString khyh;  // 开户银行
    QString yhzh;  // 银行账号
    QString qt;    // 其它
    QString cbdh;  // 抄表段编号
    QString cpxsh; // 抄表顺序号
};

// One customer to add or change by account number: the columns to write, by column name (hm,
// cmc, addr, khyh, yhzh, qt, cbdh, cpxsh). A column not named keeps its stored value; a new
// customer has it empty.
struct TCustomerColumns {
    QString hh;
    QList<std::pair<QString, QString>> values;
};

// All SQL of the customer table hhb for the master-data page and the customer import.
class TCustomerStore {
public:
    explicit TCustomerStore(db::Database &db) : m_db(db) {}

    // Longest name and account number the columns hold.
    static constexpr int kNameLength = 100;
    static constexpr int kNumberLength = 30;
    static constexpr int kProjectLength = 100;
    // The columns without a width of their own hold what the original's text columns held.
    static constexpr int kTextLength = 255;

    // The checks of "保存", in order: name, then account number (fields Edit6, Edit7).
    static TMasterCheck check(const TCustomer &c);

    // The stored name of the customer with c's account number when it is not c's name (exact
    // comparison); nothing when the number is new or the name matches. Saving would rename that
    // customer, which a mistyped account number must not do unasked.
    std::optional<QString> otherName(const TCustomer &c) const;

    enum class Saved { Added, Updated };
    // Adds the customer, or updates every field of the customer with this account number,
    // in one transaction. The initials hmpy follow the name: set when added, recomputed when
    // the name changes.
    Saved save(const TCustomer &c);

    struct Imported {
        int added = 0;
        int updated = 0;
    };
    // Adds or changes every customer of rows, in this order, in one transaction: all of them or,
    // on any failure, none. Initials as save() sets them, and cmcpy with cmc.
    Imported import(const QList<TCustomerColumns> &rows);

    // Receipts, current and archived, that name this account number.
    int receiptCount(const QString &hh) const;
    // Deletes the customer row iid in one transaction unless a receipt names its account
    // number; returns the number of such receipts (0: deleted, or the row was gone).
    int remove(qint64 iid);

private:
    // Adds or changes one customer inside the caller's transaction.
    Saved write(const TCustomerColumns &c);

    db::Database &m_db;
};
