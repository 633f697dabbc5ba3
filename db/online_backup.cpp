/*
 * Wraps SQLite's online backup of one connection's main database into another's, and a read
 * snapshot that holds a deferred transaction open on a connection until the object is destroyed.
 */
#include "db/online_backup.h"

#include "db/database.h"

#include <sqlite3.h>

namespace db {

OnlineBackup::OnlineBackup(Database &source, Database &destination) : m_destination(destination)
{
    m_backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    // SQLite records an init failure on the destination connection, so its error code is read
    // there.
    if (!m_backup)
        destination.raise(sqlite3_errcode(destination.handle()));
}

OnlineBackup::~OnlineBackup()
{
    sqlite3_backup_finish(m_backup);
}

bool OnlineBackup::step(int pages)
{
    const int rc = sqlite3_backup_step(m_backup, pages);
    // SQLITE_DONE means every page is copied; SQLITE_OK means pages remain.
    if (rc == SQLITE_DONE)
        return true;
    if (rc == SQLITE_OK)
        return false;
    // The step's own code names the failure; the connection's message may be stale.
    throw DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

int OnlineBackup::pageCount() const
{
    return sqlite3_backup_pagecount(m_backup);
}

int OnlineBackup::remaining() const
{
    return sqlite3_backup_remaining(m_backup);
}

ReadSnapshot::ReadSnapshot(Database &db) : m_db(db)
{
    // BEGIN inside an open transaction would fail, so an open one is refused first.
    if (db.inTransaction())
        throw DbError(QStringLiteral("A transaction is still open"));
    db.execScript(QStringLiteral("BEGIN"));
    try {
        // A deferred transaction takes its shared lock at the first read.
        db.scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (...) {
        // Ends the BEGIN when the first read fails, so the connection is not left inside a
        // transaction.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

ReadSnapshot::~ReadSnapshot()
{
    sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace db
