/*
 * Works out, for a running program file, where the office's books and INI file live and where the
 * shipped files are read from. Everything stays beside the program unless it looks like an
 * installed copy under bin.
 */
#include "core/office_folder.h"

#include "core/TGlobal.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString programName()
{
    return QStringLiteral("heqi-receipt");
}

TOfficeFolder officeFolderFor(const QString &programFile, const QString &databaseFile)
{
    const QFileInfo program(programFile);
    const QDir programDir = program.absoluteDir();
    const QString iniName = QFileInfo(TGlobal::iniPathFor(programFile)).fileName();
    TOfficeFolder f;
    f.office = f.shipped = programDir.absolutePath();
    const QString shared =
        QDir::cleanPath(programDir.filePath(QStringLiteral("../share/") + programName()));
    // All three tests must hold. For example, /usr/bin without the database file but with
    // /usr/share/heqi-receipt reads shipped files from that share folder and keeps the books in
    // AppDataLocation.
    if (!programDir.exists(databaseFile) && programDir.dirName() == QLatin1String("bin") &&
        QFileInfo(shared).isDir()) {
        f.shipped = shared;
        f.office = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        f.userFolder = true;
    }
    f.iniFile = QDir(f.office).filePath(iniName);
    return f;
}
