/*
 * Builds the bound SQL of the customer and project drop-downs and reads what follows a choice: a
 * customer's details by name, and the start reading and previous balance of an account. Each
 * drop-down text is a fixed select joined with prefixCondition; the typed text travels only as
 * parameters, and only checked column names are pasted into the SQL. startReading asks latest for
 * the newest earlier receipt in both receipt tables, picks one, and falls back on the customer
 * record when neither has one.
 */
#include "entry/entry_lookup.h"

#include "core/number_text.h"
#include "db/database.h"

#include <QList>
#include <stdexcept>

namespace entrylookup {

namespace {

// True only for a non-empty name of ASCII letters, digits and underscores; column names are pasted
// into the SQL text, so a space or a quote is refused.
bool plainColumnName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    return true;
}

// The smallest text above every text that begins with lower (ASCII letters folded to lower
// case, as the NOCASE columns compare): lower with its last character raised by one. Empty
// when there is none.
QString upperBound(const QString &lower)
{
    QList<uint> ucs = lower.toUcs4();
    if (ucs.isEmpty())
        return {};
    uint &last = ucs.last();
    // The top code point cannot be raised, so there is no bound. A raised value inside the
    // surrogate range moves to U+E000, the first code point after it, since a lone surrogate is no
    // character: "ab" gives "ac".
    if (last >= 0x10FFFF)
        return {};
    ++last;
    if (last >= 0xD800 && last <= 0xDFFF)
        last = 0xE000;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs.constData()), ucs.size());
}

// Folds only A to Z, by adding 32, and leaves digits and Chinese text as they are: "Zh1" becomes
// "zh1".
QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

TBoundSql prefixCondition(const QString &typed, const QStringList &columns)
{
    TBoundSql out;
    // :t is the escaped text followed by %, so an empty text gives just "%".
    out.params.insert(QStringLiteral("t"), db::likeEscape(typed) + u'%');
    const QString lo = asciiLower(typed);
    const QString hi = upperBound(lo);
    // The range is added only with both a typed text and a bound; otherwise each column keeps only
    // its like term. For typed "Ab", lo is "ab" and hi is "ac", and hm gives "(hm like :t escape
    // '\' and hm >= :lo and hm < :hi)".
    const bool ranged = !typed.isEmpty() && !hi.isEmpty();
    if (ranged) {
        out.params.insert(QStringLiteral("lo"), lo);
        out.params.insert(QStringLiteral("hi"), hi);
    }
    QStringList terms;
    for (const QString &c : columns) {
        // One bad name throws std::invalid_argument, and no condition is returned.
        if (!plainColumnName(c))
            throw std::invalid_argument("not a column name: " + c.toStdString());
        QString term = c + QStringLiteral(" like :t escape '\\'");
        if (ranged)
            term = u'(' + term + QStringLiteral(" and ") + c + QStringLiteral(" >= :lo and ") + c +
                   QStringLiteral(" < :hi)");
        terms << term;
    }
    out.sql = terms.join(QStringLiteral(" or "));
    return out;
}

TBoundSql customerLookup(const QString &typed, const QString &selectField)
{
    TBoundSql c = prefixCondition(typed, {selectField, QStringLiteral("hm"), QStringLiteral("hh")});
    c.sql = customerSourceSql() + QStringLiteral(" where ") + c.sql;
    return c;
}

QString customerSourceSql()
{
    return QStringLiteral("select hh,hm,cmc from hhb");
}

QString projectSourceSql()
{
    return QStringLiteral("select distinct cmc from cmcb");
}

TBoundSql projectLookup(const QString &typed, const QString &selectField)
{
    TBoundSql c = prefixCondition(typed, {selectField, QStringLiteral("cmc")});
    c.sql = projectSourceSql() + QStringLiteral(" where ") + c.sql;
    return c;
}

std::optional<TCustomerDetails> customerDetails(db::Database &db, const QString &hm)
{
    // With several customers of that name, the one with the lowest iid gives the details.
    db::Statement st(db, QStringLiteral("select qt,addr,khyh,yhzh,cbdh,cpxsh from hhb "
                                        "where hm= :hm order by iid limit 1"));
    st.bind(QStringLiteral("hm"), hm);
    if (!st.next())
        return std::nullopt;
    return TCustomerDetails{st.text(QStringLiteral("qt")),   st.text(QStringLiteral("addr")),
                            st.text(QStringLiteral("khyh")), st.text(QStringLiteral("yhzh")),
                            st.text(QStringLiteral("cbdh")), st.text(QStringLiteral("cpxsh"))};
}

namespace {

struct Latest {
    QString period; // nf followed by yf
    double reading = 0, balance = 0;
};

std::optional<Latest> latest(db::Database &db, const QString &table, const QString &bhh,
                             const QString &nf, const QString &yf)
{
    // The last receipt of an earlier period (year, then month), in insertion order. The
    // period is compared as a pair, so January follows last December; "nf<= :nf" keeps the
    // range on the (bhh, nf, yf) index.
    db::Statement st(db, QStringLiteral("select nf,yf,bccjd,bcye from ") + table +
                             QStringLiteral(" where bhh= :bhh and nf<= :nf and "
                                            "(nf< :nf or yf< :yf) order by iid desc limit 1"));
    st.bind(QStringLiteral("bhh"), bhh)
        .bind(QStringLiteral("nf"), nf)
        .bind(QStringLiteral("yf"), yf);
    if (!st.next())
        return std::nullopt;
    // The year text followed by the month text: the key startReading compares the two tables by.
    return Latest{st.text(QStringLiteral("nf")) + st.text(QStringLiteral("yf")),
                  st.number(QStringLiteral("bccjd")), st.number(QStringLiteral("bcye"))};
}

} // namespace

TStartReading startReading(db::Database &db, const QString &bhh, const QString &nf,
                           const QString &yf)
{
    const std::optional<Latest> current = latest(db, QStringLiteral("p_orderd"), bhh, nf, yf);
    const std::optional<Latest> history = latest(db, QStringLiteral("p_orderdbak"), bhh, nf, yf);
    const Latest *from = nullptr;
    // Current wins only with a strictly greater period text; with equal periods the history row is
    // taken.
    if (current && history)
        from = current->period > history->period ? &*current : &*history;
    else if (current)
        from = &*current;
    else if (history)
        from = &*history;
    if (from)
        return {numtext::general(from->reading), numtext::general(from->balance)};

    // Without an earlier receipt in either table, the account's first customer row by iid gives
    // the reading, "0" without one; the balance is then always "0".
    db::Statement st(db, QStringLiteral("select dd from hhb where hh= :hh order by iid limit 1"));
    st.bind(QStringLiteral("hh"), bhh);
    const QString reading =
        st.next() ? numtext::general(st.number(QStringLiteral("dd"))) : QStringLiteral("0");
    return {reading, QStringLiteral("0")};
}

} // namespace entrylookup
