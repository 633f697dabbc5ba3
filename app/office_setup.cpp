/*
 * Makes an office data folder ready. It creates the folder, copies in each shipped .rmf report
 * template it lacks, and creates the database when the books are local and no database file exists
 * yet.
 */
#include "app/office_setup.h"

#include "core/TUi.h"
#include "core/office_folder.h"
#include "db/create_database.h"
#include "db/db_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void copyMissingTemplates(const QString &shipped, const QString &office)
{
    const QDir from(QDir(shipped).filePath(QStringLiteral("report")));
    const QDir to(QDir(office).filePath(QStringLiteral("report")));
    const QStringList templates =
        from.entryList({QStringLiteral("*.rmf")}, QDir::Files | QDir::Readable, QDir::Name);
    if (templates.isEmpty())
        return;
    if (!QDir().mkpath(to.path()))
        throw TUserError(QStringLiteral("无法创建单据模版文件夹：%1\n请检查磁盘空间和文件夹权限。")
                             .arg(QDir::toNativeSeparators(to.path())));
    for (const QString &name : templates) {
        const QString target = to.filePath(name);
        // An existing template is kept, so an office's edited copy is never overwritten.
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(from.filePath(name), target))
            throw TUserError(QStringLiteral("无法复制单据模版到：%1\n请检查磁盘空间和文件夹权限。")
                                 .arg(QDir::toNativeSeparators(target)));
        // The shipped file may be read-only; the office's copy is theirs to edit.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
}

} // namespace

bool prepareOfficeFolder(const TOfficeFolder &folder, bool booksOnServer)
{
    // A folder beside the program (userFolder false) is used as it stands: nothing is created or
    // copied.
    if (!folder.userFolder)
        return false;
    if (folder.office.isEmpty())
        throw TUserError(QStringLiteral("找不到当前用户的数据文件夹（没有设置用户主目录）。"));
    if (!QDir().mkpath(folder.office))
        throw TUserError(QStringLiteral("无法创建数据文件夹：%1\n请检查磁盘空间和文件夹权限。")
                             .arg(QDir::toNativeSeparators(folder.office)));
    copyMissingTemplates(folder.shipped, folder.office);
    // Books on a server need no local database file, so setup stops after the templates.
    if (booksOnServer)
        return false;
    const QString database = db::databasePath(folder.office);
    if (QFileInfo::exists(database))
        return false;
    // Reached only when a new database is made, which the true result reports as a first start.
    db::createDatabase(database, db::databasePassword(), db::initialOperatorPassword());
    return true;
}
