// The server's text of a statement written for the file: parameter markers and the few
// rewrites, never inside quoted text.
#include "db/sql_dialect.h"

#include <QtTest>

class TestSqlDialect : public QObject {
    Q_OBJECT
private slots:
    void statements_data();
    void statements();
};

void TestSqlDialect::statements_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("parameters"); // comma-separated
    // Each name in parameters appears once, in the order of its first marker, so the repeated
    // :pxxh is sent as $1 again instead of taking a new number.
    QTest::newRow("markers in order, one per name")
        << "update p set pxxh= :pxxh where iid= :iid and pxxh<> :pxxh"
        << "update p set pxxh= $1 where iid= $2 and pxxh<> $1"
        << "pxxh,iid";
    // Colons inside single or double quotes, a doubled quote within a literal, and a :: cast stay
    // as written, so only :c becomes a marker.
    QTest::newRow("quoted text and casts untouched")
        << "select ':a', \":b\", x::int from t where y= :c and z='it''s :d'"
        << "select ':a', \":b\", x::int from t where y= $1 and z='it''s :d'"
        << "c";
    // Collate nocase is removed here, while collate pinyin in the last row is kept.
    QTest::newRow("nocase dropped") << "select * from t order by hm collate nocase, hh"
                                    << "select * from t order by hm, hh"
                                    << "";
    QTest::newRow("rowid of a table with a counter") << "select * from hhb order by rowid"
                                                     << "select * from hhb order by iid"
                                                     << "";
    // Ordering by rowid is replaced per table: iid for hhb, hq_row for tb_fhzb.
    QTest::newRow("staging order") << "select * from tb_fhzb order by rowid"
                                   << "select * from tb_fhzb order by hq_row"
                                   << "";
    // The test typeof(pxxh)<>'integer' becomes pxxh is null, and both :p markers share $1.
    QTest::newRow("integer test")
        << "update p set pxxh= :p where (typeof(pxxh)<>'integer' or pxxh<> :p)"
        << "update p set pxxh= $1 where (pxxh is null or pxxh<> $1)"
        << "p";
    QTest::newRow("ifnull") << "select IFNULL(sum(cost),0) from t"
                            << "select coalesce(sum(cost),0) from t"
                            << "";
    QTest::newRow("pinyin order kept") << "select * from t order by nf,yf,bhmc collate pinyin"
                                       << "select * from t order by nf,yf,bhmc collate pinyin"
                                       << "";
}

void TestSqlDialect::statements()
{
    QFETCH(QString, file);
    QFETCH(QString, server);
    QFETCH(QString, parameters);
    const db::dialect::ServerText t = db::dialect::toServer(file);
    // The sql member holds bytes, so it is decoded as UTF-8 before comparing with the expected
    // text.
    QCOMPARE(QString::fromUtf8(t.sql), server);
    // Joining with commas makes an empty parameter list equal the empty string of the rows without
    // markers.
    QCOMPARE(t.parameters.join(u','), parameters);
}

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sql_dialect.moc"
