// Backup and restore of books on a server: the dump brings back exactly what it held, a
// restore is refused while another program is connected, and a failed step changes nothing.
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "support/fake_ui.h"
#include "support/test_db.h"
#include "util/server_backup.h"

#include <QtTest>

namespace {

QStringList receipts(db::Database &d)
{
    // Renders the receipts as "sjxh=cost" in iid order, so a restore check compares both the
    // content and the order.
    QStringList out;
    db::Statement st(d, QStringLiteral("select sjxh, cost from p_orderd order by iid"));
    while (st.next())
        out << st.text(QStringLiteral("sjxh")) + u'=' + st.text(QStringLiteral("cost"));
    return out;
}

void addReceipt(db::Database &d, const QString &sjxh, double cost)
{
    d.exec(QStringLiteral("insert into p_orderd(sjxh,lbmc,cost) values(:s,'销售单',:c)"),
           {{QStringLiteral("s"), sjxh}, {QStringLiteral("c"), cost}});
}

// A database of the test's own on the test server (a restore needs to be its only user;
// other tests of the run share hq_test at the same time), with the program's tables.
struct OwnDatabase {
    // The process id and the millisecond clock make the database name unique among runs on the
    // same server.
    QString name = QStringLiteral("hq_restore_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QDateTime::currentMSecsSinceEpoch());
    QString conninfo =
        QStringLiteral("host=%1 dbname=%2 user=postgres").arg(testServerSocket(), name);
    TDemoDM dm{QDir::tempPath()};
    OwnDatabase()
    {
        {
            // The admin connection to the postgres database is closed at the end of this block,
            // before the new database is used.
            auto a = admin();
            a->execScript(QStringLiteral("create database %1").arg(name));
        }
        auto d = db::Database::connectServer(conninfo);
        // The citext extension is created before createServerDatabase builds the program's tables
        // in the new database.
        d->execScript(QStringLiteral("create extension citext"));
        db::createServerDatabase(*d, db::initialOperatorPassword());
        dm.setServer(conninfo);
    }
    ~OwnDatabase()
    {
        dm.close();
        try {
            // "with (force)" drops the database even while sessions remain. Errors are swallowed
            // because a destructor must not throw.
            admin()->execScript(QStringLiteral("drop database %1 with (force)").arg(name));
        } catch (const std::exception &) {
        }
    }
    static std::unique_ptr<db::Database> admin()
    {
        return db::Database::connectServer(
            QStringLiteral("host=%1 dbname=postgres user=postgres").arg(testServerSocket()));
    }
};

} // namespace

class TestServerBackup : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test, so each test is skipped when no test server is available.
    void init() { HQ_SKIP_WITHOUT_SERVER(db::Engine::Server); }
    void restoreBringsBackTheDump();
    void restoreRefusedWhileAnotherProgramIsConnected();
    void unreadableFileChangesNothing();
};

void TestServerBackup::restoreBringsBackTheDump()
{
    FakeUi ui;
    OwnDatabase own;
    TDemoDM *dm = &own.dm;
    dm->open();
    addReceipt(dm->db(), QStringLiteral("00000001"), 12.5);
    addReceipt(dm->db(), QStringLiteral("00000002"), 7);
    const QStringList before = receipts(dm->db());
    QTemporaryDir target;
    const QString file = serverbackup::backupFile(target.path());
    serverbackup::dump(dm->db(), file);
    QVERIFY(QFileInfo(file).size() > 0);
    // The dump must write exactly one file, under the name that backupFile chose, into the empty
    // temporary folder.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});

    // Adding receipt 3 and deleting receipt 1 after the dump means the restore has to remove a row
    // and bring one back.
    addReceipt(dm->db(), QStringLiteral("00000003"), 1);
    dm->db().exec(QStringLiteral("delete from p_orderd where sjxh='00000001'"));
    serverbackup::restore(*dm, file);
    QVERIFY(dm->isOpen());
    QCOMPARE(receipts(dm->db()), before);
    // The counters go on after the restored rows: a new receipt gets a new id.
    addReceipt(dm->db(), QStringLiteral("00000004"), 2);
    // Two restored rows plus the new one give 3 distinct iids only if the new id does not reuse a
    // restored one.
    QCOMPARE(dm->db().scalar(QStringLiteral("select count(distinct iid) from p_orderd")).toInt(),
             3);
}

void TestServerBackup::restoreRefusedWhileAnotherProgramIsConnected()
{
    FakeUi ui;
    OwnDatabase own;
    TDemoDM &dm = own.dm;
    dm.open();
    addReceipt(dm.db(), QStringLiteral("00000001"), 5);
    QTemporaryDir target;
    const QString file = serverbackup::backupFile(target.path());
    serverbackup::dump(dm.db(), file);
    addReceipt(dm.db(), QStringLiteral("00000002"), 6);
    {
        // A second connection stays open for this block, so otherSessions reports exactly one
        // other session.
        auto other = db::Database::connectServer(own.conninfo);
        QCOMPARE(serverbackup::otherSessions(dm.db()).size(), 1);
        try {
            serverbackup::restore(dm, file);
            QFAIL("restored while another program was connected");
        } catch (const TUserError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("heqi_receipt")), qPrintable(e.message()));
        }
        // The refused restore left both receipts in place, including the one added after the dump.
        QCOMPARE(receipts(dm.db()).size(), 2);
    }
    // The other program has closed; the server ends its session a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(serverbackup::otherSessions(dm.db()).isEmpty(), 5000);
    serverbackup::restore(dm, file);
    QCOMPARE(receipts(dm.db()), QStringList{QStringLiteral("00000001=5")});
}

void TestServerBackup::unreadableFileChangesNothing()
{
    FakeUi ui;
    OwnDatabase own;
    TDemoDM *dm = &own.dm;
    dm->open();
    addReceipt(dm->db(), QStringLiteral("00000001"), 12.5);
    QTemporaryDir target;
    const QString file = QDir(target.path()).filePath(QStringLiteral("not-a-dump.dump"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file starts with the header bytes of a pg_dump custom archive but holds nothing else, so
    // restore must reject more than just a missing header.
    f.write("PGDMP but not really");
    f.close();
    try {
        serverbackup::restore(*dm, file);
        QFAIL("restored from a file that is no dump");
    } catch (const TUserError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("不是服务器数据的备份文件")),
                 qPrintable(e.message()));
    }
    QCOMPARE(receipts(dm->db()), QStringList{QStringLiteral("00000001=12.5")});
}

QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_server_backup.moc"
