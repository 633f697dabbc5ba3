// Creates the empty program database:
//   heqi_createdb [FILE]
//   heqi_createdb --server "CONNECTION" [--from FILE]
// Without FILE it writes vyqDemo.mdb into the office folder the program uses: beside this
// tool, or for an installed program the user's data folder. With --server it creates the
// tables, the first rows and the first operator in an empty database on a PostgreSQL server
// (CONNECTION: a libpq connection text without a password; libpq finds the password in
// PGPASSWORD, ~/.pgpass or a service file); with --from it moves the books of a database
// file there instead. The key and the first operator's password come from the settings
// (environment), never from the command line.
#include "core/office_folder.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/move_books.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(programName());
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString server, from;
    const char *usage = "usage: heqi_createdb [FILE]\n"
                        "       heqi_createdb --server \"CONNECTION\" [--from FILE]\n";
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << usage;
        return 0;
    }
    const auto option = [&args, &err](const QString &name, QString *value) {
        const qsizetype i = args.indexOf(name);
        if (i < 0)
            return true;
        if (i + 1 >= args.size()) {
            err << "heqi_createdb: " << name << " needs a value" << Qt::endl;
            return false;
        }
        *value = args.at(i + 1);
        args.remove(i, 2);
        return true;
    };
    if (!option(QStringLiteral("--server"), &server) || !option(QStringLiteral("--from"), &from))
        return 2;
    // An option it does not know is not a file name: nothing is created.
    for (const QString &a : std::as_const(args)) {
        if (a.startsWith(u'-') || args.size() > 1) {
            err << "heqi_createdb: unexpected argument " << a << Qt::endl << usage;
            return 2;
        }
    }
    if (!from.isEmpty() && server.isEmpty()) {
        err << "heqi_createdb: --from needs --server" << Qt::endl;
        return 2;
    }
    try {
        if (!server.isEmpty()) {
            auto d = db::Database::connectServer(server);
            if (from.isEmpty()) {
                db::createServerDatabase(*d, db::initialOperatorPassword());
                out << "created the receipt database on the server" << Qt::endl;
            } else {
                if (!QFileInfo(from).isFile())
                    throw db::DbError(QStringLiteral("找不到数据库文件 %1").arg(from));
                db::Database file(from, db::databasePassword());
                db::moveBooksToServer(file, *d, [&out](const QString &table, qint64 rows) {
                    out << table << ": " << rows << Qt::endl;
                });
                out << "moved " << from << " to the server; every table checked" << Qt::endl;
            }
            return 0;
        }
        QString path;
        if (!args.isEmpty()) {
            path = args.at(0);
        } else {
            const TOfficeFolder folder =
                officeFolderFor(QCoreApplication::applicationFilePath(), db::databaseFileName());
            QDir().mkpath(folder.office);
            path = db::databasePath(folder.office);
        }
        db::createDatabase(path, db::databasePassword(), db::initialOperatorPassword());
        out << "created " << path << Qt::endl;
    } catch (const db::DbError &e) {
        err << "heqi_createdb: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
