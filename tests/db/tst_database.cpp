// The encrypted database: what the create-database tool writes, how the wrapper binds and
// reads, and the properties the features rely on (case-insensitive text, counters never
// reused, whole-row copies between the receipt tables).
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/password_hash.h"
#include "db/schema_upgrade.h"
#include "support/test_db.h"

#include <QtTest>

using db::Database;
using db::DbError;
using db::Statement;

namespace {

QStringList columnsOf(Database &d, const QString &table)
{
    QStringList out;
    Statement st(d, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (st.next())
        out << st.text(QStringLiteral("name"));
    return out;
}

// The column list shared by the three receipt tables, in declared order. Splitting on single
// spaces means one extra space in the literal would add an empty name and break every comparison.
// iid comes last; the copy test leaves it out of its insert so the counter assigns it.
const QStringList kReceiptColumns =
    QStringLiteral(
        "BILLID ITEMNO GOODSID QTY PRICE TAXRATE DISC EXEQTY STOPED CANCELED rq jkdw sjxh sppy "
        "Bzsm zg kj skr cost pxxh lbmc fkzt cmc nf yf bzsm1 bhmc bhh sccjd bccjd bl cjdl bdl hbdl "
        "dj hjdl tpr scye bcye bcss cbdh cpxsh dysj addr khyh yhzh qt dw dw1 cjdl1 dj1 je1 dw2 "
        "cjdl2 dj2 je2 dw3 cjdl3 dj3 je3 iid")
        .split(u' ');

} // namespace

// Slots whose _data function calls engineRows() run once per engine row and fetch an "engine"
// column. Slots without it run on the default file database only.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void fileIsEncrypted();
    void schema_data();
    void schema();
    void serverSchemaHasTheFilesColumns();
    void upgradeFromThePreviousVersion_data();
    void upgradeFromThePreviousVersion();
    void seedRows_data() { engineRows(); }
    void seedRows();
    void copyBetweenReceiptTablesKeepsEveryColumn_data() { engineRows(); }
    void copyBetweenReceiptTablesKeepsEveryColumn();
    void textEqualityIgnoresCase_data() { engineRows(); }
    void textEqualityIgnoresCase();
    void namesOrderByPinyin_data() { engineRows(); }
    void namesOrderByPinyin();
    void deletedCounterIsNeverReused_data() { engineRows(); }
    void deletedCounterIsNeverReused();
    void openFailures_data();
    void openFailures();
    void refusedWritesSayWhy_data();
    void refusedWritesSayWhy();
    void wrapperBindsAndReads_data() { engineRows(); }
    void wrapperBindsAndReads();
    void preparedStatementsAreKeptAndStartClean_data() { engineRows(); }
    void preparedStatementsAreKeptAndStartClean();
    void transactionRollsBackUnlessCommitted_data() { engineRows(); }
    void transactionRollsBackUnlessCommitted();
    void likeEscapeMatchesLiterally_data() { engineRows(); }
    void likeEscapeMatchesLiterally();
};

// The encrypted file is checked through its raw bytes. A plain SQLite file starts with the text
// "SQLite format 3", so the first 16 bytes must differ from it. Comparing the size to 16 also
// fails a file shorter than that.
void TestDatabase::fileIsEncrypted()
{
    TestProgramDir dir;
    QFile f(dir.dbPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(16);
    QCOMPARE(head.size(), 16);
    QVERIFY(!head.startsWith("SQLite format 3"));
    // The key opens it; a plain open cannot read it.
    QVERIFY_THROWS_EXCEPTION(DbError, Database(dir.dbPath(), QString()));
}

// One row per table: the name and the exact column list in order. The receipt tables share
// kReceiptColumns, so whole-row copies between them line up.
void TestDatabase::schema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("P_ORDERD") << "P_ORDERD" << kReceiptColumns;
    QTest::newRow("P_ORDERDBAK") << "P_ORDERDBAK" << kReceiptColumns;
    QTest::newRow("P_ORDERD_del") << "P_ORDERD_del" << kReceiptColumns;
    QTest::newRow("tb_fhzb")
        << "tb_fhzb"
        << QStringLiteral("lbmc fkzt cost rq skr sjxh pxxh cmc nf yf bzsm1 bhmc bhh sccjd bccjd "
                          "bl cjdl bdl hbdl hjdl dj tpr scye bcye bcss cbdh cpxsh dysj addr khyh "
                          "yhzh qt jedx dw dw1 cjdl1 dj1 je1 dw2 cjdl2 dj2 je2 dw3 cjdl3 dj3 je3")
               .split(u' ');
    QTest::newRow("hhb")
        << "hhb"
        << QStringLiteral("iid hh hm hmpy cmc cmcpy dd addr khyh yhzh qt cbdh cpxsh").split(u' ');
    QTest::newRow("zgxxb") << "zgxxb" << QStringLiteral("iid zgxm py mm bz").split(u' ');
    QTest::newRow("cmcb") << "cmcb" << QStringLiteral("iid cmc cmcpy").split(u' ');
    QTest::newRow("csszb") << "csszb" << QStringLiteral("nr qs js dj").split(u' ');
    QTest::newRow("sjxhb") << "sjxhb" << QStringLiteral("lbmc sjxh").split(u' ');
    QTest::newRow("bciidb") << "bciidb" << QStringLiteral("sjxh lbmc").split(u' ');
}

// The table is looked up once as given and once lower-cased. A user_version of at least 1 shows
// that the create step stamped the schema.
void TestDatabase::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TestProgramDir dir;
    auto d = dir.open();
    QCOMPARE(columnsOf(*d, table), columns);
    // Names in any letter case reach the same table.
    QCOMPARE(columnsOf(*d, table.toLower()), columns);
    QVERIFY(d->scalar(QStringLiteral("PRAGMA user_version")).toInt() >= 1);
}

// The server's tables have the file's columns in the file's order (so that whole-row copies
// and moving an office's books work), the staging table one more for its order.
void TestDatabase::serverSchemaHasTheFilesColumns()
{
    HQ_SKIP_WITHOUT_SERVER(db::Engine::Server);
    TestProgramDir file;
    TestProgramDir server(db::Engine::Server);
    auto f = file.open();
    auto s = server.open();
    QCOMPARE(s->schemaVersion(), db::kSchemaVersion);
    // For every user table of the file, the expected server columns are the file's own,
    // lower-cased, because the server reports its column names in lower case. Tables whose names
    // start with sqlite are left out.
    Statement tables(*f, QStringLiteral("select name from sqlite_master where type='table' and "
                                        "name not like 'sqlite%' order by name"));
    int seen = 0;
    while (tables.next()) {
        const QString table = tables.text(QStringLiteral("name"));
        QStringList expected;
        for (const QString &c : columnsOf(*f, table))
            expected << c.toLower();
        if (table == QLatin1String("tb_fhzb"))
            expected << QStringLiteral("hq_row");
        QStringList actual;
        Statement cols(*s, QStringLiteral("select column_name from information_schema.columns "
                                          "where table_schema = current_schema() and "
                                          "table_name = :t order by ordinal_position"));
        // The name is bound lower-cased because information_schema holds the server's lower-case
        // names.
        cols.bind(QStringLiteral("t"), table.toLower());
        while (cols.next())
            actual << cols.text(QStringLiteral("column_name"));
        QCOMPARE(actual, expected);
        ++seen;
    }
    // seen counts the file's tables. Comparing it with the server's count less one fails when the
    // server has a table the file lacks.
    QCOMPARE(seen, s->tableCount() - 1); // all but the schema version's table
}

// Databases made by earlier versions (1: an index by date, 2: and one by month) end with the
// one index of the history queries, in one step; a current one is left alone.
void TestDatabase::upgradeFromThePreviousVersion_data()
{
    // from is the user_version to fake. indexes is the SQL of the history indexes that version
    // made, run in place of the current one.
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("indexes"); // what that version made
    const QString byDate =
        QStringLiteral("CREATE INDEX ix_orderdbak_hist ON P_ORDERDBAK(nf, rq, bhmc, cost);");
    QTest::newRow("version 1") << 1 << byDate;
    QTest::newRow("version 2") << 2
                               << byDate + QStringLiteral(" CREATE INDEX ix_orderdbak_month ON "
                                                          "P_ORDERDBAK(nf, yf, bhmc, rq, cost);");
}

void TestDatabase::upgradeFromThePreviousVersion()
{
    QFETCH(int, from);
    QFETCH(QString, indexes);
    TestProgramDir dir;
    auto d = dir.open();
    // Lists P_ORDERDBAK's indexes sorted by name. It captures d by reference, so each call sees
    // the connection's current state.
    const auto history = [&d] {
        QStringList names;
        Statement st(*d, QStringLiteral("select name from sqlite_master where type='index' and "
                                        "tbl_name='P_ORDERDBAK' order by name"));
        while (st.next())
            names << st.text(QStringLiteral("name"));
        return names;
    };
    QCOMPARE(db::schemaVersion(*d), db::kSchemaVersion);
    const QStringList current = history();
    // A fresh database has exactly these three indexes. current is what every upgrade must end
    // with.
    QCOMPARE(current,
             (QStringList{QStringLiteral("ix_orderdbak_bhh"), QStringLiteral("ix_orderdbak_query"),
                          QStringLiteral("ix_orderdbak_sjxh")}));
    // Fakes the older database in one script: drops the current query index, recreates the older
    // version's indexes and sets user_version back. upgradeSchema must then drop those older
    // indexes and recreate the query index, or history() would differ from current.
    d->execScript(QStringLiteral("DROP INDEX ix_orderdbak_query; ") + indexes +
                  QStringLiteral(" PRAGMA user_version = %1;").arg(from));
    db::upgradeSchema(*d);
    QCOMPARE(db::schemaVersion(*d), db::kSchemaVersion);
    QCOMPARE(history(), current);
    // The upgrade must leave no transaction open behind it.
    QVERIFY(!d->inTransaction());
    // Again: nothing to do, nothing changes (a dropped index stays dropped at this version).
    d->execScript(QStringLiteral("DROP INDEX ix_orderdbak_query"));
    // user_version is already current here, so upgradeSchema must run no step and must not
    // recreate the dropped index.
    db::upgradeSchema(*d);
    QVERIFY(!history().contains(QStringLiteral("ix_orderdbak_query")));
}

void TestDatabase::seedRows()
{
    // The tiers are read in qs order, so names must come out first, second, third. firstPrice is
    // taken from the first row only.
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    Statement tiers(*d, QStringLiteral("select nr, qs, js, dj from csszb order by qs"));
    QStringList names;
    double firstPrice = 0;
    while (tiers.next()) {
        names << tiers.text(QStringLiteral("nr"));
        if (names.size() == 1)
            firstPrice = tiers.number(QStringLiteral("dj"));
    }
    QCOMPARE(names, (QStringList{QStringLiteral("第一档"), QStringLiteral("第二档"),
                                 QStringLiteral("第三档")}));
    QVERIFY(firstPrice > 0); // a first receipt is priced
    // The receipt numbering table must hold exactly one row for that lbmc, the counter the first
    // receipt is numbered from.
    QCOMPARE(d->scalar(QStringLiteral("select count(*) from sjxhb where lbmc= :l"),
                       {{QStringLiteral("l"), QStringLiteral("销售单")}})
                 .toInt(),
             1);
    // The seeded operator table must hold one row: the check that follows calls next() again and
    // expects no second row.
    Statement op(*d, QStringLiteral("select py, mm, bz from zgxxb"));
    QVERIFY(op.next());
    QCOMPARE(op.text(QStringLiteral("bz")), QStringLiteral("主管"));
    const QString stored = op.text(QStringLiteral("mm"));
    QVERIFY(stored != db::initialOperatorPassword()); // never the password itself
    // The stored mm is a hash. It differs from the initial password yet verifyPassword accepts
    // that password against it.
    QVERIFY(db::verifyPassword(stored, db::initialOperatorPassword()));
    QVERIFY(!op.next());
}

void TestDatabase::copyBetweenReceiptTablesKeepsEveryColumn()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    // Every column gets a distinct value of its own kind.
    QStringList names, params;
    // Builds matching column and :parameter lists, skipping iid so the database assigns it. The
    // same names later serve as bind names.
    for (const QString &c : kReceiptColumns) {
        if (c == QStringLiteral("iid"))
            continue;
        names << c;
        params << u':' + c;
    }
    Statement ins(*d, QStringLiteral("insert into P_ORDERD(%1) values(%2)")
                          .arg(names.join(u','), params.join(u',')));
    // Numbers fit every column but the dates (the server's columns are typed).
    for (int i = 0; i < names.size(); ++i) {
        // The date columns get datetimes and every other column gets i + 1, so no two columns hold
        // the same value. For example BILLID gets 1 and ITEMNO 2. A column shifted by a copy would
        // then compare unequal. Day 1 + i % 28 and minute i % 60 keep each datetime valid for any
        // i.
        if (names[i] == QLatin1String("rq") || names[i] == QLatin1String("dysj"))
            ins.bind(names[i], QDateTime(QDate(2026, 1, 1 + i % 28), QTime(8, i % 60)));
        else
            ins.bind(names[i], i + 1);
    }
    ins.exec();
    // select * with no column list copies by position. It works only because the three tables
    // share one column order, which schema() checks.
    d->exec(QStringLiteral("insert into P_ORDERDBAK select * from P_ORDERD"));
    d->exec(QStringLiteral("insert into P_ORDERD_del select * from P_ORDERDBAK"));
    Statement a(*d, QStringLiteral("select * from P_ORDERD"));
    Statement b(*d, QStringLiteral("select * from P_ORDERDBAK"));
    Statement c(*d, QStringLiteral("select * from P_ORDERD_del"));
    // Each table must hold the one copied row.
    QVERIFY(a.next() && b.next() && c.next());
    // iid is compared too, so the counter value also travels unchanged through both copies.
    for (const QString &col : kReceiptColumns) {
        QCOMPARE(b.value(col), a.value(col));
        QCOMPARE(c.value(col), a.value(col));
    }
}

void TestDatabase::textEqualityIgnoresCase()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    d->exec(QStringLiteral("insert into hhb(hh, hm, hmpy) values('AbC1', '张三', 'ZS')"));
    const auto count = [&](const QString &where, const QString &v) {
        return d
            ->scalar(QStringLiteral("select count(*) from hhb where ") + where,
                     {{QStringLiteral("v"), v}})
            .toInt();
    };
    // 'abc1' finds 'AbC1' and 'z%' finds 'ZS', so = and like both ignore case. 'abc2' finding
    // nothing shows the match is not simply true for everything.
    QCOMPARE(count(QStringLiteral("hh = :v"), QStringLiteral("abc1")), 1);
    QCOMPARE(count(QStringLiteral("hmpy like :v"), QStringLiteral("z%")), 1);
    QCOMPARE(count(QStringLiteral("hh = :v"), QStringLiteral("abc2")), 0);
}

// Every connection knows the collation "pinyin": Chinese names in the order of their
// readings, as an office sorts them (not by character code).
void TestDatabase::namesOrderByPinyin()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    QStringList order;
    QString names;
    // Builds one select per name joined by union all. The duplicate name survives because union
    // all keeps duplicates, which shows that equal keys compare equal under the collation.
    for (const char *name : {"张三", "李四", "小张", "王五", "阿明", "A1", "张三"})
        names +=
            (names.isEmpty() ? QStringLiteral("select '") : QStringLiteral(" union all select '")) +
            QString::fromUtf8(name) + QStringLiteral("' as n");
    Statement st(*d, QStringLiteral("select n from (") + names +
                         QStringLiteral(") as names order by n collate pinyin"));
    while (st.next())
        order << st.value(0).toString();
    // Latin "A1" comes after every Chinese name. The two equal names sit next to each other.
    QCOMPARE(order,
             (QStringList{QStringLiteral("阿明"), QStringLiteral("李四"), QStringLiteral("王五"),
                          QStringLiteral("小张"), QStringLiteral("张三"), QStringLiteral("张三"),
                          QStringLiteral("A1")}));
}

void TestDatabase::deletedCounterIsNeverReused()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    // Two rows, so last is the higher iid. Deleting it leaves the table's largest id gone, which
    // is the case where a counter could hand it out again.
    d->exec(QStringLiteral("insert into P_ORDERD(sjxh) values('00000001')"));
    d->exec(QStringLiteral("insert into P_ORDERD(sjxh) values('00000002')"));
    const qint64 last = d->lastInsertId();
    d->exec(QStringLiteral("delete from P_ORDERD where iid= :i"), {{QStringLiteral("i"), last}});
    // The connection is dropped and reopened between the delete and the next insert.
    d.reset();
    d = dir.open(); // also across a reopen
    d->exec(QStringLiteral("insert into P_ORDERD(sjxh) values('00000003')"));
    // The new row gets last + 1, not last. The deleted top id stays used even across a reopen.
    QCOMPARE(d->lastInsertId(), last + 1);
}

void TestDatabase::openFailures_data()
{
    // content is the file's bytes, or "-" for no file at all. wrongKey rows keep the test's own
    // database and open it with a wrong key instead. cause is a substring the failure text must
    // contain.
    QTest::addColumn<QByteArray>("content"); // file content; "-" for no file
    QTest::addColumn<bool>("wrongKey");
    QTest::addColumn<QString>("cause"); // what the office is told
    const QString keyOrForeign = QStringLiteral("数据库密码不对，或者 ");
    QTest::newRow("missing file") << QByteArray("-") << false
                                  << QStringLiteral("找不到数据库文件 ");
    QTest::newRow("wrong password") << QByteArray() << true << keyOrForeign;
    QTest::newRow("text file") << QByteArray("not a database\n") << false << keyOrForeign;
    // 8192 bytes of one repeated value: long enough to look like pages, but not a database.
    QTest::newRow("garbage") << QByteArray(8192, '\x5a') << false << keyOrForeign;
    // A zero-length file opens but holds no tables, so it gets its own cause, unlike the text and
    // garbage rows.
    QTest::newRow("empty file") << QByteArray("") << false
                                << QStringLiteral("不是本程序的数据库（里面没有数据表）");
}

void TestDatabase::openFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, wrongKey);
    TestProgramDir dir(wrongKey);
    // Except in the wrong-key and missing-file rows, the row's bytes replace the database file.
    if (!wrongKey && content != "-") {
        QFile f(dir.dbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The bytes before the open are kept, so the end of the test can prove the failed open wrote
    // nothing.
    QByteArray before;
    if (QFile::exists(dir.dbPath())) {
        QFile f(dir.dbPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    if (wrongKey) {
        // The low-level Database must also refuse the wrong key before TDemoDM is tried.
        QVERIFY_THROWS_EXCEPTION(DbError, Database(dir.dbPath(), QStringLiteral("wrong")));
    }
    TDemoDM dm(dir.path());
    if (wrongKey)
        qputenv("HEQI_DB_PASSWORD", "wrong");
    QVERIFY_THROWS_EXCEPTION(DbError, dm.open());
    qunsetenv("HEQI_DB_PASSWORD");
    QVERIFY(!dm.isOpen());
    QFETCH(QString, cause);
    // The text shown to the office must name both the cause and the file's path.
    QVERIFY2(dm.openFailure().contains(cause), qPrintable(dm.openFailure()));
    QVERIFY2(dm.openFailure().contains(dir.dbPath()), qPrintable(dm.openFailure()));
    // Nothing is created or changed by a failed open.
    if (content == "-") {
        QVERIFY(!QFile::exists(dir.dbPath()));
    } else {
        QFile f(dir.dbPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestDatabase::refusedWritesSayWhy_data()
{
    QTest::addColumn<QString>("refuse");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // max_page_count is set to the current page count, so any write that needs a new page fails.
    // 13 and 8 are SQLite's primary codes for a full database and a read-only one.
    QTest::newRow("disk full") << "PRAGMA max_page_count = %1" << 13
                               << "磁盘已满，本次操作没有完成，数据没有改动。请清理数据库所在的"
                                  "磁盘，腾出空间后再试。（database or disk is full）";
    // query_only makes the connection refuse every write, giving the read-only error without
    // touching file permissions.
    QTest::newRow("read-only") << "PRAGMA query_only = 1" << 8
                               << "数据库文件只读，本次操作没有完成，数据没有改动。请去掉数据库文件"
                                  " vyqDemo.mdb 的只读属性（或请管理员给予写入权限）后再试。"
                                  "（attempt to write a readonly database）";
}

// A write the disk refuses is told in Chinese, cause and remedy, with SQLite's text in
// brackets; other errors keep SQLite's words.
void TestDatabase::refusedWritesSayWhy()
{
    QFETCH(QString, refuse);
    QFETCH(int, code);
    QFETCH(QString, message);
    TestProgramDir dir;
    auto d = dir.open();
    // pages fills the %1 in the disk-full row.
    const qint64 pages = d->scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    d->execScript(refuse.contains(u'%') ? refuse.arg(pages) : refuse);
    try {
        db::Transaction t(*d);
        // A 5000-character address is far more than fits in the pages already there, so the
        // disk-full row really needs a new page.
        d->exec(QStringLiteral("insert into hhb(hh, addr) values('1', :a)"),
                {{QStringLiteral("a"), QString(5000, u'路')}});
        t.commit();
        QFAIL("the write went through");
    } catch (const DbError &e) {
        // Masking with 0xff keeps SQLite's primary code in case the error carries an extended one.
        QCOMPARE(e.code() & 0xff, code);
        QCOMPARE(e.message(), message);
        // The SQLite text must close the message, inside full-width brackets.
        QVERIFY(message.endsWith(QStringLiteral("（") + e.sqliteText() + QStringLiteral("）")));
    }
    try {
        // An error that is not a refused write keeps SQLite's own message unchanged.
        d->exec(QStringLiteral("select * from no_such_table"));
        QFAIL("no error");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("no such table: no_such_table"));
    }
}

void TestDatabase::wrapperBindsAndReads()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    Statement ins(*d, QStringLiteral("insert into P_ORDERD(rq, dj, cost, pxxh, bhmc) "
                                     "values(:rq, :dj, :cost, :pxxh, :bhmc)"));
    // Each bind returns the statement, so the calls chain. bindCurrency rounds to four places:
    // 0.123456 reads back as 0.1235.
    ins.bind(QStringLiteral("rq"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
        .bindCurrency(QStringLiteral("dj"), 0.123456)
        .bind(QStringLiteral("cost"), 12.5)
        .bind(QStringLiteral("pxxh"), 7)
        .bind(QStringLiteral("bhmc"), QStringLiteral("李'四\"; drop table hhb;--"));
    // exec returns the number of rows changed, here 1.
    QCOMPARE(ins.exec(), 1);
    // Binding a name the SQL does not have throws rather than being ignored.
    QVERIFY_THROWS_EXCEPTION(DbError, ins.bind(QStringLiteral("nosuch"), 1));

    // The table name is written in lower case and the date-only value still compares with the
    // stored datetime.
    Statement sel(*d, QStringLiteral("select * from p_orderd where rq >= :from"));
    sel.bind(QStringLiteral("from"), QDate(2026, 1, 2));
    QVERIFY(sel.next());
    // Column names are looked up regardless of case. A datetime reads back as text in yyyy-MM-dd
    // hh:mm:ss form.
    QCOMPARE(sel.text(QStringLiteral("RQ")), QStringLiteral("2026-01-02 03:04:05"));
    QCOMPARE(sel.number(QStringLiteral("DJ")), 0.1235);
    QCOMPARE(sel.text(QStringLiteral("cost")), QStringLiteral("12.5"));
    QCOMPARE(sel.integer(QStringLiteral("Pxxh")), 7);
    // Quotes, a semicolon and a comment marker in a bound value come back as plain text. The value
    // was bound, not spliced into the SQL.
    QCOMPARE(sel.text(QStringLiteral("bhmc")), QStringLiteral("李'四\"; drop table hhb;--"));
    QCOMPARE(sel.text(QStringLiteral("bhh")), QString()); // NULL reads as empty text
    // Reading a column the result lacks throws.
    QVERIFY_THROWS_EXCEPTION(DbError, sel.value(QStringLiteral("nosuch")));
    QVERIFY(!sel.next());
    // A statement on a table that does not exist throws when constructed, not at the first next().
    QVERIFY_THROWS_EXCEPTION(DbError, Statement(*d, QStringLiteral("select * from nosuch")));
}

void TestDatabase::preparedStatementsAreKeptAndStartClean()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    const QString insert = QStringLiteral("insert into hhb(hh, hm, dd) values(:hh, :hm, :dd)");
    {
        // prepared hands out a statement kept on the connection. Leaving the block releases it so
        // the next request can reuse it.
        const auto first = d->prepared(insert);
        first->bind(QStringLiteral("hh"), QStringLiteral("A1"))
            .bind(QStringLiteral("hm"), QStringLiteral("甲"))
            .bind(QStringLiteral("dd"), 5.0);
        QCOMPARE(first->exec(), 1);
    }
    // The same text again: the statement kept on the connection, with every parameter NULL
    // again (nothing of the last binding leaks into the next row).
    const auto again = d->prepared(insert);
    again->bind(QStringLiteral("hh"), QStringLiteral("A2"));
    QCOMPARE(again->exec(), 1);
    // hm and dd were not bound this time and must be NULL. Without the reset, the first row's 甲
    // and 5.0 would be inserted again.
    QCOMPARE(d->scalar(QStringLiteral("select count(*) from hhb where hh='A2' and hm is null "
                                      "and dd is null"))
                 .toInt(),
             1);

    // Asked for while still held (a read in progress): a statement of its own, so the read
    // goes on undisturbed.
    const QString read = QStringLiteral("select hh from hhb where hh like 'A%' order by hh");
    const auto outer = d->prepared(read);
    QVERIFY(outer->next());
    // outer is still held mid-read, so the same SQL must give a separate statement. Reusing outer
    // would reset its read.
    const auto inner = d->prepared(read);
    QVERIFY(inner.get() != outer.get());
    QVERIFY(inner->next());
    // inner starts again from the first row while outer, already on A1, moves on to A2.
    QCOMPARE(inner->text(QStringLiteral("hh")), QStringLiteral("A1"));
    QVERIFY(outer->next());
    QCOMPARE(outer->text(QStringLiteral("hh")), QStringLiteral("A2"));

    // scalar() and exec() run kept statements too, with fresh parameters each time.
    const QString count = QStringLiteral("select count(*) from hhb where hh= :hh");
    QCOMPARE(d->scalar(count, {{QStringLiteral("hh"), QStringLiteral("A1")}}).toInt(), 1);
    // With no parameters given, the kept statement's :hh is NULL again, and hh = NULL matches no
    // row.
    QCOMPARE(d->scalar(count).toInt(), 0); // :hh NULL matches nothing
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    const auto customers = [&] {
        return d->scalar(QStringLiteral("select count(*) from hhb")).toInt();
    };
    try {
        // The inner Transaction joins this one, so its commit does not end the outer transaction.
        // The throw leaves t uncommitted, and its destruction rolls back both inserts, which the
        // count of 0 confirms.
        db::Transaction t(*d);
        d->exec(QStringLiteral("insert into hhb(hh) values('1')"));
        {
            db::Transaction inner(*d); // joins the outer one
            d->exec(QStringLiteral("insert into hhb(hh) values('2')"));
            inner.commit();
        }
        throw DbError(QStringLiteral("failure in the middle"));
    } catch (const DbError &) {
    }
    QCOMPARE(customers(), 0);
    {
        // The same insert, committed this time, stays.
        db::Transaction t(*d);
        d->exec(QStringLiteral("insert into hhb(hh) values('1')"));
        t.commit();
    }
    QCOMPARE(customers(), 1);
}

void TestDatabase::likeEscapeMatchesLiterally()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir dir(engine);
    auto d = dir.open();
    // Five names containing the LIKE wildcards, the escape character and plain letters. Each
    // pattern below should find exactly one of them literally.
    for (const char *name : {"a%b", "axb", "a_c", "abc", "a\\d"})
        d->exec(QStringLiteral("insert into hhb(hm) values(:n)"),
                {{QStringLiteral("n"), QString::fromLatin1(name)}});
    // Escapes what was typed, then appends % for a starts-with search. The SQL names backslash as
    // the escape character, the one likeEscape must use.
    const auto matches = [&](const QString &typed) {
        return d
            ->scalar(QStringLiteral("select count(*) from hhb where hm like :p escape '\\'"),
                     {{QStringLiteral("p"), db::likeEscape(typed) + u'%'}})
            .toInt();
    };
    // Escaped, "a%" matches only "a%b", "a_" only "a_c" and "a\" only "a\d". Unescaped, the first
    // two would match every name. The plain "a" finds all five.
    QCOMPARE(matches(QStringLiteral("a%")), 1);
    QCOMPARE(matches(QStringLiteral("a_")), 1);
    QCOMPARE(matches(QStringLiteral("a\\")), 1);
    QCOMPARE(matches(QStringLiteral("a")), 5);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
