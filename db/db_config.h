#pragma once

#include <QString>

namespace db {

// The database file beside the program; its name is fixed.
QString databaseFileName();
QString databasePath(const QString &programDir);

// The database key: environment variable HEQI_DB_PASSWORD, else the shipped default.
// Never logged, shown or written anywhere by the program.
QString databasePassword();

// The one-character password every new operator starts with (the login hint names it):
// environment variable HEQI_INITIAL_PASSWORD, else "1".
QString initialOperatorPassword();

} // namespace db
