// New-save, modify-save, the form reset and the serial numbers, driven through the entry form
// without widgets, against a real database.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "db/schema_upgrade.h"
#include "entry_env.h"
#include "history/receipt_list_store.h"
#include "support/fake_ui.h"

#include <QDir>
#include <sqlite3.h>

using F = TEntryFields;

namespace {

// The category every receipt here is saved under. The template gives it counter 57, so the first
// number shown is 00000058.
const QString kSale = QStringLiteral("销售单");

// A receipt typed as the clerk types it: date, period, customer (the account number is
// entered, which fills the start reading and balance), details, project, end reading, amount
// received. Tiers of a new database: 0–180 at 0.52, 180–280 +0.05, from 280 +0.3.
void fillReceipt(EntryEnv &e, const QString &name, const QString &hh, const QString &yf,
                 const QString &end, const QString &received, const QString &nf = "2015")
{
    // Order matters: the name comes first, then edit41Exit, then the account and Edit20Enter,
    // which fills the start reading and the previous balance. The end reading is typed after that,
    // so the quantity is worked out from the loaded start. nf defaults to 2015.
    e.type({"Edit1=2015-09-20", "Edit4=" + nf, "cbyf=" + yf, "edit41=" + name});
    e.form->edit41Exit();
    e.type({"Edit20=" + hh});
    e.form->Edit20Enter();
    e.type({"Edit8=表在楼道", "Edit24=幸福路1号", "Edit34=农业银行", "Edit35=6228001",
            "edit2=幸福小区", "ComboBox5=kWh", "Edit21=" + end, "Edit9=A段", "Edit40=12",
            "Edit37=" + received, "Edit39=王五", "cbskr=李四"});
}

// A new receipt for account hh, saved with "新增保存"; true when it was stored.
bool saveNew(EntryEnv &e, int hh)
{
    // Always customer 张三, month 09, end reading 100 and 60 received. Only the account number
    // varies, because a second receipt for the same account and month is refused.
    fillReceipt(e, "张三", QString::number(hh), "09", "100", "60");
    return e.form->SpeedButton1Click();
}

// The current list's delete of a receipt of the category 销售单; the rows it removed.
int listDelete(EntryEnv &e, const QString &sjxh)
{
    // Deletes through TReceiptListStore as the list page does, not through the form, and returns
    // its deleted count; callers expect 1.
    return TReceiptListStore(e.db()).deleteReceipt(sjxh, kSale).deleted;
}

// Every column of a stored row, as text ("" for NULL, numbers in the general format).
QVariantMap storedRow(db::Database &db, const QString &table, const QString &where,
                      const QVariantMap &params = {})
{
    // table and where are pasted into the SQL text, so callers pass fixed strings and put values
    // in params.
    db::Statement st(db, "select * from " + table + " where " + where);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.bind(it.key(), it.value());
    QVariantMap row;
    // An empty map means that no row matched.
    if (!st.next())
        return row;
    // Only the first row is read. Each value is fetched as text, so the comparisons read the
    // stored format.
    for (int i = 0; i < st.columnCount(); ++i)
        row.insert(st.columnName(i), st.text(st.columnName(i)));
    return row;
}

QStringList pxxhInIidOrder(db::Database &db)
{
    QStringList out;
    // Ordering by iid gives insertion order, the order in which pxxh must run 1..n.
    db::Statement st(db, QStringLiteral("select pxxh from p_orderd order by iid"));
    while (st.next())
        out << st.text(QStringLiteral("pxxh"));
    return out;
}

QStringList sequence(int n)
{
    QStringList out;
    // The expected pxxh list "1" to "n"; empty when n is 0.
    for (int i = 1; i <= n; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

class TestEntryForm : public QObject {
    Q_OBJECT
private slots:
    // Every test runs once for each row that engineRows adds.
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    void init()
    {
        HQ_ENGINE_INIT();
        // A new FakeUi for each test, so the messages, errors and previews of one test never reach
        // the next.
        m_ui = std::make_unique<FakeUi>();
    }
    void cleanup() { m_ui.reset(); }

    void newSaveStoresEveryColumn();
    void nextMonthStartsFromTheStoredReceipt();
    void saveChecks_data();
    void saveChecks();
    void counterAdvancesByOne();
    void freshSettingsFileStartsAtOne_data();
    void freshSettingsFileStartsAtOne();
    void deleteDoesNotLowerTheCounter();
    void sequenceFollowsEveryChange_data();
    void sequenceFollowsEveryChange();
    void missingCounterRowStillStoresEveryReceipt();
    void modifySaveRewritesTheLoadedReceipt();
    void modifySaveOfANumberNotInUse();
    void formReset();
    void serverDatabaseOfTheVersionBefore();
    void lockedDatabaseStoresNothing();
    void serverGoneDuringSaveStoresNothing();
    void refusedWriteStoresNothing_data();
    void refusedWriteStoresNothing();
    void directPrinting();
    void listFollowsTheDatabaseWhenAStepAfterTheCommitFails();
    void storedNumbers();
    void unusualTextsAreStoredAsTyped_data();
    void unusualTextsAreStoredAsTyped();

private:
    // Prepared once in initTestCase; each test builds its EntryEnv or TestProgramDir from it.
    EngineTemplates m_template;
    std::unique_ptr<FakeUi> m_ui;
};

void TestEntryForm::initTestCase()
{
    // Two payees, one project with its initials, counter 57 for 销售单, and a settings file naming
    // 销售单 and 李四. The settings file is written in GBK with CRLF line ends.
    m_template.setup([](TestProgramDir &t) {
        auto d = t.open();
        d->exec(
            QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values('李四','002','','收款人')"));
        d->exec(
            QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values('赵六','003','','收款人')"));
        d->exec(QStringLiteral("insert into cmcb(cmc,cmcpy) values('幸福小区','xfxq')"));
        d->exec(QStringLiteral("update sjxhb set sjxh=57 where lbmc='销售单'"));
        QFile ini(t.dir.filePath(QStringLiteral("heqi.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringEncoder("GBK")(QStringLiteral("[Judge]\r\nstrsjlx=销售单\r\nstr_skr=李四\r\n")));
    });
}

void TestEntryForm::newSaveStoresEveryColumn()
{
    EntryEnv e(*m_template);
    e.start();
    // Counter 57 plus one, padded to eight digits.
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058"));
    QSignalSpy serials(e.form.get(), &TEntryForm::printSerialChanged);
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    // A new customer starts from reading 0 and balance 0.
    QCOMPARE(e.text(F::Edit22), QStringLiteral("0"));
    // 350 − 0 = 350 units: 350 × 0.52 = 182, plus 100 × 0.05 = 5 above 180, plus 70 × 0.3 = 21
    // above 280, for a total of 208. With 300 received, 92 is left.
    QCOMPARE(e.text(F::Edit33), QStringLiteral("208"));
    QCOMPARE(e.text(F::Edit38), QStringLiteral("92"));
    // One second back, because dysj is read to whole seconds and could otherwise fall just before
    // a millisecond-precise start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    QVERIFY(e.form->SpeedButton1Click());
    QVERIFY(m_ui->all().isEmpty());

    const QVariantMap row =
        storedRow(e.db(), QStringLiteral("P_ORDERD"), QStringLiteral("sjxh='00000058'"));
    // The numbers follow the trace above: sccjd is the start reading 0, bccjd the end 350, cjdl
    // the quantity, je1 to je3 the line amounts, cost the total, bcss the amount received and bcye
    // the new balance.
    const QVariantMap expected = {{"BILLID", "1"},
                                  {"ITEMNO", "1"},
                                  {"GOODSID", "1"},
                                  {"QTY", "1"},
                                  {"PRICE", "1"},
                                  {"TAXRATE", "1"},
                                  {"DISC", "1"},
                                  {"EXEQTY", "1"},
                                  {"STOPED", "1"},
                                  {"CANCELED", "1"},
                                  {"rq", "2015-09-20 00:00:00"},
                                  {"jkdw", "1"},
                                  {"sjxh", "00000058"},
                                  {"sppy", "    "},
                                  {"Bzsm", "    "},
                                  {"zg", "  "},
                                  {"kj", "  "},
                                  {"skr", "李四"},
                                  {"cost", "208"},
                                  {"pxxh", "1"},
                                  {"lbmc", "销售单"},
                                  {"fkzt", "已付款"},
                                  {"cmc", "幸福小区"},
                                  {"nf", "2015"},
                                  {"yf", "09"},
                                  {"bzsm1", "2015年09月电费"},
                                  {"bhmc", "张三"},
                                  {"bhh", "1001"},
                                  {"sccjd", "0"},
                                  {"bccjd", "350"},
                                  {"bl", "1"},
                                  {"cjdl", "350"},
                                  {"bdl", "0"},
                                  {"hbdl", "0"},
                                  {"dj", "0.52"},
                                  {"hjdl", "0"},
                                  {"tpr", "王五"},
                                  {"scye", "0"},
                                  {"bcye", "92"},
                                  {"bcss", "300"},
                                  {"cbdh", "A段"},
                                  {"cpxsh", "12"},
                                  {"addr", "幸福路1号"},
                                  {"khyh", "农业银行"},
                                  {"yhzh", "6228001"},
                                  {"qt", "表在楼道"},
                                  {"dw", "kWh"},
                                  {"dw1", "kWh"},
                                  {"cjdl1", "350"},
                                  {"dj1", "0.52"},
                                  {"je1", "182"},
                                  {"dw2", "kWh"},
                                  {"cjdl2", "100"},
                                  {"dj2", "0.05"},
                                  {"je2", "5"},
                                  {"dw3", "kWh"},
                                  {"cjdl3", "70"},
                                  {"dj3", "0.3"},
                                  {"je3", "21"}};
    // The column name is added to both sides, so a failing compare names its column.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(row.value(it.key()).toString() + " <" + it.key() + ">",
                 it.value().toString() + " <" + it.key() + ">");
    const QDateTime dysj =
        QDateTime::fromString(row.value("dysj").toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(dysj >= before && dysj <= QDateTime::currentDateTime());

    // The new customer, with the initials of name and project.
    const QVariantMap customer =
        storedRow(e.db(), QStringLiteral("hhb"), QStringLiteral("hh='1001'"));
    QCOMPARE(customer.value("hm").toString(), QStringLiteral("张三"));
    QCOMPARE(customer.value("hmpy").toString(), QStringLiteral("zs"));
    QCOMPARE(customer.value("cmc").toString(), QStringLiteral("幸福小区"));
    QCOMPARE(customer.value("cmcpy").toString(), QStringLiteral("xfxq"));
    QCOMPARE(customer.value("dd").toString(), QStringLiteral("350"));
    QCOMPARE(customer.value("addr").toString(), QStringLiteral("幸福路1号"));
    QCOMPARE(customer.value("qt").toString(), QStringLiteral("表在楼道"));

    // Numbers: used, counted, the next one shown; the receipt is the one to print.
    QCOMPARE(e.count("select count(*) from bciidb where sjxh='00000058' and lbmc='销售单'"), 1);
    // The counter holds the last number given out, while the form shows the next.
    QCOMPARE(TSerialStore(e.db()).counter(kSale), 58);
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000059"));
    // printSerialChanged fires once, with the stored number rather than the next one.
    QCOMPARE(serials.size(), 1);
    QCOMPARE(serials.at(0).at(0).toString(), QStringLiteral("00000058"));

    // Remembered for the next receipt and the next start.
    QCOMPARE(e.settings->strsjlx, kSale);
    QCOMPARE(e.settings->str_tpr, QStringLiteral("王五"));
    QCOMPARE(e.settings->str_cbhd, QStringLiteral("A段"));
    QCOMPARE(e.settings->str_ydlx, QStringLiteral("幸福小区"));
    QCOMPARE(e.settings->str_dj, QStringLiteral("0.52"));
    QCOMPARE(e.settings->str_skr, QStringLiteral("李四"));

    // The form is reset for the next receipt, date and year kept, the focus in the date.
    QCOMPARE(e.text(F::Edit1), QStringLiteral("2015-09-20"));
    QCOMPARE(e.text(F::Edit4), QStringLiteral("2015"));
    // The month goes back to the current month, not the 09 that was typed.
    QCOMPARE(e.text(F::cbyf), QDate::currentDate().toString(QStringLiteral("MM")));
    for (F::Field f : {F::edit41, F::Edit20, F::Edit21, F::Edit22, F::Edit28, F::Edit8, F::Edit24,
                       F::Edit34, F::Edit35, F::Edit40})
        QVERIFY2(e.text(f).isEmpty(), qPrintable(F::fieldName(f)));
    for (F::Field f : {F::Edit52, F::Edit32, F::Edit59, F::Edit53, F::Edit54, F::Edit55, F::Edit56,
                       F::Edit57, F::Edit58})
        QCOMPARE(e.text(f), QStringLiteral("0"));
    // The project, meter section, payee and ticket writer are carried over to the next receipt.
    QCOMPARE(e.text(F::edit2), QStringLiteral("幸福小区"));
    QCOMPARE(e.text(F::Edit9), QStringLiteral("A段"));
    QCOMPARE(e.text(F::cbskr), QStringLiteral("李四"));
    QCOMPARE(e.text(F::Edit39), QStringLiteral("王五"));
    QCOMPARE(e.text(F::cbfk), QStringLiteral("已付款"));
    QVERIFY(!e.form->projectLookup() && !e.form->customerLookup());
    QCOMPARE(e.focus.last(), int(F::Edit1));
    // The payee list is read again and holds both payees of zgxxb.
    QCOMPARE(e.payeeLists.last(), QStringLiteral("李四,赵六"));

    // The list shows the receipt on top without having been read again in full.
    QCOMPARE(e.dm->P_OrderDADS->rowCount(), 1);
    QCOMPARE(e.dm->P_OrderDADS->text(0, QStringLiteral("sjxh")), QStringLiteral("00000058"));
}

void TestEntryForm::nextMonthStartsFromTheStoredReceipt()
{
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    QVERIFY(e.form->SpeedButton1Click());

    // October begins where September ended: reading 350, balance 92.
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("10"),
                QStringLiteral("400"), QStringLiteral("0"));
    // Edit20Enter loaded September's end reading and new balance as the start and previous
    // balance, and 400 − 350 = 50.
    QCOMPARE(e.text(F::Edit22), QStringLiteral("350"));
    QCOMPARE(e.text(F::Edit36), QStringLiteral("92"));
    QCOMPARE(e.text(F::Edit28), QStringLiteral("50"));
    e.type({"Edit37=10"});
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.count("select count(*) from p_orderd where bhh='1001'"), 2);
    // The two receipts are numbered 1 and 2 in insertion order.
    QCOMPARE(pxxhInIidOrder(e.db()), sequence(2));

    // September again: refused while the receipt is current...
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("360"), QStringLiteral("50"));
    const QString shown = e.text(F::Edit3);
    // A second receipt for the same account and month is refused while September's receipt is in
    // P_ORDERD.
    QVERIFY(!e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages,
             QStringList{QStringLiteral("该用户的的电费数据，在本月已经录入了，请在列表框中找到此用"
                                        "户，双击可直接修改！")});
    QCOMPARE(e.count("select count(*) from p_orderd"), 2);
    QCOMPARE(e.text(F::edit41), QStringLiteral("张三")); // nothing typed is lost
    QCOMPARE(e.text(F::Edit3), shown);

    // ...and after archiving.
    e.db().execScript(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD; "
                                     "delete from P_ORDERD"));
    m_ui->messages.clear();
    QVERIFY(!e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages,
             QStringList{QStringLiteral("历史数据表中已经存在此用户本月的记录了，请到历史单据查询"
                                        "界面，先删除本月用户记录,再重新录入！")});
    QCOMPARE(e.count("select count(*) from p_orderd"), 0);
    QCOMPARE(e.count("select count(*) from p_orderdbak"), 2);
}

void TestEntryForm::saveChecks_data()
{
    // Each row starts from the complete receipt of fillReceipt and applies its edits, expecting
    // one message and no writes.
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QStringList>("edits"); // applied to a complete receipt
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");   // field the focus moves to first, "" none
    QTest::addColumn<bool>("conversion"); // shown by the error display

    // focus and conversion default to no focus move and the message box.
    const auto row = [](const char *name, bool modify, QStringList edits, const char *msg,
                        const char *focus = "", bool conversion = false) {
        QTest::newRow(name) << modify << edits << QString::fromUtf8(msg)
                            << QString::fromLatin1(focus) << conversion;
    };
    // New-save, in the order of its checks; each row also proves the checks before it pass.
    row("new 1 date empty", false, {"Edit1=", "Edit37="}, "单据日期不能为空！");
    // (计算电费 fills an empty amount received or total with 0; after the hidden quantity
    // has once been set to 0 the preparation no longer runs it.)
    row("new 2 received empty", false, {"Edit31=0", "Edit37=", "edit2="}, "实收金额不能为空！");
    // "0.00" counts as 0: the check is on the number, not on the text.
    row("new 3 received 0", false, {"Edit37=0.00", "edit2="}, "实收金额不能0！");
    // A text that fails conversion goes to the error display, not to the message box.
    row("new 3 received not a number", false, {"Edit37=12a", "edit2="},
        "'12a' is not a valid floating point value", "", true);
    row("new 4 project empty", false, {"edit2=", "Edit33="}, "项目名称不能为空！");
    row("new 5 total empty", false, {"Edit31=0", "Edit33=", "edit41="}, "没有金额！");
    row("new 6 name empty", false, {"edit41=", "Edit1=2015-13-01"}, "户名信息填写不完整！");
    row("new 7 impossible date", false, {"Edit1=2015-02-30", "Edit21="}, "日期格式不对！");
    row("new 7 not a date", false, {"Edit1=20150920"}, "日期格式不对！");
    row("new 8 end reading empty", false, {"Edit21=", "Edit22="}, "止码不能为空！", "Edit21");
    row("new 9 start reading empty", false, {"Edit22=", "Edit32="}, "起码不能为空！", "Edit22");
    // An empty quantity moves the focus to the start reading Edit22, not to Edit28.
    row("new 10 quantity empty", false, {"Edit28=", "Edit32="}, "抄见电量不能为空！", "Edit22");
    row("new 11 price empty", false, {"Edit32=", "cbyf="}, "单价不能为空！", "Edit32");
    row("new 12 month empty", false, {"cbyf=", "Edit4="}, "电费月份不能为空！");
    row("new 13 month of one digit", false, {"cbyf=9", "Edit4="},
        "电费月份格式不对长度应为2位比如01");
    // Two digits, but 13 is outside 01 to 12.
    row("new 13 month 13", false, {"cbyf=13", "Edit4="}, "电费月份不对，应为01到12！");
    row("new 14 year empty", false, {"Edit4="}, "电费年份不能为空！");
    row("new 15 year of two digits", false, {"Edit4=15"}, "电费年份格式不对长度应为4位比如2010");
    // Numbers read while the receipt is prepared: nothing is written, not even the customer.
    row("new lone point as start reading", false, {"Edit22=."},
        "'.' is not a valid floating point value", "", true);
    row("new pasted text as balance", false, {"Edit36=1,5"},
        "'1,5' is not a valid floating point value", "", true);
    row("new two points in a tier price", false, {"Edit54=0.0.5"},
        "'0.0.5' is not a valid floating point value", "", true);

    // Modify-save: fewer checks, other words for the project.
    row("modify 1 date empty", true, {"Edit1=", "edit2="}, "单据日期不能为空！");
    row("modify 2 project empty", true, {"edit2=", "Edit33="}, "社区名称不能为空！");
    row("modify 3 total empty", true, {"Edit31=0", "Edit33=", "edit41="}, "没有金额！");
    row("modify 4 name empty", true, {"edit41=", "Edit1=x"}, "户名信息填写不完整！");
    row("modify 5 not a date", true, {"Edit1=2015-09-31", "Edit21="}, "日期格式不对！");
    row("modify 6 end reading empty", true, {"Edit21=", "Edit22="}, "止码不能为空！", "Edit21");
    row("modify 7 start reading empty", true, {"Edit22=", "Edit28="}, "起码不能为空！", "Edit22");
    row("modify 8 quantity empty", true, {"Edit28=", "Edit32="}, "抄见电量不能为空！", "Edit22");
    row("modify 9 price empty", true, {"Edit32="}, "单价不能为空！", "Edit32");
    // An empty amount received, month "7" and year "15" would each stop a new-save. Modify-save
    // passes them all and stops only because no receipt with 00000058 is stored.
    row("modify: received, year and month unchecked, then no receipt to modify", true,
        {"Edit37=", "cbyf=7", "Edit4=15"}, "没有存在要修改的数据，请单击“新增保存”按钮！");
}

void TestEntryForm::saveChecks()
{
    QFETCH(bool, modify);
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, conversion);
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    e.type(edits);
    // The focus moves made while typing are cleared, so only the moves the save makes are checked.
    e.focus.clear();

    // A refused save returns false from either button.
    QVERIFY(!(modify ? e.form->SpeedButton4Click() : e.form->SpeedButton1Click()));
    QCOMPARE(conversion ? m_ui->errors : m_ui->messages, QStringList{message});
    QCOMPARE(m_ui->all().size(), 1);
    if (focus.isEmpty())
        QVERIFY(e.focus.isEmpty());
    else
        QCOMPARE(e.focus, QList<int>{F::fieldIndex(focus)});
    // Nothing written, nothing typed lost.
    QCOMPARE(e.count("select count(*) from p_orderd"), 0);
    QCOMPARE(e.count("select count(*) from hhb"), 0);
    QCOMPARE(e.count("select count(*) from bciidb"), 0);
    // The counter stays at 57 and the shown number at 00000058, so no number was used up by the
    // refusal.
    QCOMPARE(TSerialStore(e.db()).counter(kSale), 57);
    QCOMPARE(e.text(F::Edit20), QStringLiteral("1001"));
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058"));
}

void TestEntryForm::counterAdvancesByOne()
{
    EntryEnv e(*m_template);
    e.start();
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058"));
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000059"));
    fillReceipt(e, QStringLiteral("李五"), QStringLiteral("1002"), QStringLiteral("09"),
                QStringLiteral("100"), QStringLiteral("60"));
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000060"));
    QCOMPARE(TSerialStore(e.db()).counter(kSale), 59);
    // Both numbers given out are recorded in bciidb.
    QCOMPARE(e.count("select count(*) from bciidb where lbmc='销售单' and sjxh in "
                     "('00000058','00000059')"),
             2);
    // The second receipt received the number shown after the first save.
    QCOMPARE(e.count("select count(*) from p_orderd where bhh='1002' and sjxh='00000059'"), 1);
}

void TestEntryForm::freshSettingsFileStartsAtOne_data()
{
    // The second row puts ("00000001", 销售单) into bciidb, so the first number is already recorded.
    QTest::addColumn<bool>("oneUsed"); // ("00000001", 销售单) was given out long ago
    QTest::newRow("new database, counter 0") << false;
    QTest::newRow("counter 57, 00000001 used") << true;
}

void TestEntryForm::freshSettingsFileStartsAtOne()
{
    QFETCH(bool, oneUsed);
    TestProgramDir fresh(*m_template);
    // Without the settings file the category falls back to 普通收据.
    QFile::remove(fresh.dir.filePath(QStringLiteral("heqi.ini")));
    if (!oneUsed) {
        auto d = fresh.open();
        d->exec(QStringLiteral("update sjxhb set sjxh=0"));
    } else {
        auto d = fresh.open();
        d->exec(QStringLiteral("insert into bciidb(sjxh,lbmc) values('00000001','销售单')"));
    }
    EntryEnv e(fresh);
    QCOMPARE(e.settings->strsjlx, QStringLiteral("普通收据"));
    e.start();
    // The category of a fresh settings file has no counter: the first number is shown.
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000001"));
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    if (!oneUsed) {
        QVERIFY(e.form->SpeedButton1Click());
        QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000001'"), 1);
        QCOMPARE(e.text(F::Edit3), QStringLiteral("00000002"));
        return;
    }
    // The number is taken: nothing stored, the clerk told so, a usable number shown and
    // everything typed still there, so that pressing the button again stores the receipt.
    QVERIFY(!e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QVERIFY(m_ui->messages.at(0).contains(QStringLiteral("00000001")));
    QVERIFY(m_ui->messages.at(0).contains(QStringLiteral("00000058")));
    QCOMPARE(e.count("select count(*) from p_orderd"), 0);
    QCOMPARE(e.count("select count(*) from hhb"), 0);
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058"));
    QCOMPARE(e.text(F::edit41), QStringLiteral("张三"));
    QCOMPARE(e.text(F::Edit38), QStringLiteral("92"));
    // The same press with nothing retyped now stores the receipt under 00000058.
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000058' and bhh='1001'"), 1);
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000059"));
}

void TestEntryForm::deleteDoesNotLowerTheCounter()
{
    EntryEnv e(*m_template);
    e.start();
    const QStringList names = {"张三", "李五", "王二"};
    // Three saves use 58, 59 and 60; the counter ends at 60.
    for (int i = 0; i < 3; ++i) {
        fillReceipt(e, names[i], QString::number(1001 + i), QStringLiteral("09"),
                    QStringLiteral("100"), QStringLiteral("60"));
        QVERIFY(e.form->SpeedButton1Click());
    }
    // The list's delete: the middle and the newest receipt go.
    for (const char *sjxh : {"00000059", "00000060"})
        QCOMPARE(listDelete(e, QString::fromLatin1(sjxh)), 1);
    // The deletes went around the form, so the list is read again before going on.
    e.dm->P_OrderDADS->reopen();
    // After the reset the next number is 61: deleting 59 and 60 left the counter at 60.
    e.form->SpeedButton10Click();
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000061"));
    fillReceipt(e, QStringLiteral("赵七"), QStringLiteral("1009"), QStringLiteral("09"),
                QStringLiteral("100"), QStringLiteral("60"));
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000061'"), 1);
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000060'"), 0);
    // The sequence closes the gap: 1..n in insertion order.
    QCOMPARE(pxxhInIidOrder(e.db()), sequence(2));
    // Also a gap before the newest receipt (the oldest gone, the newest keeping its 2).
    QCOMPARE(listDelete(e, QStringLiteral("00000058")), 1);
    e.dm->P_OrderDADS->reopen();
    fillReceipt(e, QStringLiteral("钱八"), QStringLiteral("1010"), QStringLiteral("09"),
                QStringLiteral("100"), QStringLiteral("60"));
    QVERIFY(e.form->SpeedButton1Click());
    // 58 is gone, and 61 plus the new 62 remain as 1 and 2.
    QCOMPARE(pxxhInIidOrder(e.db()), sequence(2));
    // The list shown equals the list read afresh.
    TQueryModel fresh([&e]() -> db::Database & { return e.db(); });
    fresh.open(currentListSql());
    QCOMPARE(e.dm->P_OrderDADS->rowCount(), fresh.rowCount());
    for (int r = 0; r < fresh.rowCount(); ++r)
        for (const QString &c : fresh.columnNames())
            QCOMPARE(e.dm->P_OrderDADS->value(r, c), fresh.value(r, c));
}

void TestEntryForm::missingCounterRowStillStoresEveryReceipt()
{
    EntryEnv e(*m_template);
    // The counter row is removed before the form starts, so no category has a counter.
    e.db().exec(QStringLiteral("delete from sjxhb"));
    e.start();
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000001"));
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("100"), QStringLiteral("60"));
    QVERIFY(e.form->SpeedButton1Click());
    // Without a counter the number shown does not move on...
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000001"));
    fillReceipt(e, QStringLiteral("李五"), QStringLiteral("1002"), QStringLiteral("09"),
                QStringLiteral("100"), QStringLiteral("60"));
    // ...so the next save is told its number is taken and gets the next free one.
    QVERIFY(!e.form->SpeedButton1Click());
    // The refused save moves the shown number on to the next free one, 00000002.
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000002"));
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.count("select count(*) from p_orderd"), 2);
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000002' and bhh='1002'"), 1);
}

void TestEntryForm::modifySaveRewritesTheLoadedReceipt()
{
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    QVERIFY(e.form->SpeedButton1Click());
    fillReceipt(e, QStringLiteral("李五"), QStringLiteral("1002"), QStringLiteral("09"),
                QStringLiteral("100"), QStringLiteral("60"));
    QVERIFY(e.form->SpeedButton1Click());
    const QVariantMap before =
        storedRow(e.db(), QStringLiteral("P_ORDERD"), QStringLiteral("sjxh='00000058'"));

    // The receipt as loaded, then changed: quantity, payee, project and name in the form.
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("150"), QStringLiteral("100"));
    // Setting Edit3 to a stored number makes SpeedButton4 rewrite that receipt. Edit22=0 gives 150
    // units, all in the first tier: 150 × 0.52 = 78.
    e.type({"Edit3=00000058", "Edit22=0", "Edit37=100", "cbskr=赵六", "edit2=别的小区",
            "cbfk=未付款"});
    QSignalSpy enabled(e.form.get(), &TEntryForm::modifyEnabledChanged);
    QVERIFY(e.form->SpeedButton4Click());
    QVERIFY(m_ui->all().isEmpty());

    const QVariantMap after =
        storedRow(e.db(), QStringLiteral("P_ORDERD"), QStringLiteral("sjxh='00000058'"));
    const QVariantMap changed = {
        {"cjdl", "150"}, {"bccjd", "150"},   {"cjdl1", "150"}, {"je1", "78"},
        {"cjdl2", "0"},  {"dj2", "0"},       {"je2", "0"},     {"cjdl3", "0"},
        {"je3", "0"},    {"cost", "78"},     {"bcss", "100"},  {"bcye", "22"},
        {"skr", "赵六"}, {"fkzt", "未付款"}, {"zg", " "},      {"kj", " "}};
    for (auto it = changed.begin(); it != changed.end(); ++it)
        QCOMPARE(after.value(it.key()).toString() + " <" + it.key() + ">",
                 it.value().toString() + " <" + it.key() + ">");
    // The same iid shows that the row was rewritten in place, not deleted and inserted again.
    for (const char *kept : {"sjxh", "lbmc", "pxxh", "cmc", "nf", "yf", "bzsm1", "bhmc", "bhh",
                             "sppy", "Bzsm", "BILLID", "CANCELED", "iid"})
        QCOMPARE(after.value(kept), before.value(kept));
    // The customer's reading dd follows the rewritten end reading.
    QCOMPARE(e.count("select dd from hhb where hh='1001'"), 150);
    QCOMPARE(e.count("select count(*) from p_orderd"), 2);
    QCOMPARE(pxxhInIidOrder(e.db()), sequence(2));
    // The next new number again; "修改保存" off; nothing given out.
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000060"));
    QCOMPARE(TSerialStore(e.db()).counter(kSale), 59);
    // The last modifyEnabledChanged turns 修改保存 off.
    QVERIFY(!enabled.isEmpty() && !enabled.last().at(0).toBool());
    // Row 1, because the newer receipt 00000059 is listed first.
    QCOMPARE(e.dm->P_OrderDADS->text(1, QStringLiteral("cjdl")), QStringLiteral("150"));
}

void TestEntryForm::modifySaveOfANumberNotInUse()
{
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    QVERIFY(e.form->SpeedButton1Click());
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("150"), QStringLiteral("100"));
    e.type({"Edit3=00000099"});
    // 00000099 is not stored, so modify-save is refused and names the number.
    QVERIFY(!e.form->SpeedButton4Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QVERIFY(m_ui->messages.at(0).contains(QStringLiteral("00000099")));
    // The shown number becomes one past the one typed, while the typed end reading stays.
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000100"));
    QCOMPARE(e.text(F::Edit21), QStringLiteral("150"));
    // Neither the receipt nor the customer changed.
    QCOMPARE(e.count("select cjdl from p_orderd where sjxh='00000058'"), 350);
    QCOMPARE(e.count("select dd from hhb where hh='1001'"), 350);
}

void TestEntryForm::formReset()
{
    EntryEnv e(*m_template);
    e.start();
    // Changed in the settings before the reset, so Edit9 and edit2 below come from these and not
    // from the typed A段.
    e.settings->str_ydlx = QStringLiteral("幸福小区");
    e.settings->str_cbhd = QStringLiteral("B段");
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    e.type({"Edit3=00000003", "cbfk=未付款", "Edit27=2", "Edit4=2014"});
    // edit41Enter opens the customer lookup, which the reset must close.
    e.form->edit41Enter();
    QSignalSpy enabled(e.form.get(), &TEntryForm::modifyEnabledChanged);
    e.form->SpeedButton10Click();
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058")); // the next new number again
    // The reset turns 修改保存 off exactly once.
    QCOMPARE(enabled.size(), 1);
    QVERIFY(!enabled.at(0).at(0).toBool());
    for (F::Field f : {F::edit41, F::Edit20, F::Edit21, F::Edit22, F::Edit28, F::Edit8, F::Edit24,
                       F::Edit34, F::Edit35})
        QVERIFY2(e.text(f).isEmpty(), qPrintable(F::fieldName(f)));
    // Kept: date, year, order number, payee, ticket writer.
    QCOMPARE(e.text(F::Edit1), QStringLiteral("2015-09-20"));
    // The typed year 2014 survives the reset, while the month goes back to the current one.
    QCOMPARE(e.text(F::Edit4), QStringLiteral("2014"));
    QCOMPARE(e.text(F::Edit40), QStringLiteral("12"));
    QCOMPARE(e.text(F::cbskr), QStringLiteral("李四"));
    QCOMPARE(e.text(F::Edit39), QStringLiteral("王五"));
    // The multiplier goes back to 1, and the payment state to 已付款.
    QCOMPARE(e.text(F::Edit27), QStringLiteral("1"));
    QCOMPARE(e.text(F::cbfk), QStringLiteral("已付款"));
    QCOMPARE(e.text(F::Edit9), QStringLiteral("B段"));
    QCOMPARE(e.text(F::edit2), QStringLiteral("幸福小区"));
    QCOMPARE(e.text(F::cbyf), QDate::currentDate().toString(QStringLiteral("MM")));
    for (F::Field f : {F::Edit52, F::Edit32, F::Edit59, F::Edit53, F::Edit54, F::Edit55, F::Edit56,
                       F::Edit57, F::Edit58})
        QCOMPARE(e.text(f), QStringLiteral("0"));
    QVERIFY(!e.form->customerLookup());
    QCOMPARE(e.focus.last(), int(F::Edit1));
    QCOMPARE(e.count("select count(*) from p_orderd"), 0);
}

// A save that only appends numbers just its receipt; whatever else changed the current
// receipts in between (here, another program, a rolled-back save) must still give 1..n in
// insertion order, in the database and in the list shown.
void TestEntryForm::sequenceFollowsEveryChange_data()
{
    // The row's change is applied between the second save and the third.
    QTest::addColumn<QString>("change"); // between the second and the third save
    QTest::addColumn<bool>("otherConnection");
    // Written by something other than this program: on the server, where other counters
    // number too, saves trust the sequence every program keeps and read it whole only now
    // and then, so there such numbers are set right later, not at the next save.
    QTest::addColumn<bool>("foreign");
    // An empty change: the two plain saves must keep 1..n on their own.
    QTest::newRow("nothing") << "" << false << false;
    QTest::newRow("list delete of the first") << "list delete 00000058" << false << false;
    QTest::newRow("whole table emptied") << "delete from P_ORDERD" << false << false;
    QTest::newRow("number changed by hand")
        << "update p_orderd set pxxh=7 where sjxh='00000058'" << false << true;
    QTest::newRow("another program changes a number")
        << "update p_orderd set pxxh=7 where sjxh='00000058'" << true << true;
    QTest::newRow("another program appends")
        << "insert into p_orderd(sjxh,lbmc,nf,yf,bhh,pxxh) values('X1','销售单','2014','01','9',5)"
        << true << true;
    // A third save runs inside a transaction that is then rolled back, undoing its row.
    QTest::newRow("a save rolled back") << "rollback" << false << false;
}

void TestEntryForm::sequenceFollowsEveryChange()
{
    QFETCH(QString, change);
    QFETCH(bool, otherConnection);
    QFETCH(bool, foreign);
    // Rows that change the table from outside the program run only on the file engine.
    if (foreign)
        HQ_FILE_ONLY("the server trusts the sequence the programs keep between whole reads");
    EntryEnv e(*m_template);
    e.start();
    int hh = 1001;
    // Each call uses the next account number, so the saves never clash.
    const auto save = [&] { return saveNew(e, hh++); };
    QVERIFY(save());
    QVERIFY(save());
    if (change.startsWith(QLatin1String("list delete "))) {
        QCOMPARE(listDelete(e, change.section(u' ', 2)), 1);
    } else if (change == QLatin1String("rollback")) {
        // A save inside a transaction that is then undone.
        e.db().execScript(QStringLiteral("BEGIN"));
        QVERIFY(save());
        e.db().execScript(QStringLiteral("ROLLBACK"));
    } else if (otherConnection) {
        // A second connection to the same database, standing for another program.
        e.dir.open()->execScript(change);
    } else {
        e.db().execScript(change);
    }
    // The list is reopened after a change made around the form.
    e.dm->P_OrderDADS->reopen();
    // Two saves: the first follows the change, and the second shows the sequence still holds on a
    // plain save.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(save());
        const qint64 n = e.count("select count(*) from p_orderd");
        QCOMPARE(pxxhInIidOrder(e.db()), sequence(int(n)));
        TQueryModel fresh([&e]() -> db::Database & { return e.db(); });
        fresh.open(currentListSql());
        QCOMPARE(e.dm->P_OrderDADS->rowCount(), fresh.rowCount());
        for (int r = 0; r < fresh.rowCount(); ++r)
            QCOMPARE(e.dm->P_OrderDADS->value(r, QStringLiteral("pxxh")),
                     fresh.value(r, QStringLiteral("pxxh")));
    }
}

// A server database made by the version before has no mark of deletes: saves and deletes
// still keep the sequence 1..n (reading it whole), and the upgrade at a login adds the mark.
void TestEntryForm::serverDatabaseOfTheVersionBefore()
{
    HQ_SERVER_ONLY("the mark of deletes is the server's");
    EntryEnv e(*m_template);
    e.start();
    // Drops the deletes mark and records schema version 4.
    e.db().execScript(QStringLiteral("drop sequence hq_deletes; delete from hq_schema; "
                                     "insert into hq_schema(version) values(4)"));
    int hh = 1001;
    const auto save = [&] { return saveNew(e, hh++); };
    QVERIFY(save());
    QVERIFY(save());
    QVERIFY(save());
    QCOMPARE(listDelete(e, QStringLiteral("00000059")), 1);
    QVERIFY(save());
    // Four saves less one delete leave three rows, numbered 1 to 3.
    QCOMPARE(pxxhInIidOrder(e.db()), sequence(3));
    QVERIFY(m_ui->all().isEmpty());

    db::upgradeSchema(e.db());
    QCOMPARE(db::schemaVersion(e.db()), db::kSchemaVersion);
    // to_regclass returns NULL for a missing relation, so a value here means the upgrade created
    // hq_deletes again.
    QVERIFY(!e.db().scalar(QStringLiteral("select to_regclass('hq_deletes')")).isNull());
    QCOMPARE(listDelete(e, QStringLiteral("00000058")), 1);
    QVERIFY(save());
    // Once the mark exists, the delete plus save again leaves 1 to 3.
    QCOMPARE(pxxhInIidOrder(e.db()), sequence(3));
}

void TestEntryForm::lockedDatabaseStoresNothing()
{
    HQ_FILE_ONLY("a lock on the file");
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    // The wait on a locked file is cut to 50 ms, so the save fails fast while the other connection
    // holds it.
    sqlite3_busy_timeout(e.db().handle(), 50);
    {
        // Another program holds the file.
        auto other = e.dir.open();
        // An exclusive transaction blocks every other connection until the ROLLBACK below.
        other->execScript(QStringLiteral("BEGIN EXCLUSIVE"));
        QVERIFY(!e.form->SpeedButton1Click());
        QCOMPARE(m_ui->messages.size(), 1);
        QVERIFY(m_ui->messages.at(0).startsWith(QStringLiteral("数据库正被其他程序占用")));
        other->execScript(QStringLiteral("ROLLBACK"));
    }
    // After the lock is released nothing was stored, the typed form is kept, and the same press
    // stores the receipt.
    QCOMPARE(e.count("select count(*) from p_orderd"), 0);
    QCOMPARE(e.count("select count(*) from hhb"), 0);
    QCOMPARE(e.text(F::edit41), QStringLiteral("张三"));
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058"));
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000058'"), 1);
}

// The server ends the program's session (a restart, a dropped network) just before the save:
// the clerk is told the receipt was not saved and keeps the typed form; once connected again,
// the same press stores it.
void TestEntryForm::serverGoneDuringSaveStoresNothing()
{
    HQ_SERVER_ONLY("the server's connection");
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    // The backend process id of the program's own session.
    const qint64 session = e.count("select pg_backend_pid()");
    // pg_terminate_backend from a second connection ends that session.
    e.dir.open()->scalar(QStringLiteral("select pg_terminate_backend(:p)"),
                         {{QStringLiteral("p"), session}});
    QVERIFY(!e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QVERIFY2(m_ui->messages.at(0).startsWith(
                 QStringLiteral("与数据库服务器的连接已断开，本张单据没有保存。")),
             qPrintable(m_ui->messages.at(0)));
    QCOMPARE(e.text(F::edit41), QStringLiteral("张三"));
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058"));
    // Reconnects the program before counting, since its own session is gone.
    e.dm->open();
    QCOMPARE(e.count("select count(*) from p_orderd"), 0);
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000058'"), 1);
}

void TestEntryForm::refusedWriteStoresNothing_data()
{
    QTest::addColumn<QString>("refuse"); // makes the database refuse writes
    QTest::addColumn<QString>("allow");  // undoes it
    QTest::addColumn<QString>("message");
    // A disk with no page left: the long address needs pages of its own.
    QTest::newRow("disk full") << "PRAGMA max_page_count = %1"
                               << "PRAGMA max_page_count = 1000000"
                               << "磁盘已满，本张单据没有保存。请清理数据库所在的磁盘，腾出空间后"
                                  "再保存。（database or disk is full）";
    QTest::newRow("read-only file")
        << "PRAGMA query_only = 1"
        << "PRAGMA query_only = 0"
        << "数据库文件只读，本张单据没有保存。请去掉数据库文件 vyqDemo.mdb 的只读属性（或请管理员"
           "给予写入权限）后再保存。（attempt to write a readonly database）";
}

void TestEntryForm::refusedWriteStoresNothing()
{
    HQ_FILE_ONLY("the file's PRAGMAs");
    QFETCH(QString, refuse);
    QFETCH(QString, allow);
    QFETCH(QString, message);
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    // 3000 characters in the address make the row need new pages.
    e.type({"Edit24=" + QString(3000, u'路')});
    // The counter's value is included, so a refused save must give out no number either.
    const auto counts = [&e] {
        return QList<qint64>{
            e.count("select count(*) from p_orderd"), e.count("select count(*) from hhb"),
            e.count("select count(*) from bciidb"), e.count("select max(sjxh) from sjxhb")};
    };
    const QList<qint64> before = counts();
    const qint64 pages = e.count("PRAGMA page_count");
    // max_page_count is set to the current page count, so no new page can be added.
    e.db().execScript(refuse.contains(u'%') ? refuse.arg(pages) : refuse);
    QVERIFY(!e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages, QStringList{message});
    // A refused write is reported in the message box, not in the error display.
    QVERIFY(m_ui->errors.isEmpty());
    e.db().execScript(allow);
    QCOMPARE(counts(), before);
    // The typed receipt is still there, and saves once the disk takes it.
    QCOMPARE(e.text(F::edit41), QStringLiteral("张三"));
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000058"));
    m_ui->messages.clear();
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000058'"), 1);
}

void TestEntryForm::directPrinting()
{
    EntryEnv e(*m_template);
    // Y turns on printing straight after a save.
    e.settings->strdyf = QStringLiteral("Y");
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    // Without a template the print says so and the save ends there, its receipt stored.
    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages, QStringList{QStringLiteral("报表模板没有找到！")});
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000058'"), 1);
    // The form is not reset when the template is missing, so the typed name stays.
    QCOMPARE(e.text(F::edit41), QStringLiteral("张三"));
    // The list shows the stored receipt all the same.
    QCOMPARE(e.dm->P_OrderDADS->rowCount(), 1);
    QCOMPARE(e.dm->P_OrderDADS->text(0, QStringLiteral("sjxh")), QStringLiteral("00000058"));

    // Copies the template from the source tree into report/ of the program directory.
    QDir(e.dir.path()).mkdir(QStringLiteral("report"));
    QVERIFY(QFile::copy(qEnvironmentVariable("HQ_SOURCE_DIR") + "/report/stpt.rmf",
                        e.dir.dir.filePath(QStringLiteral("report/stpt.rmf"))));
    m_ui->messages.clear();
    e.form->SpeedButton10Click();
    fillReceipt(e, QStringLiteral("李五"), QStringLiteral("1002"), QStringLiteral("09"),
                QStringLiteral("100"), QStringLiteral("60"));
    e.form->edit41Enter();
    QVERIFY(e.form->SpeedButton1Click());
    // One preview shown, and the printed receipt written to tb_fhzb.
    QCOMPARE(m_ui->previews, 1);
    QVERIFY(m_ui->messages.isEmpty());
    QCOMPARE(e.count("select count(*) from tb_fhzb where sjxh='00000059' and bhmc='李五'"), 1);
    // Printed, then the form made ready for the next receipt.
    QCOMPARE(e.text(F::edit41), QString());
    QCOMPARE(e.text(F::cbskr), QStringLiteral("李四"));
    QCOMPARE(e.text(F::Edit3), QStringLiteral("00000060"));
    QCOMPARE(e.dm->P_OrderDADS->rowCount(), 2);
    // The newest receipt is listed first.
    QCOMPARE(e.dm->P_OrderDADS->text(0, QStringLiteral("sjxh")), QStringLiteral("00000059"));
    QCOMPARE(e.dm->P_OrderDADS->text(1, QStringLiteral("sjxh")), QStringLiteral("00000058"));
}

void TestEntryForm::listFollowsTheDatabaseWhenAStepAfterTheCommitFails()
{
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    // The payee list cannot be read again once the receipt is stored.
    e.db().exec(QStringLiteral("alter table zgxxb rename to zgxxb_gone"));
    // The DbError escapes SpeedButton1Click instead of being shown.
    QVERIFY_THROWS_EXCEPTION(db::DbError, e.form->SpeedButton1Click());
    // The commit stands and the list already shows the receipt.
    QCOMPARE(e.count("select count(*) from p_orderd"), 1);
    QCOMPARE(e.dm->P_OrderDADS->rowCount(), 1);
    QCOMPARE(e.dm->P_OrderDADS->text(0, QStringLiteral("bhmc")), QStringLiteral("张三"));
}

void TestEntryForm::storedNumbers()
{
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, QStringLiteral("张三"), QStringLiteral("1001"), QStringLiteral("09"),
                QStringLiteral("350"), QStringLiteral("300"));
    // A hand-typed price with more decimals than the currency column keeps; the previous
    // balance cleared by hand.
    e.type({"Edit32=0.523456", "Edit36="});
    QVERIFY(e.form->SpeedButton1Click());
    QVERIFY(m_ui->all().isEmpty());
    const auto value = [&e](const char *sql) {
        return e.db().scalar(QString::fromLatin1(sql)).toString();
    };
    // 0.523456 is stored rounded to four decimals.
    QCOMPARE(value("select dj from p_orderd"), QStringLiteral("0.5235"));
    // Stored as numbers, not as the typed texts.
    for (const auto &[column, number] : {std::pair{"scye", 0.0}, std::pair{"bcss", 300.0}}) {
        const QVariant v =
            e.db().scalar(QStringLiteral("select %1 from p_orderd").arg(QLatin1String(column)));
        QCOMPARE(v.typeId(), QMetaType::Double);
        QCOMPARE(v.toDouble(), number);
    }
}

void TestEntryForm::unusualTextsAreStoredAsTyped_data()
{
    QTest::addColumn<QString>("name");
    // Quotes, a semicolon and SQL words must be stored as they were typed.
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"老王\"; drop table hhb; --");
    // % and _ are the LIKE wildcards.
    QTest::newRow("wildcards") << QStringLiteral("100%_电");
    QTest::newRow("200 characters") << QString(200, QChar(u'张'));
}

void TestEntryForm::unusualTextsAreStoredAsTyped()
{
    QFETCH(QString, name);
    EntryEnv e(*m_template);
    e.start();
    fillReceipt(e, name, QStringLiteral("1001"), QStringLiteral("09"), QStringLiteral("350"),
                QStringLiteral("300"));
    QVERIFY(e.form->SpeedButton1Click());
    QVERIFY(m_ui->all().isEmpty());
    QCOMPARE(e.db().scalar(QStringLiteral("select bhmc from p_orderd")).toString(), name);
    QCOMPARE(e.db().scalar(QStringLiteral("select hm from hhb")).toString(), name);
    // And the name finds its customer again, and only it.
    e.type({"edit41=" + name});
    // The lookup by initials must give exactly one row for the name.
    QVERIFY(e.form->edit41Lookup(QStringLiteral("hmpy")));
    QCOMPARE(e.dm->ADOQuery2->rowCount(), 1);
}

// No widget is created, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestEntryForm)
#include "tst_entry_form.moc"
