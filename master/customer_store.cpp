/*
 * Checks, reads and writes customer rows of the table hhb, keeping the initials columns hmpy and
 * cmcpy in step with the names they come from. Both save and import go through write inside one
 * transaction, so a single edit and a whole import follow the same add-or-update rule keyed by the
 * account number hh. write reads the rows with that number first, then updates them or inserts a
 * new one. remove deletes a row only when receiptCount finds no receipt naming its number, with
 * the read and the delete in one transaction.
 */
#include "master/customer_store.h"

#include "core/pinyin.h"
#include "db/change_feed.h"
#include "db/database.h"

// Checks stop at the first failure, so with both fields empty only the name is reported. Lengths
// are QString::size(), counted in UTF-16 units.
TMasterCheck TCustomerStore::check(const TCustomer &c)
{
    if (c.hm.isEmpty())
        return {QStringLiteral("户名不能为空！"), QStringLiteral("Edit6")};
    if (c.hh.isEmpty())
        return {QStringLiteral("户号不能为空！"), QStringLiteral("Edit7")};
    if (c.hm.size() > kNameLength)
        return {QStringLiteral("户名不能超过%1个字！").arg(kNameLength), QStringLiteral("Edit6")};
    if (c.hh.size() > kNumberLength)
        return {QStringLiteral("户号不能超过%1个字！").arg(kNumberLength), QStringLiteral("Edit7")};
    return {};
}

std::optional<QString> TCustomerStore::otherName(const TCustomer &c) const
{
    // Several rows may share one account number. Going in iid order, the first stored name that
    // differs exactly from c.hm is returned, even when a later row matches.
    db::Statement st(m_db, QStringLiteral("select hm from hhb where hh= :hh order by iid"));
    st.bind(QStringLiteral("hh"), c.hh);
    while (st.next())
        if (const QString hm = st.text(QStringLiteral("hm")); hm != c.hm)
            return hm;
    return std::nullopt;
}

TCustomerStore::Saved TCustomerStore::save(const TCustomer &c)
{
    Saved result = Saved::Updated;
    db::oneTransaction(m_db, [&] {
        // cmc is not among these columns, so save leaves an existing customer's cmc and cmcpy as
        // stored.
        result = write({c.hh,
                        {{QStringLiteral("addr"), c.addr},
                         {QStringLiteral("hm"), c.hm},
                         {QStringLiteral("khyh"), c.khyh},
                         {QStringLiteral("yhzh"), c.yhzh},
                         {QStringLiteral("qt"), c.qt},
                         {QStringLiteral("cbdh"), c.cbdh},
                         {QStringLiteral("cpxsh"), c.cpxsh}}});
    });
    return result;
}

TCustomerStore::Imported TCustomerStore::import(const QList<TCustomerColumns> &rows)
{
    Imported n;
    db::oneTransaction(m_db, [&] {
        // The counts restart inside the lambda, so a repeated run of it does not add to the counts
        // of an earlier run.
        n = {};
        for (const TCustomerColumns &c : rows)
            ++(write(c) == Saved::Added ? n.added : n.updated);
    });
    return n;
}

TCustomerStore::Saved TCustomerStore::write(const TCustomerColumns &c)
{
    static const QString kHm = QStringLiteral("hm"), kCmc = QStringLiteral("cmc");
    // p carries the bound values for every statement below. columns holds the names that go into
    // the SQL text, in the given order; hh joins that list only when a row is inserted.
    QVariantMap p = {{QStringLiteral("hh"), c.hh}};
    QStringList columns;
    const QString *hm = nullptr;
    for (const auto &[column, value] : c.values) {
        // Column names come from the callers' fixed lists, never from what the user typed.
        columns << column;
        p.insert(column, value);
        if (column == kHm)
            hm = &value;
        else if (column == kCmc)
            p.insert(QStringLiteral("cmcpy"), PinyinInitials(value));
    }
    if (p.contains(QStringLiteral("cmcpy")))
        columns << QStringLiteral("cmcpy");

    // Compared here, not by the column's case-blind equality: a name whose letters only
    // changed case gets its initials recomputed as well.
    QList<qint64> renamed;
    bool exists = false;
    {
        const auto st = m_db.prepared(QStringLiteral("select iid, hm from hhb where hh= :hh"));
        st->bind(QStringLiteral("hh"), c.hh);
        // Every row with this number sets exists; rows whose stored name differs from the given
        // one are collected, and none are collected when no name was given.
        while (st->next()) {
            exists = true;
            if (hm && st->text(kHm) != *hm)
                renamed << st->integer(QStringLiteral("iid"));
        }
    }
    db::changes::tableChanged(m_db, QStringLiteral("hhb"));
    if (exists) {
        if (!columns.isEmpty()) {
            QStringList set;
            for (const QString &column : std::as_const(columns))
                set << column + QStringLiteral("= :") + column;
            // Example: values hm and addr give "update hhb set hm= :hm,addr= :addr where hh= :hh",
            // which changes every row with that number.
            m_db.exec(QStringLiteral("update hhb set %1 where hh= :hh").arg(set.join(u',')), p);
        }
        if (!renamed.isEmpty()) {
            const QString initials = PinyinInitials(*hm);
            for (qint64 iid : std::as_const(renamed))
                m_db.exec(QStringLiteral("update hhb set hmpy= :hmpy where iid= :iid"),
                          {{QStringLiteral("hmpy"), initials}, {QStringLiteral("iid"), iid}});
        }
        return Saved::Updated;
    }
    // A new row always gets hmpy, made from the empty string when no name was given. Example:
    // values hm and addr give "insert into hhb(hm,addr,hmpy,hh) values(:hm,:addr,:hmpy,:hh)".
    p.insert(QStringLiteral("hmpy"), PinyinInitials(hm ? *hm : QString()));
    columns << QStringLiteral("hmpy") << QStringLiteral("hh");
    m_db.exec(QStringLiteral("insert into hhb(%1) values(:%2)")
                  .arg(columns.join(u','), columns.join(QStringLiteral(",:"))),
              p);
    return Saved::Added;
}

int TCustomerStore::receiptCount(const QString &hh) const
{
    const QVariantMap p = {{QStringLiteral("hh"), hh}};
    // Current and archived receipts add up; for example, 2 and 3 give 5.
    return m_db.scalar(QStringLiteral("select count(*) from p_orderd where bhh= :hh"), p).toInt() +
           m_db.scalar(QStringLiteral("select count(*) from p_orderdbak where bhh= :hh"), p)
               .toInt();
}

int TCustomerStore::remove(qint64 iid)
{
    int named = 0;
    db::retrying(m_db, [&] {
        db::Transaction t(m_db);
        const QVariant hh = m_db.scalar(QStringLiteral("select hh from hhb where iid= :iid"),
                                        {{QStringLiteral("iid"), iid}});
        // A row without account number (or one already gone) is named by no receipt.
        named = hh.isNull() ? 0 : receiptCount(hh.toString());
        // Returning here skips both the delete and the commit, so the row stays.
        if (named > 0)
            return;
        m_db.exec(QStringLiteral("delete from hhb where iid= :iid"),
                  {{QStringLiteral("iid"), iid}});
        db::changes::tableChanged(m_db, QStringLiteral("hhb"));
        t.commit();
    });
    return named;
}
