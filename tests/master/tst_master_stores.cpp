// The master-data stores: customers, operators, project names and tier prices, each change in
// one transaction with its checks in order; nothing half-stored.
#include "core/number_text.h"
#include "db/database.h"
#include "db/password_hash.h"
#include "master/customer_store.h"
#include "master/operator_store.h"
#include "master/project_store.h"
#include "master/tier_store.h"
#include "support/test_db.h"

#include <QtTest>

namespace {

// Literals are read as UTF-8, so the Chinese test texts survive. With the QString overload, sl()
// can take literals and QStrings in the same call.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}
QString u(const QString &s)
{
    return s;
}
// Builds a QStringList by passing each argument through u(), whatever its type. sl() with no
// arguments gives an empty list, which the cases use for an empty table.
template <typename... T> QStringList sl(const T &...t)
{
    return {u(t)...};
}

// n copies of one CJK character, so lengths are counted in characters, not bytes. For example,
// longText(1000) is 1000 characters but 3000 bytes in UTF-8.
QString longText(int n)
{
    return QString(n, QChar(u'长'));
}

// Every row of a table as "col=value|…", in iid order, for comparing whole tables.
QStringList rows(db::Database &d, const QString &table, const QStringList &columns)
{
    QStringList out;
    // The rows are read in rowid order, so every expected list is written in that order. Each cell
    // is the column's text and the cells are joined with '|' without column names, so an empty
    // column shows as nothing between two bars.
    db::Statement st(d, QStringLiteral("select * from %1 order by rowid").arg(table));
    while (st.next()) {
        QStringList cells;
        for (const QString &c : columns)
            cells << st.text(c);
        out << cells.join(u'|');
    }
    return out;
}

// The nine columns customerSave compares, in the order its expected rows are written: hm, hh,
// hmpy, then the six others.
const QStringList kCustomerColumns = {
    QStringLiteral("hm"),   QStringLiteral("hh"),   QStringLiteral("hmpy"),
    QStringLiteral("addr"), QStringLiteral("khyh"), QStringLiteral("yhzh"),
    QStringLiteral("qt"),   QStringLiteral("cbdh"), QStringLiteral("cpxsh")};

// Puts one receipt for account bhh into the named table, with fixed values in the other columns.
// This lets customerDelete place a receipt in whichever table a case names.
void addReceipt(db::Database &d, const QString &table, const QString &bhh)
{
    d.exec(
        QStringLiteral("insert into %1(bhh,bhmc,sjxh,lbmc) values(:b,'x','1','销售单')").arg(table),
        {{QStringLiteral("b"), bhh}});
}

} // namespace

class TestMasterStores : public QObject {
    Q_OBJECT
private slots:
    // Every test function runs once for each row of engineRows(), so each case is checked against
    // each database engine.
    void initTestCase_data() { engineRows(); }
    void init()
    {
        // The engine comes from the global data row chosen by initTestCase_data.
        QFETCH_GLOBAL(db::Engine, engine);
        HQ_SKIP_WITHOUT_SERVER(engine);
        // Each run gets a fresh directory copied from the engine's template and its own database.
        // Rows inserted by one case therefore never reach the next one.
        m_dir = std::make_unique<TestProgramDir>(m_templates.of(engine));
        m_db = m_dir->open();
    }
    void cleanup()
    {
        // The database is closed before its directory is removed, the reverse of the order in
        // init.
        m_db.reset();
        m_dir.reset();
    }
    void customerSave_data();
    void customerSave();
    void customerDelete_data();
    void customerDelete();
    void operatorAdd_data();
    void operatorAdd();
    void operatorDelete_data();
    void operatorDelete();
    void projects();
    void tierStore_data();
    void tierStore();

private:
    EngineTemplates m_templates;
    std::unique_ptr<TestProgramDir> m_dir;
    std::unique_ptr<db::Database> m_db;
};

// ------------------------------------------------------------------ customers

void TestMasterStores::customerSave_data()
{
    QTest::addColumn<QStringList>("before"); // existing customers: "hm|hh|hmpy"
    QTest::addColumn<QStringList>("fields"); // the eight fields
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("after"); // whole table, kCustomerColumns

    const QString a = QStringLiteral("A栋12号");
    QTest::newRow("new account adds one row with its initials")
        << sl() << sl("张三", "001", a, "工行", "6222", "无", "07", "15") << ""
        << "" << sl(u("张三|001|zs|") + a + u("|工行|6222|无|07|15"));
    // The stored initials "old" stay because the name is unchanged. The empty fields overwrite the
    // old values with empty ones.
    QTest::newRow("existing account: every field updated, same name keeps initials")
        << sl("张三|001|old") << sl("张三", "001", "新址", "", "", "", "", "") << ""
        << "" << sl("张三|001|old|新址|||||");
    // The typed "K7" updates the row numbered "k7", and the stored number keeps its case. The
    // initials are worked out again from the new name and become wjg.
    QTest::newRow("renamed: initials follow the new name")
        << sl("王建过|k7|wjg0") << sl("王建国", "K7", "", "", "", "", "", "") << ""
        << "" << sl("王建国|k7|wjg||||||");
    QTest::newRow("letter case of the number is the same account")
        << sl("李四|ab|ls") << sl("李四", "AB", "x", "", "", "", "", "") << ""
        << "" << sl("李四|ab|ls|x|||||");
    // The seeded "%|_x|" row stays and no second row matches "5%_", so % and _ are not treated as
    // wildcards. The expected initials drop the apostrophe and spaces but keep the double quote.
    QTest::newRow("quotes and wildcards are stored as typed")
        << sl("%|_x|") << sl("O'Brien \"x\"", "5%_", "a'b", "%", "_", "\\", "'", "\"") << ""
        << "" << sl("%|_x|||||||", "O'Brien \"x\"|5%_|OBrien\"x\"|a'b|%|_|\\|'|\"");
    QTest::newRow("1,000-character address is stored whole")
        << sl() << sl("张三", "9", longText(1000), "", "", "", "", "") << ""
        << "" << sl(u("张三|9|zs|") + longText(1000) + u("|||||"));
    // Every failing case leaves the table as it was. focus names the field the check reports:
    // Edit6 for the first field, Edit7 for the second.
    QTest::newRow("name missing") << sl() << sl("", "", "addr", "", "", "", "", "")
                                  << "户名不能为空！"
                                  << "Edit6" << sl();
    // A single space counts as a name, so the check moves on to the number, which is empty.
    QTest::newRow("number missing, spaces pass")
        << sl() << sl(" ", "", "", "", "", "", "", "") << "户号不能为空！"
        << "Edit7" << sl();
    // The limit is counted in characters: 1000 characters exceed the 100 named in the message.
    QTest::newRow("name too long for its column")
        << sl() << sl(longText(1000), "1", "", "", "", "", "", "") << "户名不能超过100个字！"
        << "Edit6" << sl();
    // "1" plus 30 characters makes 31, one over the limit. The existing row is left exactly as it
    // was.
    QTest::newRow("number too long for its column")
        << sl("张三|1|zs") << sl("张三", u("1") + longText(30), "", "", "", "", "", "")
        << "户号不能超过30个字！"
        << "Edit7" << sl("张三|1|zs||||||");
}

void TestMasterStores::customerSave()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, after);
    // Seeded rows fill only hm, hh and hmpy, so their other columns compare as empty.
    for (const QString &row : before) {
        const QStringList v = row.split(u'|');
        m_db->exec(QStringLiteral("insert into hhb(hm,hh,hmpy) values(:a,:b,:c)"),
                   {{QStringLiteral("a"), v[0]},
                    {QStringLiteral("b"), v[1]},
                    {QStringLiteral("c"), v[2]}});
    }
    const TCustomer c{fields[0], fields[1], fields[2], fields[3],
                      fields[4], fields[5], fields[6], fields[7]};
    // check is static and runs before the database is touched. save runs only when the check
    // passes, so a failing case shows that the check alone keeps the row out.
    const TMasterCheck check = TCustomerStore::check(c);
    QCOMPARE(check.message, message);
    QCOMPARE(check.field, focus);
    if (check.ok())
        TCustomerStore(*m_db).save(c);
    QCOMPARE(rows(*m_db, QStringLiteral("hhb"), kCustomerColumns), after);
}

void TestMasterStores::customerDelete_data()
{
    // The receipts of account "7" decide whether removal is refused.
    QTest::addColumn<QString>("receiptTable"); // where a receipt of account "7" is; "" none
    QTest::addColumn<int>("refusedCount");
    QTest::newRow("no receipt: deleted") << "" << 0;
    QTest::newRow("current receipt: refused") << "p_orderd" << 1;
    QTest::newRow("archived receipt: refused") << "p_orderdbak" << 1;
    QTest::newRow("both: refused with both counted") << "both" << 2;
    // Receipts in p_orderd_del are not counted, so the account is deleted.
    QTest::newRow("deleted receipts do not hold it") << "p_orderd_del" << 0;
}

void TestMasterStores::customerDelete()
{
    QFETCH(QString, receiptTable);
    QFETCH(int, refusedCount);
    // Neighbours 6 and 8 show that remove touches only the chosen row.
    for (const char *hh : {"6", "7", "8"})
        m_db->exec(QStringLiteral("insert into hhb(hm,hh) values('n',:h)"),
                   {{QStringLiteral("h"), QString::fromLatin1(hh)}});
    if (receiptTable == QLatin1String("both")) {
        addReceipt(*m_db, QStringLiteral("p_orderd"), QStringLiteral("7"));
        addReceipt(*m_db, QStringLiteral("p_orderdbak"), QStringLiteral("7"));
    } else if (!receiptTable.isEmpty()) {
        addReceipt(*m_db, receiptTable, QStringLiteral("7"));
    }
    // remove takes the row's iid, while receiptCount takes the account number.
    const qint64 iid =
        m_db->scalar(QStringLiteral("select iid from hhb where hh='7'")).toLongLong();
    TCustomerStore store(*m_db);
    QCOMPARE(store.receiptCount(QStringLiteral("7")), refusedCount);
    // remove returns the same count receiptCount gave. A nonzero count means the row is kept, as
    // the check of hh below confirms.
    QCOMPARE(store.remove(iid), refusedCount);
    const QStringList left = rows(*m_db, QStringLiteral("hhb"), {QStringLiteral("hh")});
    QCOMPARE(left, refusedCount ? sl("6", "7", "8") : sl("6", "8"));
}

// ------------------------------------------------------------------ operators

void TestMasterStores::operatorAdd_data()
{
    QTest::addColumn<QStringList>("fields"); // name, number, password, confirmation
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("stored");

    // A stored operator always gets bz 收款人, which the test checks below.
    QTest::newRow("added as 收款人") << sl("李丽", "002", "Ab1", "Ab1") << ""
                                     << "" << true;
    // The checks run in field order, so with every field empty only the name is reported.
    QTest::newRow("everything empty: name first") << sl("", "", "", "") << "员工姓名不能为空！"
                                                  << "Edit10" << false;
    QTest::newRow("number empty") << sl("李丽", "", "", "") << "员工编号不能为空！"
                                  << "Edit11" << false;
    QTest::newRow("password empty") << sl("李丽", "002", "", "x") << "登录密码不能为空！"
                                    << "Edit12" << false;
    QTest::newRow("confirmation empty") << sl("李丽", "002", "x", "") << "确认密码不能为空！"
                                        << "Edit13" << false;
    // The match here is exact, so "abc" and "ABC" differ and nothing is stored. No focus is given
    // for this case.
    QTest::newRow("passwords differ in case")
        << sl("李丽", "002", "abc", "ABC") << "登密码和确认密码不相同，不能保存数据！"
        << "" << false;
    QTest::newRow("number taken, other name")
        << sl("李丽", "001", "x", "x") << "员工编号相同，不能保存！"
        << "" << false;
    // "a9" collides with the seeded "A9": numbers are compared without letter case.
    QTest::newRow("number taken in other letter case")
        << sl("李丽", "a9", "x", "x") << "员工编号相同，不能保存！"
        << "" << false;
    // Names may repeat; only the number has to be new.
    QTest::newRow("same name, new number") << sl("张三", "003", "x", "x") << ""
                                           << "" << true;
    // 21 characters, one over the 20 allowed.
    QTest::newRow("name longer than the column")
        << sl(longText(21), "004", "x", "x") << "员工姓名不能超过20个字！"
        << "Edit10" << false;
    QTest::newRow("quotes, % and _ stored as typed") << sl("O'k%_", "'%_\"", "'%", "'%") << ""
                                                     << "" << true;
}

void TestMasterStores::operatorAdd()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, stored);
    // One seeded operator, with number A9 and bz 会计, for the duplicate-number cases.
    m_db->exec(QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values('张三','A9','','会计')"));
    const int before = m_db->scalar(QStringLiteral("select count(*) from zgxxb")).toInt();
    TOperatorStore store(*m_db);
    const TMasterCheck check = store.add(fields[0], fields[1], fields[2], fields[3]);
    QCOMPARE(check.message, message);
    QCOMPARE(check.field, focus);
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from zgxxb")).toInt(),
             before + (stored ? 1 : 0));
    if (!stored)
        return;
    // Ordering by iid descending puts the row just added first.
    db::Statement st(*m_db, QStringLiteral("select * from zgxxb order by iid desc"));
    QVERIFY(st.next());
    QCOMPARE(st.text(QStringLiteral("zgxm")), fields[0]);
    QCOMPARE(st.text(QStringLiteral("py")), fields[1]);
    QCOMPARE(st.text(QStringLiteral("bz")), QStringLiteral("收款人"));
    // Stored as the login checks it: hashed, never the typed text.
    QVERIFY(st.text(QStringLiteral("mm")) != fields[2]);
    QVERIFY(store.passwordMatches(fields[1], fields[2]));
    // passwordMatches also accepts the password upper-cased.
    QVERIFY(store.passwordMatches(fields[1], fields[2].toUpper()));
    // The new operator appears in payees() because it was stored as 收款人.
    QVERIFY(store.payees().contains(fields[0]));
}

void TestMasterStores::operatorDelete_data()
{
    QTest::addColumn<QStringList>("operators"); // besides none: "name|number", in iid order
    QTest::addColumn<int>("deleteRow");         // index into operators
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("after"); // numbers left

    // Two operators share a name, so deleting must go by iid, not by name.
    QTest::newRow("two of one name: only the chosen one goes")
        << sl("王五|1", "王五|2", "李丽|3") << 0 << false << sl("2", "3");
    QTest::newRow("the second of the same name") << sl("王五|1", "王五|2") << 1 << false << sl("1");
    QTest::newRow("last one who can log in stays") << sl("王五|1") << 0 << true << sl("1");
    // An operator with an empty number does not count as one who can log in, so 王五 is still the
    // last and stays.
    QTest::newRow("last with a number, others without")
        << sl("王五|1", "空|") << 0 << true << sl("1", "");
    QTest::newRow("one without number may go") << sl("王五|1", "空|") << 1 << false << sl("1");
}

void TestMasterStores::operatorDelete()
{
    QFETCH(QStringList, operators);
    QFETCH(int, deleteRow);
    QFETCH(bool, refused);
    QFETCH(QStringList, after);
    // Empties the table so that only the operators listed by the case exist.
    m_db->exec(QStringLiteral("delete from zgxxb"));
    QList<qint64> ids;
    for (const QString &o : operators) {
        const QStringList v = o.split(u'|');
        m_db->exec(QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values(:n,:p,'','收款人')"),
                   {{QStringLiteral("n"), v[0]}, {QStringLiteral("p"), v[1]}});
        // ids keep the list order, so deleteRow picks by position and tells apart two rows of the
        // same name.
        ids << m_db->lastInsertId();
    }
    QCOMPARE(TOperatorStore(*m_db).remove(ids.at(deleteRow)),
             refused ? TOperatorStore::Removed::LastLogin : TOperatorStore::Removed::Done);
    QCOMPARE(rows(*m_db, QStringLiteral("zgxxb"), {QStringLiteral("py")}), after);
}

// ------------------------------------------------------------------ project names

void TestMasterStores::projects()
{
    TProjectStore store(*m_db);
    // Checks come back through add's result. The refused adds store nothing, as the later table
    // shows.
    QCOMPARE(store.add(QString()).message, QStringLiteral("项目名称不能为空！"));
    QCOMPARE(store.add(longText(101)).message, QStringLiteral("项目名称不能超过100个字！"));
    QVERIFY(store.add(QStringLiteral("乡村居民生活用电")).ok());
    // There is no duplicate check, so the same name is stored twice.
    QVERIFY(store.add(QStringLiteral("乡村居民生活用电")).ok()); // twice gives two rows
    QVERIFY(store.add(QStringLiteral("5%_'小区")).ok());
    const QStringList cols = {QStringLiteral("cmc"), QStringLiteral("cmcpy")};
    // The initials keep the digit and %, but drop _ and the apostrophe: "5%_'小区" becomes "5%xq".
    QCOMPARE(rows(*m_db, QStringLiteral("cmcb"), cols),
             sl("乡村居民生活用电|xcjmshyd", "乡村居民生活用电|xcjmshyd", "5%_'小区|5%xq"));
    // Removing the lowest iid deletes the first of the two equal names and leaves the other.
    const qint64 first = m_db->scalar(QStringLiteral("select min(iid) from cmcb")).toLongLong();
    store.remove(first);
    QCOMPARE(rows(*m_db, QStringLiteral("cmcb"), cols),
             sl("乡村居民生活用电|xcjmshyd", "5%_'小区|5%xq"));
}

// ------------------------------------------------------------------ tier prices

void TestMasterStores::tierStore_data()
{
    QTest::addColumn<QStringList>("texts"); // the nine fields
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("after"); // "qs|js|dj" of the three rows

    // The table after the first store in tierStore. A refused second store must leave exactly
    // this.
    const QStringList before = sl("0|180|0.52", "180|280|0.57", "280|0|0.82");
    // Nine empty texts are accepted and stored as zeros.
    QTest::newRow("all empty stores zeros") << QStringList(9) << ""
                                            << "" << sl("0|0|0", "0|0|0", "0|0|0");
    // The first eight fields are valid but are not stored either. One bad field keeps the whole
    // set out, and Edit69 is the ninth field.
    QTest::newRow("a point too many in the last price")
        << sl("0", "200", "0.5", "200", "400", ".55", "400", "", "0.8.")
        << "“0.8.”不是有效的数字，阶梯价没有保存！"
        << "Edit69" << before;
    // ".55" reads as 0.55, printed back through numtext::general.
    QTest::newRow("stored as typed numbers")
        << sl("0", "200", "0.5", "200", "400", ".55", "400", "9", "0.8") << ""
        << "" << sl("0|200|0.5", "200|400|0.55", "400|9|0.8");
    QTest::newRow("1..2 in the last row: nothing stored")
        << sl("1", "2", "3", "4", "5", "6", "7", "8", "1..2")
        << "“1..2”不是有效的数字，阶梯价没有保存！"
        << "Edit69" << before;
    // A lone point is rejected at the first field, Edit60, before any later field is looked at.
    QTest::newRow("a lone point in the first field")
        << sl(".", "2", "3", "4", "5", "6", "7", "8", "9") << "“.”不是有效的数字，阶梯价没有保存！"
        << "Edit60" << before;
}

void TestMasterStores::tierStore()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, after);
    TTierStore store(*m_db);
    // A first store of the tier values, so a refused second store can be seen to keep them.
    QVERIFY(store.store(sl("0", "180", "0.52", "180", "280", "0.57", "280", "0", "0.82")).ok());
    const TMasterCheck check = store.store(texts);
    QCOMPARE(check.message, message);
    QCOMPARE(check.field, focus);
    QStringList got;
    // Each tier is read back by name, in tierNames() order. Its three numbers are printed with
    // numtext::general and joined as "qs|js|dj".
    for (const QString &name : TTierStore::tierNames()) {
        const TTierStore::Tier t = store.tier(name);
        got << QStringList{numtext::general(t.qs), numtext::general(t.js), numtext::general(t.dj)}
                   .join(u'|');
    }
    QCOMPARE(got, after);
}

QTEST_GUILESS_MAIN(TestMasterStores)
#include "tst_master_stores.moc"
