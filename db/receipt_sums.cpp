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

QString receiptSumKeys()
{
    return QStringLiteral("substr(rq,1,10), skr, tpr, nf, yf, cmc");
}

void addReceiptSums(Database &db, const QString &table, const QString &condition,
                    const QVariantMap &params, int sign)
{
    const QString s = QString::number(sign < 0 ? -1 : 1);
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
    // The sign multiplies each sum of the group: a deletion cancels exactly what its receipt
    // added.
    db.exec(QStringLiteral("insert into tjhzb(rq,skr,tpr,nf,yf,cmc,zs,cost,bcss,cjdl1,cjdl2,"
                           "cjdl3,je1,je2,je3,yebd) select k0,k1,k2,k3,k4,k5,%1*zs,%1*cost,"
                           "%1*bcss,%1*cjdl1,%1*cjdl2,%1*cjdl3,%1*je1,%1*je2,%1*je3,%1*yebd "
                           "from (select substr(rq,1,10) as k0, skr as k1, tpr as k2, nf as k3, "
                           "yf as k4, cmc as k5, %2 from %3%4 group by %5) g")
                .arg(s, receiptSumColumns(), table, where, receiptSumKeys()),
            params);
}

void rebuildReceiptSums(Database &db)
{
    db.exec(QStringLiteral("delete from tjhzb"));
    addReceiptSums(db, QStringLiteral("P_ORDERDBAK"), QString(), {}, 1);
}

} // namespace db
