/*
 * Wraps one engine connection, file or server, and hands out Statements whose cursors that
 * connection prepares. Database caches prepared statements by SQL text. scalar() and exec() go
 * through that cache: they bind the given parameters, run the statement and reset it, so no read
 * stays open. Transaction begins only when none is open and rolls back in its destructor unless
 * commit() ran; on the server, a commit lost with the connection is settled by asking
 * serverTransactionOutcome() about the transaction number. retrying() and oneTransaction() run a
 * whole operation again after a serialization failure or deadlock.
 */
#include "db/database.h"

#include "core/number_text.h"
#include "db/engine.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <cmath>
#include <memory>

namespace db {

// Keeps the engine's text and SQLSTATE apart from the message users see; sqliteText() falls back
// to the message when the given text is empty.
DbError::DbError(const QString &message, int code, const QString &sqliteText,
                 const QString &sqlState)
    : TUserError(message), m_code(code), m_sqliteText(sqliteText), m_sqlState(sqlState)
{
}

// ---------------------------------------------------------------- Database

namespace {
quint64 nextConnectionId()
{
    // One process-wide counter shared by every Database, atomic so that connections opened on
    // different threads still get distinct ids; the first id is 1, which leaves 0 free to mean no
    // mark in ChangeMark.
    static std::atomic<quint64> connections{0};
    return ++connections;
}
} // namespace

// Create is passed to the engine as its create flag; ExistingOnly opens only a file that is
// already there.
Database::Database(const QString &path, const QString &key, OpenMode mode)
    : m_conn(engine::openFile(path, key, mode == OpenMode::Create)), m_path(path),
      m_id(nextConnectionId())
{
}

Database::Database(std::unique_ptr<engine::Connection> connection, const QString &path)
    : m_conn(std::move(connection)), m_path(path), m_id(nextConnectionId())
{
}

std::unique_ptr<Database> Database::connectServer(const QString &conninfo, const QString &password)
{
    // Goes through the private constructor by hand, since make_unique cannot reach it; path() then
    // returns the connection text.
    return std::unique_ptr<Database>(
        new Database(engine::openServer(conninfo, password), conninfo));
}

Database::~Database()
{
    // Statements still held elsewhere keep the connection as a zombie until they go.
    m_prepared.clear();
}

Engine Database::engine() const
{
    return m_conn->kind();
}

QString Database::serverPassword() const
{
    return m_conn->serverPassword();
}

sqlite3 *Database::handle() const
{
    return m_conn->fileHandle();
}

ChangeMark Database::changeMark(const QString &table)
{
    return m_conn->changeMark(table, m_id);
}

int Database::schemaVersion()
{
    return m_conn->schemaVersion();
}

void Database::setSchemaVersion(int version)
{
    m_conn->setSchemaVersion(version);
}

int Database::tableCount()
{
    return m_conn->tableCount();
}

std::shared_ptr<Statement> Database::prepared(const QString &sql)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end()) {
        // The cache itself holds one reference, so a count above one means a caller still holds
        // this statement; resetting it would break that caller's read, so an uncached statement is
        // made instead.
        if (it.value().use_count() > 1) // in use further up the stack
            return std::make_shared<Statement>(*this, sql);
        // Reset before handing it back, so a statement its last user left mid-read starts again
        // from its first row.
        it.value()->reset();
        it.value()->m_cursor->clearBindings(); // as a fresh one: every parameter NULL
        return it.value();
    }
    // The program's texts are few; texts built from changing parts must not pile up.
    if (m_prepared.size() >= 256)
        m_prepared.clear();
    auto st = std::make_shared<Statement>(*this, sql);
    m_prepared.insert(sql, st);
    return st;
}

QByteArray Database::listen(const QByteArray &channel)
{
    // On the file engine the channel comes back unchanged and nothing is subscribed.
    if (engine() != Engine::Server)
        return channel;
    // The current schema's name is appended, so channel "stock" in schema "shop" becomes
    // "stockshop", the same name announce() builds on the server with || current_schema().
    const QByteArray whole =
        channel + scalar(QStringLiteral("select current_schema()")).toString().toUtf8();
    m_conn->listen(whole);
    return whole;
}

void Database::announce(const QByteArray &channel, const QString &payload)
{
    // The file engine has no other connections to tell, so nothing is sent.
    if (engine() != Engine::Server)
        return;
    const std::shared_ptr<Statement> st =
        prepared(QStringLiteral("select pg_notify(:c || current_schema(), :p)"));
    st->bind(QStringLiteral("c"), QString::fromLatin1(channel));
    st->bind(QStringLiteral("p"), payload);
    st->exec();
    // Reset so the cached statement keeps no finished run open on the connection.
    st->reset();
}

QList<Notice> Database::takeNotices()
{
    return m_conn->takeNotices();
}

int Database::noticeSocket() const
{
    return m_conn->noticeSocket();
}

bool Database::keepConnected()
{
    return m_conn->keepConnected();
}

quint64 Database::session() const
{
    return m_conn->session();
}

void Database::execScript(const QString &sql)
{
    m_conn->execScript(sql);
}

QVariant Database::scalar(const QString &sql, const QVariantMap &params)
{
    const std::shared_ptr<Statement> st = prepared(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st->bind(it.key(), it.value());
    // Only the first row is read, and the reset drops any further ones. A null QVariant comes back
    // both when there is no row and when the first column is NULL.
    const QVariant v = st->next() ? st->value(0) : QVariant();
    st->reset(); // no read stays open on the connection
    return v;
}

int Database::exec(const QString &sql, const QVariantMap &params)
{
    const std::shared_ptr<Statement> st = prepared(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st->bind(it.key(), it.value());
    // The changed-row count is read before reset().
    const int changed = st->exec();
    st->reset();
    return changed;
}

qint64 Database::lastInsertId() const
{
    return m_conn->lastInsertId();
}

bool Database::inTransaction() const
{
    return m_conn->inTransaction();
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database &db, const QString &sql)
    : m_db(db), m_cursor(db.connection().prepare(sql))
{
}

Statement::~Statement() = default;

Statement &Statement::bind(const QString &name, const QVariant &value)
{
    m_cursor->bind(name, value);
    return *this;
}

Statement &Statement::bindCurrency(const QString &name, double value)
{
    // Rounds to four decimals: 1.23456 × 10000 gives 12345.6, std::round gives 12346, and dividing
    // back gives 1.2346; std::round sends halves away from zero.
    return bind(name, std::round(value * 10000.0) / 10000.0);
}

bool Statement::next()
{
    // m_done latches once the cursor reports no more rows, so later calls return false without
    // stepping the cursor again until reset() clears it.
    if (m_done)
        return false;
    if (m_cursor->step())
        return true;
    m_done = true;
    return false;
}

int Statement::exec()
{
    // Steps through every row and discards it, so a statement that returns rows is drained before
    // its changes are counted.
    while (next()) {
    }
    return m_cursor->changes();
}

void Statement::reset()
{
    m_cursor->reset();
    m_done = false;
}

int Statement::columnCount() const
{
    return m_cursor->columnCount();
}

QString Statement::columnName(int i) const
{
    return m_cursor->columnName(i);
}

int Statement::columnIndex(const QString &name) const
{
    // A linear search; the first match wins when names repeat.
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (QString::compare(columnName(i), name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ValueType Statement::columnType(int i) const
{
    return m_cursor->columnType(i);
}

qint64 Statement::columnInteger(int i) const
{
    return m_cursor->columnInteger(i);
}

double Statement::columnDouble(int i) const
{
    return m_cursor->columnDouble(i);
}

std::string_view Statement::columnText(int i) const
{
    return m_cursor->columnText(i);
}

QVariant Statement::value(int i) const
{
    // Integers become qlonglong so that 64-bit values survive; text and any type not listed take
    // the default branch and are read as UTF-8 text.
    switch (m_cursor->columnType(i)) {
    case kIntegerValue:
        return QVariant(qlonglong(m_cursor->columnInteger(i)));
    case kFloatValue:
        return QVariant(m_cursor->columnDouble(i));
    case kNullValue:
        return QVariant();
    default: {
        const std::string_view t = m_cursor->columnText(i);
        return QVariant(QString::fromUtf8(t.data(), qsizetype(t.size())));
    }
    }
}

QVariant Statement::value(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return value(i);
}

QString Statement::text(const QString &name) const
{
    // valueText() formats doubles in the general number format; a NULL is an invalid QVariant,
    // whose toString() is empty.
    return valueText(value(name));
}

double Statement::number(const QString &name) const
{
    // NULL reads as 0, and so does text that QVariant cannot convert to a number.
    return value(name).toDouble();
}

qint64 Statement::integer(const QString &name) const
{
    return value(name).toLongLong();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db) : m_db(db)
{
    // Only the Transaction that actually began owns the transaction. An inner one, made while a
    // transaction is open, neither commits nor rolls back; it leaves both to the outer one.
    if (!db.inTransaction()) {
        db.m_conn->begin();
        m_owner = true;
    }
}

Transaction::~Transaction()
{
    // An owner destroyed without commit(), for instance while an exception unwinds, rolls back;
    // non-owners do nothing here.
    if (m_owner && !m_done)
        m_db.m_conn->rollback();
}

void Transaction::commit()
{
    // A non-owner's commit only marks it done; the outer owner decides.
    if (!m_owner || m_done) {
        m_done = true;
        return;
    }
    // On the server a commit whose answer never came (the server restarted, the network
    // dropped) may have been done all the same; the transaction's number tells afterwards.
    // None is given out before the first write: nothing to lose then.
    qint64 xid = 0;
    if (m_db.engine() == Engine::Server)
        xid = m_db.scalar(QStringLiteral("select txid_current_if_assigned()")).toLongLong();
    try {
        m_db.m_conn->commit();
    } catch (const DbError &e) {
        // Only a lost connection with a known transaction number is resolved; other errors, and a
        // connection lost before any write, are rethrown as they are.
        if (!e.connectionLost() || xid == 0)
            throw;
        m_db.m_conn->rollback(); // ends it on this side; the server's session is gone
        // Marked done so that the destructor does not roll back a second time.
        m_done = true;
        // Committed returns as if the commit had answered. Aborted rethrows the original
        // connection error. Unknown throws SQLSTATE 08007, which commitUnknown() recognises.
        switch (serverTransactionOutcome(m_db, xid)) {
        case TransactionOutcome::Committed:
            return;
        case TransactionOutcome::Aborted:
            throw;
        case TransactionOutcome::Unknown:
            throw DbError(QStringLiteral("与数据库服务器的连接在提交时断开，不能确定这次的修改是否已"
                                         "保存，请在服务器恢复后查看。"),
                          0, e.sqliteText(), QStringLiteral("08007"));
        }
    }
    m_done = true;
}

TransactionOutcome serverTransactionOutcome(Database &db, qint64 xid, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    // Polls txid_status every 100 ms, using the connection as it stands each time. Both "in
    // progress" and a lost connection keep it polling until waitMs has passed, which with the
    // default 5000 ms is some fifty rounds; any other error gives Unknown at once.
    for (;;) {
        try {
            const QVariant status =
                db.scalar(QStringLiteral("select txid_status(:xid)"), {{QStringLiteral("xid"), xid}});
            if (status.toString() == QLatin1String("committed"))
                return TransactionOutcome::Committed;
            if (status.toString() == QLatin1String("aborted"))
                return TransactionOutcome::Aborted;
            if (status.isNull())
                return TransactionOutcome::Unknown; // too old for the server to remember
            // "in progress": its session has not yet noticed that the connection is gone.
        } catch (const DbError &e) {
            if (!e.connectionLost())
                return TransactionOutcome::Unknown;
            // The server is not back yet.
        }
        if (waited.elapsed() >= waitMs)
            return TransactionOutcome::Unknown;
        QThread::msleep(100);
    }
}

bool isRetryable(const DbError &e)
{
    // 40001 is a serialization failure and 40P01 a deadlock; the file engine gives no SQLSTATE, so
    // its errors are never retried.
    return e.sqlState() == QLatin1String("40001") || e.sqlState() == QLatin1String("40P01");
}

void retrying(Database &db, const std::function<void()> &operation)
{
    // Inside an open transaction the operation runs once, because rerunning it alone could not
    // undo the outer transaction's earlier work; the outermost call does the retrying.
    if (db.inTransaction()) {
        operation();
        return;
    }
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            operation();
            return;
        } catch (const DbError &e) {
            // Rethrows after the fifth attempt, for an error that is not retryable, or when the
            // failed operation left a transaction open.
            if (attempt >= kAttempts || !isRetryable(e) || db.inTransaction())
                throw;
        }
        // Random, so that two counters that collided do not collide again in step.
        QThread::msleep(QRandomGenerator::global()->bounded(2u, 10u * unsigned(attempt) + 10u));
    }
}

void oneTransaction(Database &db, const std::function<void()> &writes)
{
    // Each attempt builds its own Transaction, so a failed attempt is rolled back by the
    // destructor before the next one begins.
    retrying(db, [&] {
        Transaction t(db);
        writes();
        t.commit();
    });
}

QString valueText(const QVariant &value)
{
    // Only doubles go through the general number format; integers, text and dates use QVariant's
    // own conversion.
    if (value.typeId() == QMetaType::Double)
        return numtext::general(value.toDouble());
    return value.toString();
}

QString likeEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Each %, _ and backslash gets a backslash in front of it: "50%_off" becomes "50\%\_off".
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace db
