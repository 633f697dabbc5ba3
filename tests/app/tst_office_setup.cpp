// The first start of a user's books: the folder and its templates always; the database file
// only when the books are kept in a file, never when they are on a server.
#include "app/office_setup.h"
#include "core/office_folder.h"
#include "db/db_config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestOfficeSetup : public QObject {
    Q_OBJECT
private slots:
    void firstStart_data();
    void firstStart();
};

void TestOfficeSetup::firstStart_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("books in the file") << false;
    QTest::newRow("books on a server") << true;
}

void TestOfficeSetup::firstStart()
{
    QFETCH(bool, onServer);
    QTemporaryDir root;
    const QString shipped = QDir(root.path()).filePath(QStringLiteral("shipped"));
    QVERIFY(QDir().mkpath(shipped + QStringLiteral("/report")));
    QFile t(shipped + QStringLiteral("/report/stpt.rmf"));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("{}");
    t.close();
    TOfficeFolder folder;
    folder.office = QDir(root.path()).filePath(QStringLiteral("office"));
    folder.iniFile = QDir(folder.office).filePath(QStringLiteral("heqi-receipt.ini"));
    folder.shipped = shipped;
    folder.userFolder = true;

    QCOMPARE(prepareOfficeFolder(folder, onServer), !onServer);
    QVERIFY(QFile::exists(folder.office + QStringLiteral("/report/stpt.rmf")));
    QCOMPARE(QFile::exists(db::databasePath(folder.office)), !onServer);
    // Started again: nothing new.
    QVERIFY(!prepareOfficeFolder(folder, onServer));
    QCOMPARE(QFile::exists(db::databasePath(folder.office)), !onServer);
}

QTEST_GUILESS_MAIN(TestOfficeSetup)
#include "tst_office_setup.moc"
