// The embedded engine: one SQLCipher file, through SQLite's C API.
#include "db/db_errors.h"
#include "db/engine.h"
#include "db/online_backup.h"
#include "db/pinyin_order.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace db::engine {

// A statement the connection could not run; a write the disk refused is told in words a
// clerk can act on.
static DbError statementError(int rc, const QString &sqliteText)
{
    // writeFailureText answers only for a full disk, a read-only file, an uncreatable journal, a
    // refused permission or an I/O error; for any other code it returns an empty string, and the
    // error then carries SQLite's own text as its message.
    const QString clerk = writeFailureText(rc, sqliteText);
    return clerk.isEmpty() ? DbError(sqliteText, rc) : DbError(clerk, rc, sqliteText);
}

namespace {

// sqlite3_errmsg reports the connection's most recent failure, so this must be called straight
// after the failing call, before anything else runs on the same handle.
[[noreturn]] void raise(sqlite3 *db, int rc)
{
    throw statementError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
}

// The collation "pinyin" (ORDER BY bhmc collate pinyin): names in the order of their
// readings. The server engine defines a collation of the same name, so one SQL text serves.
void registerPinyinOrder(sqlite3 *db)
{
    // The unique_ptr still owns the comparer if registration fails and deletes it; only on success
    // does the destroy lambda take over, run when the collation is replaced or the connection
    // closes.
    auto order = std::make_unique<TPinyinOrder>();
    const int rc = sqlite3_create_collation_v2(
        db, "pinyin", SQLITE_UTF8, order.get(),
        [](void *o, int na, const void *a, int nb, const void *b) {
            // SQLite passes byte lengths and the texts need not end in a NUL, so each side is
            // viewed with its explicit size; the sign of the result gives the order.
            return static_cast<TPinyinOrder *>(o)->compare(
                std::string_view(static_cast<const char *>(a), size_t(na)),
                std::string_view(static_cast<const char *>(b), size_t(nb)));
        },
        [](void *o) { delete static_cast<TPinyinOrder *>(o); });
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
    order.release(); // the connection owns it now
}

class FileCursor final : public Cursor {
public:
    FileCursor(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // Only the first statement of the text is compiled; the tail pointer is not asked for. On
        // failure m_stmt stays null and the throw skips the destructor.
        const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            raise(db, rc);
    }
    // Finalizing a null statement does nothing, so a cursor whose statement never compiled is
    // still destroyed without harm.
    ~FileCursor() override { sqlite3_finalize(m_stmt); }

    void bind(const QString &name, const QVariant &value) override
    {
        // Callers name parameters without the colon: bind("id", 5) looks up ":id". An index of 0
        // means the text has no such parameter.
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
            // Bool binds as the integer 0 or 1, the same way the whole numbers do.
            rc = sqlite3_bind_int64(m_stmt, idx, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, idx, value.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // A QDate becomes midnight at the start of that day, so dates and date-times reach the
            // database in one text form, kDateTimeFormat. SQLITE_TRANSIENT makes SQLite copy the
            // text, because t dies at the end of this case.
            const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                    : value.toDateTime();
            const QByteArray t = dt.toString(QLatin1String(kDateTimeFormat)).toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // A null value of any type except QString binds SQL NULL; a null QString falls through
            // and binds as text.
            if (value.isNull() && value.typeId() != QMetaType::QString) {
                rc = sqlite3_bind_null(m_stmt, idx);
                break;
            }
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            raise(m_db, rc);
    }
    void clearBindings() override { sqlite3_clear_bindings(m_stmt); }
    bool step() override
    {
        // SQLITE_ROW means a row is ready to read, and SQLITE_DONE means the statement has
        // finished; any other code is thrown. To run the statement again, call reset() first.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            raise(m_db, rc);
        return false;
    }
    // This is the connection's count for its most recent INSERT, UPDATE or DELETE, not a count
    // kept for this statement alone.
    int changes() const override { return sqlite3_changes(m_db); }
    // Reset keeps the bound values; clearBindings() is the separate call that sets them all back
    // to NULL.
    void reset() override { sqlite3_reset(m_stmt); }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override
    {
        return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
    }
    ValueType columnType(int i) const override
    {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            return kIntegerValue;
        case SQLITE_FLOAT:
            return kFloatValue;
        case SQLITE_NULL:
            return kNullValue;
        default: // blobs read as text, as the data sets always showed them
            return kTextValue;
        }
    }
    qint64 columnInteger(int i) const override { return sqlite3_column_int64(m_stmt, i); }
    double columnDouble(int i) const override { return sqlite3_column_double(m_stmt, i); }
    std::string_view columnText(int i) const override
    {
        // The byte count is read after the text call, so it is the length of the UTF-8 form. A
        // NULL column yields an empty view. The view is valid only until the next step, reset or
        // finalize.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i)))
                 : std::string_view();
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class FileConnection final : public Connection {
public:
    FileConnection(const QString &path, const QString &key, bool create)
    {
        // A connection is only ever used by the thread that opened it (the program has no
        // other), so SQLite need not lock it around every call: each column read would
        // otherwise take and release a mutex.
        const int flags =
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
        // SQLite may hand back a handle even when the open fails; it is still closed, and its
        // message is read before that.
        int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            throw DbError(msg, rc);
        }
        // A database locked by another process is retried for up to 3000 ms before SQLITE_BUSY is
        // returned.
        sqlite3_busy_timeout(m_db, 3000);
        const QByteArray k = key.toUtf8();
        rc = sqlite3_key(m_db, k.constData(), k.size());
        if (rc == SQLITE_OK) {
            // The key is only tried by the first read: fail here, not in the middle of a
            // feature.
            char *err = nullptr;
            // With a wrong key this read fails, typically with SQLITE_NOTADB, the code
            // openFailureText reads as a wrong password or a file that is not an SQLCipher
            // database.
            rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
            sqlite3_free(err);
        }
        if (rc != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close(m_db);
            throw DbError(msg, rc);
        }
        // Lower cost for large deletes (archive); the rows are encrypted anyway.
        sqlite3_exec(m_db, "PRAGMA secure_delete=OFF; PRAGMA cache_size=-32768;", nullptr, nullptr,
                     nullptr);
        try {
            // The constructor has not finished, so the destructor will not run; the handle is
            // closed here before the error goes on.
            registerPinyinOrder(m_db);
        } catch (...) {
            sqlite3_close(m_db);
            throw;
        }
        // Every row that is inserted, updated or deleted in a rowid table calls rowChanged with
        // this object. The object therefore must not move, which holds because openFile puts it on
        // the heap.
        sqlite3_update_hook(m_db, &FileConnection::rowChanged, this);
    }
    // If statements are still open, the _v2 close waits until the last of them is finalized.
    ~FileConnection() override { sqlite3_close_v2(m_db); }

    Engine kind() const override { return Engine::File; }
    std::unique_ptr<Cursor> prepare(const QString &sql) override
    {
        return std::make_unique<FileCursor>(m_db, sql);
    }
    void execScript(const QString &sql) override
    {
        char *err = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            const QString msg =
                err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_free(err);
            throw statementError(rc, msg);
        }
    }
    qint64 lastInsertId() override { return sqlite3_last_insert_rowid(m_db); }
    bool inTransaction() const override { return sqlite3_get_autocommit(m_db) == 0; }
    // IMMEDIATE takes the write lock at BEGIN, so a rival writer makes this call wait, or fail
    // after the busy timeout, before any work is done.
    void begin() override { execScript(QStringLiteral("BEGIN IMMEDIATE")); }
    void commit() override { execScript(QStringLiteral("COMMIT")); }
    void rollback() noexcept override { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }
    ChangeMark changeMark(const QString &table, quint64 connectionId) override
    {
        ChangeMark m;
        m.connection = connectionId;
        // data_version changes when other connections commit to the file but not on this
        // connection's own writes; the per-table row count covers those. Marks differ if either
        // part changes.
        m.dataVersion = scalarInteger("PRAGMA data_version");
        // Names are lower-cased on both sides, so "Receipts" and "receipts" share one count; a
        // table never written reads 0.
        const auto it = m_rowChanges.find(table.toLower().toStdString());
        m.rowChanges = it == m_rowChanges.end() ? 0 : it->second;
        return m;
    }
    int schemaVersion() override { return int(scalarInteger("PRAGMA user_version")); }
    void setSchemaVersion(int version) override
    {
        execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    int tableCount() override
    {
        return int(scalarInteger("select count(*) from sqlite_master where type='table'"));
    }
    sqlite3 *fileHandle() const override { return m_db; }

private:
    qint64 scalarInteger(const char *sql)
    {
        FileCursor c(m_db, QString::fromUtf8(sql));
        // A query that returns no row gives 0.
        return c.step() ? c.columnInteger(0) : 0;
    }
    static void rowChanged(void *self, int, const char *, const char *table, long long)
    {
        auto *d = static_cast<FileConnection *>(self);
        // Nodes of an unordered_map stay in place when it rehashes, so the cached pointer remains
        // valid. A run of writes to one table then skips the lower-casing and the lookup.
        if (!d->m_lastCount || d->m_lastTable != table) {
            d->m_lastTable = table;
            d->m_lastCount = &d->m_rowChanges[QByteArray(table).toLower().toStdString()];
        }
        ++*d->m_lastCount;
    }

    sqlite3 *m_db = nullptr;
    // Rows changed per table (lower-case name); nodes stay put, so the last one is cached.
    std::unordered_map<std::string, quint64> m_rowChanges;
    std::string m_lastTable;
    quint64 *m_lastCount = nullptr;
};

} // namespace

// This throws DbError if the file cannot be opened, the key is wrong or the collation cannot be
// registered. Without create, a missing file is not made.
std::unique_ptr<Connection> openFile(const QString &path, const QString &key, bool create)
{
    return std::make_unique<FileConnection>(path, key, create);
}

} // namespace db::engine

// ------------------------------------------- the online backup (this engine's own)

namespace db {

using engine::statementError;

OnlineBackup::OnlineBackup(Database &source, Database &destination) : m_destination(destination)
{
    // This copies source's main database into destination's main database. If init fails, the
    // error is recorded on the destination handle, so its code and message are read from there.
    m_backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (!m_backup)
        throw statementError(sqlite3_errcode(destination.handle()),
                             QString::fromUtf8(sqlite3_errmsg(destination.handle())));
}

OnlineBackup::~OnlineBackup()
{
    sqlite3_backup_finish(m_backup);
}

bool OnlineBackup::step(int pages)
{
    // A negative page count copies everything that is left in one step. SQLITE_BUSY and
    // SQLITE_LOCKED are thrown like any other failure.
    const int rc = sqlite3_backup_step(m_backup, pages);
    if (rc == SQLITE_DONE)
        return true;
    if (rc == SQLITE_OK)
        return false;
    // The step's own code names the failure; the connection's message may be stale.
    throw DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

int OnlineBackup::pageCount() const
{
    // These two numbers are as of the most recent step(); with pageCount 1000 and remaining 250,
    // 75% has been copied.
    return sqlite3_backup_pagecount(m_backup);
}

int OnlineBackup::remaining() const
{
    return sqlite3_backup_remaining(m_backup);
}

ReadSnapshot::ReadSnapshot(Database &db) : m_db(db)
{
    // BEGIN inside an open transaction would fail, and the snapshot's rollback would end the
    // caller's work.
    if (db.inTransaction())
        throw DbError(QStringLiteral("A transaction is still open"));
    db.execScript(QStringLiteral("BEGIN"));
    try {
        // A deferred transaction takes its shared lock at the first read.
        db.scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (...) {
        // This is cleanup inside a failure: the raw call throws nothing, so the first error is the
        // one rethrown.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

ReadSnapshot::~ReadSnapshot()
{
    // The snapshot only read, so a rollback ends it with nothing to undo and releases the shared
    // lock.
    sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace db

// ------------------------------------------- this engine's failures in the clerk's words

namespace db {

const int kFileMissing = SQLITE_CANTOPEN;
// SQLITE_OK here is the code openFailureText reads as a file that opened but holds no tables.
const int kNoTables = SQLITE_OK;

namespace {

QString fileBracketed(const QString &sqliteText)
{
    // The text is wrapped in full-width brackets to match the Chinese sentence; an empty text adds
    // nothing.
    return sqliteText.isEmpty() ? QString()
                                : QStringLiteral("（") + sqliteText + QStringLiteral("）");
}

} // namespace

QString writeFailureText(int code, const QString &sqliteText, const QString &notDone,
                         const QString &again)
{
    const QString lost =
        notDone.isEmpty() ? QStringLiteral("本次操作没有完成，数据没有改动") : notDone;
    const QString retry = again.isEmpty() ? QStringLiteral("再试") : again;
    QString cause, remedy;
    // Extended codes reduce to their primary code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is
    // 10, which is SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
        cause = QStringLiteral("磁盘已满");
        remedy = QStringLiteral("请清理数据库所在的磁盘，腾出空间后");
        break;
    case SQLITE_READONLY:
        cause = QStringLiteral("数据库文件只读");
        remedy =
            QStringLiteral("请去掉数据库文件 vyqDemo.mdb 的只读属性（或请管理员给予写入权限）后");
        break;
    case SQLITE_CANTOPEN:
        // With the file open, this is the journal SQLite could not create beside it.
        cause = QStringLiteral("数据库所在的文件夹不可写");
        remedy = QStringLiteral("请让管理员给程序文件夹写入权限后");
        break;
    case SQLITE_PERM:
        cause = QStringLiteral("没有写入数据库文件的权限");
        remedy = QStringLiteral("请让管理员给数据库文件 vyqDemo.mdb 写入权限后");
        break;
    case SQLITE_IOERR:
        cause = QStringLiteral("读写数据库文件时出错（磁盘故障，或U盘、网络盘已断开）");
        remedy = QStringLiteral("请检查磁盘后");
        break;
    default:
        return QString();
    }
    // The sentence is the cause, then what was lost, then the remedy, then the retry word, then
    // SQLite's own text in brackets. For SQLITE_FULL with the default arguments, the remedy and
    // "再试" join into a single clause.
    return cause + QStringLiteral("，") + lost + QStringLiteral("。") + remedy + retry +
           QStringLiteral("。") + fileBracketed(sqliteText);
}

QString openFailureText(int code, const QString &sqliteText, const QString &path)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    // A missing path is reported first, whatever the code was.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("找不到数据库文件 %1。").arg(shown);
    QString cause;
    switch (code & 0xff) {
    case SQLITE_NOTADB: {
        QFile f(path);
        const bool plain =
            f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
        cause = plain ? QStringLiteral("数据库文件 %1 没有加密，不是本程序的数据库。")
                      : QStringLiteral("数据库密码不对，或者 %1 不是本程序的数据库。");
        break;
    }
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        cause = QStringLiteral("没有读写数据库文件 %1 的权限。");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        cause = QStringLiteral("数据库文件 %1 正被其他程序独占，请关闭该程序后再启动。");
        break;
    case SQLITE_CORRUPT:
        cause = QStringLiteral("数据库文件 %1 已损坏，请用备份恢复。");
        break;
    case SQLITE_OK:
        // Opened, but nothing of ours inside (an empty file, for one).
        cause = QStringLiteral("%1 不是本程序的数据库（里面没有数据表）。");
        break;
    default:
        cause = QStringLiteral("无法打开数据库文件 %1。");
        break;
    }
    // Every cause text holds %1, which is filled with the absolute path.
    return cause.arg(shown) + fileBracketed(sqliteText);
}

} // namespace db
