/*
 * Turns SQLite result codes into Chinese messages a clerk can act on: writeFailureText() for
 * writes the disk refused, openFailureText() for a database file that would not open. Both end
 * with SQLite's own text in full-width brackets, or with nothing when that text is empty.
 */
#include "db/db_errors.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace db {

namespace {

QString bracketed(const QString &sqliteText)
{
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
    // Masking with 0xff reduces an extended result code to its primary code, so an extended I/O
    // error still lands on SQLITE_IOERR.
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
        // Any code outside these five gives an empty text, so the caller can fall back to its own
        // message.
        return QString();
    }
    // Built in order: cause, what was lost, remedy, how to go on; the defaults above apply when
    // notDone or again is empty.
    return cause + QStringLiteral("，") + lost + QStringLiteral("。") + remedy + retry +
           QStringLiteral("。") + bracketed(sqliteText);
}

QString openFailureText(int code, const QString &sqliteText, const QString &path)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    // A missing path, or one that is not a regular file, is reported before the code is looked at.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("找不到数据库文件 %1。").arg(shown);
    QString cause;
    switch (code & 0xff) {
    case SQLITE_NOTADB: {
        QFile f(path);
        // Compares the first 16 bytes with the header every unencrypted SQLite file begins with. A
        // match means the file has no encryption at all; otherwise the key is wrong or the file is
        // foreign.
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
    // Every cause holds %1, which is filled with the absolute path.
    return cause.arg(shown) + bracketed(sqliteText);
}

} // namespace db
