/*
 * Reads and writes the three tier rows of table csszb, each found by its name in column nr. load()
 * fetches each name of tierNames() in turn through tier(), so tier i fills qs, js and dj with
 * suffix i+1 of TTierValues. store() converts all nine texts before it writes anything, then
 * updates the three rows and reports the table changed inside a single transaction.
 */
#include "master/tier_store.h"

#include "core/number_text.h"
#include "db/change_feed.h"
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

const QStringList &TTierStore::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("Edit60"), QStringLiteral("Edit62"), QStringLiteral("Edit63"),
        QStringLiteral("Edit64"), QStringLiteral("Edit65"), QStringLiteral("Edit66"),
        QStringLiteral("Edit67"), QStringLiteral("Edit68"), QStringLiteral("Edit69")};
    return names;
}

TMasterCheck TTierStore::store(const QStringList &texts)
{
    QList<double> v;
    // The loop runs over fieldNames(), not over texts: a missing text reads as empty and stores 0,
    // and texts past the ninth are ignored.
    for (int i = 0; i < fieldNames().size(); ++i) {
        const QString text = texts.value(i);
        double d = 0;
        // An empty text skips parsing and keeps d at 0; the first text that fails returns at once,
        // so nothing is stored.
        if (!text.isEmpty() && !numtext::parse(text, &d))
            return {QStringLiteral("“%1”不是有效的数字，阶梯价没有保存！").arg(text),
                    fieldNames().at(i)};
        v << d;
    }
    db::oneTransaction(m_db, [&] {
        // Row r takes values 3r, 3r+1 and 3r+2; for r = 1 (第二档) these come from Edit64, Edit65 and
        // Edit66.
        for (int r = 0; r < 3; ++r)
            m_db.exec(QStringLiteral("update csszb set qs= :qs,js= :js,dj= :dj where nr= :nr"),
                      {{QStringLiteral("qs"), v.at(3 * r)},
                       {QStringLiteral("js"), v.at(3 * r + 1)},
                       {QStringLiteral("dj"), v.at(3 * r + 2)},
                       {QStringLiteral("nr"), tierNames().at(r)}});
        // Called inside the same transaction as the three updates.
        db::changes::tableChanged(m_db, QStringLiteral("csszb"));
    });
    return {};
}
