#pragma once

#include "core/TUi.h"
#include "core/date_text.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// Every database failure: carries SQLite's message (or ours) as the text users see; a write
// the disk refused (full, read-only, a folder not writable) carries a Chinese text that names
// cause and remedy, with SQLite's own text in brackets.
class DbError : public TUserError {
public:
    DbError(const QString &message, int code = 0, const QString &sqliteText = {});
    int code() const { return m_code; }
    // SQLite's own text (the message itself when no other was given).
    QString sqliteText() const { return m_sqliteText.isEmpty() ? message() : m_sqliteText; }

private:
    int m_code;
    QString m_sqliteText;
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

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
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

// The connection. Opens an existing SQLCipher file with the given key and checks the key at
// once (a wrong key or a foreign file shows only on the first read).
class Database {
public:
    enum class OpenMode { ExistingOnly, Create };
    Database(const QString &path, const QString &key, OpenMode mode = OpenMode::ExistingOnly);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }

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
    void raise(int rc) const; // throws DbError with the connection's message

    // The present mark of a table (its name in any case).
    ChangeMark changeMark(const QString &table);

private:
    static void rowChanged(void *self, int, const char *, const char *table, long long);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, std::shared_ptr<Statement>> m_prepared;
    quint64 m_id = 0; // never reused, so a mark cannot match a later connection
    // Rows changed per table (lower-case name); nodes stay put, so the last one is cached.
    std::unordered_map<std::string, quint64> m_rowChanges;
    std::string m_lastTable;
    quint64 *m_lastCount = nullptr;
};

// RAII transaction: begins IMMEDIATE on construction, rolls back in the destructor unless
// commit() ran. Nests as a no-op inside an open transaction so that an operation can call
// helpers that guard themselves.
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

// Date-times are stored as text in this format, so that comparisons with date parameters work.
inline const char *kDateTimeFormat = datetext::kStoredFormat;

// A column value as text: numbers in the program's general number format, NULL as empty.
QString valueText(const QVariant &value);

// Escapes %, _ and \ for a like pattern used with ESCAPE '\'.
QString likeEscape(const QString &text);

} // namespace db
