#include "db/database.h"

#include "core/number_text.h"
#include "db/db_errors.h"
#include "db/pinyin_order.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <atomic>
#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <string_view>

namespace db {

DbError::DbError(const QString &message, int code, const QString &sqliteText)
    : TUserError(message), m_code(code), m_sqliteText(sqliteText)
{
}

namespace {

// A statement the connection could not run; a write the disk refused is told in words a
// clerk can act on.
DbError statementError(int rc, const QString &sqliteText)
{
    const QString clerk = writeFailureText(rc, sqliteText);
    return clerk.isEmpty() ? DbError(sqliteText, rc) : DbError(clerk, rc, sqliteText);
}

// The collation "pinyin" (ORDER BY bhmc collate pinyin): names in the order of their
// readings. The server engine defines a collation of the same name, so one SQL text serves.
void registerPinyinOrder(sqlite3 *db)
{
    auto order = std::make_unique<TPinyinOrder>();
    const int rc = sqlite3_create_collation_v2(
        db, "pinyin", SQLITE_UTF8, order.get(),
        [](void *o, int na, const void *a, int nb, const void *b) {
            return static_cast<TPinyinOrder *>(o)->compare(
                std::string_view(static_cast<const char *>(a), size_t(na)),
                std::string_view(static_cast<const char *>(b), size_t(nb)));
        },
        [](void *o) { delete static_cast<TPinyinOrder *>(o); });
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
    order.release(); // the connection owns it now
}

} // namespace

// ---------------------------------------------------------------- Database

Database::Database(const QString &path, const QString &key, OpenMode mode) : m_path(path)
{
    // A connection is only ever used by the thread that opened it (the program has no other),
    // so SQLite need not lock it around every call: each column read would otherwise take
    // and release a mutex.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                      (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(msg, rc);
    }
    sqlite3_busy_timeout(m_db, 3000);
    const QByteArray k = key.toUtf8();
    rc = sqlite3_key(m_db, k.constData(), k.size());
    if (rc == SQLITE_OK) {
        // The key is only tried by the first read: fail here, not in the middle of a feature.
        char *err = nullptr;
        rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
        sqlite3_free(err);
    }
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(msg, rc);
    }
    // Lower cost for large deletes (archive); the rows are encrypted anyway.
    sqlite3_exec(m_db, "PRAGMA secure_delete=OFF; PRAGMA cache_size=-32768;", nullptr, nullptr,
                 nullptr);
    try {
        registerPinyinOrder(m_db);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
    static std::atomic<quint64> connections{0};
    m_id = ++connections;
    sqlite3_update_hook(m_db, &Database::rowChanged, this);
}

void Database::rowChanged(void *self, int, const char *, const char *table, long long)
{
    auto *d = static_cast<Database *>(self);
    if (!d->m_lastCount || d->m_lastTable != table) {
        d->m_lastTable = table;
        d->m_lastCount = &d->m_rowChanges[QByteArray(table).toLower().toStdString()];
    }
    ++*d->m_lastCount;
}

ChangeMark Database::changeMark(const QString &table)
{
    ChangeMark m;
    m.connection = m_id;
    m.dataVersion = scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    const auto it = m_rowChanges.find(table.toLower().toStdString());
    m.rowChanges = it == m_rowChanges.end() ? 0 : it->second;
    return m;
}

Database::~Database()
{
    // Statements still held elsewhere keep the connection as a zombie until they go.
    m_prepared.clear();
    sqlite3_close_v2(m_db);
}

std::shared_ptr<Statement> Database::prepared(const QString &sql)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end()) {
        if (it.value().use_count() > 1) // in use further up the stack
            return std::make_shared<Statement>(*this, sql);
        it.value()->reset();
        sqlite3_clear_bindings(it.value()->handle()); // as a fresh one: every parameter NULL
        return it.value();
    }
    // The program's texts are few; texts built from changing parts must not pile up.
    if (m_prepared.size() >= 256)
        m_prepared.clear();
    auto st = std::make_shared<Statement>(*this, sql);
    m_prepared.insert(sql, st);
    return st;
}

void Database::raise(int rc) const
{
    throw statementError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void Database::execScript(const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw statementError(rc, msg);
    }
}

QVariant Database::scalar(const QString &sql, const QVariantMap &params)
{
    const std::shared_ptr<Statement> st = prepared(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st->bind(it.key(), it.value());
    const QVariant v = st->next() ? st->value(0) : QVariant();
    st->reset(); // no read stays open on the connection
    return v;
}

int Database::exec(const QString &sql, const QVariantMap &params)
{
    const std::shared_ptr<Statement> st = prepared(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st->bind(it.key(), it.value());
    const int changed = st->exec();
    st->reset();
    return changed;
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool Database::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database &db, const QString &sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.raise(rc);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(const QString &name, const QVariant &value)
{
    const QByteArray key = ':' + name.toUtf8();
    const int idx = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (idx == 0)
        throw DbError(QStringLiteral("Parameter %1 not found").arg(name));
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(m_stmt, idx);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(m_stmt, idx, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_stmt, idx, value.toDouble());
        break;
    case QMetaType::QDateTime: {
        const QByteArray t = value.toDateTime().toString(QLatin1String(kDateTimeFormat)).toUtf8();
        rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QByteArray t =
            value.toDate().startOfDay().toString(QLatin1String(kDateTimeFormat)).toUtf8();
        rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        if (value.isNull() && value.typeId() != QMetaType::QString) {
            rc = sqlite3_bind_null(m_stmt, idx);
            break;
        }
        const QByteArray t = value.toString().toUtf8();
        rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
    if (rc != SQLITE_OK)
        m_db.raise(rc);
    return *this;
}

Statement &Statement::bindCurrency(const QString &name, double value)
{
    return bind(name, std::round(value * 10000.0) / 10000.0);
}

bool Statement::next()
{
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    if (rc != SQLITE_DONE)
        m_db.raise(rc);
    return false;
}

int Statement::exec()
{
    while (next()) {
    }
    return sqlite3_changes(m_db.handle());
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    m_done = false;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

int Statement::columnIndex(const QString &name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (QString::compare(columnName(i), name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Statement::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return QVariant();
    default: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)));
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
    return valueText(value(name));
}

double Statement::number(const QString &name) const
{
    return value(name).toDouble();
}

qint64 Statement::integer(const QString &name) const
{
    return value(name).toLongLong();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db) : m_db(db)
{
    if (!db.inTransaction()) {
        db.execScript(QStringLiteral("BEGIN IMMEDIATE"));
        m_owner = true;
    }
}

Transaction::~Transaction()
{
    if (m_owner && !m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (m_owner && !m_done)
        m_db.execScript(QStringLiteral("COMMIT"));
    m_done = true;
}

QString valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return numtext::general(value.toDouble());
    return value.toString();
}

QString likeEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace db
