#include "master/operator_store.h"

#include "db/database.h"
#include "db/password_hash.h"

QStringList TOperatorStore::numbers() const
{
    QStringList out;
    db::Statement st(m_db, QStringLiteral("select py from zgxxb order by iid"));
    while (st.next())
        out << st.text(QStringLiteral("py"));
    return out;
}

QStringList TOperatorStore::payees() const
{
    QStringList out;
    // Read again after every save: prepared once per connection.
    const std::shared_ptr<db::Statement> st =
        m_db.prepared(QStringLiteral("select zgxm from zgxxb where bz= :bz order by iid"));
    st->bind(QStringLiteral("bz"), QStringLiteral("收款人"));
    while (st->next())
        out << st->text(QStringLiteral("zgxm"));
    st->reset();
    return out;
}

bool TOperatorStore::passwordMatches(const QString &number, const QString &password) const
{
    db::Statement st(m_db, QStringLiteral("select mm from zgxxb where py= :py"));
    st.bind(QStringLiteral("py"), number);
    while (st.next())
        if (db::verifyPassword(st.text(QStringLiteral("mm")), password))
            return true;
    return false;
}

void TOperatorStore::setPassword(const QString &number, const QString &password)
{
    db::Transaction t(m_db);
    m_db.exec(QStringLiteral("update zgxxb set mm= :mm where py= :py"),
              {{QStringLiteral("mm"), db::hashPassword(password)}, {QStringLiteral("py"), number}});
    t.commit();
}
