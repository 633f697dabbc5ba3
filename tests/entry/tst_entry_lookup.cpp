// The customer and project lookups, the customer details after a name, and the start reading
// and previous balance after an account number.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "entry/entry_lookup.h"
#include "entry_env.h"
#include "support/fake_ui.h"

using F = TEntryFields;

namespace {

// Collects the named column's text from every row of the model and sorts it, so the cases can
// compare against a fixed list whatever order the query returns its rows in; a model with no rows
// gives an empty list.
QStringList column(const TQueryModel *m, const QString &name)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->text(r, name);
    out.sort();
    return out;
}

// "nf/yf/reading/balance" receipts of account 1001 into table, in this insertion order.
void addReceipts(db::Database &db, const QString &table, const QStringList &receipts)
{
    // Each receipt string is split on '/' into year, month, reading and balance; for example
    // "2014/12/90/1" inserts nf 2014, yf 12, bccjd 90 and bcye 1 for account 1001.
    for (const QString &r : receipts) {
        const QStringList p = r.split(u'/');
        // The table name is concatenated into the SQL, while the values are bound; iid is the row
        // count plus 100 at the time of each insert, so the first receipt gets 100 and the second
        // 101, and the insertion order can be read back from iid.
        db.exec("insert into " + table +
                    "(bhh,bhmc,nf,yf,bccjd,bcye,iid) "
                    "values('1001','张三',:nf,:yf,:r,:b,(select count(*)+100 from " +
                    table + "))",
                {{"nf", p[0]}, {"yf", p[1]}, {"r", p[2].toDouble()}, {"b", p[3].toDouble()}});
    }
}

} // namespace

// Every case works on a fresh EntryEnv built from one template database, and a fresh FakeUi
// records whatever the form reports.
class TestEntryLookup : public QObject {
    Q_OBJECT
private slots:
    // In QtTest the rows of initTestCase_data are global data, so every test function below runs
    // once for each row that engineRows adds.
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    void init()
    {
        // A new FakeUi is made before each test and dropped in cleanup, so messages recorded by
        // one case never show in the next.
        HQ_ENGINE_INIT();
        m_ui = std::make_unique<FakeUi>();
    }
    void cleanup() { m_ui.reset(); }

    void customerLookup_data();
    void customerLookup();
    void lookupKeepsUsingTheIndexes();
    void projectLookup_data();
    void projectLookup();
    void selectionFillsByLookupMode();
    void customerDetails();
    void startReading_data();
    void startReading();

private:
    EngineTemplates m_template;
    std::unique_ptr<FakeUi> m_ui;
};

void TestEntryLookup::initTestCase()
{
    // The template holds eight customers; the names with an apostrophe, a percent sign and an
    // underscore, with "aXb" beside "a_b", let the lookup cases check that these characters match
    // only themselves.
    m_template.setup([](TestProgramDir &t) {
        auto d = t.open();
        const QStringList customers = {"1001|张三|zs|幸福小区", "2001|张思|zs|和平小区",
                                       "1002|李四|ls|幸福小区", "3001|O'Brien|OBrien|外企",
                                       "4001|100%电|100d|外企", "5001|a_b|ab|外企",
                                       "5002|aXb|aXb|外企",     "6001|郑丽|zl|和平小区"};
        for (const QString &c : customers) {
            // Each entry splits on '|' into account, name, initials and project; every customer
            // gets dd 123.5, which the "no receipt" start-reading row expects, and the address
            // "地址" plus the account, so 2001 gets "地址2001".
            const QStringList p = c.split(u'|');
            d->exec("insert into hhb(hh,hm,hmpy,cmc,dd,qt,addr,khyh,yhzh,cbdh,cpxsh) "
                    "values(:hh,:hm,:py,:cmc,123.5,'其它',:addr,'银行','账号','段','9')",
                    {{"hh", p[0]},
                     {"hm", p[1]},
                     {"py", p[2]},
                     {"cmc", p[3]},
                     {"addr", QStringLiteral("地址") + p[0]}});
        }
        // 和平小区 is inserted twice so that the empty project lookup can show each project only once.
        for (const char *p :
             {"幸福小区|xfxq", "幸运村|xyc", "和平小区|hpxq", "和平小区|hpxq", "50%新村|50xc"}) {
            const QStringList x = QString::fromUtf8(p).split(u'|');
            d->exec("insert into cmcb(cmc,cmcpy) values(:c,:p)", {{"c", x[0]}, {"p", x[1]}});
        }
    });
}

void TestEntryLookup::customerLookup_data()
{
    QTest::addColumn<QString>("typed");
    // Customer lookups are run in the "hmpy" mode, so a text can match an account, a name or
    // initials, always from the start.
    QTest::addColumn<QStringList>("found"); // names, sorted; empty: none, focus moves on
    QTest::newRow("empty lists every customer")
        << "" << QStringList{"100%电", "O'Brien", "aXb", "a_b", "张三", "张思", "李四", "郑丽"};
    QTest::newRow("initials") << "zs" << QStringList{"张三", "张思"};
    QTest::newRow("initials in capitals") << "ZS" << QStringList{"张三", "张思"};
    QTest::newRow("one initial") << "z" << QStringList{"张三", "张思", "郑丽"};
    QTest::newRow("name prefix") << "张" << QStringList{"张三", "张思"};
    QTest::newRow("whole name") << "李四" << QStringList{"李四"};
    // "100" finds 1001 and 1002 through their accounts, and "100%电" through its name and initials,
    // although its account is 4001.
    QTest::newRow("account prefix") << "100" << QStringList{"100%电", "张三", "李四"};
    QTest::newRow("apostrophe is literal") << "O'B" << QStringList{"O'Brien"};
    QTest::newRow("percent is literal") << "100%" << QStringList{"100%电"};
    // If the underscore were a wildcard, "a_" would also find "aXb"; only "a_b" is expected.
    QTest::newRow("underscore is literal") << "a_" << QStringList{"a_b"};
    // A percent sign alone would match every name as a wildcard; here it matches none.
    QTest::newRow("lone percent finds nothing") << "%" << QStringList{};
    QTest::newRow("backslash finds nothing") << "\\" << QStringList{};
    QTest::newRow("no match") << "qq" << QStringList{};
    // "三" appears inside a name but at no start, so matching is by prefix only.
    QTest::newRow("not a prefix") << "三" << QStringList{};
}

// Enters the name field, types the text, runs the lookup and reads the hits from ADOQuery2;
// e.focus collects the fields the form moves the focus to, and only a lookup without hits moves
// it, to the account number Edit20.
void TestEntryLookup::customerLookup()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    EntryEnv e(*m_template);
    e.start();
    e.form->edit41Enter();
    e.type({"edit41=" + typed});
    // The lookup's return value says whether it found any row.
    QCOMPARE(e.form->edit41Lookup(QStringLiteral("hmpy")), !found.isEmpty());
    QCOMPARE(column(e.dm->ADOQuery2, QStringLiteral("hm")), found);
    QCOMPARE(e.focus, found.isEmpty() ? QList<int>{F::Edit20} : QList<int>{});
    QCOMPARE(e.text(F::edit41), typed); // a lookup never changes what was typed
}

void TestEntryLookup::lookupKeepsUsingTheIndexes()
{
    // The checks read the engine's query plan, so they depend on the planner of the file database.
    HQ_FILE_ONLY("the file's query planner");
    // The typed text is escaped, which alone would make every lookup read the whole table.
    auto d = m_template->open();
    for (const QString typed : {"zs", "O'B", "100%"}) {
        // The lookup SQL and its named parameters come from entrylookup::customerLookup, the same
        // builder the form uses.
        const TBoundSql q = entrylookup::customerLookup(typed, QStringLiteral("hmpy"));
        // EXPLAIN QUERY PLAN is put before the lookup's own SQL, and the parameters are bound by
        // name so the planner sees real values.
        db::Statement plan(*d, "explain query plan " + q.sql);
        for (auto it = q.params.begin(); it != q.params.end(); ++it)
            plan.bind(it.key(), it.value());
        QStringList steps;
        while (plan.next())
            steps << plan.text(QStringLiteral("detail"));
        // The plan lines are joined so that a failure prints the whole plan; a full scan shows as
        // "SCAN TABLE", and using the initials index shows its name.
        QVERIFY2(!steps.join(u'\n').contains(QStringLiteral("SCAN TABLE")),
                 qPrintable(steps.join(u'\n')));
        QVERIFY2(steps.join(u'\n').contains(QStringLiteral("ix_hhb_hmpy")),
                 qPrintable(steps.join(u'\n')));
    }
}

void TestEntryLookup::projectLookup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    // The empty text lists every project, but each name only once even though one was inserted
    // twice.
    QTest::newRow("empty lists every project, once each")
        << "" << QStringList{"50%新村", "和平小区", "幸福小区", "幸运村"};
    QTest::newRow("initials") << "xf" << QStringList{"幸福小区"};
    QTest::newRow("name prefix") << "幸" << QStringList{"幸福小区", "幸运村"};
    QTest::newRow("percent is literal") << "50%" << QStringList{"50%新村"};
    // When nothing matches, the typed project name is kept as a new one, and the focus moves on to
    // ComboBox5.
    QTest::newRow("no match: the typed name stays") << "新项目" << QStringList{};
}

// This works like customerLookup but on the project field edit2, with the hits in ADOQuery1 and
// ComboBox5 as the field the focus moves to.
void TestEntryLookup::projectLookup()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    EntryEnv e(*m_template);
    e.start();
    e.form->edit2Enter();
    e.type({"edit2=" + typed});
    QCOMPARE(e.form->edit2Lookup(QStringLiteral("cmcpy")), !found.isEmpty());
    QCOMPARE(column(e.dm->ADOQuery1, QStringLiteral("cmc")), found);
    QCOMPARE(e.focus, found.isEmpty() ? QList<int>{F::ComboBox5} : QList<int>{});
    QCOMPARE(e.text(F::edit2), typed);
}

// The form remembers which lookup ran last, and lookupRowSelected fills fields according to that
// mode; once the mode is cleared, no field is named to move to.
void TestEntryLookup::selectionFillsByLookupMode()
{
    EntryEnv e(*m_template);
    e.start();
    e.form->edit41Enter();
    e.type({"edit41=李"});
    QVERIFY(e.form->edit41Lookup(QStringLiteral("hmpy")));
    // "李" matches one customer only, so row 0 is account 1002.
    e.form->lookupRowSelected(0);
    QCOMPARE(e.text(F::edit41), QStringLiteral("李四"));
    QCOMPARE(e.text(F::Edit20), QStringLiteral("1002"));
    QCOMPARE(e.form->lookupMoveOnField(), int(F::Edit20));

    e.form->edit2Enter();
    // Entering the project field ends the customer lookup mode before the project lookup runs.
    QVERIFY(!e.form->customerLookup());
    e.type({"edit2=和"});
    QVERIFY(e.form->edit2Lookup(QStringLiteral("cmcpy")));
    e.form->lookupRowSelected(0);
    QCOMPARE(e.text(F::edit2), QStringLiteral("和平小区"));
    QCOMPARE(e.text(F::edit41), QStringLiteral("李四")); // the customer stays
    QCOMPARE(e.form->lookupMoveOnField(), int(F::ComboBox5));

    e.form->clearLookupMode();
    e.form->lookupRowSelected(0);
    // -1 means no field to move the focus to.
    QCOMPARE(e.form->lookupMoveOnField(), -1);
}

// Leaving the name field with a name that matches a customer exactly copies that customer's qt,
// addr, khyh, yhzh, cbdh and cpxsh columns into six fields; the expected list is the values the
// template inserted for account 2001.
void TestEntryLookup::customerDetails()
{
    EntryEnv e(*m_template);
    e.start();
    const QList<F::Field> six = {F::Edit8, F::Edit24, F::Edit34, F::Edit35, F::Edit9, F::Edit40};
    e.type({"edit41=张思"});
    e.form->edit41Exit();
    QStringList got;
    for (F::Field f : six)
        got << e.text(f);
    QCOMPARE(got, (QStringList{"其它", "地址2001", "银行", "账号", "段", "9"}));

    // A name no customer has exactly: all six emptied.
    e.type({"edit41=张"});
    e.form->edit41Exit();
    for (F::Field f : six)
        QVERIFY2(e.text(f).isEmpty(), qPrintable(F::fieldName(f)));

    // No name: nothing happens.
    e.type({"Edit24=手写地址", "edit41="});
    e.form->edit41Exit();
    QCOMPARE(e.text(F::Edit24), QStringLiteral("手写地址"));
}

// Each row puts receipts into the current table P_ORDERD and the archive P_ORDERDBAK, then enters
// a month of 2015 and an account, and expects the start reading in Edit22 and the previous balance
// in Edit36.
void TestEntryLookup::startReading_data()
{
    QTest::addColumn<QStringList>("current"); // nf/yf/reading/balance, insertion order
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("month"); // entered with the year 2015
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("balance");

    // Without receipts, the reading falls back to the customer's dd of 123.5 and the balance is 0.
    QTest::newRow("no receipt: the customer's last reading")
        << QStringList{} << QStringList{} << "1001"
        << "05"
        << "123.5"
        << "0";
    // An account with no customer and no receipt gets 0 for both.
    QTest::newRow("no receipt, no customer") << QStringList{} << QStringList{} << "9999"
                                             << "05"
                                             << "0"
                                             << "0";
    // For January 2015 the period before is December 2014, so the year changes too; 2014/12 (90,
    // 1) is chosen over the older 2014/11.
    QTest::newRow("January carries last December's reading and balance")
        << QStringList{"2014/12/90/1"} << QStringList{"2014/11/80/2"} << "1001"
        << "01"
        << "90"
        << "1";
    // The archive alone can supply the receipt, and a negative balance of -2 is carried as it
    // stands.
    QTest::newRow("February after last November (archived)")
        << QStringList{} << QStringList{"2014/11/80/-2"} << "1001"
        << "02"
        << "80"
        << "-2";
    // For 2015/05 only 2015/04 is earlier; 2015/05 itself does not count even though it was
    // inserted last.
    QTest::newRow("a later month of the same year does not qualify")
        << QStringList{"2015/04/40/4", "2015/06/60/6", "2015/05/50/5"} << QStringList{} << "1001"
        << "05"
        << "40"
        << "4";
    QTest::newRow("only current") << QStringList{"2015/03/300/12.5"} << QStringList{} << "1001"
                                  << "05"
                                  << "300"
                                  << "12.5";
    QTest::newRow("only history") << QStringList{} << QStringList{"2015/04/280/-3"} << "1001"
                                  << "05"
                                  << "280"
                                  << "-3";
    QTest::newRow("current newer than history")
        << QStringList{"2015/04/300/5"} << QStringList{"2015/03/280/4"} << "1001"
        << "05"
        << "300"
        << "5";
    // When both tables hold the same period, the archived receipt (290, 4) is taken rather than
    // the current one.
    QTest::newRow("same period: history wins")
        << QStringList{"2015/04/300/5"} << QStringList{"2015/04/290/4"} << "1001"
        << "05"
        << "290"
        << "4";
    // Periods are compared by year first: 2015/02 in the archive beats 2014/03 in the current
    // table.
    QTest::newRow("history newer by year")
        << QStringList{"2014/03/100/1"} << QStringList{"2015/02/200/2"} << "1001"
        << "05"
        << "200"
        << "2";
    // July 2014 is earlier than May 2015 even though its month number 07 is larger, so it is
    // chosen over 2014/03.
    QTest::newRow("a later month of last year qualifies")
        << QStringList{"2014/03/30/3", "2014/07/70/7"} << QStringList{} << "1001"
        << "05"
        << "70"
        << "7";
    QTest::newRow("a later year does not qualify")
        << QStringList{"2016/02/500/5", "2015/02/200/2"} << QStringList{} << "1001"
        << "05"
        << "200"
        << "2";
    // Both 2015/03 and 2015/02 qualify, and the one inserted second (iid 101) wins although its
    // month is older.
    QTest::newRow("the last inserted qualifying receipt, not the latest month")
        << QStringList{"2015/03/50/5", "2015/02/40/4"} << QStringList{} << "1001"
        << "05"
        << "40"
        << "4";
    // With no account number, Edit22 keeps the 777 typed before and Edit36 stays empty.
    QTest::newRow("no account number: nothing filled")
        << QStringList{"2015/03/300/12.5"} << QStringList{} << ""
        << "05"
        << "777"
        << "";
}

void TestEntryLookup::startReading()
{
    QFETCH(QStringList, current);
    QFETCH(QStringList, history);
    QFETCH(QString, account);
    QFETCH(QString, month);
    QFETCH(QString, reading);
    QFETCH(QString, balance);
    EntryEnv e(*m_template);
    // The receipts are inserted before start() so that the form reads them when it opens.
    addReceipts(e.db(), QStringLiteral("P_ORDERD"), current);
    addReceipts(e.db(), QStringLiteral("P_ORDERDBAK"), history);
    e.start();
    // Edit22 is typed as 777 first, so a reading left unfilled can be told apart from a filled
    // one.
    e.type({"Edit4=2015", "cbyf=" + month, "edit41=张三", "Edit22=777", "Edit20=" + account});
    // Entering the account field is what fetches the start reading and balance.
    e.form->Edit20Enter();
    QCOMPARE(e.text(F::Edit22), reading);
    QCOMPARE(e.text(F::Edit36), balance);
    // FakeUi records every message and error; none may appear here.
    QVERIFY(m_ui->all().isEmpty());
}

QTEST_GUILESS_MAIN(TestEntryLookup)
#include "tst_entry_lookup.moc"
