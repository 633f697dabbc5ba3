// "数据库设置": what a test of the connection tells the clerk, and what 确定 keeps.
#include "app/widgets/TDatabaseDialog.h"
#include "core/TGlobal.h"
#include "core/ini_file.h"
#include "db/TDemoDM.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

class TestDatabaseDialog : public QObject {
    Q_OBJECT
private slots:
    // Every test here drives the dialog's server choice, so init applies HQ_SKIP_WITHOUT_SERVER
    // for the server engine before each one.
    void init() { HQ_SKIP_WITHOUT_SERVER(db::Engine::Server); }
    void testSaysWhatIsWrong_data();
    void testSaysWhatIsWrong();
    void okKeepsTheChoiceButNeverThePassword();
};

void TestDatabaseDialog::testSaysWhatIsWrong_data()
{
    QTest::addColumn<QString>("server"); // %1: the test database's connection text
    // prepare is "" to keep the test database as made, "empty" to pass false to TestProgramDir so
    // the dialog meets a database that is not the program's, or "newer" to stamp schema version 99
    // on it.
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("told"); // empty: usable
    QTest::newRow("the program's database") << "%1"
                                            << ""
                                            << "";
    // Only rows whose text contains "%" get the test database's connection text through arg(); the
    // others are used as written once {socket} has been replaced with testServerSocket().
    QTest::newRow("server not reachable") << "host=/nonexistent/socket dbname=hq_test user=postgres"
                                          << ""
                                          << "连接不上数据库服务器";
    QTest::newRow("database missing") << "host={socket} dbname=no_such_db user=postgres"
                                      << ""
                                      << "数据库服务器上没有这个数据库";
    QTest::newRow("user missing") << "host={socket} dbname=hq_test user=nobody"
                                  << ""
                                  << "数据库服务器上没有这个用户";
    QTest::newRow("another program's database") << "%1"
                                                << "empty"
                                                << "不是本程序的数据库";
    QTest::newRow("a newer version") << "%1"
                                     << "newer"
                                     << "更新版本的程序";
    // A password inside the connection text is refused, which fits the second test: 确定 must never
    // put a password into heqi.ini.
    QTest::newRow("a password in the settings") << "%1 password=secret"
                                                << ""
                                                << "连接设置中不能写密码";
    QTest::newRow("text libpq cannot read") << "host='unterminated"
                                            << ""
                                            << "连接设置写得不对";
}

void TestDatabaseDialog::testSaysWhatIsWrong()
{
    QFETCH(QString, server);
    QFETCH(QString, prepare);
    QFETCH(QString, told);
    FakeUi ui;
    TestProgramDir dir(prepare != QLatin1String("empty"), db::Engine::Server);
    if (prepare == QLatin1String("newer"))
        dir.open()->setSchemaVersion(99);
    TGlobal settings(dir.dir.filePath(QStringLiteral("heqi.ini")));
    TDemoDM dm(dir.path());
    TDatabaseDialog dialog(settings, dm);
    dialog.rbServer->setChecked(true);
    server.replace(QStringLiteral("{socket}"), testServerSocket());
    dialog.edServer->setText(server.contains(u'%') ? server.arg(dir.conninfo()) : server);
    // testConnection returns an empty string when the connection is usable, and otherwise the
    // problem text, which lbResult must show word for word; told need only be contained in it, and
    // qPrintable(problem) prints the whole text when the check fails.
    const QString problem = dialog.testConnection();
    if (told.isEmpty()) {
        QCOMPARE(problem, QString());
        QCOMPARE(dialog.lbResult->text(), QStringLiteral("连接成功。"));
    } else {
        QVERIFY2(problem.contains(told), qPrintable(problem));
        QCOMPARE(dialog.lbResult->text(), problem);
    }
    // A test writes nothing.
    QVERIFY(!QFile::exists(dir.dir.filePath(QStringLiteral("heqi.ini"))));
    QVERIFY(!QFile::exists(dir.dbPath()));
}

void TestDatabaseDialog::okKeepsTheChoiceButNeverThePassword()
{
    FakeUi ui;
    TestProgramDir dir(db::Engine::Server);
    const QString ini = dir.dir.filePath(QStringLiteral("heqi.ini"));
    TGlobal settings(ini);
    TDemoDM dm(dir.path());
    TDatabaseDialog dialog(settings, dm);
    dialog.rbServer->setChecked(true);
    dialog.edServer->setText(dir.conninfo());
    // The password goes into its own field, so the checks below can look for it in the raw bytes
    // of heqi.ini and still expect the connection text to be stored on its own.
    dialog.edPassword->setText(QStringLiteral("s3cret-word"));
    // okClick is expected to accept the dialog and leave TDemoDM on the server, able to open with
    // the saved connection text.
    dialog.okClick();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dm.onServer());
    dm.open();
    QVERIFY(dm.isOpen());
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    QVERIFY(!written.contains("s3cret-word"));
    TGlobal reread(ini);
    QVERIFY(reread.onServer());
    // The connection text is stored exactly as typed in edServer, without the password.
    QCOMPARE(reread.databaseServer(), dir.conninfo());
    // Back to the file beside the program: its absence is told, nothing is written.
    dialog.rbFile->setChecked(true);
    dialog.okClick();
    QVERIFY(dialog.lbResult->text().contains(QStringLiteral("找不到本机数据库文件")));
    // A fresh TGlobal read of the file still reports the server, so the refused switch back left
    // the earlier choice on disk.
    QVERIFY(TGlobal(ini).onServer());
}

QTEST_MAIN(TestDatabaseDialog)
#include "tst_database_dialog.moc"
