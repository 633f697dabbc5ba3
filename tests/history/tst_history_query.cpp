// The history page: the query with its count and total, deleting an archived receipt, and the
// batch print of the result; through the logic and through the page's own controls.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "db/widgets/TDBGrid.h"
#include "history/history_query.h"
#include "history/widgets/THistoryPage.h"
#include "print/batch_print.h"
#include "receipt_fixture.h"
#include "support/fake_progress.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// One archived receipt: account name, serial, date, fee year and month, amount.
struct Archived {
    // Kept as raw UTF-8 literals; Office converts each one with QString::fromUtf8 when it inserts
    // the row.
    const char *bhmc;
    const char *sjxh;
    // A full timestamp, not only a day. The single 09:30 row lets the date cases test whether an
    // end date includes more than that day's midnight.
    QDateTime rq;
    const char *nf;
    const char *yf;
    // The nine amounts add up to 100 + 50.5 + 20.25 + 7 + 1 + 2 + 3 + 4 + 5 = 192.75, the total
    // the "everything" case expects.
    double cost;
};

// Hour and minute default to 0, so every row except 00000005 sits exactly at the start of its day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Built once and shared by every test. The last four names carry % and _ next to look-alikes
// (100%电 beside 100元电, a_b beside axb). A search that treated them as LIKE wildcards would return
// both names of a pair instead of one.
const QList<Archived> &archive()
{
    static const QList<Archived> rows = {
        {"张三", "00000001", at(2024, 3, 5), "2024", "03", 100},
        {"小张", "00000002", at(2024, 3, 5), "2024", "03", 50.5},
        {"张三丰", "00000003", at(2024, 3, 10), "2024", "03", 20.25},
        {"李四", "00000004", at(2024, 3, 10), "2024", "01", 7},
        {"王五", "00000005", at(2024, 3, 10, 9, 30), "2024", "03", 1},
        {"100%电", "00000006", at(2024, 3, 11), "2024", "03", 2},
        {"100元电", "00000007", at(2024, 3, 11), "2024", "03", 3},
        {"a_b", "00000008", at(2023, 12, 30), "2023", "12", 4},
        {"axb", "00000009", at(2023, 12, 30), "2023", "12", 5},
    };
    return rows;
}

// Members are initialised in declaration order. dir is declared first, so dm and settings read the
// path of the copied program directory, not an empty one.
struct Office {
    TestProgramDir dir;
    TDemoDM dm{dir.path()};
    TGlobal settings{QDir(dir.path()).filePath(QStringLiteral("heqi.ini"))};
    // Records what the code under test shows or asks (messages, errors, questions, previews,
    // proposals) and supplies the queued answers.
    FakeUi ui;
    explicit Office(const TestProgramDir &from) : dir(from)
    {
        // The data module is configured for the copied directory before it opens.
        dir.configure(dm);
        dm.open();
        // batchThree reads the preview PDF back from this path with pdftotext.
        ui.previewPdf = QDir(dir.path()).filePath(QStringLiteral("preview.pdf"));
        // The account number is "h" plus the serial, so each of the nine rows has its own account.
        // Name, date, year and month override the defaults from addReceipt.
        for (const Archived &a : archive())
            fixture::addReceipt(db(), QString::fromUtf8(a.sjxh), QStringLiteral("h") + a.sjxh,
                                a.cost,
                                {{"bhmc", QString::fromUtf8(a.bhmc)},
                                 {"rq", a.rq},
                                 {"nf", QString::fromUtf8(a.nf)},
                                 {"yf", QString::fromUtf8(a.yf)}});
        // Moves every row into the archive table and leaves P_ORDERD empty, because the history
        // query reads only P_ORDERDBAK. insert … select * needs both tables to have the same
        // columns in the same order.
        db().execScript(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD; "
                                       "delete from P_ORDERD;"));
    }
    db::Database &db() { return dm.db(); }
    // The serials the data set shows, in its order.
    QStringList shown() const
    {
        // Reads the rows the data set holds. When nothing was found the expected list is empty, so
        // this must give an empty list then.
        QStringList s;
        for (int r = 0; r < dm.qlshz->rowCount(); ++r)
            s << dm.qlshz->text(r, QStringLiteral("sjxh"));
        return s;
    }
};

// Arguments come in the order most cases need: the serial is last, although THistoryConditions
// takes it second. An empty text leaves that condition unset; where() alone returns the whole
// archive.
THistoryConditions where(const char *bhmc = "", const char *rq0 = "", const char *rq1 = "",
                         const char *nf = "", const char *yf = "", const char *sjxh = "")
{
    return {QString::fromUtf8(bhmc), QString::fromUtf8(sjxh), QString::fromUtf8(rq0),
            QString::fromUtf8(rq1),  QString::fromUtf8(nf),   QString::fromUtf8(yf)};
}

QString pdfText(const QString &pdf)
{
    // Runs pdftotext with -layout and "-" as the output, so the text arrives on standard output.
    // It waits up to 60 s. If the tool is absent or too slow, the result is empty or partial and
    // the name checks that follow fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void copyShippedTemplates(const QString &programDir)
{
    // Copies the two report templates from the source tree into the copied program directory. A
    // QVERIFY inside this void helper returns only from the helper: the test is marked failed, but
    // the caller carries on.
    QDir(programDir).mkpath(QStringLiteral("report"));
    for (const QString &file : {QStringLiteral("stpt.rmf"), QStringLiteral("st.rmf")})
        QVERIFY(QFile::copy(QFINDTESTDATA(QStringLiteral("../../report/") + file),
                            QDir(programDir).filePath(QStringLiteral("report/") + file)));
}

QStringList staged(db::Database &db, const QString &column)
{
    // Reads one column of the staging table tb_fhzb in rowid order, so the comparison also checks
    // the order in which rows were staged.
    QStringList out;
    db::Statement st(db, QStringLiteral("select ") + column +
                             QStringLiteral(" from tb_fhzb order by rowid"));
    while (st.next())
        out << st.text(column);
    return out;
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry THistoryConditions as a data column.
Q_DECLARE_METATYPE(THistoryConditions)

class TestHistoryQuery : public QObject {
    Q_OBJECT
    EngineTemplates m_template; // a fresh database, copied for each test

private slots:
    // engineRows() supplies global data rows, so QtTest runs every test once per row.
    void initTestCase_data() { engineRows(); }
    void init() { HQ_ENGINE_INIT(); }
    void conditions_data();
    void conditions();
    void badDates_data();
    void badDates();
    void noMatch();
    void deleteOne();
    void deleteFailureKeepsReceipt();
    void batchThree();
    void batchRefusals();
    void batchCancelKeepsStaging();
    void pageStatusBar();
    void pageEnterRunsQuery();
    void pageDateFields();
    void exportName_data();
    void exportName();
    void plans_data();
    void plans();
};

// Data rows are conditions, the expected serials in display order, and the expected total text.
// The total is compared only when something is found, so the empty totals of the no-match rows are
// never checked.
void TestHistoryQuery::conditions_data()
{
    QTest::addColumn<THistoryConditions>("c");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("total");
    // Order: nf, yf, bhmc by pinyin (digits and Latin first; 王五, 小张, 张三: wang, xiao,
    // zhang).
    QTest::newRow("everything") << where() << QStringList{"00000008", "00000009", "00000004",
                                                          "00000006", "00000007", "00000005",
                                                          "00000002", "00000001", "00000003"}
                                << "192.75";
    // The name is matched from its start: 小张 holds 张 but does not begin with it. 100 + 20.25 =
    // 120.25.
    QTest::newRow("张 finds 张三 and 张三丰, not 小张")
        << where("张") << QStringList{"00000001", "00000003"} << "120.25";
    QTest::newRow("% matches itself") << where("100%") << QStringList{"00000006"} << "2";
    QTest::newRow("_ matches itself") << where("a_") << QStringList{"00000008"} << "4";
    // A 1,000-character name must simply find nothing; it must not raise an error.
    QTest::newRow("a name of 1,000 characters")
        << where(QString(1000, u'张').toUtf8().constData()) << QStringList{} << "";
    // The fee month is compared as text, so "1" does not reach the row stored as "01".
    QTest::newRow("month 1 is not 01") << where("", "", "", "2024", "1") << QStringList{} << "";
    QTest::newRow("month 01") << where("", "", "", "2024", "01") << QStringList{"00000004"} << "7";
    // An end date without a time stops at that day's 00:00. Rows 00000004 and 00000003 (7 + 20.25
    // = 27.25) are found; the 09:30 row 00000005 is not. 00000004 comes first because its fee
    // month 01 sorts before 03.
    QTest::newRow("到 includes that day's midnight only")
        << where("", "2024-03-10", "2024-03-10") << QStringList{"00000004", "00000003"} << "27.25";
    // With 9:30 on the end date, 00000005 joins: 27.25 + 1 = 28.25. The start date "2024-3-10" has
    // a one-digit month.
    QTest::newRow("到 with a time") << where("", "2024-3-10", "2024-03-10 9:30")
                                    << QStringList{"00000004", "00000005", "00000003"} << "28.25";
    QTest::newRow("dates with slashes")
        << where("", "2024/3/10", "2024/03/10") << QStringList{"00000004", "00000003"} << "27.25";
    QTest::newRow("dates with points")
        << where("", "2024.03.10", "2024.3.10 9:30")
        << QStringList{"00000004", "00000005", "00000003"} << "28.25";
    // Rows 00000001 to 00000004 fall from 03-05 to 03-10 midnight: 100 + 50.5 + 20.25 + 7 =
    // 177.75. 00000005 at 09:30 stays out.
    QTest::newRow("dates within a year")
        << where("", "2024-03-05", "2024-03-10", "2024")
        << QStringList{"00000004", "00000002", "00000001", "00000003"} << "177.75";
    QTest::newRow("year and serial")
        << where("", "", "", "2023", "", "00000009") << QStringList{"00000009"} << "5";
    // The quote and the SQL after it are searched as part of the name, so no row matches.
    QTest::newRow("quote in the name is text") << where("张' or 1=1 --") << QStringList{} << "";
}

void TestHistoryQuery::conditions()
{
    QFETCH(THistoryConditions, c);
    QFETCH(QStringList, serials);
    QFETCH(QString, total);
    Office o(*m_template);
    THistoryTotals t;
    // -1 marks totals that run() has not written, so the no-match branch can check that they are
    // left alone.
    t.count = -1;
    const bool found = THistoryQuery(o.dm).run(c, &t);
    QCOMPARE(found, !serials.isEmpty());
    QCOMPARE(o.shown(), serials);
    // When something is found, the count text is the row count, the total is formatted as in the
    // data row, and no message is shown.
    if (found) {
        QCOMPARE(t.countText(), QString::number(serials.size()));
        QCOMPARE(t.totalText(), total);
        QCOMPARE(o.ui.messages, QStringList{});
    } else {
        // When nothing is found, exactly one message appears and the data set is closed.
        QCOMPARE(o.ui.messages, QStringList{"没有您需要查询的数据！"});
        QVERIFY(!o.dm.qlshz->isActive());
        QCOMPARE(t.count, -1); // untouched
    }
}

void TestHistoryQuery::badDates_data()
{
    QTest::addColumn<THistoryConditions>("c");
    // Each row holds a text that is no date: a month or day out of range, free text, a day
    // February lacks, letters, or "/" and "-" mixed in one date.
    QTest::newRow("month 13, day 45") << where("", "2024-13-45");
    QTest::newRow("free text in 到") << where("", "2024-01-01", "昨天");
    QTest::newRow("30 February") << where("", "", "2024-02-30");
    QTest::newRow("letters") << where("", "abc");
    QTest::newRow("mixed separators") << where("", "2024/03-10");
}

// A date the query cannot read is the program's own message, and no query runs.
void TestHistoryQuery::badDates()
{
    QFETCH(THistoryConditions, c);
    Office o(*m_template);
    // A good query runs first, so the test can check that the refused query leaves its result on
    // show.
    QVERIFY(THistoryQuery(o.dm).run(where("张"), nullptr));
    THistoryTotals t;
    t.count = -1;
    QVERIFY(!THistoryQuery(o.dm).run(c, &t));
    // A bad date is reported as a message, not as an error, and run() returns false without
    // writing the totals.
    QCOMPARE(o.ui.messages, QStringList{"日期格式不对！"});
    QCOMPARE(o.ui.errors, QStringList{});
    QCOMPARE(t.count, -1);
    // The earlier result is still shown.
    QCOMPARE(o.shown(), (QStringList{"00000001", "00000003"}));
}

void TestHistoryQuery::noMatch()
{
    Office o(*m_template);
    QVERIFY(!THistoryQuery(o.dm).run(where("无此人"), nullptr));
    QCOMPARE(o.ui.messages, QStringList{"没有您需要查询的数据！"});
    // rowCount() is 0 after a query that found nothing.
    QCOMPARE(o.dm.qlshz->rowCount(), 0);
}

void TestHistoryQuery::deleteOne()
{
    Office o(*m_template);
    THistoryQuery q(o.dm);
    QVERIFY(q.run(where("张"), nullptr));
    // In iid order, row 0 of the archive is 00000001, the same receipt that row 0 of the 张 result
    // shows. Its full row is kept for the column-by-column check below.
    const QVariantMap before = fixture::rows(o.db(), QStringLiteral("P_ORDERDBAK")).at(0);
    // No: nothing changes.
    QVERIFY(!q.deleteRow(0));
    QCOMPARE(o.ui.questions, QStringList{"您确定要删除单据号为：00000001的数据吗？"});
    QCOMPARE(fixture::count(o.db(), QStringLiteral("P_ORDERDBAK")), 9);
    // Queues yes for the second attempt.
    o.ui.answers << true;
    QVERIFY(q.deleteRow(0));
    // The deleted receipt leaves the result; only 00000003 is shown.
    QCOMPARE(o.shown(), QStringList{"00000003"});
    QCOMPARE(fixture::count(o.db(), QStringLiteral("P_ORDERDBAK")), 8);
    const QList<QVariantMap> del = fixture::rows(o.db(), QStringLiteral("P_ORDERD_del"));
    QCOMPARE(del.size(), 1);
    // The row moved to P_ORDERD_del equals the archive row in every column.
    QCOMPARE(del.at(0), before); // every column copied
    // Rows beyond the result and a closed result: nothing happens, nothing is asked.
    QVERIFY(!q.deleteRow(5));
    o.dm.qlshz->close();
    QVERIFY(!q.deleteRow(0));
    QCOMPARE(o.ui.questions.size(), 2);
}

void TestHistoryQuery::deleteFailureKeepsReceipt()
{
    Office o(*m_template);
    THistoryQuery q(o.dm);
    QVERIFY(q.run(where("张三丰"), nullptr));
    // A trigger makes every delete from the archive abort. It is installed after the query so the
    // query itself still runs.
    injectFault(o.db(), QStringLiteral("create trigger refuse before delete on P_ORDERDBAK "
                                       "begin select raise(abort, 'disk failed'); end;"));
    o.ui.answers << true;
    // The database error reaches the caller as db::DbError.
    QVERIFY_THROWS_EXCEPTION(db::DbError, q.deleteRow(0));
    // Neither table changed: no copy is left in P_ORDERD_del although the copy comes before the
    // failed delete.
    QCOMPARE(fixture::count(o.db(), QStringLiteral("P_ORDERDBAK")), 9);
    QCOMPARE(fixture::count(o.db(), QStringLiteral("P_ORDERD_del")), 0);
}

// Three rows of the result: three staging rows in the result's order, three receipts in the
// PDF, the tier units from the entry page.
void TestHistoryQuery::batchThree()
{
    Office o(*m_template);
    copyShippedTemplates(o.dir.path());
    // With strptdy set to N, the test expects one receipt per PDF page, which the form-feed count
    // below checks.
    o.settings.strptdy = QStringLiteral("N"); // one receipt per page
    // A row staged earlier must not appear in the staged list after the batch.
    o.db().exec(QStringLiteral("insert into tb_fhzb(sjxh) values('left over')"));
    // The first query, without a month, shows four rows. The second adds month 03, which drops
    // 00000004 (month 01). The batch prints only the result now on show.
    QVERIFY(THistoryQuery(o.dm).run(where("", "2024-03-05", "2024-03-10"), nullptr));
    QCOMPARE(o.shown(), (QStringList{"00000004", "00000002", "00000001", "00000003"}));
    QVERIFY(THistoryQuery(o.dm).run(where("", "2024-03-05", "2024-03-10", "", "03"), nullptr));
    const QStringList serials = o.shown();
    QCOMPARE(serials, (QStringList{"00000002", "00000001", "00000003"}));
    FakeProgress progress;
    // The unit passed here is written into each staged row's dw1 column.
    QCOMPARE(batchPrint(o.dm, o.settings, QStringLiteral("度"), &progress), TBatchResult::Printed);
    QCOMPARE(staged(o.db(), QStringLiteral("sjxh")), serials);
    QCOMPARE(staged(o.db(), QStringLiteral("dw1")), (QStringList{"度", "度", "度"}));
    QCOMPARE(o.ui.previews, 1);
    const QString text = pdfText(o.ui.previewPdf);
    // pdftotext ends each page with a form feed, so three form feeds mean three pages.
    QCOMPARE(text.count(u'\f'), 3);
    int from = 0;
    // Each name is searched after the previous hit, so the names must appear in the result's
    // order. 小张 does not contain 张三, so the second search cannot stop at the first receipt.
    for (const char *name : {"小张", "张三", "张三丰"}) {
        const int i = text.indexOf(QString::fromUtf8(name), from);
        QVERIFY2(i >= 0, qPrintable(text));
        from = i + 1;
    }
    // The progress callback is used for two phases, each with a total of 3, and each phase is
    // ended.
    QCOMPARE(progress.labels.size(), 2); // staging, then drawing the pages
    QCOMPARE(progress.totals, (QList<qint64>{3, 3}));
    QCOMPARE(progress.ends, 2);
}

void TestHistoryQuery::batchRefusals()
{
    Office o(*m_template);
    o.db().exec(QStringLiteral("insert into tb_fhzb(sjxh) values('earlier')"));
    // Before any query, the batch refuses with NotQueried and the earlier staging row stays.
    QCOMPARE(batchPrint(o.dm, o.settings, QString(), nullptr), TBatchResult::NotQueried);
    QVERIFY(THistoryQuery(o.dm).run(where("张三丰"), nullptr));
    o.ui.answers << true;
    // Deleting the only row of the 张三丰 result leaves an open but empty result, which gives NoRows
    // instead of NotQueried.
    QVERIFY(THistoryQuery(o.dm).deleteRow(0)); // the result is now open and empty
    QCOMPARE(batchPrint(o.dm, o.settings, QString(), nullptr), TBatchResult::NoRows);
    QCOMPARE(o.ui.messages, (QStringList{"请先查询数据！", "没有您需要批量打印的数据！"}));
    QCOMPARE(staged(o.db(), QStringLiteral("sjxh")), QStringList{"earlier"});
    // No template: the batch stays staged.
    QVERIFY(THistoryQuery(o.dm).run(where("张"), nullptr));
    // The templates were not copied here. Staging has already run, so tb_fhzb now holds only
    // 00000001: the 张 result minus 00000003, which was deleted above.
    QCOMPARE(batchPrint(o.dm, o.settings, QString(), nullptr), TBatchResult::NoTemplate);
    QCOMPARE(o.ui.messages.last(), "报表模板没有找到！");
    QCOMPARE(staged(o.db(), QStringLiteral("sjxh")), QStringList{"00000001"});
    QCOMPARE(o.ui.previews, 0);
}

void TestHistoryQuery::batchCancelKeepsStaging()
{
    Office o(*m_template);
    copyShippedTemplates(o.dir.path());
    o.db().exec(QStringLiteral("insert into tb_fhzb(sjxh) values('earlier')"));
    QVERIFY(THistoryQuery(o.dm).run(where(), nullptr));
    FakeProgress progress;
    // The progress reports cancel at step cancelAt.
    progress.cancelAt = 4;
    QCOMPARE(batchPrint(o.dm, o.settings, QString(), &progress), TBatchResult::Cancelled);
    // After a cancel, tb_fhzb holds what it held before the batch, no preview is made, and one
    // progress phase is ended.
    QCOMPARE(staged(o.db(), QStringLiteral("sjxh")), QStringList{"earlier"});
    QCOMPARE(o.ui.previews, 0);
    QCOMPARE(progress.ends, 1);
}

// The page: the status bar shows count and total of the last query that found something;
// a query without result and a delete leave it alone.
void TestHistoryQuery::pageStatusBar()
{
    Office o(*m_template);
    THistoryPage page;
    // bind takes the settings, the data module and a function that returns the unit text.
    page.bind(o.settings, o.dm, [] { return QStringLiteral("kWh"); });
    page.show();
    // The grid shows 27 columns; the last one is the date column, 101 pixels wide.
    QCOMPARE(page.DBGrid5->model()->columnCount(), 27);
    QCOMPARE(page.DBGrid5->model()->headerData(26, Qt::Horizontal).toString(), "日期");
    QCOMPARE(page.DBGrid5->columnWidth(26), 101);
    // Status panels 0 and 2 hold labels; panels 1 and 3 hold the count and the total.
    QCOMPARE(page.statusText(0), "收据总张数：");
    QCOMPARE(page.statusText(2), "总金额：");
    page.Edit15->setText(QStringLiteral("张"));
    page.SpeedButton21->click();
    QCOMPARE(page.statusText(1), "2");
    QCOMPARE(page.statusText(3), "120.25");
    QCOMPARE(page.DBGrid5->model()->index(0, 26).data().toString(), "2024-03-05");

    // A query that finds nothing empties the grid but leaves the status of the last successful
    // query (2 receipts, 120.25).
    page.Edit15->setText(QStringLiteral("无此人"));
    page.SpeedButton21->click();
    QCOMPARE(o.ui.messages, QStringList{"没有您需要查询的数据！"});
    QCOMPARE(page.DBGrid5->model()->rowCount(), 0);
    QCOMPARE(page.statusText(1), "2");
    QCOMPARE(page.statusText(3), "120.25");

    page.Edit15->setText(QStringLiteral("张"));
    page.SpeedButton21->click();
    // Row 1 of the 张 result is 00000003; the question below names that serial.
    page.DBGrid5->selectRow(1);
    o.ui.answers << true;
    page.SpeedButton23->click();
    QCOMPARE(o.ui.questions, QStringList{"您确定要删除单据号为：00000003的数据吗？"});
    QCOMPARE(o.shown(), QStringList{"00000001"});
    // After the delete only one row is shown, yet the status still gives the figures of the query.
    QCOMPARE(page.statusText(1), "2");
    QCOMPARE(page.statusText(3), "120.25");
}

void TestHistoryQuery::pageEnterRunsQuery()
{
    Office o(*m_template);
    THistoryPage page;
    page.bind(o.settings, o.dm, [] { return QStringLiteral("kWh"); });
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.Edit23->setFocus();
    // Typing 2023 into Edit23 and pressing Return runs the query. It finds the two 2023 rows,
    // total 4 + 5 = 9.
    QTest::keyClicks(page.Edit23, "2023");
    QTest::keyClick(page.Edit23, Qt::Key_Return);
    QCOMPARE(o.shown(), (QStringList{"00000008", "00000009"}));
    QCOMPARE(page.statusText(3), "9");
    // In the month's own text, too.
    page.cbbyf->lineEdit()->setFocus();
    QTest::keyClicks(page.cbbyf->lineEdit(), "1");
    QTest::keyClick(page.cbbyf->lineEdit(), Qt::Key_Return);
    QCOMPARE(o.ui.messages, QStringList{"没有您需要查询的数据！"});
}

// The date fields: their ">>>" buttons move nothing when they show; dates typed with "/" or
// "." query; a text that is no date is said so, with the focus on it; the export proposes a
// name after the dates of the result shown.
void TestHistoryQuery::pageDateFields()
{
    Office o(*m_template);
    THistoryPage page;
    page.bind(o.settings, o.dm, [] { return QStringLiteral("kWh"); });
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Focus starts elsewhere, so BitBtn7 is hidden. The geometries are taken now to prove that
    // showing the button moves no field.
    page.Edit15->setFocus();
    QApplication::processEvents();
    QVERIFY(!page.BitBtn7->isVisible());
    const QRect from = page.Edit17->geometry();
    const QRect to = page.Edit18->geometry();
    const QRect query = page.SpeedButton21->geometry();
    page.Edit17->setFocus();
    QApplication::processEvents();
    QVERIFY(page.BitBtn7->isVisible());
    QCOMPARE(page.Edit17->geometry(), from);
    QCOMPARE(page.Edit18->geometry(), to);
    QCOMPARE(page.SpeedButton21->geometry(), query);

    page.Edit17->setText(QStringLiteral("2024/03/10"));
    page.Edit18->setText(QStringLiteral("2024.3.10"));
    // Edit23 is cleared so only the two dates limit the query.
    page.Edit23->clear();
    page.SpeedButton21->click();
    QCOMPARE(o.shown(), (QStringList{"00000004", "00000003"}));
    // Focus is moved away first, so the focus check below shows that the page put it on the bad
    // field.
    page.Edit15->setFocus();
    page.Edit18->setText(QStringLiteral("abc"));
    page.SpeedButton21->click();
    QCOMPARE(o.ui.messages, QStringList{"日期格式不对！"});
    QCOMPARE(QApplication::focusWidget(), page.Edit18);
    // The refused query leaves the earlier result on show.
    QCOMPARE(o.shown(), (QStringList{"00000004", "00000003"}));

    // Proposed from the query that gave the rows, not from the field typed since.
    page.SpeedButton29->click();
    // One file name is proposed. Its dates come from the query that produced the rows, 2024-03-10
    // to 2024-03-10, not from "abc".
    QCOMPARE(o.ui.proposals.size(), 1);
    QCOMPARE(QFileInfo(o.ui.proposals.at(0)).fileName(), "历史单据_2024-03-10_2024-03-10.xls");
}

void TestHistoryQuery::exportName_data()
{
    // Dates in any accepted form become yyyy-MM-dd and times are dropped. With only one date, 起 or
    // 止 follows it. Without dates the name is plain; name and year do not enter it.
    QTest::addColumn<THistoryConditions>("c");
    QTest::addColumn<QString>("name");
    QTest::newRow("both dates") << where("", "2026-11-4", "2026/11/24")
                                << "历史单据_2026-11-04_2026-11-24.xls";
    QTest::newRow("times left out") << where("", "2026-11-04 9:30", "2026-11-24 18:00:00")
                                    << "历史单据_2026-11-04_2026-11-24.xls";
    QTest::newRow("from only") << where("", "2026-11-04") << "历史单据_2026-11-04起.xls";
    QTest::newRow("to only") << where("", "", "2026-11-24") << "历史单据_2026-11-24止.xls";
    QTest::newRow("no dates") << where("张", "", "", "2026") << "历史单据.xls";
}

void TestHistoryQuery::exportName()
{
    QFETCH(THistoryConditions, c);
    QFETCH(QString, name);
    // historyExportName needs only the conditions; no database is opened.
    QCOMPARE(historyExportName(c), name);
}

void TestHistoryQuery::plans_data()
{
    // Each row pairs conditions with a fragment the query plan must contain.
    QTest::addColumn<THistoryConditions>("c");
    QTest::addColumn<QString>("search");
    QTest::newRow("page defaults: dates and year")
        << where("", "2024-03-01", "2024-03-20", "2024")
        << "COVERING INDEX ix_orderdbak_query (nf=? AND yf=? AND rq>? AND rq<?)";
    QTest::newRow("a fee month") << where("", "", "", "2024", "03")
                                 << "COVERING INDEX ix_orderdbak_query (nf=? AND yf=?)";
    QTest::newRow("a name and a month")
        << where("张", "", "", "2024", "03") << "COVERING INDEX ix_orderdbak_query (nf=? AND yf=?)";
}

// The count and total of the usual queries seek in the one history index and read nothing
// else; the rows come in pinyin order all the same.
void TestHistoryQuery::plans()
{
    // The plan text checked here is the file engine's; HQ_FILE_ONLY limits the test to that
    // engine.
    HQ_FILE_ONLY("the file's query planner");
    QFETCH(THistoryConditions, c);
    QFETCH(QString, search);
    Office o(*m_template);
    // historySql gives the count and total statements and the named parameters they share.
    const THistorySql sql = historySql(c);
    for (const QString &statement : {sql.count, sql.total}) {
        // The statement is prefixed with "explain query plan" and bound with the same parameters,
        // so the plan is the one the real query gets.
        db::Statement plan(o.db(), QStringLiteral("explain query plan ") + statement);
        for (auto it = sql.params.begin(); it != sql.params.end(); ++it)
            plan.bind(it.key(), it.value());
        QString text;
        while (plan.next())
            text += plan.value(3).toString() + u'\n';
        QVERIFY2(text.contains(search), qPrintable(text));
        // Neither statement may read the whole archive table.
        QVERIFY2(!text.contains(QLatin1String("SCAN TABLE P_ORDERDBAK")), qPrintable(text));
    }
}

QTEST_MAIN(TestHistoryQuery)
#include "tst_history_query.moc"
