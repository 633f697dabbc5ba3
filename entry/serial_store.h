#pragma once

#include <QString>

namespace db {
class Database;
}

// All SQL of the receipt-number tables: the counter per category (sjxhb) and the numbers
// given out (bciidb).
class TSerialStore {
public:
    explicit TSerialStore(db::Database &db) : m_db(db) {}

    // The last number given out in the category; 0 when the category has no counter row.
    qint64 counter(const QString &category) const;
    // The number shown in "NO." at start-up: the serial text of counter + 1, or "00000001"
    // when the category has no counter yet.
    QString startupSerial(const QString &category) const;

private:
    db::Database &m_db;
};
