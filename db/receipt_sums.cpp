#include "db/receipt_sums.h"

#include "db/database.h"

namespace db {

QString receiptSumColumns()
{
    return QStringLiteral(
        "count(*) as zs, sum(coalesce(cost,0)) as cost, sum(coalesce(bcss,0)) as bcss, "
        "sum(coalesce(cjdl1,0)) as cjdl1, sum(coalesce(cjdl2,0)) as cjdl2, "
        "sum(coalesce(cjdl3,0)) as cjdl3, sum(coalesce(je1,0)) as je1, "
        "sum(coalesce(je2,0)) as je2, sum(coalesce(je3,0)) as je3, "
        "sum(coalesce(bcye,0) - coalesce(scye,0)) as yebd");
}

void addReceiptSums(Database &db, const QString &table, const QString &condition,
                    const QVariantMap &params, int sign)
{
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
    // The sign multiplies each sum of a group: a deletion cancels exactly what its receipt
    // added.
    const QString s = QString::number(sign < 0 ? -1 : 1);
    const QString signedSums =
        QStringLiteral("%1*zs,%1*cost,%1*bcss,%1*cjdl1,%1*cjdl2,%1*cjdl3,%1*je1,%1*je2,%1*je3,"
                       "%1*yebd")
            .arg(s);
    const QString sumNames = QStringLiteral("zs,cost,bcss,cjdl1,cjdl2,cjdl3,je1,je2,je3,yebd");
    db.exec(QStringLiteral("insert into tjrb(rq,skr,tpr,cmc,%1) select k0,k1,k2,k3,%2 from "
                           "(select substr(rq,1,10) as k0, skr as k1, tpr as k2, cmc as k3, %3 "
                           "from %4%5 group by substr(rq,1,10), skr, tpr, cmc) g")
                .arg(sumNames, signedSums, receiptSumColumns(), table, where),
            params);
    // Grouped by nf || '' (the same groups): the whole history is read in its stored order,
    // not through the history index by month (a third faster when the upgrade sums it all).
    db.exec(QStringLiteral("insert into tjyb(nf,yf,cmc,%1) select k0,k1,k2,%2 from (select nf "
                           "|| '' as k0, yf as k1, cmc as k2, %3 from %4%5 group by nf || '', "
                           "yf, cmc) g")
                .arg(sumNames, signedSums, receiptSumColumns(), table, where),
            params);
}

void rebuildReceiptSums(Database &db)
{
    db.exec(QStringLiteral("delete from tjrb"));
    db.exec(QStringLiteral("delete from tjyb"));
    addReceiptSums(db, QStringLiteral("P_ORDERDBAK"), QString(), {}, 1);
}

} // namespace db
