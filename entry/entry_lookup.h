#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace db {
class Database;
}

// A query text with its bound parameters, to be opened by a data set.
struct TBoundSql {
    QString sql;
    QVariantMap params;
};

// The lookups of the entry form: the customer and project drop-downs, the customer details
// that follow a chosen name, and the start reading and previous balance that follow an
// account number.
namespace entrylookup {

// The customer lookup's data set with every customer: the columns its drop-down shows and a
// selection takes (hh, hm, cmc); the details are read by name when the name is left.
QString customerSourceSql();
// The project lookup's data set with every project name (cmc).
QString projectSourceSql();

// Customers whose selectField (the pinyin initials column), name hm or account number hh
// begins with typed; every customer when typed is empty. The typed text is bound, and %, _
// and quotes in it match themselves. selectField must be a plain column name.
TBoundSql customerLookup(const QString &typed, const QString &selectField);
// Project names (distinct cmc) whose selectField or cmc begins with typed; all when empty.
TBoundSql projectLookup(const QString &typed, const QString &selectField);

// The "begins with" condition used by both: (col like :t escape '\' and col >= :lo and
// col < :hi) for each column, joined with or, and its parameters. The range lets the index of
// each column do the work that the escaped pattern alone would not let it do.
TBoundSql prefixCondition(const QString &typed, const QStringList &columns);

struct TCustomerDetails {
    QString qt, addr, khyh, yhzh, cbdh, cpxsh;
};
// The details of the first customer whose name is exactly hm; nothing when there is none.
std::optional<TCustomerDetails> customerDetails(db::Database &db, const QString &hm);

struct TStartReading {
    QString startReading; // 起码, general format
    QString balance;      // 上次余额, general format
};
// From the latest earlier receipt of the account (current or history table): one whose year
// text is not after nf and whose month text is before yf. With one in both tables, the
// current one wins when its year followed by month is the greater text. Without any: the
// customer's last reading dd (or "0" without customer) and a balance of "0".
TStartReading startReading(db::Database &db, const QString &bhh, const QString &nf,
                           const QString &yf);

} // namespace entrylookup
