#pragma once

#include "core/tariff.h"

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

private:
    db::Database &m_db;
};
