// Deleting a whole current receipt and archiving the current receipts: what moves where, the
// customer's last reading, and that a failure anywhere leaves every table as it was.
#include "history/receipt_list_store.h"
#include "receipt_fixture.h"
#include "support/test_db.h"

#include <QtTest>

using namespace fixture;

// Every test runs once for each engine row that engineRows adds as global data, and each one works
// on a fresh program directory built from m_template, so no test sees another's rows.
class TestReceiptListStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    // Qt calls this before every test function and before each of its data rows.
    void init() { HQ_ENGINE_INIT(); }
    void deleteMovesReceiptAndResetsLastReading_data();
    void deleteMovesReceiptAndResetsLastReading();
    void deleteTakesNumberAndCategoryTogether();
    void deleteFailureChangesNothing_data();
    void deleteFailureChangesNothing();
    void archiveMovesEveryReceiptUnchanged();
    void archiveFailureMovesNothing_data();
    void archiveFailureMovesNothing();

private:
    EngineTemplates m_template; // creating a database is slow on purpose
};

void TestReceiptListStore::initTestCase() {}

// The customer's reading is expected to drop to zero only when the deleted receipt was A01's last
// one, neither another current receipt nor an archived one remaining.
void TestReceiptListStore::deleteMovesReceiptAndResetsLastReading_data()
{
    QTest::addColumn<bool>("otherCurrent");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<bool>("reset");
    QTest::newRow("only receipt, none archived") << false << false << true;
    QTest::newRow("one of two current receipts") << true << false << false;
    QTest::newRow("only current receipt, one archived") << false << true << false;
}

void TestReceiptListStore::deleteMovesReceiptAndResetsLastReading()
{
    QFETCH(bool, otherCurrent);
    QFETCH(bool, archived);
    QFETCH(bool, reset);
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    addCustomer(*db, QStringLiteral("A01"), 500);
    addCustomer(*db, QStringLiteral("B02"), 300); // never has a receipt: must stay as it is
    if (otherCurrent)
        addReceipt(*db, QStringLiteral("00000001"), QStringLiteral("A01"), 50);
    if (archived) {
        addReceipt(*db, QStringLiteral("00000002"), QStringLiteral("A01"), 60);
        // Copying into P_ORDERDBAK and then emptying P_ORDERD leaves A01 with an archived receipt
        // but no other current one.
        db->exec(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD"));
        db->exec(QStringLiteral("delete from P_ORDERD"));
    }
    // C03 has no customer row, and its receipt is another customer's current receipt, which must
    // neither stop A01's reset nor be touched.
    addReceipt(*db, QStringLiteral("00000003"), QStringLiteral("C03"), 10);
    const qint64 iid = addReceipt(*db, QStringLiteral("00000004"), QStringLiteral("A01"), 75);
    QList<QVariantMap> current = rows(*db, QStringLiteral("P_ORDERD"));
    // The last row is the receipt about to be deleted; the check on iid confirms that rows()
    // returned it last, so current now holds exactly what must survive.
    const QVariantMap doomed = current.takeLast();
    QCOMPARE(doomed.value(QStringLiteral("iid")).toLongLong(), iid);

    const auto result =
        TReceiptListStore(*db).deleteReceipt(QStringLiteral("00000004"), QStringLiteral("销售单"));

    QCOMPARE(result.deleted, 1);
    QCOMPARE(rows(*db, QStringLiteral("P_ORDERD")), current);
    // The removed row reaches P_ORDERD_del with every field, iid included, unchanged.
    QCOMPARE(rows(*db, QStringLiteral("P_ORDERD_del")), QList<QVariantMap>{doomed});
    QCOMPARE(customerReading(*db, QStringLiteral("A01")), reset ? 0.0 : 500.0);
    // readingsReset lists only the customers whose reading was actually set to zero, so it stays
    // empty when the reading is kept at 500.
    QCOMPARE(result.readingsReset, reset ? QStringList{QStringLiteral("A01")} : QStringList());
    QCOMPARE(customerReading(*db, QStringLiteral("B02")), 300.0);
}

void TestReceiptListStore::deleteTakesNumberAndCategoryTogether()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    // This row shares its number with the next but has a different lbmc, so it must survive; only
    // the cost 20 row with the default category is moved.
    addReceipt(*db, QStringLiteral("00000005"), QStringLiteral("A01"), 10,
               {{QStringLiteral("lbmc"), QStringLiteral("普通收据")}});
    addReceipt(*db, QStringLiteral("00000005"), QStringLiteral("A01"), 20);
    addReceipt(*db, QStringLiteral("00000006"), QStringLiteral("A01"), 30);

    TReceiptListStore(*db).deleteReceipt(QStringLiteral("00000005"), QStringLiteral("销售单"));

    QStringList costs;
    // Costs are read as text in iid order, so the expected list is "10" then "30".
    db::Statement left(*db, QStringLiteral("select cost from P_ORDERD order by iid"));
    while (left.next())
        costs << left.text(QStringLiteral("cost"));
    QCOMPARE(costs, (QStringList{QStringLiteral("10"), QStringLiteral("30")}));
    QCOMPARE(db->scalar(QStringLiteral("select cost from P_ORDERD_del")).toDouble(), 20.0);
}

void TestReceiptListStore::deleteFailureChangesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    // The delete trigger fires after the row has been copied to P_ORDERD_del, so passing needs the
    // copy to be rolled back too.
    QTest::newRow("removing refused after the copy")
        << "create trigger inject before delete on P_ORDERD begin select raise(abort, "
           "'injected'); end";
    // Refusing any update of hhb makes the reading reset the failing step, after the row has
    // already been moved.
    QTest::newRow("reading reset refused")
        << "create trigger inject before update on hhb begin select raise(abort, "
           "'injected'); end";
}

void TestReceiptListStore::deleteFailureChangesNothing()
{
    QFETCH(QString, trigger);
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    addCustomer(*db, QStringLiteral("A01"), 500);
    addReceipt(*db, QStringLiteral("00000001"), QStringLiteral("A01"), 75);
    injectFault(*db, trigger);
    const auto current = rows(*db, QStringLiteral("P_ORDERD"));
    const auto customers = rows(*db, QStringLiteral("hhb"));

    try {
        TReceiptListStore(*db).deleteReceipt(QStringLiteral("00000001"), QStringLiteral("销售单"));
        // Reached only when deleteReceipt returns normally despite the trigger.
        QFAIL("the injected failure was not reported");
    } catch (const db::DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("injected")), qPrintable(e.message()));
    }

    // No transaction may be left open after the failure, or later statements on this connection
    // would join it.
    QVERIFY(!db->inTransaction());
    QCOMPARE(rows(*db, QStringLiteral("P_ORDERD")), current);
    // The copy made before the failure must be undone as well.
    QCOMPARE(count(*db, QStringLiteral("P_ORDERD_del")), 0);
    QCOMPARE(rows(*db, QStringLiteral("hhb")), customers);
}

void TestReceiptListStore::archiveMovesEveryReceiptUnchanged()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    // An earlier period already in the history, and a display sequence with a gap.
    db->exec(QStringLiteral("insert into P_ORDERDBAK(sjxh,lbmc,bhh,pxxh,iid,cost) "
                            "values('00000001','销售单','A01',1,1,12.5)"));
    // Setting the sequence to 1 makes new receipts take iid 2, 3 and 4, so they cannot clash with
    // the archived iid 1.
    if (db->engine() == db::Engine::File)
        db->exec(QStringLiteral("insert into sqlite_sequence(name,seq) values('P_ORDERD',1)"));
    else
        db->scalar(QStringLiteral("select setval(pg_get_serial_sequence('p_orderd','iid'), 1)"));
    // The pxxh values 1, 3 and 4 leave a gap at 2, which must be kept as it is rather than
    // renumbered.
    addReceipt(*db, QStringLiteral("00000002"), QStringLiteral("A01"), 75,
               {{QStringLiteral("pxxh"), 1}});
    addReceipt(*db, QStringLiteral("00000004"), QStringLiteral("B02"), 0.5,
               {{QStringLiteral("pxxh"), 3}});
    addReceipt(*db, QStringLiteral("00000005"), QStringLiteral("C03"), 1234.56,
               {{QStringLiteral("pxxh"), 4}});
    const auto earlier = rows(*db, QStringLiteral("P_ORDERDBAK"));
    const auto current = rows(*db, QStringLiteral("P_ORDERD"));

    // archiveAll returns the number of receipts moved, here all three.
    QCOMPARE(TReceiptListStore(*db).archiveAll(), 3);

    QCOMPARE(count(*db, QStringLiteral("P_ORDERD")), 0);
    // History must be the earlier row followed by the three current rows, each field unchanged.
    QCOMPARE(rows(*db, QStringLiteral("P_ORDERDBAK")), earlier + current);
}

void TestReceiptListStore::archiveFailureMovesNothing_data()
{
    QTest::addColumn<QString>("trigger"); // empty: another program holds the database
    QTest::newRow("removing refused after the copy")
        << "create trigger inject before delete on P_ORDERD begin select raise(abort, "
           "'injected'); end";
    // Here the first step, the copy itself, fails.
    QTest::newRow("copy refused") << "create trigger inject before insert on P_ORDERDBAK begin "
                                     "select raise(abort, 'injected'); end";
    QTest::newRow("database locked by another program") << QString();
}

void TestReceiptListStore::archiveFailureMovesNothing()
{
    QFETCH(QString, trigger);
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    addReceipt(*db, QStringLiteral("00000001"), QStringLiteral("A01"), 75);
    addReceipt(*db, QStringLiteral("00000002"), QStringLiteral("B02"), 20);
    std::unique_ptr<db::Database> other;
    if (trigger.isEmpty()) {
        // On the server another program's open transaction holds no lock that an archive
        // waits for.
        if (db->engine() == db::Engine::Server)
            QSKIP("a lock on the file");
        other = dir.open();
        // BEGIN IMMEDIATE takes SQLite's write lock on the file, so the archive's writes fail with
        // a DbError instead of succeeding.
        other->execScript(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        injectFault(*db, trigger);
    }
    const auto current = rows(*db, QStringLiteral("P_ORDERD"));

    QVERIFY_THROWS_EXCEPTION(db::DbError, TReceiptListStore(*db).archiveAll());

    // Ending the other connection's transaction releases its lock before the tables are checked.
    if (other)
        other->execScript(QStringLiteral("ROLLBACK"));
    QCOMPARE(rows(*db, QStringLiteral("P_ORDERD")), current);
    // Nothing may reach P_ORDERDBAK whichever step failed.
    QCOMPARE(count(*db, QStringLiteral("P_ORDERDBAK")), 0);
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestReceiptListStore)
#include "tst_receipt_list_store.moc"
