#pragma once

#include "core/tariff.h"
#include "master/master_check.h"

#include <QString>

namespace db {
class Database;
}

// All SQL of the tier table csszb (rows "第一档", "第二档", "第三档").
class TTierStore {
public:
    explicit TTierStore(db::Database &db) : m_db(db) {}

    struct Tier {
        double qs = 0, js = 0, dj = 0;
    };
    // One tier by name; zeros when the row is missing.
    Tier tier(const QString &name) const;
    // The three tiers as the calculation uses them.
    TTierValues load() const;

    static const QStringList &tierNames();
    // The fields of the tier group, row by row: start, end, price of each tier.
    static const QStringList &fieldNames();

    // Stores the three rows from the nine field texts (in fieldNames() order; an empty text
    // is 0). Every text is converted first: one that is not a number fails the check with
    // its field, and nothing is stored. Otherwise all three rows change in one transaction.
    TMasterCheck store(const QStringList &texts);

private:
    db::Database &m_db;
};
