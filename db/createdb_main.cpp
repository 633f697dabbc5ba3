// Creates the empty program database: heqi_createdb [FILE]
// Without FILE it writes vyqDemo.mdb into the office folder the program uses: beside this
// tool, or for an installed program the user's data folder. The key and the first operator's
// password come from the settings (environment), never from the command line.
#include "core/office_folder.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(programName());
    const QStringList args = app.arguments();
    QString path;
    if (args.size() > 1) {
        path = args.at(1);
    } else {
        const TOfficeFolder folder =
            officeFolderFor(QCoreApplication::applicationFilePath(), db::databaseFileName());
        QDir().mkpath(folder.office);
        path = db::databasePath(folder.office);
    }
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
