// The master-data page by keyboard and mouse: Enter walks, saves that clear and show the saved
// row, the row click, the three "删除" buttons, the tier filter and the tier save.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "db/TDemoDM.h"
#include "db/widgets/TDBGrid.h"
#include "master/widgets/TMasterPage.h"
#include "support/fake_ui.h"
#include "support/test_db.h"
#include "support/typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Types text into the focused field, then Enter.
void typeEnter(const QString &text)
{
    // Typing goes to whatever has focus, so each call follows wherever the previous Enter moved
    // the focus.
    QWidget *w = QApplication::focusWidget();
    typeText(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// Members are built in declaration order, so dir must come before dm, which is constructed from
// dir.path(). page must come after dm, which it binds to. Each Page copies the template, opens the
// customer, operator and project queries in their grids, and shows the page so that keys reach it.
struct Page {
    TestProgramDir dir;
    TDemoDM dm;
    TMasterPage page;
    explicit Page(const TestProgramDir &from) : dir(from), dm(dir.path())
    {
        dir.configure(dm);
        dm.open();
        page.bind(dm);
        page.DBGrid1->setModel(dm.qsp);
        page.DBGrid4->setModel(dm.qzg);
        page.DBGrid2->setModel(dm.qxm);
        dm.qsp->open("select * from hhb  order by iid ");
        dm.qzg->open("select * from zgxxb  order by iid ");
        dm.qxm->open("select * from cmcb order by iid ");
        page.resize(960, 680);
        page.show();
        // Keyboard cases need an active window, so each case waits for this through active()
        // before typing.
        page.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&page); }
    qint64 count(const QString &sql) { return dm.db().scalar(sql).toLongLong(); }
    // The selected row's value of column, "" without a selection.
    QString selected(TDBGrid *g, const QString &column)
    {
        // Only the first selected row is read. A grid with no selection gives an empty string.
        const QModelIndexList rows = g->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return {};
        return static_cast<TQueryModel *>(g->model())->text(rows.first().row(), column);
    }
};

// This rebuilds the exact text of the rename question from the number, the stored name and the
// typed name, so a case can compare it whole.
QString renameQuestion(const QString &hh, const QString &stored, const QString &typed)
{
    return "户号为：" + hh + "的客户户名是“" + stored + "”。\n保存将把该客户的户名改为“" + typed +
           "”，并用现在填写的地址、银行等资料替换原来的资料。\n您确定要修改这个客户吗？";
}

} // namespace

class TestMasterPage : public QObject {
    Q_OBJECT
private slots:
    // Returning engineRows as global data runs every case once for each row it adds.
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    void init()
    {
        HQ_ENGINE_INIT();
        m_ui = std::make_unique<FakeUi>();
    }
    void cleanup() { m_ui.reset(); }
    void customerByKeyboard();
    void customerRowClickAndUpdate();
    void customerNumberTaken_data();
    void customerNumberTaken();
    void operatorByKeyboard();
    void deleteButtons_data();
    void deleteButtons();
    void customerWithReceiptsIsKept();
    void lastOperatorIsKept();
    void projectSave();
    void tierFilter_data();
    void tierFilter();
    void tierSave_data();
    void tierSave();

private:
    EngineTemplates m_template;
    std::unique_ptr<FakeUi> m_ui;
};

void TestMasterPage::initTestCase()
{
    // The template holds 40 customers numbered 1001 to 1040 and named 户1 to 户40, all with the same
    // fixed other fields. It also holds two projects and, as the counts below show, one operator.
    m_template.setup([](TestProgramDir &t) {
        auto d = t.open();
        for (int i = 1; i <= 40; ++i) // enough rows to need scrolling
            d->exec("insert into hhb(hh,hm,hmpy,addr,khyh,yhzh,qt,cbdh,cpxsh) values(:h,:m,'x',"
                    "'a','b','c','d','e','f')",
                    {{"h", QString::number(1000 + i)}, {"m", QStringLiteral("户%1").arg(i)}});
        d->exec("insert into cmcb(cmc,cmcpy) values('幸福小区','xfxq')");
        d->exec("insert into cmcb(cmc,cmcpy) values('和平小区','hpxq')");
    });
}

void TestMasterPage::customerByKeyboard()
{
    Page t(*m_template);
    QVERIFY(t.active());
    TMasterPage &p = t.page;
    QSignalSpy changed(&p, &TMasterPage::customersChanged);
    // The walk order is 户名 (Edit6), 户号 (Edit7), then address, bank, account, other, the two
    // numbers, and Edit46 last.
    p.Edit6->setFocus();
    typeEnter("王建国");
    QCOMPARE(QApplication::focusWidget(), p.Edit7);
    typeEnter("9001");
    typeEnter("人民路1号");
    typeEnter("工行");
    typeEnter("6222");
    // A quote, % and _ in the text must be stored literally. The check below doubles the quote to
    // match it.
    typeEnter("其它'%_");
    typeEnter("07");
    QCOMPARE(QApplication::focusWidget(), p.Edit46);
    typeEnter("15");
    QCOMPARE(QApplication::focusWidget(), p.Edit46); // Enter in the last field does nothing
    // Enter in the last field saves nothing. Only the save button does, reached here by Tab and
    // pressed with Enter.
    QCOMPARE(t.count("select count(*) from hhb"), 40);
    QTest::keyClick(p.Edit46, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.SpeedButton11);
    QTest::keyClick(p.SpeedButton11, Qt::Key_Return);
    // hmpy is derived from the name: 王建国 gives wjg.
    QCOMPARE(t.count("select count(*) from hhb where hh='9001' and hm='王建国' and hmpy='wjg' and "
                     "addr='人民路1号' and qt='其它''%_' and cpxsh='15'"),
             1);
    QCOMPARE(changed.count(), 1);
    // A successful save clears all eight fields and sends the cursor back to 户名.
    for (QLineEdit *e :
         {p.Edit6, p.Edit7, p.Edit5, p.Edit42, p.Edit43, p.Edit44, p.Edit45, p.Edit46})
        QCOMPARE(e->text(), "");
    QCOMPARE(QApplication::focusWidget(), p.Edit6);
    // The new row, last of 41, is selected and scrolled into view.
    QCOMPARE(t.selected(p.DBGrid1, "hh"), "9001");
    // Row index 40 is the 41st row. With 40 rows already in the grid, it is only visible if the
    // grid scrolled to it.
    const QRect row = p.DBGrid1->visualRect(t.dm.qsp->index(40, 0));
    QVERIFY(p.DBGrid1->viewport()->rect().intersects(row));
    // A missing number: message, cursor into 户号, nothing stored.
    p.Edit6->setText("张三");
    p.SpeedButton11->click();
    QCOMPARE(m_ui->messages, QStringList{"户号不能为空！"});
    QCOMPARE(QApplication::focusWidget(), p.Edit7);
    QCOMPARE(t.count("select count(*) from hhb"), 41);
    p.BitBtn3->click(); // 重填
    QCOMPARE(p.Edit6->text(), "");
    QCOMPARE(QApplication::focusWidget(), p.Edit6);
}

void TestMasterPage::customerRowClickAndUpdate()
{
    Page t(*m_template);
    QVERIFY(t.active());
    TMasterPage &p = t.page;
    // Clicking the third row loads all eight of its fields into the form.
    const QModelIndex third = t.dm.qsp->index(2, 0);
    QTest::mouseClick(p.DBGrid1->viewport(), Qt::LeftButton, {},
                      p.DBGrid1->visualRect(third).center());
    const QStringList loaded = {p.Edit6->text(),  p.Edit7->text(),  p.Edit5->text(),
                                p.Edit42->text(), p.Edit43->text(), p.Edit44->text(),
                                p.Edit45->text(), p.Edit46->text()};
    QCOMPARE(loaded, QStringList({"户3", "1003", "a", "b", "c", "d", "e", "f"}));
    // Renaming asks first, keeps the other fields as they were and gives the new initials.
    p.Edit6->setText("李四");
    m_ui->answers.enqueue(true);
    p.SpeedButton11->click();
    QCOMPARE(m_ui->questions, QStringList{renameQuestion("1003", "户3", "李四")});
    QCOMPARE(t.count("select count(*) from hhb where hh='1003' and hm='李四' and hmpy='ls' and "
                     "addr='a' and khyh='b' and yhzh='c' and qt='d' and cbdh='e' and cpxsh='f'"),
             1);
    QCOMPARE(t.count("select count(*) from hhb"), 40);
    QCOMPARE(t.selected(p.DBGrid1, "hh"), "1003");
    QCOMPARE(t.selected(p.DBGrid1, "hm"), "李四"); // the grid shows the stored row in its place
    QCOMPARE(t.selected(p.DBGrid1, "hmpy"), "ls");
    // The grid is ordered by iid and still shows 1003 at row 2, so the update kept the row in its
    // place.
    QCOMPARE(p.DBGrid1->selectionModel()->selectedRows().value(0).row(), 2);
    QVERIFY(m_ui->messages.isEmpty());
}

void TestMasterPage::customerNumberTaken_data()
{
    QTest::addColumn<QString>("typed"); // 户名 typed under the number of 户5
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("stored");
    // An identical name updates without a question. Any difference, even a trailing blank, asks,
    // and only Yes overwrites.
    QTest::newRow("same name: updated unasked") << "户5" << false << false << true;
    QTest::newRow("another name, No: nothing changes") << "王建国" << false << true << false;
    QTest::newRow("another name, Yes: renamed") << "王建国" << true << true << true;
    QTest::newRow("a trailing blank is another name") << "户5 " << false << true << false;
}

// A customer typed under an account number that another customer has: that customer is
// overwritten only when the clerk says so.
void TestMasterPage::customerNumberTaken()
{
    QFETCH(QString, typed);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, stored);
    Page t(*m_template);
    QVERIFY(t.active());
    TMasterPage &p = t.page;
    QSignalSpy changed(&p, &TMasterPage::customersChanged);
    // Only 户名, 户号 and the address are filled in. 1005 belongs to 户5 in the template.
    p.Edit6->setText(typed);
    p.Edit7->setText("1005");
    p.Edit5->setText("新地址");
    m_ui->answers.enqueue(yes);
    p.SpeedButton11->click();
    QCOMPARE(m_ui->questions,
             asked ? QStringList{renameQuestion("1005", "户5", typed)} : QStringList());
    QCOMPARE(t.count("select count(*) from hhb where hh='1005' and addr='新地址' and hm='" + typed +
                     "'"),
             stored ? 1 : 0);
    QCOMPARE(t.count("select count(*) from hhb"), 40);
    QCOMPARE(changed.count(), stored ? 1 : 0);
    // On No, the form keeps what was typed, the cursor goes to 户号, and 户5's row still has its old
    // address.
    if (!stored) { // kept for correcting the number
        QCOMPARE(p.Edit6->text(), typed);
        QCOMPARE(p.Edit5->text(), "新地址");
        QCOMPARE(QApplication::focusWidget(), p.Edit7);
        QCOMPARE(t.count("select count(*) from hhb where hh='1005' and hm='户5' and addr='a'"), 1);
    }
}

void TestMasterPage::operatorByKeyboard()
{
    Page t(*m_template);
    QVERIFY(t.active());
    TMasterPage &p = t.page;
    QSignalSpy changed(&p, &TMasterPage::operatorsChanged);
    // Enter walks through name, number, password and confirmation. Enter in the confirmation field
    // saves.
    p.Edit10->setFocus();
    typeEnter("李丽");
    typeEnter("002");
    typeEnter("ab");
    typeEnter("AB"); // Enter in 确认密码 saves: passwords differ by case
    QCOMPARE(m_ui->messages, QStringList{"登密码和确认密码不相同，不能保存数据！"});
    // The refused save leaves only the template's operator.
    QCOMPARE(t.count("select count(*) from zgxxb"), 1);
    p.Edit13->clear();
    p.Edit13->setFocus();
    typeEnter("ab");
    // A saved operator gets bz 收款人.
    QCOMPARE(t.count("select count(*) from zgxxb where zgxm='李丽' and py='002' and bz='收款人'"),
             1);
    QCOMPARE(changed.count(), 1);
    for (QLineEdit *e : {p.Edit10, p.Edit11, p.Edit12, p.Edit13})
        QCOMPARE(e->text(), "");
    QCOMPARE(QApplication::focusWidget(), p.Edit10);
    QCOMPARE(t.selected(p.DBGrid4, "py"), "002");
    QCOMPARE(p.Edit12->echoMode(), QLineEdit::Password);
    // The same number again, another name.
    p.Edit10->setText("王五");
    p.Edit11->setText("002");
    p.Edit12->setText("x");
    p.Edit13->setText("x");
    p.SpeedButton17->click();
    QCOMPARE(m_ui->messages.last(), "员工编号相同，不能保存！");
    QCOMPARE(t.count("select count(*) from zgxxb"), 2);
    QCOMPARE(p.Edit10->text(), "王五"); // kept for correcting
}

void TestMasterPage::deleteButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("empty"); // the table emptied first
    QTest::addColumn<int>("select"); // row selected, -1 none
    QTest::addColumn<bool>("yes");   // answer to the question
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("deleted");

    // With an empty table a delete button says nothing and asks nothing. Without a selection it
    // says which row to pick. With a selection it asks first, and a No deletes nothing.
    QTest::newRow("customer, empty grid") << "SpeedButton12"
                                          << "DBGrid1"
                                          << "hhb" << true << -1 << true << QStringList() << 0;
    QTest::newRow("customer, no row selected")
        << "SpeedButton12"
        << "DBGrid1"
        << "hhb" << false << -1 << true << QStringList{"请先在列表中选中要删除的客户！"} << 0;
    QTest::newRow("customer, answered No")
        << "SpeedButton12"
        << "DBGrid1"
        << "hhb" << false << 1 << false << QStringList{"您确定要删除户名为：户2记录吗？"} << 0;
    QTest::newRow("customer, deleted")
        << "SpeedButton12"
        << "DBGrid1"
        << "hhb" << false << 1 << true << QStringList{"您确定要删除户名为：户2记录吗？"} << 1;
    QTest::newRow("project, empty grid") << "BitBtn5"
                                         << "DBGrid2"
                                         << "cmcb" << true << -1 << true << QStringList() << 0;
    QTest::newRow("project, no row selected")
        << "BitBtn5"
        << "DBGrid2"
        << "cmcb" << false << -1 << true << QStringList{"请先在列表中选中要删除的项目名称！"} << 0;
    QTest::newRow("project, deleted")
        << "BitBtn5"
        << "DBGrid2"
        << "cmcb" << false << 1 << true << QStringList{"您确定要删除项目名称为：和平小区记录吗？"}
        << 1;
    QTest::newRow("operator, empty grid") << "SpeedButton18"
                                          << "DBGrid4"
                                          << "zgxxb" << true << -1 << true << QStringList() << 0;
    QTest::newRow("operator, no row selected")
        << "SpeedButton18"
        << "DBGrid4"
        << "zgxxb" << false << -1 << true << QStringList{"请先在列表中选中要删除的员工！"} << 0;
    // Two operators are both named 王五. Deleting the selected one must remove only its own iid,
    // leaving the other one.
    QTest::newRow("operator of a shared name: that row only")
        << "SpeedButton18"
        << "DBGrid4"
        << "zgxxb" << false << 1 << true << QStringList{"您确定要删除员工姓名为：王五记录吗？"}
        << 1;
}

void TestMasterPage::deleteButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, grid);
    QFETCH(QString, table);
    QFETCH(bool, empty);
    QFETCH(int, select);
    QFETCH(bool, yes);
    QFETCH(QStringList, said);
    QFETCH(int, deleted);
    Page t(*m_template);
    QVERIFY(t.active());
    // The two extra operators share a name and lift the count above one, so operator deletes do
    // not meet the last-operator refusal.
    t.dm.db().exec("insert into zgxxb(zgxm,py,mm,bz) values('王五','002','','收款人')");
    t.dm.db().exec("insert into zgxxb(zgxm,py,mm,bz) values('王五','003','','收款人')");
    if (empty)
        t.dm.db().exec("delete from " + table);
    auto *g = t.page.findChild<TDBGrid *>(grid);
    auto *q = static_cast<TQueryModel *>(g->model());
    // Reopening shows the rows just inserted or deleted before a row is selected.
    q->reopen();
    if (select >= 0)
        g->selectRow(select);
    // The iid is read before the click so the check can prove that exactly that row went.
    const QString key = select >= 0 ? q->text(select, "iid") : QString();
    const qint64 before = t.count("select count(*) from " + table);
    m_ui->answers.enqueue(yes);
    t.page.findChild<QPushButton *>(button)->click();
    // Messages and questions are joined, so each row expects at most one text overall, whether it
    // was told or asked.
    QCOMPARE(m_ui->messages + m_ui->questions, said);
    QCOMPARE(t.count("select count(*) from " + table), before - deleted);
    QCOMPARE(q->rowCount(), int(before - deleted)); // the grid shows what is stored
    if (deleted)
        QCOMPARE(t.count("select count(*) from " + table + " where iid=" + key), 0);
}

void TestMasterPage::customerWithReceiptsIsKept()
{
    Page t(*m_template);
    QVERIFY(t.active());
    // Receipts for 1001 are counted in both the current table and the history table, giving 3. The
    // delete is refused before any question is asked.
    t.dm.db().exec("insert into p_orderd(bhh,sjxh,lbmc) values('1001','1','销售单')");
    t.dm.db().exec("insert into p_orderdbak(bhh,sjxh,lbmc) values('1001','2','销售单')");
    t.dm.db().exec("insert into p_orderdbak(bhh,sjxh,lbmc) values('1001','3','销售单')");
    t.page.DBGrid1->selectRow(0);
    m_ui->answers.enqueue(true);
    t.page.SpeedButton12->click();
    QCOMPARE(m_ui->messages,
             QStringList{"户号为：1001的客户已有3张收据（含历史单据），不能删除！"});
    QVERIFY(m_ui->questions.isEmpty()); // refused before asking
    QCOMPARE(t.count("select count(*) from hhb"), 40);
}

void TestMasterPage::lastOperatorIsKept()
{
    Page t(*m_template);
    QVERIFY(t.active());
    // The template has one operator. Deleting it would leave nobody able to log in, so it is
    // refused.
    t.page.DBGrid4->selectRow(0);
    m_ui->answers.enqueue(true);
    t.page.SpeedButton18->click();
    QCOMPARE(m_ui->messages,
             QStringList{"这是最后一个可以登录的员工，不能删除！删除后将无人能够登录。"});
    QVERIFY(m_ui->questions.isEmpty()); // refused before asking
    QCOMPARE(t.count("select count(*) from zgxxb"), 1);
}

void TestMasterPage::projectSave()
{
    Page t(*m_template);
    QVERIFY(t.active());
    TMasterPage &p = t.page;
    QSignalSpy changed(&p, &TMasterPage::projectsChanged);
    // Saving an empty name is refused and the cursor goes to the name field.
    p.BitBtn4->click();
    QCOMPARE(m_ui->messages, QStringList{"项目名称不能为空！"});
    QCOMPARE(QApplication::focusWidget(), p.Edit47);
    typeText(p.Edit47, "幸福小区");
    QTest::keyClick(p.Edit47, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // 保存 has the focus
    // 幸福小区 already exists in the template, so a second row with the same name is added, with cmcpy
    // xfxq.
    QCOMPARE(t.count("select count(*) from cmcb where cmc='幸福小区' and cmcpy='xfxq'"), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(p.Edit47->text(), "");
    // The new row, third by iid, is selected.
    QCOMPARE(t.page.DBGrid2->selectionModel()->selectedRows().value(0).row(), 2);
}

void TestMasterPage::tierFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The field keeps ASCII digits and points only: "1a-,2 e" becomes "12", and a full-width digit
    // is dropped. Repeated points pass the filter, and the save refuses them.
    QTest::newRow("digits and point") << "0.52"
                                      << "0.52";
    QTest::newRow("letters, sign, comma and space dropped") << "1a-,2 e"
                                                            << "12";
    QTest::newRow("full-width digits dropped") << "１2"
                                               << "2";
    QTest::newRow("two points stay for the save to refuse") << "1..2"
                                                            << "1..2";
}

void TestMasterPage::tierFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Page t(*m_template);
    QVERIFY(t.active());
    QLineEdit *e = t.page.Edit63;
    e->setFocus();
    typeText(e, typed);
    QCOMPARE(e->text(), shown);
    // Editing keys and shortcuts still work.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), "");
    // Enter walks the visible tier fields, the hidden end skipped, then to 保存.
    t.page.Edit67->setFocus();
    QTest::keyClick(t.page.Edit67, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), t.page.Edit69);
    QTest::keyClick(t.page.Edit69, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), t.page.BitBtn6);
    QVERIFY(t.page.Edit68->isHidden());
}

void TestMasterPage::tierSave_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<QString>("stored"); // qs,js,dj of the three rows
    // These are the prices set before each click. A refused save must leave them stored unchanged.
    const QString old = "0,180,0.52,180,280,0.57,280,0,0.82";
    QTest::newRow("all empty: zeros shown and stored")
        << QStringList(9) << "保存成功！" << QStringList(9, "0") << "0,0,0,0,0,0,0,0,0";
    QTest::newRow("new prices") << QStringList{"0",   "200", "0.5", "200", "400",
                                               "0.6", "400", "",    "0.9"}
                                << "保存成功！" << QStringList{"0",   "200", "0.5", "200", "400",
                                                               "0.6", "400", "0",   "0.9"}
                                << "0,200,0.5,200,400,0.6,400,0,0.9";
    QTest::newRow("1..2 in one field: nothing stored")
        << QStringList{"0", "200", "0.5", "200", "1..2", "0.6", "400", "", "0.9"}
        << "“1..2”不是有效的数字，阶梯价没有保存！"
        << QStringList{"0", "200", "0.5", "200", "1..2", "0.6", "400", "0", "0.9"} << old;
    // Blanks become 0 on screen even when another field makes the save refuse.
    QTest::newRow("a lone point: nothing stored")
        << QStringList{".", "", "", "", "", "", "", "", ""} << "“.”不是有效的数字，阶梯价没有保存！"
        << QStringList{".", "0", "0", "0", "0", "0", "0", "0", "0"} << old;
}

void TestMasterPage::tierSave()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QStringList, shownAfter);
    QFETCH(QString, stored);
    Page t(*m_template);
    QVERIFY(t.active());
    // Known prices are written first, so a refused save can be compared with them.
    t.dm.db().exec("update csszb set qs=0,js=180,dj=0.52 where nr='第一档'");
    t.dm.db().exec("update csszb set qs=180,js=280,dj=0.57 where nr='第二档'");
    t.dm.db().exec("update csszb set qs=280,js=0,dj=0.82 where nr='第三档'");
    TMasterPage &p = t.page;
    const QList<QLineEdit *> edits = {p.Edit60, p.Edit62, p.Edit63, p.Edit64, p.Edit65,
                                      p.Edit66, p.Edit67, p.Edit68, p.Edit69};
    for (int i = 0; i < 9; ++i)
        edits[i]->setText(texts[i]);
    QSignalSpy storedSpy(&p, &TMasterPage::tiersStored);
    p.BitBtn6->click();
    QCOMPARE(m_ui->messages, QStringList{message});
    QStringList shown;
    for (QLineEdit *e : edits)
        shown << e->text();
    QCOMPARE(shown, shownAfter);
    QStringList values;
    // The case expression orders the rows as first, second and third tier, matching the order of
    // the edits.
    db::Statement st(t.dm.db(), "select qs,js,dj from csszb order by case nr when '第一档' then 1 "
                                "when '第二档' then 2 else 3 end");
    while (st.next())
        values << st.text("qs") << st.text("js") << st.text("dj");
    QCOMPARE(values.join(','), stored);
    QCOMPARE(storedSpy.count(), message == "保存成功！" ? 1 : 0);
    // After a refusal, the cursor is in one of the tier fields.
    if (storedSpy.isEmpty())
        QVERIFY(edits.contains(qobject_cast<QLineEdit *>(QApplication::focusWidget())));
}

QTEST_MAIN(TestMasterPage)
#include "tst_master_page.moc"
