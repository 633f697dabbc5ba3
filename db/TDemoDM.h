#pragma once

#include "db/change_feed.h"
#include "db/database.h"
#include "db/query_model.h"

#include <QObject>
#include <functional>
#include <memory>

// The data module: owns the one database connection and the data sets that grids show.
class TDemoDM : public QObject {
    Q_OBJECT
public:
    explicit TDemoDM(const QString &programDir, QObject *parent = nullptr);
    ~TDemoDM() override;

    // Where open() finds the books from now on: the office's server by its libpq connection
    // text (an empty text: the file beside the program). The password, when not empty, is
    // kept in memory only, for the reconnects of this run.
    void setServer(const QString &conninfo, const QString &password = {});
    QString server() const { return m_server; }
    // Connects to a server as open() would and says in words for the clerk what is wrong
    // (not reachable, wrong password, no such database, not this program's, a newer
    // version); empty when the program can use it. Writes nothing.
    static QString checkServer(const QString &conninfo, const QString &password);
    bool onServer() const { return !m_server.isEmpty(); }

    // Opens vyqDemo.mdb beside the program, or the server's database (closing first). Throws
    // db::DbError when the file is missing, the key is wrong or the file is no database, or
    // when the server cannot be reached, refuses the login, or holds no database of this
    // program (or one of a newer version); its message, also kept in openFailure() until the
    // next open, says why in words an office can act on.
    void open();
    QString openFailure() const { return m_openFailure; }
    void close();
    bool isOpen() const { return bool(m_db); }
    db::Database &db(); // throws when closed
    // Closes the connection, runs whileClosed (the file may be replaced then), opens it again
    // and lets every open data set run its query again. The connection is reopened also when
    // whileClosed throws; that error is passed on.
    void reconnect(const std::function<void()> &whileClosed);
    QString programDir() const { return m_programDir; }

    // What other counters change on the server, followed while the connection is open.
    TChangeFeed *changes;

    // Data sets shown by grids (names as the grids know them).
    TQueryModel *P_OrderDADS; // current receipt list
    TQueryModel *ADOQuery2;   // customer lookup
    TQueryModel *ADOQuery1;   // project lookup
    TQueryModel *qsp;         // customers of the master-data page
    TQueryModel *qzg;         // operators of the master-data page
    TQueryModel *qxm;         // project names of the master-data page
    TQueryModel *qlshz;       // history query result
    TQueryModel *qkdst;       // print staging rows

private:
    void openServer();

    QString m_programDir;
    QString m_server;
    QString m_password;
    std::unique_ptr<db::Database> m_db;
    QString m_openFailure;
};
