/*
 * Holds the SQL that the entry saves run against the receipt and customer tables: the column list
 * of a receipt row, the current list's texts, duplicate-month counts, customer updates and
 * inserts, and the insert and rewrite of a current receipt. Insert and rewrite build their
 * statement once from receiptColumns, bind each column through bindColumn so the amount and unit
 * price go in as currency, and announce the iids they wrote through the change feed. The customer
 * writes other than the reading update also announce a change of hhb.
 */
#include "entry/receipt_store.h"

#include "db/change_feed.h"
#include "db/database.h"

#include <QDateTime>
#include <cmath>

// Built once on first use; its order is that of the insert's column list and placeholders, and
// each TReceiptRow value is looked up by these names, case included.
const QStringList &receiptColumns()
{
    static const QStringList columns =
        QString::fromLatin1(
            "BILLID,ITEMNO,GOODSID,QTY,PRICE,TAXRATE,DISC,EXEQTY,STOPED,CANCELED,rq,jkdw,sjxh,sppy,"
            "Bzsm,zg,kj,skr,cost,pxxh,lbmc,fkzt,cmc,nf,yf,bzsm1,bhmc,bhh,sccjd,bccjd,bl,cjdl,bdl,"
            "hbdl,dj,hjdl,tpr,scye,bcye,bcss,cbdh,cpxsh,dysj,addr,khyh,yhzh,qt,dw,dw1,cjdl1,dj1,"
            "je1,"
            "dw2,cjdl2,dj2,je2,dw3,cjdl3,dj3,je3")
            .split(u',');
    return columns;
}

namespace {

// What the current list shows and what its row actions need (the rest of a receipt is read
// by its key when it is loaded): reading only these keeps the list quick to open.
const char *const kListColumns = "iid,pxxh,sjxh,rq,cmc,bhh,bhmc,cjdl,dj,cost,yf,lbmc,fkzt";

} // namespace

QString currentListSql()
{
    // Newest first by iid, so a receipt just inserted is the first row.
    return QStringLiteral("SELECT ") + QLatin1String(kListColumns) +
           QStringLiteral(" FROM P_OrderD order by iid desc");
}

QString currentListRowSql()
{
    // The same columns as currentListSql, so a row read by iid can stand in for a row of the list.
    return QStringLiteral("SELECT ") + QLatin1String(kListColumns) +
           QStringLiteral(" FROM P_OrderD where iid= :iid");
}

namespace {

// Columns that a rewrite of a stored receipt leaves alone.
const QStringList &keptOnRewrite()
{
    // Holds the rewrite's key, sjxh and lbmc, so their placeholders appear only in its where
    // clause.
    static const QStringList columns =
        QString::fromLatin1(
            "BILLID,ITEMNO,GOODSID,QTY,PRICE,TAXRATE,DISC,EXEQTY,STOPED,CANCELED,sjxh,sppy,Bzsm,"
            "pxxh,lbmc,cmc,nf,yf,bzsm1,bhmc,bhh")
            .split(u',');
    return columns;
}

void bindColumn(db::Statement &st, const QString &column, const QVariant &value)
{
    // Currency columns (the amount and the unit price) keep four decimals, as their column
    // type always did.
    if ((column == QLatin1String("cost") || column == QLatin1String("dj")) &&
        value.typeId() == QMetaType::Double)
        st.bindCurrency(column, value.toDouble());
    else
        st.bind(column, value);
}

qint64 count(db::Database &db, const QString &sql, const QVariantMap &params)
{
    return db.scalar(sql, params).toLongLong();
}

} // namespace

qint64 TReceiptStore::currentCount(const QString &nf, const QString &yf, const QString &bhh) const
{
    return count(
        m_db,
        QStringLiteral("select count(*) as expr1001 from p_orderd "
                       "where nf= :nf and yf= :yf and bhh= :bhh"),
        {{QStringLiteral("nf"), nf}, {QStringLiteral("yf"), yf}, {QStringLiteral("bhh"), bhh}});
}

qint64 TReceiptStore::historyCount(const QString &nf, const QString &yf, const QString &bhh) const
{
    return count(
        m_db,
        QStringLiteral("select count(*) as expr1001 from P_ORDERDBAK "
                       "where nf= :nf and yf= :yf and bhh= :bhh"),
        {{QStringLiteral("nf"), nf}, {QStringLiteral("yf"), yf}, {QStringLiteral("bhh"), bhh}});
}

bool TReceiptStore::customerExists(const QString &hh) const
{
    return count(m_db, QStringLiteral("select count(*) as expr1001 from hhb where hh= :hh"),
                 {{QStringLiteral("hh"), hh}}) > 0;
}

void TReceiptStore::updateCustomer(const TCustomerRecord &c)
{
    // Every customer row with this account number is rewritten.
    m_db.exec(QStringLiteral("update hhb set dd= :dd,addr= :addr,khyh= :khyh,yhzh= :yhzh,"
                             "qt= :qt where hh= :hh"),
              {{QStringLiteral("dd"), c.dd},
               {QStringLiteral("addr"), c.addr},
               {QStringLiteral("khyh"), c.khyh},
               {QStringLiteral("yhzh"), c.yhzh},
               {QStringLiteral("qt"), c.qt},
               {QStringLiteral("hh"), c.hh}});
    db::changes::tableChanged(m_db, QStringLiteral("hhb"));
}

void TReceiptStore::updateCustomerReading(const QString &hh, double dd)
{
    m_db.exec(QStringLiteral("update hhb set dd= :dd where hh= :hh"),
              {{QStringLiteral("dd"), dd}, {QStringLiteral("hh"), hh}});
}

void TReceiptStore::insertCustomer(const TCustomerRecord &c, bool withDetails)
{
    QVariantMap params = {{QStringLiteral("hh"), c.hh},       {QStringLiteral("hm"), c.hm},
                          {QStringLiteral("cmc"), c.cmc},     {QStringLiteral("hmpy"), c.hmpy},
                          {QStringLiteral("cmcpy"), c.cmcpy}, {QStringLiteral("dd"), c.dd}};
    db::changes::tableChanged(m_db, QStringLiteral("hhb"));
    // Without details, the four detail columns are left out of the column list.
    if (!withDetails) {
        m_db.exec(QStringLiteral("insert into hhb(hh,hm,cmc,hmpy,cmcpy,dd) "
                                 "values(:hh,:hm,:cmc,:hmpy,:cmcpy,:dd)"),
                  params);
        return;
    }
    params.insert(QStringLiteral("addr"), c.addr);
    params.insert(QStringLiteral("khyh"), c.khyh);
    params.insert(QStringLiteral("yhzh"), c.yhzh);
    params.insert(QStringLiteral("qt"), c.qt);
    m_db.exec(QStringLiteral("insert into hhb(hh,hm,cmc,hmpy,cmcpy,dd,addr,khyh,yhzh,qt) "
                             "values(:hh,:hm,:cmc,:hmpy,:cmcpy,:dd,:addr,:khyh,:yhzh,:qt)"),
              params);
}

qint64 TReceiptStore::insertReceipt(const TReceiptRow &row)
{
    const QStringList &columns = receiptColumns();
    // Built once on the first call: "insert into p_orderd(BILLID,...) values(:BILLID,...)", each
    // placeholder named as its column.
    static const QString sql = [&columns] {
        QStringList names;
        for (const QString &c : columns)
            names << u':' + c;
        return QStringLiteral("insert into p_orderd(") + columns.join(u',') +
               QStringLiteral(") values(") + names.join(u',') + u')';
    }();
    const std::shared_ptr<db::Statement> st = m_db.prepared(sql);
    // Every column is bound on each call, so none keeps a value bound by the previous insert on
    // the reused statement.
    for (const QString &c : columns)
        bindColumn(*st, c, row.value(c));
    st->exec();
    // Reset so that the cached prepared statement can run again; the new iid is read after the
    // insert and announced.
    st->reset();
    const qint64 iid = m_db.lastInsertId();
    db::changes::receiptsWritten(m_db, {iid});
    return iid;
}

QList<qint64> TReceiptStore::updateReceipt(const TReceiptRow &row)
{
    // Every receipt column that is not kept, computed once.
    static const QStringList rewritten = [] {
        QStringList out;
        for (const QString &c : receiptColumns())
            if (!keptOnRewrite().contains(c))
                out << c;
        return out;
    }();
    static const QString sql = [] {
        QStringList sets;
        for (const QString &c : rewritten)
            sets << c + QStringLiteral("= :") + c;
        return QStringLiteral("update P_ORDERD set ") + sets.join(u',') +
               QStringLiteral(" where sjxh= :sjxh and lbmc= :lbmc");
    }();
    const QVariantMap key = {{QStringLiteral("sjxh"), row.value(QStringLiteral("sjxh"))},
                             {QStringLiteral("lbmc"), row.value(QStringLiteral("lbmc"))}};
    QList<qint64> iids;
    {
        // Read before the update with the same key, so the result lists the rewritten rows: none
        // when no current receipt has that number and category, several when more than one shares
        // them.
        const std::shared_ptr<db::Statement> find = m_db.prepared(
            QStringLiteral("select iid from P_ORDERD where sjxh= :sjxh and lbmc= :lbmc"));
        for (auto it = key.begin(); it != key.end(); ++it)
            find->bind(it.key(), it.value());
        while (find->next())
            iids << find->integer(QStringLiteral("iid"));
        find->reset();
    }
    const std::shared_ptr<db::Statement> st = m_db.prepared(sql);
    for (const QString &c : rewritten)
        bindColumn(*st, c, row.value(c));
    for (auto it = key.begin(); it != key.end(); ++it)
        st->bind(it.key(), it.value());
    st->exec();
    st->reset();
    db::changes::receiptsWritten(m_db, iids);
    return iids;
}
