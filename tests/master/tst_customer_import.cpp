// The customer import without widgets: columns found by their headings, each row's verdict
// against the stored customers, the store of the accepted rows in one transaction, the rows
// left out with their reasons, and a sheet of each kind through to the entry page's lookup.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "entry/entry_env.h"
#include "master/customer_import.h"
#include "master/sheet_files.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QtTest>

using namespace sheetfiles;
using V = TImportVerdict;

namespace {

// A sheet of text rows; a cell "#12" is a number cell showing 12. Row numbers count from 1.
TSheet sheetOf(const QList<QStringList> &rows)
{
    // The sheet is built directly, with no file read in between, so these tests check only the
    // import's own logic.
    TSheet s;
    for (int r = 0; r < rows.size(); ++r) {
        TSheetRow row{r + 1, {}};
        // A cell starting with "#" loses the mark and is flagged numeric, e.g. "#2001.5" becomes
        // text "2001.5" marked as a number; any other cell is kept as plain text.
        for (const QString &t : rows[r])
            row.cells.append(t.startsWith(u'#') ? TSheetCell{t.mid(1), true}
                                                : TSheetCell{t, false});
        s.rows.append(row);
    }
    return s;
}

// Verdicts become ints so QCOMPARE can match a whole list against ints() and print both on
// failure; the order follows imp.rows(), which holds only data rows, never the heading or a title
// row.
QList<int> verdictsOf(const TCustomerImport &imp)
{
    QList<int> out;
    for (const TImportRow &r : imp.rows())
        out << int(r.verdict);
    return out;
}

// Gives expected verdicts in the same int form as verdictsOf, so each case can name them as V
// values.
QList<int> ints(std::initializer_list<V> vs)
{
    QList<int> out;
    for (V v : vs)
        out << int(v);
    return out;
}

// column values of the customer hh ("" when absent), joined by "|".
QString customer(db::Database &db, const QString &hh, const QString &columns)
{
    // The column list is pasted into the SQL text while hh goes through a bound parameter; callers
    // here pass only literal column names.
    db::Statement st(db, "select " + columns + " from hhb where hh= :hh");
    st.bind("hh", hh);
    // A customer with no stored row gives the empty string, which storeAccepted uses to show that
    // 2002 was not stored.
    if (!st.next())
        return {};
    QStringList out;
    // Values are joined in select order, so an empty value leaves two bars together, as the empty
    // addr of 2001 does in storeAccepted.
    for (int i = 0; i < st.columnCount(); ++i)
        out << db::valueText(st.value(i));
    return out.join(u'|');
}

// Heading row of the acceptance sheet; each data row in acceptanceRows gives its cells in this
// order.
const QStringList kHeadings = {"户号", "户名", "项目", "地址", "电话", "开户行", "银行账号"};

// The sheet of the acceptance: 3 new customers, 1 changed, 1 duplicate, 1 without 户号.
QList<QStringList> acceptanceRows()
{
    // Expected verdicts: the first three rows are New. 000100 is an Update, because its 地址 南街9号
    // differs from the stored 东街1号 while its empty cells keep stored values. The second 010002 is
    // a Duplicate, and the last row lacks 户号.
    return {kHeadings,
            {"010001", "王建国", "东村", "东街1号", "13800000001", "农业银行", "6228480001"},
            {"010002", "李秀英", "东村", "东街2号", "13800000002", "", ""},
            {"010003", "赵敏", "西村", "西街3号", "", "信用社", "6230000003"},
            {"000100", "张三", "", "南街9号", "", "", ""},
            {"010002", "李秀英", "东村", "东街22号", "", "", ""},
            {"", "孙七", "西村", "西街7号", "", "", ""}};
}

} // namespace

// Qt runs every test function once for each global data row that initTestCase_data adds through
// engineRows(); storeIsOneTransaction branches on the engine of the row.
class TestCustomerImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    // A fresh FakeUi is made before each test and dropped after it, so no test sees what another
    // left in it.
    void init() { m_ui = std::make_unique<FakeUi>(); }
    void cleanup() { m_ui.reset(); }

    void headings_data();
    void headings();
    void headingRowAndMapping();
    void verdicts_data();
    void verdicts();
    void storeAccepted();
    void storeIsOneTransaction();
    void rejectedRowsWithReasons();
    void acceptance_data();
    void acceptance();

private:
    // A copy of the template with customer 000100 张三 (东街1号, 工商银行).
    EngineTemplates m_template; // a database of each engine with one customer, copied per test
    std::unique_ptr<FakeUi> m_ui;
    // Holds the files acceptance writes for the whole test object, one name per kind,
    // customers.xlsx, .csv or .xls.
    QTemporaryDir m_files;
};

void TestCustomerImport::initTestCase()
{
    // The template is set up once; tests that touch the database take their own copy through
    // TestProgramDir or EntryEnv, so a store in one test does not reach another.
    m_template.setup([](TestProgramDir &t) {
        auto db = t.open();
        // The one stored customer the verdict cases compare against: 000100 张三 at 东街1号 with bank
        // 工商银行.
        TCustomerStore(*db).save({"张三", "000100", "东街1号", "工商银行", "", "", "", ""});
    });
}

void TestCustomerImport::headings_data()
{
    // field holds the TImportField as an int, or -1 when the heading maps to no field.
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("field");
    QTest::newRow("户号") << "户号" << int(TImportField::Hh);
    // Blanks inside the heading, a full-width parenthesised remark and a trailing full-width colon
    // are all ignored, leaving 户号.
    QTest::newRow("blanks, remark and colon") << " 户 号（必填）：" << int(TImportField::Hh);
    QTest::newRow("required mark") << "*户名" << int(TImportField::Hm);
    QTest::newRow("用户编号") << "用户编号" << int(TImportField::Hh);
    QTest::newRow("村/小区") << "村/小区" << int(TImportField::Cmc);
    QTest::newRow("联系电话") << "联系电话" << int(TImportField::Phone);
    QTest::newRow("开户银行") << "开户银行" << int(TImportField::Khyh);
    QTest::newRow("银行帐号") << "银行帐号" << int(TImportField::Yhzh);
    // Though this heading begins with 户名, it maps to no field.
    QTest::newRow("the initials column is none") << "户名拼音助记符" << -1;
    QTest::newRow("unknown") << "备注" << -1;
}

void TestCustomerImport::headings()
{
    HQ_ENGINE_INIT();
    QFETCH(QString, heading);
    QFETCH(int, field);
    QCOMPARE(importFieldOfHeading(heading), field);
}

void TestCustomerImport::headingRowAndMapping()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    TCustomerImport imp(*db);

    // A title above the headings; an unknown column stays out.
    imp.setSheet(sheetOf(
        {{"客户清单", "客户清单", "客户清单"}, {"备注", "户名", "户号"}, {"x", "甲", "1"}}));
    // headingRow is a 0-based index: the title row sits at 0 and the headings at 1.
    QCOMPARE(imp.headingRow(), 1);
    QCOMPARE(QList<int>({imp.fieldOfColumn(0), imp.fieldOfColumn(1), imp.fieldOfColumn(2)}),
             QList<int>({-1, int(TImportField::Hm), int(TImportField::Hh)}));
    QCOMPARE(verdictsOf(imp), ints({V::New}));
    // sheetRow keeps the 1-based row of the sheet (third), not the index among data rows.
    QCOMPARE(imp.rows()[0].sheetRow, 3);

    // A field given to another column leaves the one that had it.
    imp.setFieldOfColumn(0, int(TImportField::Hh));
    // Column 0 took Hh, so column 2 lost it; the row's Hh value now comes from column 0, "x".
    QCOMPARE(imp.fieldOfColumn(2), -1);
    QCOMPARE(imp.rows()[0].values[size_t(TImportField::Hh)], "x");

    // Without headings every row is data, and nothing is mapped until the clerk maps it.
    imp.setSheet(sheetOf({{"1", "甲"}, {"2", "乙"}}));
    // -1 means no row was taken as headings, so the first row counts as data as well.
    QCOMPARE(imp.headingRow(), -1);
    // An unmapped sheet without headings names its columns by 1-based position: index 1 becomes
    // 第2列.
    QCOMPARE(imp.heading(1), "第2列");
    // With no column mapped to Hh, every row lacks an account number.
    QCOMPARE(verdictsOf(imp), ints({V::MissingHh, V::MissingHh}));
    imp.setFieldOfColumn(0, int(TImportField::Hh));
    imp.setFieldOfColumn(1, int(TImportField::Hm));
    QCOMPARE(verdictsOf(imp), ints({V::New, V::New}));

    // A stray value far to the right offers no more than the first columns.
    TSheet wide = sheetOf({{"户号", "户名"}, {"1", "甲"}});
    // Pads the row to 5000 cells, only the last of which holds text.
    wide.rows[1].cells.resize(5000);
    wide.rows[1].cells.last().text = "x";
    imp.setSheet(wide);
    // The offered columns are capped at kMaxColumns, so the far cell does not count, and the row
    // is still New.
    QCOMPARE(imp.columnCount(), TCustomerImport::kMaxColumns);
    QCOMPARE(verdictsOf(imp), ints({V::New}));
}

void TestCustomerImport::verdicts_data()
{
    // The cases give only data rows; verdicts() prepends the heading row.
    QTest::addColumn<QList<QStringList>>("rows"); // under the headings 户号, 户名, 地址
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("reason"); // of the last row
    // The address defaults to empty, which leaves the stored address untouched for an existing
    // customer.
    const auto row = [](const QString &hh, const QString &hm, const QString &addr = {}) {
        return QStringList{hh, hm, addr};
    };
    // 101 characters, one over the 100 allowed for 户名.
    const QString longName(101, u'名');
    QTest::newRow("new") << QList<QStringList>{row("2001", "王五")} << ints({V::New}) << "";
    QTest::newRow("update shows what changes")
        << QList<QStringList>{row("000100", "张三", "西街2号")} << ints({V::Update})
        << "地址：东街1号 → 西街2号";
    QTest::newRow("rename") << QList<QStringList>{row("000100", "张叁")} << ints({V::Update})
                            << "户名：张三 → 张叁";
    QTest::newRow("nothing to change")
        << QList<QStringList>{row("000100", "张三", "东街1号")} << ints({V::Same}) << "";
    // The empty 户名 keeps 张三, and the address is trimmed before the compare, so nothing differs.
    QTest::newRow("an empty cell keeps what is stored")
        << QList<QStringList>{row("000100", "", " 东街1号 ")} << ints({V::Same}) << "";
    // A1 and a1 collide; the reason names row 2, the sheet row of the first one under the heading
    // row.
    QTest::newRow("duplicate in the file, letter case ignored")
        << QList<QStringList>{row("A1", "甲"), row("a1", "乙")} << ints({V::New, V::Duplicate})
        << "户号与第2行重复";
    // An 户号 of blanks only counts as missing.
    QTest::newRow("missing account number")
        << QList<QStringList>{row("", "王五"), row("   ", "赵六")}
        << ints({V::MissingHh, V::MissingHh}) << "缺少户号";
    QTest::newRow("new customer without a name")
        << QList<QStringList>{row("2001", "", "北街")} << ints({V::MissingHm}) << "新客户缺少户名";
    // The number cell 2001 is whole, so it is taken as the account number 2001.
    QTest::newRow("account number as a whole number")
        << QList<QStringList>{row("#2001", "王五")} << ints({V::New}) << "";
    // A fraction cannot be an account number; the reason carries the value read.
    QTest::newRow("account number as a fraction")
        << QList<QStringList>{row("#2001.5", "王五")} << ints({V::NumberHh}) << "2001.5";
    // The number 100 would match the stored 000100 only with its leading zeros, so it is refused,
    // and the reason names the stored account.
    QTest::newRow("a number that lost the zeros of a stored account number")
        << QList<QStringList>{row("#100", "张三")} << ints({V::NumberHh}) << "已有客户户号000100";
    // Text keeps its digits as written, so 100 is a different account from 000100.
    QTest::newRow("the same digits as text are another account number")
        << QList<QStringList>{row("100", "张三")} << ints({V::New}) << "";
    QTest::newRow("name too long") << QList<QStringList>{row("2001", longName)}
                                   << ints({V::TooLong}) << "户名过长：101个字，最多100个字";
    // 31 characters against a limit of 30 for 户号.
    QTest::newRow("account number too long")
        << QList<QStringList>{row(QString(31, u'9'), "王五")} << ints({V::TooLong})
        << "户号过长：31个字，最多30个字";
    // 5 × 1024 × 1024 = 5242880 characters, against a limit of 255 for 地址.
    QTest::newRow("5 MB in one cell")
        << QList<QStringList>{row("2001", "王五", QString(5 * 1024 * 1024, u'x'))}
        << ints({V::TooLong}) << "地址过长：5242880个字，最多255个字";
    // A replacement character in a cell marks the row as Garbled, and the reason mentions the
    // encoding.
    QTest::newRow("unreadable characters")
        << QList<QStringList>{row("2001", QString("王") + QChar::ReplacementCharacter)}
        << ints({V::Garbled}) << "编码";
    // The TooLong first row still claims 2001, so the second row is a Duplicate of sheet row 2.
    QTest::newRow("a faulty row still holds its number")
        << QList<QStringList>{row("2001", longName), row("2001", "王五")}
        << ints({V::TooLong, V::Duplicate}) << "户号与第2行重复";
}

void TestCustomerImport::verdicts()
{
    HQ_ENGINE_INIT();
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<int>, expected);
    QFETCH(QString, reason);
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    TCustomerImport imp(*db);
    // With the heading row first, the sheet row numbers in reasons start at 2.
    rows.prepend({"户号", "户名", "地址"});
    imp.setSheet(sheetOf(rows));
    QCOMPARE(verdictsOf(imp), expected);
    const QString last = imp.rows().last().reason;
    // Only the last row's reason is checked: an empty expected reason needs an empty one,
    // otherwise the reason must contain the expected text.
    QVERIFY2(reason.isEmpty() ? last.isEmpty() : last.contains(reason), qPrintable(last));
}

void TestCustomerImport::storeAccepted()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    TCustomerImport imp(*db);
    imp.setSheet(sheetOf({{"户号", "户名", "项目", "电话", "开户行"},
                          {"2001", "王建国", "东村", "13800000001", "农业银行"},
                          {"000100", "张叁", "", "13900000000", ""},
                          {"2002", "", "", "", ""}}));
    QCOMPARE(verdictsOf(imp), ints({V::New, V::Update, V::MissingHm}));
    // store writes only the New and Update rows and reports how many it added and updated.
    const TCustomerStore::Imported n = imp.store();
    QCOMPARE(n.added, 1);
    QCOMPARE(n.updated, 1);
    const QString columns = "hm,hmpy,cmc,cmcpy,addr,qt,khyh";
    // hmpy and cmcpy hold the initials of 王建国 and 东村, filled in by store.
    QCOMPARE(customer(*db, "2001", columns), "王建国|wjg|东村|dc||13800000001|农业银行");
    // Columns the sheet leaves empty keep their values; the initials follow the new name.
    QCOMPARE(customer(*db, "000100", columns), "张叁|zs|||东街1号|13900000000|工商银行");
    QCOMPARE(customer(*db, "2002", columns), "");
    // Only 000100 and 2001 remain; the MissingHm row 2002 stayed out.
    QCOMPARE(db->scalar("select count(*) from hhb").toInt(), 2);
    // What is stored now is what the rows compare with.
    QCOMPARE(verdictsOf(imp), ints({V::Same, V::Same, V::MissingHm}));
}

void TestCustomerImport::storeIsOneTransaction()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    // The third customer cannot be stored: nothing of the import may stay.
    if (db->engine() == db::Engine::File)
        db->execScript("create trigger refuse before insert on hhb when new.hh = 'boom' "
                       "begin select raise(abort, 'refused'); end;");
    else
        db->execScript("create function refuse() returns trigger language plpgsql as $$ begin "
                       "if new.hh = 'boom' then raise exception 'refused'; end if; return new; "
                       "end $$; create trigger refuse before insert on hhb for each row "
                       "execute function refuse()");
    TCustomerImport imp(*db);
    imp.setSheet(sheetOf({{"户号", "户名", "地址"},
                          {"2001", "王五", "北街"},
                          {"000100", "张三", "西街2号"},
                          {"boom", "赵六", ""}}));
    // boom is New when the verdicts are made; the trigger refuses it only when store inserts it.
    QCOMPARE(verdictsOf(imp), ints({V::New, V::Update, V::New}));
    QVERIFY_THROWS_EXCEPTION(db::DbError, imp.store());
    // Back to one row: the new 2001 did not stay either.
    QCOMPARE(db->scalar("select count(*) from hhb").toInt(), 1);
    // The update of 000100 to 西街2号 was undone with the rest.
    QCOMPARE(customer(*db, "000100", "addr"), "东街1号");
    // The failed store left no transaction open on the connection.
    QVERIFY(!db->inTransaction());
}

void TestCustomerImport::rejectedRowsWithReasons()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    TCustomerImport imp(*db);
    imp.setSheet(sheetOf({{"户号", "户名", "备注"},
                          {"2001", "王五", "a,b"},
                          {"", "赵六", "x"},
                          {"2001", "王五", "再次"},
                          {"000100", "张三", ""}}));
    // Row 3 (no 户号) and row 4 (duplicate of row 2) are rejected; the 000100 row is not among them.
    QCOMPARE(imp.rejectedCount(), 2);
    const QByteArray bytes = imp.rejectedCsv();
    // The rejected file starts with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    TCsvEncoding used = TCsvEncoding::Auto;
    QStringList lines;
    for (const TSheetRow &r : readCsv(bytes, TCsvEncoding::Auto, &used).rows) {
        QStringList cells;
        for (const TSheetCell &c : r.cells)
            cells << c.text;
        lines << cells.join(u'|');
    }
    // Read back with automatic detection, the bytes come out as UTF-8.
    QCOMPARE(int(used), int(TCsvEncoding::Utf8));
    // 行号 and 原因 come first, then the sheet's own headings in order, the unmapped 备注 included; 行号
    // is the sheet row.
    QCOMPARE(lines, QStringList({"行号|原因|户号|户名|备注", "3|缺少户号||赵六|x",
                                 "4|户号与第2行重复|2001|王五|再次"}));
}

void TestCustomerImport::acceptance_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("GBK csv") << "csv";
    QTest::newRow("xls") << "xls";
}

void TestCustomerImport::acceptance()
{
    HQ_ENGINE_INIT();
    QFETCH(QString, kind);
    const QString path = m_files.filePath("customers." + kind);
    // Removes a file left by an earlier run so the writer starts it anew.
    QFile::remove(path);
    if (kind == "xlsx")
        QVERIFY(xlsxRows(path, acceptanceRows()));
    else if (kind == "xls")
        QVERIFY(xls(path, acceptanceRows()));
    else
        QVERIFY(writeBytes(path, csv(acceptanceRows(), "GBK")));

    // An entry page over a copy of the template, so the lookup at the end sees the rows this
    // import stores.
    EntryEnv e(*m_template);
    e.start();
    TCsvEncoding used = TCsvEncoding::Auto;
    TCustomerImport imp(e.db());
    imp.setSheet(readSheet(path, TCsvEncoding::Auto, &used));
    if (kind == "csv")
        QCOMPARE(int(used), int(TCsvEncoding::Gb18030));
    QCOMPARE(verdictsOf(imp),
             ints({V::New, V::New, V::New, V::Update, V::Duplicate, V::MissingHh}));
    // Index 3 is the 000100 row; its empty cells keep the stored values, so only 地址 shows a
    // change.
    QCOMPARE(imp.rows()[3].reason, "地址：东街1号 → 南街9号");
    // 010001, 010002 and 010003 are added; the Update of 000100 is not counted here.
    QCOMPARE(imp.store().added, 3);

    // The entry page finds the new customer by the initials of the name.
    e.form->edit41Enter();
    // wjg is what store put in hmpy for 王建国.
    e.type({"edit41=wjg"});
    QVERIFY(e.form->edit41Lookup(QStringLiteral("hmpy")));
    QStringList found;
    // Each match is collected as name/account from the page's query.
    for (int r = 0; r < e.dm->ADOQuery2->rowCount(); ++r)
        found << e.dm->ADOQuery2->text(r, "hm") + "/" + e.dm->ADOQuery2->text(r, "hh");
    // Exactly one customer has those initials.
    QCOMPARE(found, QStringList{"王建国/010001"});
}

QTEST_GUILESS_MAIN(TestCustomerImport)
#include "tst_customer_import.moc"
