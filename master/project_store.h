#pragma once

#include "master/master_check.h"

#include <QString>

namespace db {
class Database;
}

// All SQL of the project name table cmcb for the master-data page.
class TProjectStore {
public:
    explicit TProjectStore(db::Database &db) : m_db(db) {}

    static constexpr int kNameLength = 100;

    // Adds the name with its initials cmcpy (duplicates allowed), after the checks: empty
    // name, name too long (field Edit47). Returns the failing check; nothing stored then.
    TMasterCheck add(const QString &name);
    // Deletes the row iid, and only that row. Receipts keep their own copy of the name.
    void remove(qint64 iid);

private:
    db::Database &m_db;
};
