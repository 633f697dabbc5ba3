#pragma once

#include <QString>

struct sqlite3_backup;

namespace db {

class Database;

// SQLite's online backup from one open database into another, page by page, in steps.
// SQLCipher copies the pages as they are: the destination must be opened with the same key and
// cipher settings (open it through Database like the source), and its success says nothing about
// whether the copy can be read; check the copy.
class OnlineBackup {
public:
    OnlineBackup(Database &source, Database &destination);
    ~OnlineBackup();
    OnlineBackup(const OnlineBackup &) = delete;
    OnlineBackup &operator=(const OnlineBackup &) = delete;

    // Copies up to pages pages (-1: all); true when the whole database has been copied.
    // Throws DbError; a source locked by another program shows as "database is locked".
    bool step(int pages);
    int pageCount() const;
    int remaining() const;

private:
    Database &m_destination;
    sqlite3_backup *m_backup = nullptr;
};

// A read snapshot held on a connection (deferred transaction with a shared lock): what the
// connection reads stays one consistent state, and no other connection can commit meanwhile.
// Ends (rolls back, nothing was written) with the object.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database &db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Database &m_db;
};

} // namespace db
