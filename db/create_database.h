#pragma once

#include <QString>

namespace db {

class Database;

// Writes a new encrypted database at path: every table, the three tier rows of a common
// residential tariff, the counter row of "销售单" and one operator of type "主管" whose
// password is operatorPassword. Fails (DbError) if the file already exists.
void createDatabase(const QString &path, const QString &key, const QString &operatorPassword);

// The same on a server's database reached by the connection; refused (DbError) unless the
// database holds no table yet. One transaction: nothing stays behind when it fails.
void createServerDatabase(Database &server, const QString &operatorPassword);

} // namespace db
