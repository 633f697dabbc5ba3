#pragma once

namespace db {

class Database;

// The schema version this program writes (PRAGMA user_version of a new database).
inline constexpr int kSchemaVersion = 3;

// Brings a database made by an earlier version of the program up to kSchemaVersion, in one
// transaction: only indexes have changed since, so no data changes. Does nothing to a
// database that is already current (or newer). Throws DbError when it cannot write.
void upgradeSchema(Database &db);

// The database's schema version.
int schemaVersion(Database &db);

} // namespace db
