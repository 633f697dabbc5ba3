#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class TDemoDM;
namespace db {
class Database;
}

// Backups of books kept on a server: the server's own dump (pg_dump's custom format) of the
// program's schema, written to a temporary file beside its target, listed back by pg_restore
// (a dump it cannot read is no backup), and only then renamed over the target. A failure
// leaves the target as it was and throws a TUserError that says why.
namespace serverbackup {

// The backup file of a folder for a server's books.
QString backupFile(const QString &folder);
// Dumps the server's database of source into file.
void dump(db::Database &source, const QString &file);
// Who else is connected to the server's database (one line each: user, program, address);
// empty when nobody.
QStringList otherSessions(db::Database &d);
// Restores the dump file into the server's database of dm (the open data sets read again);
// refused while another program is connected to it (named in the message).
void restore(TDemoDM &dm, const QString &file);

} // namespace serverbackup
