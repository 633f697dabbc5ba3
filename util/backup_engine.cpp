#include "util/backup_engine.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/online_backup.h"
#include "db/schema_upgrade.h"
#include "util/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>

namespace backup {

namespace {

// Pages per backup step: small enough for a smooth progress bar, large enough to be quick.
constexpr int kPagesPerStep = 512;
// A temporary file older than this was left by a copy that never finished (killed, power cut).
constexpr int kStaleSeconds = 600;

const QString kPartSuffix = QStringLiteral(".part");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The temporary file of a copy into target: beside it, so the final rename stays on one disk.
QString partFileFor(const QString &target)
{
    return QStringLiteral("%1.%2%3")
        .arg(target)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(kPartSuffix);
}

void removeWithJournal(const QString &file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
}

// Removes what copies that never finished left in folder.
void removeStaleParts(const QString &folder)
{
    const QFileInfoList leftovers = QDir(folder).entryInfoList(
        {QStringLiteral("vyqDemo*.part"), QStringLiteral("vyqDemo*.part-journal")}, QDir::Files);
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-kStaleSeconds);
    for (const QFileInfo &f : leftovers)
        if (f.lastModified() < limit)
            QFile::remove(f.absoluteFilePath());
}

// Deletes a temporary file (and its journal) on the way out unless it was renamed into place.
class PartFile {
public:
    explicit PartFile(QString path) : m_path(std::move(path)) {}
    ~PartFile()
    {
        if (!m_kept)
            removeWithJournal(m_path);
    }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;
    const QString &path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A copy of pages is the file's own; a server's books are backed up on the server.
void requireFile(db::Database &d)
{
    if (d.engine() == db::Engine::Server)
        throw TUserError(
            QStringLiteral("账目保存在数据库服务器上，本程序的备份和恢复只用于本机数据库。"
                           "服务器上的数据请由管理员用 pg_dump 备份。"));
}

// Copies source into the new file part and returns the row counts of source, read in the same
// snapshot the pages were copied from.
TableCounts copyInto(db::Database &source, const QString &part, const Progress &progress)
{
    requireFile(source);
    if (QFileInfo::exists(part))
        throw TUserError(QStringLiteral("临时文件 %1 已存在").arg(native(part)));
    try {
        // Opened like the program opens its database: the same key and cipher settings. Without
        // them SQLCipher still reports success, and writes an unreadable or even plain copy.
        db::Database destination(part, db::databasePassword(), db::Database::OpenMode::Create);
        destination.execScript(QStringLiteral("PRAGMA synchronous=FULL"));
        db::ReadSnapshot snapshot(source);
        db::OnlineBackup copy(source, destination);
        bool done = false;
        while (!done) {
            done = copy.step(kPagesPerStep);
            if (progress)
                progress(copy.pageCount() - copy.remaining(), copy.pageCount());
        }
        return tableCounts(source);
    } catch (const db::DbError &e) {
        throw TUserError(QStringLiteral("复制数据库失败：%1").arg(e.message()));
    }
}

void checkIntegrity(db::Database &d)
{
    db::Statement st(d, QStringLiteral("PRAGMA integrity_check"));
    QStringList lines;
    while (st.next() && lines.size() < 3)
        lines << st.value(0).toString();
    if (lines != QStringList{QStringLiteral("ok")})
        throw TUserError(QStringLiteral("完整性检查未通过：%1").arg(lines.join(QLatin1Char(' '))));
}

std::unique_ptr<db::Database> openChecked(const QString &file)
{
    try {
        auto d = std::make_unique<db::Database>(file, db::databasePassword());
        checkIntegrity(*d);
        return d;
    } catch (const db::DbError &e) {
        throw TUserError(
            QStringLiteral("%1 不能用本程序的密码打开：%2").arg(native(file), e.message()));
    }
}

// Nobody else may be inside the database while it is swapped (another program's connection
// would go on writing into the replaced file).
void requireSoleUser(db::Database &d)
{
    try {
        d.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
        d.execScript(QStringLiteral("ROLLBACK"));
    } catch (const db::DbError &e) {
        throw TUserError(
            QStringLiteral("数据库正被其它程序使用，请先退出其它程序（%1）").arg(e.message()));
    }
}

int userVersion(db::Database &d)
{
    return d.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

} // namespace

QString defaultFolder(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("backup"));
}

QString backupFile(const QString &folder)
{
    return QDir(folder).filePath(db::databaseFileName());
}

QString resolveFolder(const QString &text, const QString &programDir)
{
    return QDir::cleanPath(QDir(programDir).absoluteFilePath(QDir::fromNativeSeparators(text)));
}

FolderState prepareFolder(const QString &folder, const QString &programDir)
{
    QFileInfo info(folder);
    if (!info.exists())
        QDir().mkdir(folder); // one level, like the folder chooser's "新建文件夹"
    info.refresh();
    if (!info.isDir())
        return FolderState::Missing;
    if (info.canonicalFilePath() == QFileInfo(programDir).canonicalFilePath())
        return FolderState::ProgramFolder;
    return FolderState::Ok;
}

bool isWritableFolder(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("vyqDemo-probe-XXXXXX")));
    return probe.open();
}

TableCounts tableCounts(db::Database &db)
{
    QStringList names;
    db::Statement st(db, QStringLiteral("select name from sqlite_master where type='table'"));
    while (st.next())
        names << st.value(0).toString();
    TableCounts counts;
    for (const QString &name : names)
        counts.insert(
            name,
            db.scalar(QStringLiteral("select count(*) from %1").arg(quoted(name))).toLongLong());
    return counts;
}

void verifyDatabaseFile(const QString &file, const TableCounts &expected)
{
    std::unique_ptr<db::Database> d = openChecked(file);
    TableCounts found;
    try {
        found = tableCounts(*d);
    } catch (const db::DbError &e) {
        throw TUserError(QStringLiteral("%1 不能读取：%2").arg(native(file), e.message()));
    }
    if (found.keys() != expected.keys())
        throw TUserError(QStringLiteral("%1 中的表与数据库不同").arg(native(file)));
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (found.value(it.key()) != it.value())
            throw TUserError(QStringLiteral("%1 中表 %2 的行数不符（应为 %3，实为 %4）")
                                 .arg(native(file), it.key())
                                 .arg(it.value())
                                 .arg(found.value(it.key())));
}

void copyDatabase(db::Database &source, const QString &file, const Progress &progress)
{
    const QString folder = QFileInfo(file).absolutePath();
    removeStaleParts(folder);
    PartFile part(partFileFor(file));
    const TableCounts counts = copyInto(source, part.path(), progress);
    verifyDatabaseFile(part.path(), counts);
    replaceFile(part.path(), file);
    part.keep();
}

QString generationFile(const QString &folder, const QDateTime &at)
{
    return QDir(folder).filePath(
        QStringLiteral("vyqDemo_%1.mdb").arg(at.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
}

QStringList generations(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^vyqDemo_\\d{8}_\\d{6}\\.mdb$"));
    QStringList found;
    // Named by date and time, so the name order is the age order.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("vyqDemo_*.mdb")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        if (name.match(f).hasMatch())
            found << QDir(folder).filePath(f);
    return found;
}

QStringList expiredGenerations(const QStringList &generations, int keepDays, int keepNewest)
{
    QStringList expired;
    QSet<QString> days;
    for (qsizetype i = generations.size() - 1; i >= 0; --i) {
        // vyqDemo_yyyyMMdd_HHmmss.mdb: the day is the first part after the prefix.
        const QString day = QFileInfo(generations.at(i)).fileName().mid(8, 8);
        const bool newestOfDay = !days.contains(day) && days.size() < keepDays;
        if (newestOfDay)
            days.insert(day);
        if (!newestOfDay && generations.size() - i > keepNewest)
            expired.prepend(generations.at(i));
    }
    return expired;
}

QString autoBackup(db::Database &source, const QString &folder, const QDateTime &now,
                   const Progress &progress)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw TUserError(QStringLiteral("不能创建文件夹 %1").arg(native(folder)));
    const QString file = generationFile(folder, now);
    copyDatabase(source, file, progress);
    for (const QString &old : expiredGenerations(generations(folder)))
        QFile::remove(old);
    return file;
}

QString keptCopyFile(const QString &programDir, const QDateTime &at)
{
    return QDir(programDir)
        .filePath(QStringLiteral("vyqDemo_恢复前_%1.mdb")
                      .arg(at.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
}

QString restoreDatabase(TDemoDM &dm, const QString &chosenFile, const QDateTime &now,
                        const Progress &progress)
{
    const QString database = db::databasePath(dm.programDir());
    const QFileInfo chosen(chosenFile);
    if (!chosen.isFile())
        throw TUserError(QStringLiteral("%1 不存在").arg(native(chosenFile)));
    if (chosen.canonicalFilePath() == QFileInfo(database).canonicalFilePath())
        throw TUserError(QStringLiteral("不能用数据库文件本身恢复"));
    db::Database &current = dm.db();
    requireFile(current);
    if (current.inTransaction())
        throw TUserError(QStringLiteral("数据库正在写入，请稍后再恢复"));

    requireSoleUser(current);
    // The backup must be sound and of this program's making before anything is touched.
    removeStaleParts(dm.programDir());
    PartFile part(partFileFor(database));
    {
        std::unique_ptr<db::Database> backup = openChecked(chosenFile);
        // A backup made by an earlier version is brought up to date once copied; one made
        // by a newer version is refused.
        const int version = userVersion(*backup);
        if (version < 1 || version > std::max(db::kSchemaVersion, userVersion(current)))
            throw TUserError(QStringLiteral("%1 的数据库版本与本程序不同").arg(native(chosenFile)));
        const TableCounts wanted = tableCounts(current);
        const TableCounts offered = tableCounts(*backup);
        for (auto it = wanted.begin(); it != wanted.end(); ++it)
            if (!offered.contains(it.key()))
                throw TUserError(QStringLiteral("%1 缺少表 %2，不是本程序的数据库")
                                     .arg(native(chosenFile), it.key()));
        const TableCounts counts = copyInto(*backup, part.path(), progress);
        backup.reset();
        if (version < db::kSchemaVersion) {
            db::Database copy(part.path(), db::databasePassword());
            db::upgradeSchema(copy);
        }
        verifyDatabaseFile(part.path(), counts);
    }

    // What is replaced is kept, verified, beside the database.
    const QString kept = keptCopyFile(dm.programDir(), now);
    copyDatabase(current, kept, progress);

    requireSoleUser(current);
    dm.reconnect([&] {
        // A journal left beside the database would be played into the restored file.
        for (const char *suffix : {"-journal", "-wal"})
            if (QFileInfo::exists(database + QLatin1String(suffix)))
                throw TUserError(
                    QStringLiteral("%1 旁有未完成的日志文件，未恢复").arg(native(database)));
        replaceFile(part.path(), database);
        part.keep();
    });
    return kept;
}

} // namespace backup
