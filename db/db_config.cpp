/*
 * Supplies the fixed database file name and its path beside the program, plus the database key and
 * new operators' starting password, each read from an environment variable with a built-in
 * fallback.
 */
#include "db/db_config.h"

#include <QDir>
#include <QProcessEnvironment>

namespace db {

namespace {
QString envOr(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // An empty variable counts as unset.
    return value.isEmpty() ? fallback : value;
}
} // namespace

QString databaseFileName()
{
    return QStringLiteral("vyqDemo.mdb");
}

QString databasePath(const QString &programDir)
{
    return QDir(programDir).filePath(databaseFileName());
}

QString databasePassword()
{
    return envOr("HEQI_DB_PASSWORD", QStringLiteral("k7m2p9r4t6w1"));
}

QString initialOperatorPassword()
{
    return envOr("HEQI_INITIAL_PASSWORD", QStringLiteral("1"));
}

} // namespace db
