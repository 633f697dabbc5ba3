/*
 * Creates the program's books, either as a new encrypted file or in an empty server database, with
 * the same seed rows in one transaction. The file variant removes the file on any failure. The
 * server variant refuses a database that already has tables and commits only after the script, the
 * version and the seed all succeeded.
 */
#include "db/create_database.h"

#include "db/database.h"
#include "db/password_hash.h"
#include "db/schema_sql.h"
#include "db/schema_upgrade.h"

#include <QFile>

namespace db {

namespace {

// The rows a new database starts with; the same statements on both engines.
void seed(Database &d, const QString &operatorPassword)
{
    struct Tier {
        const char *name;
        double qs, js, dj;
    };
    const Tier tiers[] = {
        {"第一档", 0, 180, 0.52}, {"第二档", 180, 280, 0.05}, {"第三档", 280, 0, 0.3}};
    // One prepared statement serves all three rows, and reset() after each exec lets the next tier
    // be bound anew.
    Statement tier(d, QStringLiteral("insert into csszb(nr,qs,js,dj) values(:nr,:qs,:js,:dj)"));
    for (const Tier &x : tiers) {
        tier.bind(QStringLiteral("nr"), QString::fromUtf8(x.name))
            .bind(QStringLiteral("qs"), x.qs)
            .bind(QStringLiteral("js"), x.js)
            .bind(QStringLiteral("dj"), x.dj);
        tier.exec();
        tier.reset();
    }
    d.exec(QStringLiteral("insert into sjxhb(lbmc,sjxh) values(:lbmc,0)"),
           {{QStringLiteral("lbmc"), QStringLiteral("销售单")}});
    d.exec(QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values(:zgxm,:py,:mm,:bz)"),
           {{QStringLiteral("zgxm"), QStringLiteral("管理员")},
            {QStringLiteral("py"), QStringLiteral("001")},
            {QStringLiteral("mm"), hashPassword(operatorPassword)},
            {QStringLiteral("bz"), QStringLiteral("主管")}});
}

} // namespace

void createDatabase(const QString &path, const QString &key, const QString &operatorPassword)
{
    // This check must come first because the catch below removes path. Without it, a failed create
    // over an existing file would delete that file.
    if (QFile::exists(path))
        throw DbError(QStringLiteral("%1 already exists").arg(path));
    try {
        Database d(path, key, Database::OpenMode::Create);
        Transaction t(d);
        d.execScript(QString::fromUtf8(kSchemaSql));
        seed(d, operatorPassword);
        t.commit();
    } catch (...) {
        QFile::remove(path); // never leave a half-made database that the program would open
        throw;
    }
}

void createServerDatabase(Database &server, const QString &operatorPassword)
{
    Transaction t(server);
    if (server.tableCount() != 0)
        throw DbError(QStringLiteral("服务器上的这个数据库已经有数据表，不能在其中新建收据数据库。"
                                     "请使用一个新建的空数据库。"));
    server.execScript(QString::fromUtf8(kServerSchemaSql));
    server.setSchemaVersion(kSchemaVersion);
    seed(server, operatorPassword);
    t.commit();
}

} // namespace db
