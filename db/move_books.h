#pragma once

#include <QString>
#include <functional>

namespace db {

class Database;

// Moves an office's books from its database file to an empty database on a server, in one
// transaction: the schema, every row of every table (counters go on after the moved ids),
// then per table the row count and the sum of the amounts are compared with the file's
// before the commit. Throws DbError (and the server keeps nothing) when the server's database
// is not empty, a row cannot be stored, or a check differs. progress(table, rows) reports
// each table moved.
void moveBooksToServer(Database &file, Database &server,
                       const std::function<void(const QString &, qint64)> &progress = {});

} // namespace db
