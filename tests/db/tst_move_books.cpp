// An office's books moved from the database file to a server, and a server database created
// by heqi_createdb: everything arrives, the same texts read back, and nothing is kept when a
// step fails.
#include "db/database.h"
#include "db/move_books.h"
#include "db/schema_upgrade.h"
#include "support/test_db.h"

#include <QProcess>
#include <QtTest>

namespace {

// Every row of a table as the pages read it: each column's text, in id order.
QStringList rowsOf(db::Database &d, const QString &table, const QString &order)
{
    // Each row becomes one string of name=text cells joined by |. valueText makes the file's and
    // the server's values compare as text. hq_row is skipped because only the server's staging
    // table has it.
    QStringList out;
    db::Statement st(d, QStringLiteral("select * from %1 order by %2").arg(table, order));
    while (st.next()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i)
            if (st.columnName(i) != QLatin1String("hq_row"))
                cells << st.columnName(i) + u'=' + db::valueText(st.value(i));
        out << cells.join(u'|');
    }
    return out;
}

// Inserts one receipt in which only sjxh, cost and rq vary. lbmc, bhh, nf, yf and the other
// columns are the same for every row, which the history-sum counts rely on.
void addReceipt(db::Database &d, const QString &table, const QString &sjxh, double cost,
                const QVariant &rq)
{
    d.exec(QStringLiteral("insert into %1(sjxh,lbmc,bhh,bhmc,cost,dj,rq,nf,yf,cjdl1,bzsm1) "
                          "values(:s,'销售单','A01','张三',:c,0.52,:rq,'2024','03',350,'')")
               .arg(table),
           {{QStringLiteral("s"), sjxh}, {QStringLiteral("c"), cost}, {QStringLiteral("rq"), rq}});
}

// The tool's path comes from HQ_PROGRAM_DIR. With the variable unset, the path is just
// /heqi_createdb.
QString createdb()
{
    return qEnvironmentVariable("HQ_PROGRAM_DIR") + QStringLiteral("/heqi_createdb");
}

} // namespace

class TestMoveBooks : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test, so each one is skipped when no server is available.
    void init() { HQ_SKIP_WITHOUT_SERVER(db::Engine::Server); }
    void everyRowArrivesWithTheSameTexts();
    void earlierVersionGetsTheHistorySums();
    void failureKeepsNothing_data();
    void failureKeepsNothing();
    void createdbMakesAnEmptyDatabaseOnce();
};

void TestMoveBooks::everyRowArrivesWithTheSameTexts()
{
    TestProgramDir file;
    TestProgramDir server(false, db::Engine::Server);
    {
        auto f = file.open();
        addReceipt(*f, QStringLiteral("P_ORDERD"), QStringLiteral("00000001"), 12.5,
                   QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        // An empty rq, kept as the unset-date case.
        addReceipt(*f, QStringLiteral("P_ORDERD"), QStringLiteral("00000002"), 0.1234,
                   QString()); // a date never set
        for (int i = 0; i < 50; ++i)
            addReceipt(*f, QStringLiteral("P_ORDERDBAK"),
                       QStringLiteral("%1").arg(100 + i, 8, 10, QLatin1Char('0')), 10 + i * 0.25,
                       QDateTime(QDate(2023, 1 + i % 12, 1), QTime(8, 0)));
        // The doubled quote stores O'Brien, so a quote must survive the move.
        f->exec(QStringLiteral("insert into hhb(hh,hm,hmpy,dd) values('1001','O''Brien','ob',"
                               "123.5)"));
        // A deleted customer: the server's counter must not give its id again.
        f->exec(QStringLiteral("insert into hhb(hh,hm) values('1002','李四')"));
        f->exec(QStringLiteral("delete from hhb where hh='1002'"));
    }
    auto f = file.open();
    auto s = server.open();
    QStringList reported;
    // The callback records each table's moved row count as table:count.
    db::moveBooksToServer(*f, *s, [&reported](const QString &table, qint64 rows) {
        reported << QStringLiteral("%1:%2").arg(table).arg(rows);
    });
    QVERIFY(reported.contains(QStringLiteral("P_ORDERDBAK:50")));
    QCOMPARE(s->schemaVersion(), db::kSchemaVersion);
    for (const char *table :
         {"P_ORDERD", "P_ORDERDBAK", "hhb", "zgxxb", "cmcb", "csszb", "sjxhb", "bciidb"}) {
        const QString t = QString::fromLatin1(table);
        // Tables without iid are ordered by their first two columns, so both sides list rows in
        // the same order.
        const QString order = t == QLatin1String("P_ORDERDBAK") || t == QLatin1String("csszb") ||
                                      t == QLatin1String("sjxhb") || t == QLatin1String("bciidb")
                                  ? QStringLiteral("1, 2")
                                  : QStringLiteral("iid");
        QCOMPARE(rowsOf(*s, t, order), rowsOf(*f, t, order));
    }
    s->exec(QStringLiteral("insert into hhb(hh) values('2001')"));
    // Only 1001 survives in hhb, but the file's counter had reached 2. A new server row must get
    // more than 2, so the deleted id is not given out again.
    QVERIFY(s->lastInsertId() > 2); // 1 moved, 2 deleted in the file
}

// A file of the version before the history's sums: the server makes them from the moved
// history, so the reports read the same figures there.
void TestMoveBooks::earlierVersionGetsTheHistorySums()
{
    TestProgramDir file;
    TestProgramDir server(false, db::Engine::Server);
    {
        auto f = file.open();
        for (int i = 0; i < 20; ++i)
            addReceipt(*f, QStringLiteral("P_ORDERDBAK"),
                       QStringLiteral("%1").arg(100 + i, 8, 10, QLatin1Char('0')), 10 + i * 0.25,
                       QDateTime(QDate(2023, 1 + i % 3, 1 + i % 2), QTime(8, 0)));
        // Dropping the two sum tables and setting user_version to 3 makes the file look like the
        // version before them.
        f->execScript(QStringLiteral("DROP TABLE tjrb; DROP TABLE tjyb; PRAGMA user_version = 3;"));
    }
    auto f = file.open();
    auto s = server.open();
    db::moveBooksToServer(*f, *s);
    // The zs total is the 20 receipts. The dates cycle through 3 months (i % 3) and 2 days (i %
    // 2), so there are 6 day groups. Every receipt has the same nf and yf, so tjyb has one row.
    QCOMPARE(s->scalar(QStringLiteral("select sum(zs) from tjrb")).toInt(), 20);
    QCOMPARE(s->scalar(QStringLiteral("select count(*) from tjrb")).toInt(),
             6); // 3 months × 2 days
    QCOMPARE(s->scalar(QStringLiteral("select count(*) from tjyb")).toInt(), 1); // one fee month
    QCOMPARE(db::valueText(s->scalar(QStringLiteral("select sum(cost) from tjyb"))),
             db::valueText(f->scalar(QStringLiteral("select sum(cost) from P_ORDERDBAK"))));
}

void TestMoveBooks::failureKeepsNothing_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("a number column holding a text") << "damaged";
    QTest::newRow("the server's database not empty") << "not empty";
    QTest::newRow("a file of a newer version") << "newer";
}

void TestMoveBooks::failureKeepsNothing()
{
    QFETCH(QString, why);
    TestProgramDir file;
    TestProgramDir server(false, db::Engine::Server);
    auto f = file.open();
    auto s = server.open();
    addReceipt(*f, QStringLiteral("P_ORDERD"), QStringLiteral("00000001"), 12.5,
               QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    // The three ways to fail: cjdl2 holding text the server's number column refuses, a
    // user_version above the current one, or a server that already has a table.
    if (why == QLatin1String("damaged"))
        f->exec(QStringLiteral("update P_ORDERD set cjdl2='1O0'"));
    else if (why == QLatin1String("newer"))
        f->execScript(QStringLiteral("PRAGMA user_version = %1").arg(db::kSchemaVersion + 1));
    else
        s->execScript(QStringLiteral("create table other_program(x int)"));
    // The table count is taken after any extra table is made, so only what the move itself creates
    // is counted.
    const int before = s->tableCount();
    // The move must throw, leave no open transaction and leave the server's tables as they were.
    QVERIFY_THROWS_EXCEPTION(db::DbError, db::moveBooksToServer(*f, *s));
    QVERIFY(!s->inTransaction());
    QCOMPARE(s->tableCount(), before);
}

void TestMoveBooks::createdbMakesAnEmptyDatabaseOnce()
{
    TestProgramDir server(false, db::Engine::Server);
    QProcess p;
    // Runs the tool against the empty server and waits up to 60 seconds for it to finish.
    p.start(createdb(), {QStringLiteral("--server"), server.conninfo()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    auto s = server.open();
    QCOMPARE(s->schemaVersion(), db::kSchemaVersion);
    // The new database is seeded with one operator and three tiers.
    QCOMPARE(s->scalar(QStringLiteral("select count(*) from zgxxb")).toInt(), 1);
    QCOMPARE(s->scalar(QStringLiteral("select count(*) from csszb")).toInt(), 3);
    // Again on the same database: refused, nothing added.
    p.start(createdb(), {QStringLiteral("--server"), server.conninfo()});
    QVERIFY(p.waitForFinished(60000));
    // The second run exits with 1 and reports on stderr that tables exist. The operator count
    // stays 1, so it added nothing.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("已经有数据表")));
    QCOMPARE(s->scalar(QStringLiteral("select count(*) from zgxxb")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestMoveBooks)
#include "tst_move_books.moc"
