#include <QtTest>
class TestDatabase : public QObject { Q_OBJECT private slots: void t(){ QVERIFY(true);} };
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
