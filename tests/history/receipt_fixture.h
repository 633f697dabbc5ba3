#pragma once

// Receipts written straight into a test database, and whole-table snapshots to compare
// before and after an operation.

#include "db/database.h"
#include "entry/receipt_store.h"

#include <QDateTime>
#include <QList>
#include <QVariantMap>

namespace fixture {

// A current receipt with plausible values; `extra` overrides or adds columns. Returns its iid.
inline qint64 addReceipt(db::Database &db, const QString &sjxh, const QString &bhh, double cost,
                         const TReceiptRow &extra = {})
{
    TReceiptRow r;
    r.insert(QStringLiteral("rq"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    r.insert(QStringLiteral("sjxh"), sjxh);
    r.insert(QStringLiteral("lbmc"), QStringLiteral("销售单"));
    r.insert(QStringLiteral("fkzt"), QStringLiteral("已付款"));
    r.insert(QStringLiteral("cmc"), QStringLiteral("乡村居民生活用电"));
    r.insert(QStringLiteral("nf"), QStringLiteral("2024"));
    r.insert(QStringLiteral("yf"), QStringLiteral("03"));
    r.insert(QStringLiteral("bhmc"), QStringLiteral("王五") + bhh);
    r.insert(QStringLiteral("bhh"), bhh);
    r.insert(QStringLiteral("cjdl"), 150.0);
    r.insert(QStringLiteral("dj"), 0.52);
    r.insert(QStringLiteral("cost"), cost);
    r.insert(QStringLiteral("pxxh"), 1);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return TReceiptStore(db).insertReceipt(r);
}

inline void addCustomer(db::Database &db, const QString &hh, double dd)
{
    db.exec(QStringLiteral("insert into hhb(hh,hm,dd) values(:hh,:hm,:dd)"),
            {{QStringLiteral("hh"), hh},
             {QStringLiteral("hm"), QStringLiteral("王五") + hh},
             {QStringLiteral("dd"), dd}});
}

inline double customerReading(db::Database &db, const QString &hh)
{
    return db
        .scalar(QStringLiteral("select dd from hhb where hh= :hh"), {{QStringLiteral("hh"), hh}})
        .toDouble();
}

// Every row of a table, every column, in iid order: equal snapshots mean an unchanged table.
inline QList<QVariantMap> rows(db::Database &db, const QString &table)
{
    QList<QVariantMap> out;
    db::Statement st(db,
                     QStringLiteral("select * from ") + table + QStringLiteral(" order by iid"));
    while (st.next()) {
        QVariantMap row;
        for (int i = 0; i < st.columnCount(); ++i)
            row.insert(st.columnName(i), st.value(i));
        out << row;
    }
    return out;
}

inline qint64 count(db::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
}

} // namespace fixture
