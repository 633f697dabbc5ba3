#pragma once

#include "core/TUi.h"
#include "core/date_text.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace db {

namespace engine {
class Connection;
class Cursor;
} // namespace engine

// Where the books are: the embedded SQLCipher file or an office's PostgreSQL server.
enum class Engine { File, Server };

// The kind of a column value as read (the numbers are SQLite's, so arrays may be indexed by it).
enum ValueType : quint8 { kIntegerValue = 1, kFloatValue = 2, kTextValue = 3, kNullValue = 5 };

// Every database failure: carries SQLite's message (or ours) as the text users see; a write
// the disk refused (full, read-only, a folder not writable) carries a Chinese text that names
// cause and remedy, with SQLite's own text in brackets.
class DbError : public TUserError {
public:
    DbError(const QString &message, int code = 0, const QString &sqliteText = {},
            const QString &sqlState = {});
    int code() const { return m_code; }
    // The engine's own text (the message itself when no other was given).
    QString sqliteText() const { return m_sqliteText.isEmpty() ? message() : m_sqliteText; }
    // The server's SQLSTATE; empty from the file engine.
    QString sqlState() const { return m_sqlState; }
    // The server went away (SQLSTATE class 08, a broken connection, or the server shut the
    // session down: 57P01..57P03): nothing of the transaction was kept.
    bool connectionLost() const
    {
        return m_sqlState.startsWith(QLatin1String("08")) ||
               m_sqlState.startsWith(QLatin1String("57P"));
    }
    // Lost during the commit itself: whether the server committed is not known.
    bool commitUnknown() const { return m_sqlState == QLatin1String("08007"); }

private:
    int m_code;
    QString m_sqliteText;
    QString m_sqlState;
};

class Database;

// One prepared statement. Parameters are named ":name" in the SQL text and bound by that name
// (without the colon). Rows are read with next(); columns by name ignoring case, or by index.
class Statement {
public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // QString → text, int/qlonglong → integer, double → real, QDateTime/QDate → text
    // "yyyy-MM-dd HH:mm:ss", null QVariant → NULL. Throws for an unknown parameter name.
    Statement &bind(const QString &name, const QVariant &value);
    // A currency value: rounded to four decimals, as the column type keeps it.
    Statement &bindCurrency(const QString &name, double value);

    // Steps to the next row; false when there is none. Throws on error.
    bool next();
    // Runs a statement that returns no rows (or skips them); returns the changed row count.
    int exec();
    // Resets for another run with new bindings (bindings are kept until rebound).
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString &name) const; // -1 when absent (case-insensitive)
    QVariant value(int i) const;
    QVariant value(const QString &name) const; // throws for an unknown column
    QString text(const QString &name) const;   // NULL → empty text; numbers in general format
    double number(const QString &name) const;  // NULL → 0
    qint64 integer(const QString &name) const; // NULL → 0

    // The current row's cells without a QVariant (for readers of many rows).
    ValueType columnType(int i) const;
    qint64 columnInteger(int i) const;
    double columnDouble(int i) const;
    std::string_view columnText(int i) const; // UTF-8, valid until the next step

private:
    friend class Database;
    Database &m_db;
    std::unique_ptr<engine::Cursor> m_cursor;
    bool m_done = false;
};

// What tells whether one table may have changed since it was last looked at: the rows this
// connection changed in it and the commits of other connections. Not seen: a truncating
// "delete from" without a condition, and a rollback undoing rows already counted; a user of
// the mark checks the table's last rows for those.
struct ChangeMark {
    quint64 connection = 0; // 0: no mark
    qint64 dataVersion = 0;
    quint64 rowChanges = 0;
    bool operator==(const ChangeMark &o) const
    {
        return connection != 0 && connection == o.connection && dataVersion == o.dataVersion &&
               rowChanges == o.rowChanges;
    }
};

// Word from another connection that it changed something (the server's notifications).
struct Notice {
    QByteArray channel;
    QByteArray payload;
};

// The connection. Opens an existing SQLCipher file with the given key and checks the key at
// once (a wrong key or a foreign file shows only on the first read), or connects to a server.
class Database {
public:
    enum class OpenMode { ExistingOnly, Create };
    Database(const QString &path, const QString &key, OpenMode mode = OpenMode::ExistingOnly);
    // A server by its libpq connection text; the password, when not empty, is given to libpq
    // only (never kept).
    static std::unique_ptr<Database> connectServer(const QString &conninfo,
                                                   const QString &password = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Engine engine() const;
    // The SQLite handle of the file engine (for its online backup); null on the server.
    sqlite3 *handle() const;
    QString path() const { return m_path; } // the file, or the connection text
    // The server's login password, for the server's tools the program runs (pg_dump,
    // pg_restore) in their environment only; empty on the file. Never shown or written.
    QString serverPassword() const;

    // Runs one or more statements without parameters (schema scripts, pragmas).
    void execScript(const QString &sql);
    // Convenience: first column of the first row, or a null QVariant when no row. Both run a
    // statement prepared once per connection (prepared()).
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    int exec(const QString &sql, const QVariantMap &params = {});

    // The statement of this text, prepared once and kept on the connection, reset, every
    // parameter NULL as in a fresh one. While a caller holds it, asking for
    // the same text again gives a fresh statement, so nested use is safe.
    std::shared_ptr<Statement> prepared(const QString &sql);
    qint64 lastInsertId() const;

    bool inTransaction() const;

    // The present mark of a table (its name in any case).
    ChangeMark changeMark(const QString &table);

    // The schema version recorded in the database (0 when none) and its update.
    int schemaVersion();
    void setSchemaVersion(int version);
    // How many tables the database holds (0: an empty database, not yet ours).
    int tableCount();

    engine::Connection &connection() { return *m_conn; }

    // Other connections' word of their changes (on the server; the file gives none). The
    // announcement goes out when the transaction it was made in commits, not at all when it
    // rolls back, and at once outside one. A channel belongs to the books' schema: the name
    // given followed by the schema's, so books in other schemas of the same database are
    // not heard. listen() returns the whole name, which the notices carry.
    QByteArray listen(const QByteArray &channel);
    void announce(const QByteArray &channel, const QString &payload);
    QList<Notice> takeNotices();
    int noticeSocket() const;
    // See engine::Connection::keepConnected() and session().
    bool keepConnected();
    quint64 session() const;

private:
    explicit Database(std::unique_ptr<engine::Connection> connection, const QString &path);
    friend class Transaction;

    std::unique_ptr<engine::Connection> m_conn;
    QString m_path;
    QHash<QString, std::shared_ptr<Statement>> m_prepared;
    quint64 m_id = 0; // never reused, so a mark cannot match a later connection
};

// RAII transaction: begins (IMMEDIATE on the file) on construction, rolls back in the destructor
// unless commit() ran. Nests as a no-op inside an open transaction so that an operation can call
// helpers that guard themselves. On the server, a commit whose answer is lost with the
// connection counts as done when the server, reached again, says it was
// (serverTransactionOutcome); when it cannot tell, commit() throws SQLSTATE 08007
// (transaction resolution unknown).
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_owner = false;
    bool m_done = false;
};

// What became of a server transaction, by its number (txid_current()), asked afterwards on
// the same server, connecting again as needed: a commit whose answer was lost may have been
// done. Unknown when the server does not say within waitMs (not reachable, the transaction
// still running, or too old to be remembered).
enum class TransactionOutcome { Committed, Aborted, Unknown };
TransactionOutcome serverTransactionOutcome(Database &db, qint64 xid, int waitMs = 5000);

// True for a transaction the server aborted only because another connection got in its way
// (a serialization failure or a deadlock): run again whole, it may well succeed.
bool isRetryable(const DbError &e);

// Runs a user operation that opens its own transaction, again whole when the server aborted
// it with a retryable error (a few times, after a short random pause), so the clerk does not
// notice. The operation must have no effect outside its transaction until it has committed.
// Inside an open transaction it runs once: the outermost operation is the one run again.
void retrying(Database &db, const std::function<void()> &operation);

// The common case of retrying(): the operation's writes in one transaction, committed when it
// returns (rolled back when it throws).
void oneTransaction(Database &db, const std::function<void()> &writes);

// What is wrong with a server connection text as the settings keep it (empty when nothing):
// text libpq cannot read, or a password in it (the settings never hold one).
QString serverTextProblem(const QString &conninfo);

// Date-times are stored as text in this format, so that comparisons with date parameters work.
inline const char *kDateTimeFormat = datetext::kStoredFormat;

// A column value as text: numbers in the program's general number format, NULL as empty.
QString valueText(const QVariant &value);

// Escapes %, _ and \ for a like pattern used with ESCAPE '\'.
QString likeEscape(const QString &text);

} // namespace db
