#pragma once

// What a database engine gives the connection classes of database.h. Two engines sit behind
// them: the embedded SQLCipher file (engine_file.cpp, the only file that includes sqlite3.h)
// and a PostgreSQL server (engine_server.cpp, the only file that includes libpq-fe.h). The
// stores see neither.

#include "db/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string_view>

namespace db::engine {

// One prepared statement of an engine.
class Cursor {
public:
    virtual ~Cursor() = default;
    // Throws for an unknown parameter name (given without the colon).
    virtual void bind(const QString &name, const QVariant &value) = 0;
    virtual void clearBindings() = 0;
    // The next row; false when there is none. Throws on error.
    virtual bool step() = 0;
    // Rows changed by the last completed run.
    virtual int changes() const = 0;
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual ValueType columnType(int i) const = 0;
    virtual qint64 columnInteger(int i) const = 0;
    virtual double columnDouble(int i) const = 0;
    virtual std::string_view columnText(int i) const = 0; // UTF-8, valid until the next step
};

// One connection of an engine.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Engine kind() const = 0;
    virtual std::unique_ptr<Cursor> prepare(const QString &sql) = 0;
    virtual void execScript(const QString &sql) = 0;
    virtual qint64 lastInsertId() = 0;
    virtual bool inTransaction() const = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // The mark of a table; a zero connection when the engine cannot tell.
    virtual ChangeMark changeMark(const QString &table, quint64 connectionId) = 0;
    virtual int schemaVersion() = 0;
    virtual void setSchemaVersion(int version) = 0;
    virtual int tableCount() = 0;
    // The password the server connection logged in with (for the server's own tools run as
    // child processes); empty on the file.
    virtual QString serverPassword() const { return {}; }
    // The SQLite handle of the file engine; null on the server.
    virtual sqlite3 *fileHandle() const { return nullptr; }

    // What other connections announce (the server's notifications): listen() asks for a
    // channel's, again after every reconnect; takeNotices() hands over those that arrived,
    // reading what the socket holds without waiting, never this connection's own, and none
    // when the connection is down. The file has no other connections: nothing arrives.
    virtual void listen(const QByteArray &) {}
    virtual QList<Notice> takeNotices() { return {}; }
    // The socket notices arrive on (-1: none).
    virtual int noticeSocket() const { return -1; }
    // After the server dropped the connection, makes it again a step at a time without ever
    // waiting (call it again later); true while the connection stands.
    virtual bool keepConnected() { return true; }
    // Counts the connection's sessions: a new one after each reconnect (what was announced
    // in between was missed).
    virtual quint64 session() const { return 0; }
};

std::unique_ptr<Connection> openFile(const QString &path, const QString &key, bool create);
std::unique_ptr<Connection> openServer(const QString &conninfo, const QString &password);

} // namespace db::engine
