#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class TDemoDM;
namespace db {
class Database;
}

// Backups of the database that can be trusted: each copy is taken from a consistent state of
// the open database (SQLite's online backup, no need to close the connection), written to a
// temporary file beside its target, checked, and only then renamed over the target. A failure
// anywhere leaves the target as it was and throws a TUserError whose text says why.
namespace backup {

// The folder "backup" beside the program.
QString defaultFolder(const QString &programDir);
// The backup file of a folder (vyqDemo.mdb in it).
QString backupFile(const QString &folder);
// The folder a text names; a relative text is taken beside the program.
QString resolveFolder(const QString &text, const QString &programDir);

enum class FolderState { Ok, Missing, ProgramFolder };
// Makes a backup folder ready: creates it when missing (one level), then refuses a folder that
// still does not exist and the program's own folder (the copy would be the database itself).
FolderState prepareFolder(const QString &folder, const QString &programDir);
// True when a file can be created in folder.
bool isWritableFolder(const QString &folder);

// Called while copying: pages done of total.
using Progress = std::function<void(int done, int total)>;

// Row counts of every table, by table name.
using TableCounts = QMap<QString, qint64>;
TableCounts tableCounts(db::Database &db);

// Checks a database file: it opens with the program's key, passes SQLite's integrity check and
// holds exactly the tables of expected with the same row counts.
void verifyDatabaseFile(const QString &file, const TableCounts &expected);

// Copies the open database source into file (verified; replaces an older file of that name
// only after the copy is verified). Refused while source is inside a transaction.
void copyDatabase(db::Database &source, const QString &file, const Progress &progress = {});

// Automatic backups ("generations"): vyqDemo_yyyyMMdd_HHmmss.mdb in folder, newest last.
QString generationFile(const QString &folder, const QDateTime &at);
QStringList generations(const QString &folder);
// Of generations (paths, newest last), those that go: every one but the newest of each of
// the last keepDays days that have one, and the keepNewest newest overall. So restarts after a
// mistake cannot push out the copies from before it, and no day in the window loses its only
// copy.
QStringList expiredGenerations(const QStringList &generations, int keepDays = 7,
                               int keepNewest = 3);
// Writes the generation of now into folder (creating the folder) and removes the expired
// generations. Returns the file written.
QString autoBackup(db::Database &source, const QString &folder, const QDateTime &now,
                   const Progress &progress = {});

// The copy of the current database kept beside it by a restore.
QString keptCopyFile(const QString &programDir, const QDateTime &at);

// Replaces the program's database with the backup file chosen: checks the backup, copies it
// into a temporary file beside the database and checks that, keeps a verified copy of the
// current database beside it (keptCopyFile), then closes the connection, renames the copy over
// the database and reopens it (the open data sets read again). Returns the kept copy's path.
// Until the rename the database is untouched; the rename itself is atomic.
QString restoreDatabase(TDemoDM &dm, const QString &chosenFile, const QDateTime &now,
                        const Progress &progress = {});

} // namespace backup
