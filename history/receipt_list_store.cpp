/*
 * Reads single receipts of the current table P_ORDERD and removes receipts from it. deleteReceipt
 * and archiveAll each run inside db::retrying with a transaction that first takes the counters'
 * lock, so no other counter's save comes between their steps. Both report what they change through
 * db::changes. deleteReceipt copies the rows into p_orderd_del before deleting them, then resets
 * the reading of customers left with no receipts at all. archiveAll moves every current receipt
 * into P_ORDERDBAK and adds their sums to the history's.
 */
#include "history/receipt_list_store.h"

#include "db/change_feed.h"
#include "db/database.h"
#include "db/receipt_sums.h"
#include "entry/receipt_store.h"
#include "entry/serial_store.h"

using db::Statement;

QString TReceiptListStore::listSql()
{
    // The same text the saves know, so they can merge their rows instead of re-reading all.
    return currentListSql();
}

QString TReceiptListStore::rowSql()
{
    return currentListRowSql();
}

bool TReceiptListStore::exists(const QString &sjxh, const QString &lbmc) const
{
    Statement st(m_db, QStringLiteral("select count(*) as expr1001 from P_ORDERD where sjxh= "
                                      ":sjxh and lbmc= :lbmc"));
    st.bind(QStringLiteral("sjxh"), sjxh).bind(QStringLiteral("lbmc"), lbmc);
    // False when the statement yields no row or the count is zero.
    return st.next() && st.integer(QStringLiteral("expr1001")) > 0;
}

std::optional<TStoredReceipt> TReceiptListStore::receipt(const QString &sjxh,
                                                         const QString &lbmc) const
{
    Statement st(m_db, QStringLiteral("select * from P_ORDERD where sjxh= :sjxh and lbmc= :lbmc "));
    st.bind(QStringLiteral("sjxh"), sjxh).bind(QStringLiteral("lbmc"), lbmc);
    if (!st.next())
        return std::nullopt;
    QVariantHash values;
    // Column names are lower-cased, so lookups by lower-case key work whatever case the table
    // uses.
    for (int i = 0; i < st.columnCount(); ++i)
        values.insert(st.columnName(i).toLower(), st.value(i));
    return TStoredReceipt(std::move(values));
}

TReceiptListStore::TDeleteResult TReceiptListStore::deleteReceipt(const QString &sjxh,
                                                                  const QString &lbmc)
{
    TDeleteResult result;
    db::retrying(m_db, [&] {
        // Cleared on each attempt, because retrying may run this body again and a failed attempt
        // must not leave entries in deleted or readingsReset.
        result = {};
        db::Transaction transaction(m_db);
        // Not while another counter saves: its numbering would miss the row going.
        TSerialStore(m_db).lockCounters();

        // The rows that go and their customers: read before the rows are gone.
        QList<qint64> iids;
        QStringList accounts;
        {
            Statement st(m_db, QStringLiteral("select iid, bhh from P_ORDERD where sjxh= :sjxh "
                                              "and lbmc= :lbmc"));
            st.bind(QStringLiteral("sjxh"), sjxh).bind(QStringLiteral("lbmc"), lbmc);
            while (st.next()) {
                iids << st.integer(QStringLiteral("iid"));
                const QString account = st.text(QStringLiteral("bhh"));
                // NULL accounts are skipped, and each account is kept once, ignoring letter case.
                if (!st.value(QStringLiteral("bhh")).isNull() &&
                    !accounts.contains(account, Qt::CaseInsensitive))
                    accounts << account;
            }
        }
        // Always reported, even with an empty list; the numbering is marked broken only when rows
        // were found.
        db::changes::receiptsRemoved(m_db, iids);
        if (!iids.isEmpty())
            TSerialStore(m_db).sequenceBroken();

        Statement copy(m_db, QStringLiteral("insert into p_orderd_del select * from p_orderd where "
                                            "sjxh= :sjxh and lbmc= :lbmc"));
        copy.bind(QStringLiteral("sjxh"), sjxh).bind(QStringLiteral("lbmc"), lbmc);
        copy.exec();
        Statement remove(m_db,
                         QStringLiteral("delete from P_ORDERD where sjxh= :sjxh and lbmc= :lbmc "));
        remove.bind(QStringLiteral("sjxh"), sjxh).bind(QStringLiteral("lbmc"), lbmc);
        result.deleted = remove.exec();

        // Prepared once, then reset and rebound for each account.
        Statement current(m_db, QStringLiteral("select count(*) as expr1001  from P_ORDERD where "
                                               "bhh= :bhh "));
        Statement history(m_db, QStringLiteral("select count(*) as expr1001  from P_ORDERDBAK "
                                               "where bhh= :bhh  "));
        Statement reset(m_db, QStringLiteral("update  hhb set dd= :dd where hh= :hh "));
        for (const QString &account : accounts) {
            current.reset();
            current.bind(QStringLiteral("bhh"), account);
            current.next();
            const qint64 left = current.integer(QStringLiteral("expr1001"));
            history.reset();
            history.bind(QStringLiteral("bhh"), account);
            history.next();
            const qint64 archived = history.integer(QStringLiteral("expr1001"));
            // Example: the account's only current receipt is deleted and it has none in history,
            // so left and archived are both 0 and its dd becomes 0.
            if (left == 0 && archived == 0) {
                reset.reset();
                reset.bind(QStringLiteral("dd"), 0.0).bind(QStringLiteral("hh"), account);
                reset.exec();
                result.readingsReset << account;
            }
        }
        transaction.commit();
    });
    return result;
}

int TReceiptListStore::archiveAll()
{
    // The number of rows the insert copied, returned to the caller.
    int moved = 0;
    db::retrying(m_db, [&] {
        db::Transaction transaction(m_db);
        // Not while another counter saves: a receipt committed between the copy and the delete
        // would be deleted without having been archived.
        TSerialStore(m_db).lockCounters();
        // The history's sums grow with the receipts, in the same transaction.
        db::addReceiptSums(m_db, QStringLiteral("P_ORDERD"), QString(), {}, 1);
        moved = m_db.exec(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD"));
        m_db.exec(QStringLiteral("delete from P_ORDERD"));
        // One replacement notice stands for the whole table instead of a notice per row.
        db::changes::receiptsReplaced(m_db);
        transaction.commit();
    });
    return moved;
}
