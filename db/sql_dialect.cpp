#include "db/sql_dialect.h"

#include <QHash>
#include <QRegularExpression>

namespace db::dialect {

namespace {

// The differences, each a rewrite of the file's text:
// - "collate nocase": the server's text columns are citext, which compares as NOCASE does;
// - rowid: the staging table keeps its order of insertion in hq_row; in the tables with a
//   counter (iid integer primary key) the file's rowid is that counter;
// - "typeof(col)<>'integer'": a server column of integers holds integers or NULL;
// - "substr(rq,1,10)", the day of a receipt's time: the server's times are timestamps, whose
//   day as text is to_char(…);
// - ifnull(): coalesce();
// - "begin immediate/exclusive": a plain begin (the server locks rows, not the file);
// - PRAGMAs other than the schema version have no meaning on the server (dropped).
// Parameters ":name" become "$n" (see toServer).
QString rewrite(const QString &sql)
{
    struct Rule {
        QRegularExpression pattern;
        QString replacement;
    };
    static const Rule rules[] = {
        {QRegularExpression(QStringLiteral("\\s+collate\\s+nocase\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QString()},
        {QRegularExpression(QStringLiteral("\\btypeof\\s*\\(\\s*(\\w+)\\s*\\)\\s*<>\\s*'integer'"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1 is null")},
        {QRegularExpression(
             QStringLiteral("\\bsubstr\\s*\\(\\s*(rq|dysj)\\s*,\\s*1\\s*,\\s*10\\s*\\)"),
             QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("to_char(\\1, 'YYYY-MM-DD')")},
        {QRegularExpression(QStringLiteral("\\bifnull\\s*\\("),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("coalesce(")},
        {QRegularExpression(QStringLiteral("^\\s*begin\\s+(immediate|exclusive|deferred)\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("begin")},
        {QRegularExpression(QStringLiteral("^\\s*pragma\\s+[^;]*;?"),
                            QRegularExpression::CaseInsensitiveOption |
                                QRegularExpression::MultilineOption),
         QString()},
    };
    QString out = sql;
    for (const Rule &r : rules)
        out.replace(r.pattern, r.replacement);
    static const QRegularExpression rowid(QStringLiteral("\\browid\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression staging(QStringLiteral("\\btb_fhzb\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (out.contains(rowid))
        out.replace(rowid,
                    out.contains(staging) ? QStringLiteral("hq_row") : QStringLiteral("iid"));
    return out;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

ServerText toServer(const QString &sql)
{
    const QString text = rewrite(sql);
    ServerText out;
    QString result;
    result.reserve(text.size() + 8);
    QChar quote; // inside '…' or "…" while not null
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            result += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            result += c;
            continue;
        }
        // ":name", never a "::type" cast.
        if (c == u':' && i + 1 < text.size() && isNameChar(text.at(i + 1)) &&
            (i == 0 || text.at(i - 1) != u':')) {
            qsizetype j = i + 1;
            while (j < text.size() && isNameChar(text.at(j)))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            qsizetype n = out.parameters.indexOf(name);
            if (n < 0) {
                out.parameters.append(name);
                n = out.parameters.size() - 1;
            }
            result += u'$' + QString::number(n + 1);
            i = j - 1;
            continue;
        }
        result += c;
    }
    out.sql = result.toUtf8();
    return out;
}

QString columnName(const char *serverName)
{
    // The schema's names that are not all lower case.
    static const QHash<QByteArray, QString> declared = [] {
        QHash<QByteArray, QString> h;
        for (const char *n : {"BILLID", "ITEMNO", "GOODSID", "QTY", "PRICE", "TAXRATE", "DISC",
                              "EXEQTY", "STOPED", "CANCELED", "Bzsm"})
            h.insert(QByteArray(n).toLower(), QString::fromLatin1(n));
        return h;
    }();
    const QString mixed = declared.value(QByteArray(serverName));
    return mixed.isEmpty() ? QString::fromUtf8(serverName) : mixed;
}

QByteArray scriptToServer(const QString &script)
{
    return rewrite(script).toUtf8();
}

} // namespace db::dialect
