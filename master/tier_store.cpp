#include "master/tier_store.h"

#include "db/database.h"

#include <QStringList>

const QStringList &TTierStore::tierNames()
{
    static const QStringList names = {QStringLiteral("第一档"), QStringLiteral("第二档"),
                                      QStringLiteral("第三档")};
    return names;
}

TTierStore::Tier TTierStore::tier(const QString &name) const
{
    db::Statement st(m_db, QStringLiteral("select * from csszb where nr= :nr"));
    st.bind(QStringLiteral("nr"), name);
    Tier t;
    if (st.next()) {
        t.qs = st.number(QStringLiteral("qs"));
        t.js = st.number(QStringLiteral("js"));
        t.dj = st.number(QStringLiteral("dj"));
    }
    return t;
}

TTierValues TTierStore::load() const
{
    const Tier a = tier(tierNames().at(0));
    const Tier b = tier(tierNames().at(1));
    const Tier c = tier(tierNames().at(2));
    TTierValues v;
    v.qs1 = a.qs;
    v.js1 = a.js;
    v.dj1 = a.dj;
    v.qs2 = b.qs;
    v.js2 = b.js;
    v.dj2 = b.dj;
    v.qs3 = c.qs;
    v.js3 = c.js;
    v.dj3 = c.dj;
    return v;
}
