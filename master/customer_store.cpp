#include "master/customer_store.h"

#include "core/pinyin.h"
#include "db/database.h"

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
    db::Statement st(m_db, QStringLiteral("select hm from hhb where hh= :hh order by iid"));
    st.bind(QStringLiteral("hh"), c.hh);
    while (st.next())
        if (const QString hm = st.text(QStringLiteral("hm")); hm != c.hm)
            return hm;
    return std::nullopt;
}

TCustomerStore::Saved TCustomerStore::save(const TCustomer &c)
{
    const QString initials = PinyinInitials(c.hm);
    db::Transaction t(m_db);
    QVariantMap p = {{QStringLiteral("hh"), c.hh},      {QStringLiteral("hm"), c.hm},
                     {QStringLiteral("addr"), c.addr},  {QStringLiteral("khyh"), c.khyh},
                     {QStringLiteral("yhzh"), c.yhzh},  {QStringLiteral("qt"), c.qt},
                     {QStringLiteral("cbdh"), c.cbdh},  {QStringLiteral("cpxsh"), c.cpxsh},
                     {QStringLiteral("hmpy"), initials}};
    Saved result = Saved::Added;
    if (m_db.scalar(QStringLiteral("select count(*) as expr1001 from hhb where hh= :hh"),
                    {{QStringLiteral("hh"), c.hh}})
            .toLongLong() > 0) {
        // Compared here, not by the column's case-blind equality: a name whose letters only
        // changed case gets its initials recomputed as well.
        QList<qint64> renamed;
        {
            db::Statement st(m_db, QStringLiteral("select iid, hm from hhb where hh= :hh"));
            st.bind(QStringLiteral("hh"), c.hh);
            while (st.next())
                if (st.text(QStringLiteral("hm")) != c.hm)
                    renamed << st.integer(QStringLiteral("iid"));
        }
        p.remove(QStringLiteral("hmpy"));
        m_db.exec(QStringLiteral("update hhb set addr= :addr,hm= :hm,khyh= :khyh,yhzh= :yhzh,"
                                 "qt= :qt,cbdh= :cbdh,cpxsh= :cpxsh where hh= :hh"),
                  p);
        for (qint64 iid : renamed)
            m_db.exec(QStringLiteral("update hhb set hmpy= :hmpy where iid= :iid"),
                      {{QStringLiteral("hmpy"), initials}, {QStringLiteral("iid"), iid}});
        result = Saved::Updated;
    } else {
        m_db.exec(QStringLiteral("insert into hhb(addr,hm,hmpy,hh,khyh,yhzh,qt,cbdh,cpxsh) "
                                 "values(:addr,:hm,:hmpy,:hh,:khyh,:yhzh,:qt,:cbdh,:cpxsh)"),
                  p);
    }
    t.commit();
    return result;
}

int TCustomerStore::receiptCount(const QString &hh) const
{
    const QVariantMap p = {{QStringLiteral("hh"), hh}};
    return m_db.scalar(QStringLiteral("select count(*) from p_orderd where bhh= :hh"), p).toInt() +
           m_db.scalar(QStringLiteral("select count(*) from p_orderdbak where bhh= :hh"), p)
               .toInt();
}

int TCustomerStore::remove(qint64 iid)
{
    db::Transaction t(m_db);
    const QVariant hh = m_db.scalar(QStringLiteral("select hh from hhb where iid= :iid"),
                                    {{QStringLiteral("iid"), iid}});
    // A row without account number (or one already gone) is named by no receipt.
    if (const int n = hh.isNull() ? 0 : receiptCount(hh.toString()); n > 0)
        return n;
    m_db.exec(QStringLiteral("delete from hhb where iid= :iid"), {{QStringLiteral("iid"), iid}});
    t.commit();
    return 0;
}
