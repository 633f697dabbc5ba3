// A receipt's whole way by keyboard in the real main window: saved on the entry page, moved to
// the history with "单据导出到历史表", then found on "历史单据查询" with "查询".
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "app/widgets/TOrderForm.h"
#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "db/schema_upgrade.h"
#include "db/widgets/TDBGrid.h"
#include "entry/widgets/TEntryPage.h"
#include "entry/widgets/TOrvoExComboBox.h"
#include "history/widgets/THistoryPage.h"
#include "support/fake_ui.h"
#include "support/gui_steps.h"
#include "support/test_db.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

QWidget *focus()
{
    return QApplication::focusWidget();
}

void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

class TestArchiveAndFind : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { engineRows(); }
    void savedArchivedAndFound();
    void loginUpgradesAnOlderDatabase();
};

void TestArchiveAndFind::savedArchivedAndFound()
{
    HQ_ENGINE_INIT();
    FakeUi ui;
    TestProgramDir dir(currentEngine());
    {
        auto d = dir.open();
        const QDate today = QDate::currentDate();
        d->exec("insert into cmcb(cmc,cmcpy) values('幸福小区','xfxq')");
        d->exec("insert into zgxxb(zgxm,py,mm,bz) values('李四','002','','收款人')");
        // An archived receipt of another customer, which the search must leave out.
        d->exec("insert into P_ORDERDBAK(sjxh,lbmc,bhmc,nf,yf,rq,cost) values('00000900',"
                "'销售单','王大',:nf,:yf,:rq,5)",
                {{"nf", today.toString("yyyy")},
                 {"yf", today.toString("MM")},
                 {"rq", today.toString("yyyy-MM-dd 00:00:00")}});
    }
    QFile ini(dir.dir.filePath("heqi.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(
        QStringEncoder("GBK")(QStringLiteral("[Judge]\r\nstrsjlx=销售单\r\nstr_skr=李四\r\n")));
    ini.close();
    TGlobal settings(dir.dir.filePath("heqi.ini"));
    TDemoDM dm(dir.path());
    dir.configure(dm);
    TOrderForm form(settings, dm);
    QVERIFY(showLoggedIn(form));
    TEntryPage *p = form.TabSheet1;
    QCOMPARE(focus(), p->Edit1);

    // The receipt: a new customer, a reading of 120 (62.4), paid 100.
    for (int i = 0; i < 4; ++i)
        enter(focus()); // date, number, year, month as shown
    QCOMPARE(focus(), p->edit41);
    typeText(p->edit41, "王小二");
    enter(p->edit41);
    QCOMPARE(focus(), p->Edit20);
    QTest::keyClicks(p->Edit20, "8001");
    for (int i = 0; i < 5; ++i)
        enter(focus()); // account number, note, address, two more
    QCOMPARE(focus(), p->edit2);
    QTest::keyClick(p->edit2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p->edit2, "xf");
    enter(p->edit2);
    enter(focus()); // the project's row in the drop-down
    QCOMPARE(p->edit2->currentText(), "幸福小区");
    enter(focus());
    QTest::keyClicks(focus(), "120");
    QCOMPARE(focus(), p->Edit21);
    enter(focus());
    QTest::keyClicks(focus(), "0");
    enter(focus());
    QCOMPARE(p->Edit28->text(), "120");
    for (int i = 0; i < 20 && focus() != p->Edit37; ++i)
        enter(focus()); // on to 实收金额
    QCOMPARE(focus(), p->Edit37);
    QTest::keyClicks(p->Edit37, "100");
    enter(p->Edit37);
    QTest::keyClick(focus(), Qt::Key_S, Qt::ControlModifier); // 新增保存
    QTRY_VERIFY2(p->OrderDDbg->model()->rowCount() == 1, qPrintable(ui.all().join(u'\n')));
    QVERIFY2(ui.all().isEmpty(), qPrintable(ui.all().join(u'\n')));

    // Into the history: Ctrl+G is "单据导出到历史表", its question answered Yes.
    ui.answers << true;
    QTest::keyClick(focus(), Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(ui.messages, QStringList{"单据导出到历史表成功！"});
    QCOMPARE(ui.questions, QStringList{"您确定要导出当前所有单据数据到历史表吗？"});
    QCOMPARE(p->OrderDDbg->model()->rowCount(), 0);
    QCOMPARE(dm.db().scalar("select count(*) from P_ORDERD").toInt(), 0);

    // To "历史单据查询" with Ctrl+Tab, then Tab to 户名, type the name, Enter is "查询".
    THistoryPage *h = form.TabSheet3;
    for (int i = 0; i < 3 && form.PageControl1->currentWidget() != h; ++i)
        QTest::keyClick(focus(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form.PageControl1->currentWidget(), h);
    for (int i = 0; i < 20 && focus() != h->Edit15; ++i)
        QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(focus(), h->Edit15);
    typeText(h->Edit15, "王小");
    enter(h->Edit15);
    const QAbstractItemModel *grid = h->DBGrid5->model();
    QCOMPARE(grid->rowCount(), 1);
    QStringList row;
    for (int c : {1, 5, 4, 19})
        row << grid->index(0, c).data().toString();
    QCOMPARE(row, (QStringList{"00000001", "王小二", "8001", "62.4"}));
    QCOMPARE(h->statusText(1), "1");
    QCOMPARE(h->statusText(3), "62.4");
    QCOMPARE(ui.messages, QStringList{"单据导出到历史表成功！"});
}

// A database of the previous version gets the month index at the login, once.
void TestArchiveAndFind::loginUpgradesAnOlderDatabase()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("the file's step from an earlier version");
    FakeUi ui;
    TestProgramDir dir;
    // As the previous version made it: two indexes for the history queries.
    dir.open()->execScript(
        "DROP INDEX ix_orderdbak_query; "
        "CREATE INDEX ix_orderdbak_hist ON P_ORDERDBAK(nf, rq, bhmc, cost); "
        "CREATE INDEX ix_orderdbak_month ON P_ORDERDBAK(nf, yf, bhmc, rq, cost); "
        "PRAGMA user_version = 2;");
    TGlobal settings(dir.dir.filePath("heqi.ini"));
    TDemoDM dm(dir.path());
    TOrderForm form(settings, dm);
    answerLogin();
    QVERIFY(form.FormShow());
    QCOMPARE(db::schemaVersion(dm.db()), db::kSchemaVersion);
    QCOMPARE(dm.db()
                 .scalar("select group_concat(name) from sqlite_master where name like "
                         "'ix_orderdbak_%' and name not in ('ix_orderdbak_bhh', "
                         "'ix_orderdbak_sjxh')")
                 .toString(),
             "ix_orderdbak_query");
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QVERIFY2(ui.all().isEmpty(), qPrintable(ui.all().join(u'\n')));
}

QTEST_MAIN(TestArchiveAndFind)
#include "tst_archive_and_find.moc"
