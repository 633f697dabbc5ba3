#pragma once

namespace db {

class Database;

// The schema version this program writes (PRAGMA user_version of a new database).
inline constexpr int kSchemaVersion = 5;

// Brings a database made by an earlier version of the program up to kSchemaVersion, in one
// transaction: indexes, and the history's sums (tjrb, tjyb: computed from the archived receipts;
// seconds on a large history). Receipts themselves never change. Does nothing to a
// database that is already current (or newer). Throws DbError when it cannot write.
void upgradeSchema(Database &db);

// The database's schema version.
int schemaVersion(Database &db);

} // namespace db
