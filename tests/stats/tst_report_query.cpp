// The two reports against the receipts as stored: every line and the total equal the sums
// computed here from the stored rows, over the current and the archived receipts; the
// history's sums stay true when a receipt leaves the history and when an older database is
// upgraded.
#include "db/schema_upgrade.h"
#include "history/history_query.h"
#include "stats/report_query.h"
#include "stats/stats_fixture.h"
#include "support/fake_ui.h"

#include <QtTest>

using namespace fixture;

// Each test copies the engine's template into a new Office, types the seven receipts of
// typeStatsOffice (A01 to A04 moved to P_ORDERDBAK, B01 to B03 left in P_ORDERD), and then checks
// the reports against storedSums, which adds up the stored rows without the report's SQL.
class TestReportQuery : public QObject {
    Q_OBJECT
private slots:
    // Because the global data comes from engineRows(), QtTest runs every test function once for
    // each row it adds, and m_template gives the fresh database of that row.
    void initTestCase_data() { engineRows(); }
    void reportsEqualTheStoredRows_data();
    void reportsEqualTheStoredRows();
    void twoPayeesOfOneDay();
    void deletedHistoryReceiptLeavesTheReports();
    void upgradeSumsTheHistory();
    void badConditions_data();
    void badConditions();

private:
    void checkAgainstStoredRows(db::Database &db, TStatsKind kind, const TStatsConditions &c);
    EngineTemplates m_template; // a fresh database of each engine, copied for each test
};

// Both sides are turned into maps from group keys to sumTexts, so row order does not matter and
// figures are compared at four decimals. Sums built up in a different order can differ in the last
// binary digits and still compare equal.
void TestReportQuery::checkAgainstStoredRows(db::Database &db, TStatsKind kind,
                                             const TStatsConditions &c)
{
    const TStatsResult r = kind == TStatsKind::Daily ? dailyReport(db, c) : monthlyReport(db, c);
    const QMap<QStringList, TStatsSums> expected = storedSums(db, kind, c);
    QMap<QStringList, QStringList> got;
    for (const TStatsRow &row : r.rows)
        got.insert(row.keys, sumTexts(row.sums));
    QMap<QStringList, QStringList> want;
    // The expected total is the sum of the expected groups. The report's own total line has to
    // match it as well as its rows.
    TStatsSums total;
    qint64 current = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        want.insert(it.key(), sumTexts(it.value()));
        total.add(it.value());
    }
    QCOMPARE(got, want);
    QCOMPARE(sumTexts(r.total), sumTexts(total));
    // The count of each source adds up to the receipts reported.
    current = r.currentCount;
    // Each reported receipt comes from exactly one table. For one day with both sources, B01 and
    // B02 (2 current) plus A01, A02 and A04 (3 archived) give total.zs 5.
    QCOMPARE(current + r.archivedCount, total.zs);
    // An excluded source must report a count of zero, not merely add nothing to the rows.
    if (!c.current)
        QCOMPARE(r.currentCount, 0);
    if (!c.archived)
        QCOMPARE(r.archivedCount, 0);
}

void TestReportQuery::reportsEqualTheStoredRows_data()
{
    // The kind is stored as an int and cast back with TStatsKind(kind) in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("archived");
    const int d = int(TStatsKind::Daily), m = int(TStatsKind::Monthly);
    // A01, A02 and B01 are the receipts of this project, and all three are dated 2024-03-05.
    const QString rural = QStringLiteral("乡村居民生活用电");
    QTest::newRow("daily: one day, current and archived") << d << "2024-03-05"
                                                          << "2024-03-05"
                                                          << "" << true << true;
    QTest::newRow("daily: one day, current only") << d << "2024-03-05"
                                                  << "2024-03-05"
                                                  << "" << true << false;
    QTest::newRow("daily: one day, archived only") << d << "2024-03-05"
                                                   << "2024-03-05"
                                                   << "" << false << true;
    QTest::newRow("daily: three days, one project") << d << "2024-03-04"
                                                    << "2024-03-06" << rural << true << true;
    // storedSums treats an empty bound or an empty project as no condition, so this row covers all
    // seven receipts.
    QTest::newRow("daily: no bounds") << d << ""
                                      << ""
                                      << "" << true << true;
    // No receipt falls in April, so both maps are empty, the total is zero and both counts must be
    // zero.
    QTest::newRow("daily: a range without receipts") << d << "2024-04-01"
                                                     << "2024-04-30"
                                                     << "" << true << true;
    // Months are compared as the text nf + "-" + yf. Every fee month in the fixture is 2024-02 or
    // 2024-03, so all seven receipts are counted.
    QTest::newRow("monthly: two months") << m << "2024-02"
                                         << "2024-03"
                                         << "" << true << true;
    QTest::newRow("monthly: one month, one project") << m << "2024-03"
                                                     << "2024-03" << rural << true << true;
    // With no upper month only the archived March receipts remain, A01 and A02, which form one
    // line: 2024, 03, rural project.
    QTest::newRow("monthly: from a month on, archived only") << m << "2024-03"
                                                             << ""
                                                             << "" << false << true;
    // The text order "2023-12" < "2024-01" < "2024-02" only works because the year comes first.
    // Only A03 and A04, fee month 02, fall inside.
    QTest::newRow("monthly: across a year's end") << m << "2023-12"
                                                  << "2024-02"
                                                  << "" << true << true;
}

void TestReportQuery::reportsEqualTheStoredRows()
{
    HQ_ENGINE_INIT();
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, project);
    QFETCH(bool, current);
    QFETCH(bool, archived);
    // The Office is built from a copy of the template, so receipts typed by one row never reach
    // another row.
    Office office(*m_template);
    typeStatsOffice(office);
    TStatsConditions c;
    (kind == int(TStatsKind::Daily) ? c.rq0 : c.month0) = from;
    (kind == int(TStatsKind::Daily) ? c.rq1 : c.month1) = to;
    c.cmc = project;
    c.current = current;
    c.archived = archived;
    checkAgainstStoredRows(office.dm.db(), TStatsKind(kind), c);
}

// The daily cash close of one day: a line per payee and ticket writer, figures as typed.
void TestReportQuery::twoPayeesOfOneDay()
{
    HQ_ENGINE_INIT();
    Office office(*m_template);
    typeStatsOffice(office);
    TStatsConditions c;
    // The report has to normalise the slashed date itself. The expected keys below read
    // 2024-03-05, so storedSums, which compares plain text, is not used here.
    c.rq0 = c.rq1 = QStringLiteral("2024/3/5"); // typed as the history page takes it
    const TStatsResult r = dailyReport(office.dm.db(), c);
    QStringList lines;
    for (const TStatsRow &row : r.rows)
        lines << row.keys.join(u'|') + u'|' + QString::number(row.sums.zs) + u'|' +
                     QString::number(row.sums.bcss);
    // 王收款 before 张三: names in pinyin order.
    QCOMPARE(lines, (QStringList{QStringLiteral("2024-03-05|王收款|李四|2|270"),
                                 QStringLiteral("2024-03-05|张三|李四|3|420.25")}));
    // The bcss figures come from the received amounts: 王收款 has A02 120 and B01 150, which is 270;
    // 张三 has A01 80, A04 40.25 and B02 300, which is 420.25; together 690.25.
    QCOMPARE(r.total.zs, 5);
    QCOMPARE(r.total.bcss, 690.25);
    // B01 and B02 are current; A01, A02 and A04 are archived. A03 (03-04) and B03 (03-06) lie
    // outside the day.
    QCOMPARE(r.currentCount, 2);
    QCOMPARE(r.archivedCount, 3);
    QCOMPARE(statsIncludedText(c, r), QStringLiteral("包括：当前单据 2 张，历史单据 3 张"));
}

// A02 is deleted from the history through the history page's query, and the stored statistics must
// follow that deletion.
void TestReportQuery::deletedHistoryReceiptLeavesTheReports()
{
    HQ_ENGINE_INIT();
    FakeUi ui;
    Office office(*m_template);
    typeStatsOffice(office);
    THistoryConditions h;
    h.bhmc = QStringLiteral("户A02");
    THistoryTotals totals;
    // The query selects by 户A02, the text typed into edit41, so the deleted row 0 is A02.
    QVERIFY(THistoryQuery(office.dm).run(h, &totals));
    // The queued true is consumed by the fake UI when deleteRow asks for confirmation.
    ui.answers.enqueue(true);
    QVERIFY(THistoryQuery(office.dm).deleteRow(0));
    QCOMPARE(office.dm.db().scalar(QStringLiteral("select count(*) from P_ORDERDBAK")).toInt(), 3);
    TStatsConditions c;
    checkAgainstStoredRows(office.dm.db(), TStatsKind::Daily, c);
    checkAgainstStoredRows(office.dm.db(), TStatsKind::Monthly, c);
    // The payee's only line of that day went with the receipt.
    c.archived = true;
    c.current = false;
    c.rq0 = c.rq1 = QStringLiteral("2024-03-05");
    // A02 was the only archived 王收款 receipt on 2024-03-05, so no line for that payee may remain.
    for (const TStatsRow &row : dailyReport(office.dm.db(), c).rows)
        QVERIFY(row.keys.at(1) != QStringLiteral("王收款"));
}

// A database of the previous version has history but no sums: the upgrade adds them.
void TestReportQuery::upgradeSumsTheHistory()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("the step from the previous version of the file");
    Office office(*m_template);
    typeStatsOffice(office);
    db::Database &db = office.dm.db();
    // Dropping the sum tables tjrb and tjyb and setting user_version to 3 gives a database shaped
    // like the previous schema. upgradeSchema then has to rebuild the sums from the receipts
    // already stored.
    db.execScript(QStringLiteral("DROP TABLE tjrb; DROP TABLE tjyb; PRAGMA user_version = 3;"));
    db::upgradeSchema(db);
    QCOMPARE(db::schemaVersion(db), db::kSchemaVersion);
    checkAgainstStoredRows(db, TStatsKind::Daily, TStatsConditions{});
    checkAgainstStoredRows(db, TStatsKind::Monthly, TStatsConditions{});
}

void TestReportQuery::badConditions_data()
{
    QTest::addColumn<QString>("rq0");
    QTest::addColumn<QString>("month1");
    // A non-empty message is the exact text the reports must throw.
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("dates with dots, months with slashes") << "2024.03.05"
                                                          << "2024/3"
                                                          << "";
    QTest::newRow("month as six digits") << ""
                                         << "202403"
                                         << "";
    // The format is right, but February 2024 has only 29 days.
    QTest::newRow("a day the month does not have") << "2024-02-30"
                                                   << ""
                                                   << "日期格式不对！";
    QTest::newRow("words for a date") << "昨天"
                                      << ""
                                      << "日期格式不对！";
    QTest::newRow("month 13") << ""
                              << "2024-13"
                              << "月份格式不对！";
    QTest::newRow("a year alone") << ""
                                  << "2024"
                                  << "月份格式不对！";
}

void TestReportQuery::badConditions()
{
    HQ_ENGINE_INIT();
    QFETCH(QString, rq0);
    QFETCH(QString, month1);
    QFETCH(QString, message);
    // A database without typed receipts is enough, since only the checking of conditions matters
    // here.
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    TStatsConditions c;
    c.rq0 = rq0;
    c.month1 = month1;
    QString said;
    try {
        // Whichever report throws first supplies the message; each data row fills in only one of
        // the two fields.
        dailyReport(*db, c);
        monthlyReport(*db, c);
    } catch (const TUserError &e) {
        said = e.message();
    }
    QCOMPARE(said, message);
    // badField must agree with the reports: None exactly when no message is expected.
    QCOMPARE(badField(c) == TStatsBadField::None, message.isEmpty());
}

QTEST_GUILESS_MAIN(TestReportQuery)
#include "tst_report_query.moc"
