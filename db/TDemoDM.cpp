/*
 * Owns the one connection: either a server database whose schema version has been checked, or the
 * encrypted file beside the program. It also owns the query models that read through that
 * connection. Each model gets a getter that calls db(), so a query reaches whatever connection is
 * open at that moment and throws while none is. The change feed gets the raw pointer instead,
 * which is null while closed. reconnect() brackets a closed interval and then reruns the active
 * models.
 */
#include "db/TDemoDM.h"

#include "db/db_config.h"
#include "db/db_errors.h"
#include "db/schema_upgrade.h"

#include <QFileInfo>

TDemoDM::TDemoDM(const QString &programDir, QObject *parent)
    : QObject(parent), m_programDir(programDir)
{
    auto getter = [this]() -> db::Database & { return db(); };
    P_OrderDADS = new TQueryModel(getter, this);
    ADOQuery2 = new TQueryModel(getter, this);
    ADOQuery1 = new TQueryModel(getter, this);
    qsp = new TQueryModel(getter, this);
    qzg = new TQueryModel(getter, this);
    qxm = new TQueryModel(getter, this);
    qlshz = new TQueryModel(getter, this);
    qkdst = new TQueryModel(getter, this);
    changes = new TChangeFeed([this] { return m_db.get(); }, this);
}

TDemoDM::~TDemoDM() = default;

void TDemoDM::setServer(const QString &conninfo, const QString &password)
{
    // Trimmed, so a text of only blanks counts as empty, and onServer() then means the file beside
    // the program.
    m_server = conninfo.trimmed();
    m_password = password;
}

namespace {

// The server's database, checked to be this program's, of a version it can use.
std::unique_ptr<db::Database> connectChecked(const QString &conninfo, const QString &password)
{
    const QString problem = db::serverTextProblem(conninfo);
    if (!problem.isEmpty())
        throw db::DbError(problem, 0, QString(), QStringLiteral("08001"));
    auto d = db::Database::connectServer(conninfo, password);
    const int version = d->schemaVersion();
    // Version 0 means there are no receipt tables, and any version above kSchemaVersion is
    // refused. Every version in between is returned as it is.
    if (version == 0)
        throw db::DbError(
            QStringLiteral("服务器上的这个数据库不是本程序的数据库（没有收据数据表）。"
                           "请检查数据库名称，或先用 heqi_createdb --server "
                           "建立收据数据库。"),
            0, QString(), QStringLiteral("HQ001"));
    if (version > db::kSchemaVersion)
        throw db::DbError(QStringLiteral("服务器上的数据库由更新版本的程序建立，"
                                         "本程序不能使用它。请先升级本程序。"),
                          0, QString(), QStringLiteral("HQ002"));
    return d;
}

} // namespace

QString TDemoDM::checkServer(const QString &conninfo, const QString &password)
{
    try {
        // Only the checks matter here; the returned connection is dropped again at once.
        connectChecked(conninfo, password);
    } catch (const db::DbError &e) {
        return e.message();
    }
    return {};
}

void TDemoDM::openServer()
{
    try {
        m_db = connectChecked(m_server, m_password);
    } catch (const db::DbError &e) {
        m_openFailure = e.message();
        throw;
    }
}

void TDemoDM::open()
{
    close();
    m_openFailure.clear();
    if (onServer()) {
        openServer();
        try {
            changes->start();
        } catch (const db::DbError &) {
            // Without the others' word the lists still show what a reopen reads.
        }
        return;
    }
    const QString path = db::databasePath(m_programDir);
    const auto fail = [this, &path](int code, const QString &sqliteText) {
        m_openFailure = db::openFailureText(code, sqliteText, path);
        throw db::DbError(m_openFailure, code, sqliteText);
    };
    // sqlite would create a missing file; the program must find the delivered one instead.
    if (!QFileInfo(path).isFile())
        fail(db::kFileMissing, QString());
    std::unique_ptr<db::Database> d;
    try {
        d = std::make_unique<db::Database>(path, db::databasePassword());
        // An empty file opens as an empty database; it is not ours, and must not be written to.
        if (d->tableCount() == 0)
            fail(db::kNoTables, QString());
    } catch (const db::DbError &e) {
        // A failure text that is already set means fail() threw inside this try (the no-tables
        // case). That error is passed on unchanged instead of being rebuilt from its code and
        // sqlite text.
        if (!m_openFailure.isEmpty())
            throw;
        fail(e.code(), e.sqliteText());
    }
    // m_db is set only after the table check passes, so a failed open leaves isOpen() false.
    m_db = std::move(d);
}

void TDemoDM::close()
{
    changes->stop();
    m_db.reset();
}

db::Database &TDemoDM::db()
{
    if (!m_db)
        throw db::DbError(QStringLiteral("The database is not open"));
    return *m_db;
}

void TDemoDM::reconnect(const std::function<void()> &whileClosed)
{
    close();
    std::exception_ptr failure;
    try {
        whileClosed();
    } catch (...) {
        failure = std::current_exception();
    }
    // If open() itself throws, that error propagates and no model is reopened.
    open();
    // Only direct child models are searched, such as those the constructor made. Inactive ones
    // stay closed.
    for (TQueryModel *m : findChildren<TQueryModel *>(Qt::FindDirectChildrenOnly))
        if (m->isActive())
            m->reopen();
    if (failure)
        std::rethrow_exception(failure);
}
