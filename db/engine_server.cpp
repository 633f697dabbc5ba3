// The server engine: an office's PostgreSQL server, through libpq.
#include "db/engine.h"
#include "db/sql_dialect.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>
#include <vector>

namespace db::engine {

namespace {

// Type oids of the server's built-in types (pg_type.dat), as far as the reader tells them apart.
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700,
};

QString bracketed(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("（") + text + QStringLiteral("）");
}

// The failure of a statement, with the server's SQLSTATE; the clerk reads what it means.
DbError statementError(PGconn *conn, const PGresult *res)
{
    QString state =
        res ? QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QString();
    QString server =
        QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    if (server.isEmpty())
        server = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (PQstatus(conn) == CONNECTION_BAD && !state.startsWith(QLatin1String("08")))
        state = QStringLiteral("08006");
    QString clerk;
    int code = 0;
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))) {
        clerk = QStringLiteral("与数据库服务器的连接已断开。");
    } else if (state == QLatin1String("40001") || state == QLatin1String("40P01") ||
               state == QLatin1String("55P03")) {
        clerk = QStringLiteral("数据库服务器上的数据正被另一台电脑修改，请稍后再试。");
        code = 5; // busy, as the file's lock reports it
    } else if (state.startsWith(QLatin1String("53"))) {
        clerk = QStringLiteral("数据库服务器的磁盘空间或内存不足，请通知管理服务器的人员。");
    } else if (state == QLatin1String("42501")) {
        clerk = QStringLiteral("数据库服务器拒绝了这项操作：本程序使用的数据库用户没有这项权限。");
    } else if (state == QLatin1String("25006")) {
        clerk = QStringLiteral("数据库服务器当前只允许读取，不能保存。");
    } else {
        clerk = QStringLiteral("数据库服务器报告错误。");
    }
    return DbError(clerk + bracketed(server), code, server, state);
}

// A connection that failed: what the clerk can do about it, and an SQLSTATE that tells the
// kind (the server reports none before the connection stands).
DbError connectError(PGconn *conn)
{
    const QString server =
        QString::fromUtf8(conn ? PQerrorMessage(conn) : "out of memory").trimmed();
    const auto has = [&server](const char *s) {
        return server.contains(QLatin1String(s), Qt::CaseInsensitive);
    };
    QString clerk;
    QString state;
    if (conn && PQconnectionNeedsPassword(conn)) {
        clerk = QStringLiteral("数据库服务器要求输入密码。");
        state = QStringLiteral("28P01");
    } else if (has("password authentication failed") || has("authentication failed")) {
        clerk = QStringLiteral("数据库服务器拒绝登录：用户名或密码不对。");
        state = QStringLiteral("28P01");
    } else if (has("does not exist") && has("database")) {
        clerk = QStringLiteral("数据库服务器上没有这个数据库，请检查数据库名称。");
        state = QStringLiteral("3D000");
    } else if (has("role") && has("does not exist")) {
        clerk = QStringLiteral("数据库服务器上没有这个用户，请检查用户名。");
        state = QStringLiteral("28000");
    } else if (has("no pg_hba.conf entry") || has("not permitted")) {
        clerk = QStringLiteral("数据库服务器不允许这台电脑连接（请管理人员检查 pg_hba.conf）。");
        state = QStringLiteral("28000");
    } else if (has("ssl") || has("certificate")) {
        clerk =
            QStringLiteral("与数据库服务器建立加密连接失败，请检查服务器的 TLS 设置和 sslmode。");
        state = QStringLiteral("08001");
    } else if (has("invalid connection option") || has("missing \"=\"") || has("invalid") ||
               has("unterminated")) {
        clerk = QStringLiteral("数据库服务器的连接设置写得不对。");
        state = QStringLiteral("08001");
    } else {
        clerk =
            QStringLiteral("连接不上数据库服务器：请检查服务器地址和端口，以及服务器是否已启动。");
        state = QStringLiteral("08001");
    }
    return DbError(clerk + bracketed(server), 0, server, state);
}

class ServerConnection;

class ServerCursor final : public Cursor {
public:
    ServerCursor(ServerConnection &c, const QString &sql);
    ~ServerCursor() override;

    void bind(const QString &name, const QVariant &value) override
    {
        const qsizetype n = m_text.parameters.indexOf(name);
        if (n < 0)
            throw DbError(QStringLiteral("Parameter %1 not found").arg(name));
        Value &v = m_values[size_t(n)];
        v.null = false;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            v.null = true;
            break;
        case QMetaType::Bool:
            v.text = value.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            v.text = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest text that reads back as the same double.
            v.text = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                    : value.toDateTime();
            v.text = dt.toString(QLatin1String(kDateTimeFormat)).toUtf8();
            break;
        }
        default:
            if (value.isNull() && value.typeId() != QMetaType::QString)
                v.null = true;
            else
                v.text = value.toString().toUtf8();
        }
    }
    void clearBindings() override
    {
        for (Value &v : m_values)
            v = Value();
    }
    bool step() override;
    int changes() const override { return m_changes; }
    void reset() override
    {
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
    }
    int columnCount() const override
    {
        if (!m_result)
            describe();
        return m_result ? PQnfields(m_result) : PQnfields(m_description);
    }
    QString columnName(int i) const override
    {
        if (!m_result)
            describe();
        return dialect::columnName(PQfname(m_result ? m_result : m_description, i));
    }
    ValueType columnType(int i) const override
    {
        if (PQgetisnull(m_result, m_row, i))
            return kNullValue;
        switch (PQftype(m_result, i)) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return kIntegerValue;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return kFloatValue;
        default:
            return kTextValue;
        }
    }
    qint64 columnInteger(int i) const override
    {
        const char *p = PQgetvalue(m_result, m_row, i);
        if (*p == 't')
            return 1;
        if (*p == 'f')
            return 0;
        if (PQftype(m_result, i) == kNumeric || PQftype(m_result, i) == kFloat8 ||
            PQftype(m_result, i) == kFloat4)
            return qint64(std::strtod(p, nullptr));
        return std::strtoll(p, nullptr, 10);
    }
    double columnDouble(int i) const override
    {
        return std::strtod(PQgetvalue(m_result, m_row, i), nullptr);
    }
    std::string_view columnText(int i) const override
    {
        return std::string_view(PQgetvalue(m_result, m_row, i),
                                size_t(PQgetlength(m_result, m_row, i)));
    }

private:
    struct Value {
        QByteArray text;
        bool null = true;
    };
    void describe() const;
    // Prepares the statement on the server under a name of the connection's present session.
    void prepareOnServer();

    ServerConnection &m_conn;
    dialect::ServerText m_text;
    std::vector<Value> m_values;
    QByteArray m_name;     // of the prepared statement on the server
    quint64 m_session = 0; // the connection's session m_name was prepared in
    PGresult *m_result = nullptr;
    mutable PGresult *m_description = nullptr;
    int m_row = -1;
    int m_changes = 0;
};

class ServerConnection final : public Connection {
public:
    ServerConnection(const QString &conninfo, const QString &password)
    {
        const QByteArray info = conninfo.toUtf8();
        const QByteArray pw = password.toUtf8();
        // The program's name shows in the server's list of connections (pg_stat_activity).
        std::vector<const char *> keys = {"dbname", "application_name", "client_encoding"};
        std::vector<const char *> values = {info.constData(), "heqi_receipt", "UTF8"};
        if (!password.isEmpty()) {
            keys.push_back("password");
            values.push_back(pw.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            const DbError e = connectError(m_conn);
            PQfinish(m_conn);
            throw e;
        }
        // Notices are not the clerk's business.
        PQsetNoticeProcessor(
            m_conn, [](void *, const char *) {}, nullptr);
        try {
            setUpSession();
        } catch (...) {
            PQfinish(m_conn);
            throw;
        }
    }
    ~ServerConnection() override { PQfinish(m_conn); }

    PGconn *conn() const { return m_conn; }
    // Counts the server sessions of this connection: statements prepared in an earlier one
    // are gone from the server and are prepared again.
    quint64 session() const override { return m_session; }

    // A connection the server dropped (a restart, the network) is made again here, on the
    // next action, so the clerk does not have to restart the program. Not inside a
    // transaction that was open when it dropped: what it wrote is lost, so it fails whole.
    void ensureConnected()
    {
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (m_open)
            throw DbError(QStringLiteral("与数据库服务器的连接已断开。"), 0,
                          QStringLiteral("connection lost during a transaction"),
                          QStringLiteral("08006"));
        m_resetting = false;
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const DbError e = connectError(m_conn);
            // Still a lost connection to the caller, whatever the reason it cannot come back.
            throw DbError(e.message(), 0, e.sqliteText(), QStringLiteral("08006"));
        }
        newSession();
    }
    // A statement prepared on the server for this text and not in use, or a new name to
    // prepare it under (*fresh). Statements made and dropped per call (a lookup, a check) so
    // cost one round trip, not three.
    QByteArray acquire(const QByteArray &sql, bool *fresh)
    {
        auto it = m_idle.find(sql);
        if (it != m_idle.end() && !it->isEmpty()) {
            *fresh = false;
            --m_idleCount;
            return it->takeLast();
        }
        *fresh = true;
        return "hq" + QByteArray::number(++m_statements);
    }
    // A cursor's statement handed back: kept for the next cursor of the same text, while
    // the kept ones are few.
    void release(const QByteArray &sql, const QByteArray &name)
    {
        if (m_idleCount < 200) {
            m_idle[sql].append(name);
            ++m_idleCount;
        } else {
            dropLater(name);
        }
    }
    // A prepared statement no longer used: dropped with the next batch, so that its cursor's
    // destructor need not talk to the server.
    void dropLater(const QByteArray &name)
    {
        m_stale.append("deallocate " + name + ';');
        ++m_staleCount;
        if (m_staleCount >= 32 && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
            PQclear(PQexec(m_conn, m_stale.constData()));
            m_stale.clear();
            m_staleCount = 0;
        }
    }
    void noteInsert() { m_inserted = true; }

    Engine kind() const override { return Engine::Server; }
    QString serverPassword() const override
    {
        const char *p = PQpass(m_conn);
        return p ? QString::fromUtf8(p) : QString();
    }
    std::unique_ptr<Cursor> prepare(const QString &sql) override
    {
        return std::make_unique<ServerCursor>(*this, sql);
    }
    void execScript(const QString &sql) override
    {
        ensureConnected();
        run(dialect::scriptToServer(sql));
    }
    qint64 lastInsertId() override
    {
        // The counter a generated id came from; none before the first insert (lastval() would
        // fail and take the transaction with it).
        if (!m_inserted)
            return 0;
        return scalarInteger("select lastval()");
    }
    bool inTransaction() const override
    {
        return m_open || (PQtransactionStatus(m_conn) != PQTRANS_IDLE &&
                          PQtransactionStatus(m_conn) != PQTRANS_UNKNOWN);
    }
    void begin() override
    {
        ensureConnected();
        run("begin");
        m_open = true;
    }
    void commit() override
    {
        run("commit");
        m_open = false;
    }
    void rollback() noexcept override
    {
        m_open = false;
        if (PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, "rollback"));
    }
    void listen(const QByteArray &channel) override
    {
        if (!m_channels.contains(channel)) {
            ensureConnected();
            run("listen " + identifier(channel));
            m_channels.append(channel);
        }
    }
    QList<Notice> takeNotices() override
    {
        QList<Notice> out;
        if (m_resetting || PQstatus(m_conn) != CONNECTION_OK ||
            PQtransactionStatus(m_conn) == PQTRANS_ACTIVE)
            return out;
        // Reads what has come without waiting; a server that went away shows here as a
        // broken connection (it is made again by keepConnected() or the next action).
        PQconsumeInput(m_conn);
        const int self = PQbackendPID(m_conn);
        while (PGnotify *n = PQnotifies(m_conn)) {
            if (n->be_pid != self)
                out.append({QByteArray(n->relname), QByteArray(n->extra)});
            PQfreemem(n);
        }
        return out;
    }
    int noticeSocket() const override
    {
        return m_resetting || PQstatus(m_conn) != CONNECTION_OK ? -1 : PQsocket(m_conn);
    }
    bool keepConnected() override
    {
        if (!m_resetting && PQstatus(m_conn) == CONNECTION_OK)
            return true;
        if (m_open)
            return false; // the transaction's owner learns of the loss from its next statement
        if (!m_resetting) {
            if (!PQresetStart(m_conn))
                return false;
            m_resetting = true;
            m_pollWants = PGRES_POLLING_WRITING;
        }
        // One step only when the socket is ready for it: the clerk never waits for a server
        // that is still away.
        const int fd = PQsocket(m_conn);
        if (fd < 0) {
            m_resetting = false;
            return false;
        }
        pollfd p{fd, short(m_pollWants == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        m_pollWants = PQresetPoll(m_conn);
        if (m_pollWants == PGRES_POLLING_FAILED) {
            m_resetting = false; // the next call starts again
            return false;
        }
        if (m_pollWants != PGRES_POLLING_OK)
            return false;
        m_resetting = false;
        try {
            newSession();
        } catch (const DbError &) {
            return false;
        }
        return true;
    }
    ChangeMark changeMark(const QString &, quint64) override
    {
        // Other counters change the tables at any time: a mark never matches.
        return {};
    }
    int schemaVersion() override
    {
        if (scalarInteger("select count(*) from pg_tables where schemaname = current_schema() "
                          "and tablename = 'hq_schema'") == 0)
            return 0;
        return int(scalarInteger("select coalesce(max(version), 0) from hq_schema"));
    }
    void setSchemaVersion(int version) override
    {
        run("delete from hq_schema; insert into hq_schema(version) values(" +
            QByteArray::number(version) + ')');
    }
    int tableCount() override
    {
        return int(
            scalarInteger("select count(*) from pg_tables where schemaname = current_schema()"));
    }

    void run(const QByteArray &sql)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY) {
            const DbError e = statementError(m_conn, r);
            PQclear(r);
            throw e;
        }
        PQclear(r);
    }

private:
    // Dates read back as the file stores them; the channels listened to before, again.
    void setUpSession()
    {
        QByteArray sql = "set datestyle = iso, ymd; set intervalstyle = iso_8601";
        for (const QByteArray &channel : std::as_const(m_channels))
            sql += "; listen " + identifier(channel);
        run(sql);
    }
    // A name quoted for a statement (a channel holds the schema's name, which may be anything).
    QByteArray identifier(const QByteArray &name) const
    {
        char *quoted = PQescapeIdentifier(m_conn, name.constData(), size_t(name.size()));
        if (!quoted)
            throw DbError(QStringLiteral("数据库服务器报告错误。（%1）")
                              .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        const QByteArray out(quoted);
        PQfreemem(quoted);
        return out;
    }
    // A connection made again: nothing prepared in the earlier session exists on the server.
    void newSession()
    {
        ++m_session;
        m_idle.clear();
        m_idleCount = 0;
        m_stale.clear();
        m_staleCount = 0;
        m_inserted = false;
        setUpSession();
    }

    qint64 scalarInteger(const char *sql)
    {
        ensureConnected();
        PGresult *r = PQexec(m_conn, sql);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const DbError e = statementError(m_conn, r);
            PQclear(r);
            throw e;
        }
        const qint64 v = PQntuples(r) > 0 ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : 0;
        PQclear(r);
        return v;
    }

    PGconn *m_conn = nullptr;
    quint64 m_statements = 0;
    QHash<QByteArray, QList<QByteArray>> m_idle; // prepared, not in use, by text
    int m_idleCount = 0;
    QByteArray m_stale;
    int m_staleCount = 0;
    bool m_inserted = false;
    bool m_open = false; // a transaction begun and not yet ended
    quint64 m_session = 1;
    QList<QByteArray> m_channels; // listened to
    bool m_resetting = false;     // a reconnect begun by keepConnected()
    PostgresPollingStatusType m_pollWants = PGRES_POLLING_WRITING;
};

ServerCursor::ServerCursor(ServerConnection &c, const QString &sql)
    : m_conn(c), m_text(dialect::toServer(sql)), m_values(size_t(m_text.parameters.size()))
{
    // Prepared by name at once, as the file prepares: a wrong text fails here, and every
    // run after the first is planned already.
    c.ensureConnected();
    prepareOnServer();
}

void ServerCursor::prepareOnServer()
{
    bool fresh = false;
    const QByteArray name = m_conn.acquire(m_text.sql, &fresh);
    if (fresh) {
        PGresult *r = PQprepare(m_conn.conn(), name.constData(), m_text.sql.constData(),
                                int(m_values.size()), nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const DbError e = statementError(m_conn.conn(), r);
            PQclear(r);
            throw e;
        }
        PQclear(r);
    }
    m_name = name;
    m_session = m_conn.session();
}

ServerCursor::~ServerCursor()
{
    PQclear(m_result);
    PQclear(m_description);
    // A name from an earlier session names nothing on the server now.
    if (m_session == m_conn.session())
        m_conn.release(m_text.sql, m_name);
}

void ServerCursor::describe() const
{
    if (m_description)
        return;
    if (m_session != m_conn.session() || PQstatus(m_conn.conn()) != CONNECTION_OK) {
        m_conn.ensureConnected();
        const_cast<ServerCursor *>(this)->prepareOnServer();
    }
    // The columns of a statement not yet run.
    PGconn *c = m_conn.conn();
    m_description = PQdescribePrepared(c, m_name.constData());
    if (PQresultStatus(m_description) != PGRES_COMMAND_OK) {
        const DbError e = statementError(c, m_description);
        PQclear(m_description);
        m_description = nullptr;
        throw e;
    }
}

bool ServerCursor::step()
{
    if (!m_result) {
        if (m_session != m_conn.session() || PQstatus(m_conn.conn()) != CONNECTION_OK) {
            m_conn.ensureConnected();
            PQclear(m_description);
            m_description = nullptr;
            prepareOnServer();
        }
        std::vector<const char *> values(m_values.size());
        std::vector<int> lengths(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i) {
            values[i] = m_values[i].null ? nullptr : m_values[i].text.constData();
            lengths[i] = int(m_values[i].text.size());
        }
        PGconn *c = m_conn.conn();
        m_result = PQexecPrepared(c, m_name.constData(), int(m_values.size()), values.data(),
                                  lengths.data(), nullptr, 0);
        const ExecStatusType s = PQresultStatus(m_result);
        if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
            const DbError e = statementError(c, m_result);
            PQclear(m_result);
            m_result = nullptr;
            throw e;
        }
        const char *tuples = PQcmdTuples(m_result);
        m_changes = *tuples ? std::atoi(tuples) : 0;
        if (std::strncmp(PQcmdStatus(m_result), "INSERT", 6) == 0)
            m_conn.noteInsert();
        m_row = -1;
    }
    if (m_row + 1 < PQntuples(m_result)) {
        ++m_row;
        return true;
    }
    return false;
}

} // namespace

} // namespace db::engine

namespace db {

QString serverTextProblem(const QString &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return QStringLiteral("服务器的连接设置写得不对（%1）。").arg(why);
    }
    bool password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        return QStringLiteral("连接设置中不能写密码：密码不保存在设置文件里。请删去 password，"
                              "在密码栏中输入，或由管理员放在 ~/.pgpass 或 PGPASSWORD 中。");
    return {};
}

} // namespace db

namespace db::engine {

std::unique_ptr<Connection> openServer(const QString &conninfo, const QString &password)
{
    return std::make_unique<ServerConnection>(conninfo, password);
}

} // namespace db::engine
