/*
 * Backs up and restores the current schema of a server database by running the PostgreSQL client
 * tools pg_dump and pg_restore as child processes. runTool is the one way to the tools: it hands
 * them the password through the environment and returns an empty string when the tool succeeded,
 * otherwise a message. dump writes to a randomly suffixed part file beside the target, checks it
 * by listing it, and only then moves it onto the target. restore refuses while other clients are
 * connected, drops the schema entry from the dump's listing and restores the rest in one
 * transaction before the data sets reconnect.
 */
#include "util/server_backup.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace serverbackup {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Runs one of the server's tools against the database of d; its error text when it fails.
QString runTool(db::Database &d, const QString &program, const QStringList &args,
                QByteArray *output = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty password adds nothing, and the tools see only the inherited environment.
    const QString password = d.serverPassword();
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password); // the child's environment only
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A program that cannot start within 30 seconds, for example one not on the PATH, gives the
    // not-found message instead of the tool's error text.
    if (!p.waitForStarted(30000))
        return QStringLiteral("找不到 %1（请安装 postgresql-client-15）").arg(program);
    // -1 waits without a time limit, on the calling thread.
    p.waitForFinished(-1);
    // Standard output is read only once the tool has ended, and only when the caller asked for it.
    if (output)
        *output = p.readAllStandardOutput();
    // Both a crash and a non-zero exit code count as failure; simplified() folds the error text
    // onto one line.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()).simplified();
    return {};
}

// dump and its data check both use this schema name, so they always agree on which schema is
// meant.
QString currentSchema(db::Database &d)
{
    return d.scalar(QStringLiteral("select current_schema()")).toString();
}

} // namespace

QString backupFile(const QString &folder)
{
    // The name is fixed, so each server backup into the same folder replaces the previous one.
    return QDir(folder).filePath(QStringLiteral("heqi_server.dump"));
}

void dump(db::Database &source, const QString &file)
{
    if (source.engine() != db::Engine::Server)
        throw TUserError(QStringLiteral("不是服务器上的数据库"));
    if (source.inTransaction())
        throw TUserError(QStringLiteral("数据库正在写入，请稍后再备份"));
    // The part name is the target plus eight zero-padded hex digits, e.g. 0x00ab12cd gives
    // "heqi_server.dump.00ab12cd.part", in the same folder as the target.
    const QString part =
        file + QStringLiteral(".%1.part")
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString schema = currentSchema(source);
    QString failure =
        runTool(source, QStringLiteral("pg_dump"),
                {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                 QStringLiteral("--schema=") + schema, QStringLiteral("--file=") + part,
                 QStringLiteral("--dbname=") + source.path()});
    QByteArray listing;
    // Each later step runs only while failure is still empty, so the first error is the one
    // reported.
    if (failure.isEmpty())
        failure = runTool(source, QStringLiteral("pg_restore"), {QStringLiteral("--list"), part},
                          &listing);
    // The dump must hold the receipts' rows (a listing that lacks them is no backup).
    if (failure.isEmpty() &&
        !listing.toLower().contains("table data " + schema.toUtf8() + " p_orderd"))
        failure = QStringLiteral("备份文件中没有单据数据");
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    if (failure.isEmpty() && QFile::exists(file) && !QFile::remove(file))
        failure = QStringLiteral("不能替换 %1").arg(native(file));
    if (failure.isEmpty() && !QFile::rename(part, file))
        failure = QStringLiteral("不能写入 %1").arg(native(file));
    if (!failure.isEmpty()) {
        // On every failure the part file is deleted, so no part files pile up in the folder.
        QFile::remove(part);
        throw TUserError(QStringLiteral("服务器数据备份失败：%1").arg(failure));
    }
}

QStringList otherSessions(db::Database &d)
{
    QStringList out;
    // The query leaves out this program's own connection and every backend that is not a client,
    // such as background workers.
    db::Statement st(
        d, QStringLiteral("select usename, application_name, client_addr::text as addr from "
                          "pg_stat_activity where datname = current_database() and pid <> "
                          "pg_backend_pid() and backend_type = 'client backend'"));
    while (st.next()) {
        // An empty address is shown as this machine, an empty program name as an unknown program.
        const QString addr = st.text(QStringLiteral("addr"));
        out << QStringLiteral("%1（%2，%3）")
                   .arg(st.text(QStringLiteral("usename")),
                        st.text(QStringLiteral("application_name")).isEmpty()
                            ? QStringLiteral("未知程序")
                            : st.text(QStringLiteral("application_name")),
                        addr.isEmpty() ? QStringLiteral("本机") : addr);
    }
    return out;
}

void restore(TDemoDM &dm, const QString &file)
{
    db::Database &current = dm.db();
    if (current.engine() != db::Engine::Server)
        throw TUserError(QStringLiteral("不是服务器上的数据库"));
    if (!QFileInfo(file).isFile())
        throw TUserError(QStringLiteral("%1 不存在").arg(native(file)));
    if (current.inTransaction())
        throw TUserError(QStringLiteral("数据库正在写入，请稍后再恢复"));
    // Other sessions are refused because the restore drops and recreates the objects they may be
    // using.
    const QStringList others = otherSessions(current);
    if (!others.isEmpty())
        throw TUserError(QStringLiteral("还有其他程序连接着服务器上的数据库，不能恢复。"
                                        "请先让它们退出：\n") +
                         others.join(u'\n'));
    QByteArray listing;
    // This first listing both proves the file is an archive pg_restore can read and gives the
    // table of contents to filter.
    QString failure =
        runTool(current, QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &listing);
    if (!failure.isEmpty())
        throw TUserError(
            QStringLiteral("%1 不是服务器数据的备份文件：%2").arg(native(file), failure));
    // Everything of the dump but its schema itself: the schema stays (it holds more than the
    // program's tables, citext for one), its contents are replaced.
    QTemporaryFile list;
    if (!list.open())
        throw TUserError(QStringLiteral("不能建立临时文件"));
    // Matches table-of-contents lines of the form "<id>; <n> <n> SCHEMA ...".
    static const QRegularExpression schemaEntry(QStringLiteral("^\\d+; \\d+ \\d+ SCHEMA "));
    // Every other line, comment lines included, is copied unchanged into the list file.
    for (const QByteArray &line : listing.split('\n'))
        if (!schemaEntry.match(QString::fromUtf8(line)).hasMatch())
            list.write(line + '\n');
    // Flushed so that the child process reads the whole list; the temporary file exists until list
    // goes out of scope.
    list.flush();
    // One transaction: a restore that fails leaves the books as they were.
    failure =
        runTool(current, QStringLiteral("pg_restore"),
                {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                 QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                 QStringLiteral("--exit-on-error"), QStringLiteral("--use-list=") + list.fileName(),
                 QStringLiteral("--dbname=") + current.path(), file});
    if (!failure.isEmpty())
        throw TUserError(QStringLiteral("服务器数据恢复失败，数据没有改动：%1").arg(failure));
    // Reconnects with an empty callback so the open data sets read the restored rows.
    dm.reconnect([] {});
}

} // namespace serverbackup
