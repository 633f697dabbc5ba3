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

} // namespace

class TestServerBackup : public QObject {
    Q_OBJECT
private slots:
    void init() { HQ_SKIP_WITHOUT_SERVER(db::Engine::Server); }
    void restoreBringsBackTheDump();
    void restoreRefusedWhileAnotherProgramIsConnected();
    void unreadableFileChangesNothing();
};

void TestServerBackup::restoreBringsBackTheDump()
{
    FakeUi ui;
    TestProgramDir dir(db::Engine::Server);
    auto dm = dir.dataModule();
    dm->open();
    addReceipt(dm->db(), QStringLiteral("00000001"), 12.5);
    addReceipt(dm->db(), QStringLiteral("00000002"), 7);
    const QStringList before = receipts(dm->db());
    QTemporaryDir target;
    const QString file = serverbackup::backupFile(target.path());
    serverbackup::dump(dm->db(), file);
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});

    addReceipt(dm->db(), QStringLiteral("00000003"), 1);
    dm->db().exec(QStringLiteral("delete from p_orderd where sjxh='00000001'"));
    serverbackup::restore(*dm, file);
    QVERIFY(dm->isOpen());
    QCOMPARE(receipts(dm->db()), before);
    // The counters go on after the restored rows: a new receipt gets a new id.
    addReceipt(dm->db(), QStringLiteral("00000004"), 2);
    QCOMPARE(dm->db().scalar(QStringLiteral("select count(distinct iid) from p_orderd")).toInt(),
             3);
}

void TestServerBackup::restoreRefusedWhileAnotherProgramIsConnected()
{
    FakeUi ui;
    // A database of its own: other tests of the run use the shared one at the same time.
    const QString name = QStringLiteral("hq_restore_%1").arg(QCoreApplication::applicationPid());
    const QString admin =
        QStringLiteral("host=%1 dbname=hq_test user=postgres").arg(testServerSocket());
    {
        auto a = db::Database::connectServer(admin);
        a->execScript(QStringLiteral("drop database if exists %1").arg(name));
        a->execScript(QStringLiteral("create database %1").arg(name));
    }
    const QString conninfo =
        QStringLiteral("host=%1 dbname=%2 user=postgres").arg(testServerSocket(), name);
    {
        auto d = db::Database::connectServer(conninfo);
        d->execScript(QStringLiteral("create extension citext"));
        db::createServerDatabase(*d, db::initialOperatorPassword());
    }
    {
        TDemoDM dm(QDir::tempPath());
        dm.setServer(conninfo);
        dm.open();
        addReceipt(dm.db(), QStringLiteral("00000001"), 5);
        QTemporaryDir target;
        const QString file = serverbackup::backupFile(target.path());
        serverbackup::dump(dm.db(), file);
        addReceipt(dm.db(), QStringLiteral("00000002"), 6);
        {
            auto other = db::Database::connectServer(conninfo);
            QCOMPARE(serverbackup::otherSessions(dm.db()).size(), 1);
            try {
                serverbackup::restore(dm, file);
                QFAIL("restored while another program was connected");
            } catch (const TUserError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("heqi_receipt")),
                         qPrintable(e.message()));
            }
            QCOMPARE(receipts(dm.db()).size(), 2);
        }
        // The other program has closed; the server ends its session a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(serverbackup::otherSessions(dm.db()).isEmpty(), 5000);
        serverbackup::restore(dm, file);
        QCOMPARE(receipts(dm.db()), QStringList{QStringLiteral("00000001=5")});
    }
    db::Database::connectServer(admin)->execScript(QStringLiteral("drop database %1").arg(name));
}

void TestServerBackup::unreadableFileChangesNothing()
{
    FakeUi ui;
    TestProgramDir dir(db::Engine::Server);
    auto dm = dir.dataModule();
    dm->open();
    addReceipt(dm->db(), QStringLiteral("00000001"), 12.5);
    QTemporaryDir target;
    const QString file = QDir(target.path()).filePath(QStringLiteral("not-a-dump.dump"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("PGDMP but not really");
    f.close();
    QVERIFY_THROWS_EXCEPTION(TUserError, serverbackup::restore(*dm, file));
    QCOMPARE(receipts(dm->db()), QStringList{QStringLiteral("00000001=12.5")});
}

QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_server_backup.moc"
