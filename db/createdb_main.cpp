// Creates the empty program database: heqi_createdb [FILE]
// Without FILE it writes vyqDemo.mdb beside this tool. The key and the first operator's
// password come from the settings (environment), never from the command line.
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1)
                                         : db::databasePath(QCoreApplication::applicationDirPath());
    QTextStream err(stderr);
    try {
        db::createDatabase(path, db::databasePassword(), db::initialOperatorPassword());
    } catch (const db::DbError &e) {
        err << "heqi_createdb: " << e.message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "created " << path << Qt::endl;
    return 0;
}
