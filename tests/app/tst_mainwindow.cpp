// Start-up and the main window: login, what the pages show after loading, page changes,
// the help page, closing, and the default error display.
#include "app/widgets/TFormdl.h"
#include "app/widgets/TFormmmxg.h"
#include "app/widgets/THelpPage.h"
#include "app/widgets/THelpWindow.h"
#include "app/widgets/THqApplication.h"
#include "app/widgets/TOrderForm.h"
#include "app/widgets/app_setup.h"
#include "app/widgets/program.h"
#include "core/TGlobal.h"
#include "core/office_folder.h"
#include "core/safe_file.h"
#include "db/TDemoDM.h"
#include "db/password_hash.h"
#include "db/widgets/TDBGrid.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"
#include "entry/widgets/TEntryPage.h"
#include "entry/widgets/TOrvoExComboBox.h"
#include "history/widgets/THistoryPage.h"
#include "history/widgets/TReceiptFooter.h"
#include "master/operator_store.h"
#include "master/project_store.h"
#include "master/tier_store.h"
#include "master/widgets/TMasterPage.h"
#include "stats/widgets/TStatsPage.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace {

// The test writes settings files in GBK, so hanzi keys and values are encoded here before writeIni
// puts the bytes on disk unchanged.
QByteArray gbk(const QString &s)
{
    QStringEncoder e("GBK");
    return e(s);
}

// Answers the login dialog as soon as it is shown: logs in as the initial operator, or quits.
// seen, when given, looks at the dialog first.
void answerLogin(bool login, const std::function<void(TFormdl *)> &seen = {})
{
    // Posted with a zero timer so it runs once an event loop turns, which happens inside the modal
    // login dialog; until that dialog is the active modal widget the lambda posts itself again, so
    // it keeps re-posting for as long as no login dialog appears.
    QTimer::singleShot(0, [login, seen] {
        auto *dlg = qobject_cast<TFormdl *>(QApplication::activeModalWidget());
        if (!dlg) {
            answerLogin(login, seen); // not up yet
            return;
        }
        if (seen)
            seen(dlg);
        if (!login) {
            dlg->BitBtn2->click();
            return;
        }
        // Logs in as the initial operator "001" with db::initialOperatorPassword.
        dlg->ComboBox1->setEditText(QStringLiteral("001"));
        dlg->Edit1->setText(db::initialOperatorPassword());
        dlg->BitBtn1->click();
    });
}

// The form is declared after the settings and TDemoDM it is built on, so member destruction in
// reverse order removes it first.
struct Started {
    std::unique_ptr<TGlobal> settings;
    std::unique_ptr<TDemoDM> dm;
    std::unique_ptr<TOrderForm> form;
    // Holds what TOrderForm::FormShow returned; false means start-up ended before the window was
    // shown, as the database-problem rows expect.
    bool shown = false;
};

// answer: the login dialog is logged into (true) or quit (false); no answer when the dialog
// is expected never to show.
Started start(const TestProgramDir &dir, std::optional<bool> answer = true)
{
    Started s;
    s.settings = std::make_unique<TGlobal>(dir.dir.filePath(QStringLiteral("heqi.ini")));
    s.dm = std::make_unique<TDemoDM>(dir.path());
    dir.configure(*s.dm);
    s.form = std::make_unique<TOrderForm>(*s.settings, *s.dm);
    // The answer must be queued before FormShow, because FormShow runs the login dialog and
    // returns only after it is answered.
    if (answer)
        answerLogin(*answer);
    s.shown = s.form->FormShow();
    if (s.shown)
        s.form->show();
    return s;
}

void writeIni(const TestProgramDir &dir, const QByteArray &bytes)
{
    // Bytes are written exactly as given, line endings included, so callers pass gbk(...) for
    // hanzi and plain ASCII with CRLF otherwise.
    QFile f(dir.dir.filePath(QStringLiteral("heqi.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // With initTestCase_data filled by engineRows, Qt runs every test once for each engine row,
    // and each test begins with HQ_ENGINE_INIT.
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    void init() { m_ui = std::make_unique<FakeUi>(); }
    void cleanup() { m_ui.reset(); }
    void startupShowsNextNumber_data();
    void startupShowsNextNumber();
    void startupLoadsTheEntryPage();
    void databaseProblemsEndTheProgram_data();
    void databaseProblemsEndTheProgram();
    void quittingAtLoginStillWritesTheSettings();
    void installedProgramKeepsTheBooksInTheUsersFolder();
    void installedProgramWithoutADataFolder();
    void pageChanges();
    void anotherCountersMasterDataIsUsed();
    void freshOfficeTwoCountersSaveTheSameNumber();
    void printOptionsFollowTheSettings();
    void printWithoutSavedReceipt();
    void passwordChangeButton();
    void helpPageAndClose();
    void defaultErrorDisplay();
    void digitsAsLargeAsHanzi(); // last: it sets the program's look for the whole process

private:
    EngineTemplates m_template; // a database of each engine with three receipts, copied per test
    std::unique_ptr<FakeUi> m_ui;
};

void TestMainWindow::initTestCase()
{
    m_template.setup([](TestProgramDir &t) {
        auto d = t.open();
        // Adds an operator with an empty password and the given type; only the 收款人 rows later
        // appear as payees.
        const auto op = [&](const QString &name, const QString &type) {
            d->exec(QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values(:n,:n,'',:bz)"),
                    {{QStringLiteral("n"), name}, {QStringLiteral("bz"), type}});
        };
        op(QStringLiteral("张三"), QStringLiteral("收款人"));
        op(QStringLiteral("会计甲"), QStringLiteral("会计"));
        op(QStringLiteral("李四"), QStringLiteral("收款人"));
        // Three receipts, 00000001 to 00000003 at a cost of 10 each, give the entry list three
        // rows with 00000003 first.
        for (int i = 1; i <= 3; ++i)
            d->exec(QStringLiteral("insert into P_ORDERD(sjxh, bhmc, cost) values(:s, :n, 10)"),
                    {{QStringLiteral("s"), QStringLiteral("0000000%1").arg(i)},
                     {QStringLiteral("n"), QStringLiteral("户%1").arg(i)}});
        // Setting the 销售单 counter to 57 is what makes the startup rows expect 00000058 for that
        // category.
        d->exec(QStringLiteral("update sjxhb set sjxh=57 where lbmc='销售单'"));
    });
}

void TestMainWindow::startupShowsNextNumber_data()
{
    QTest::addColumn<QByteArray>("ini"); // "-": no file
    QTest::addColumn<QString>("number");
    QTest::newRow("no settings file: category without counter") << QByteArray("-") << "00000001";
    QTest::newRow("category key missing")
        << gbk(QStringLiteral("[Judge]\r\nstr_skr=李四\r\n")) << "00000001";
    // An empty category value leaves the number field empty, while the category box still shows
    // 销售单, which every row checks.
    QTest::newRow("category key empty") << QByteArray("[Judge]\r\nstrsjlx=\r\n") << "";
    QTest::newRow("category with counter 57")
        << gbk(QStringLiteral("[judge]\r\nSTRSJLX=销售单\r\n")) << "00000058";
}

void TestMainWindow::startupShowsNextNumber()
{
    HQ_ENGINE_INIT();
    QFETCH(QByteArray, ini);
    QFETCH(QString, number);
    TestProgramDir dir(*m_template);
    // The "-" row leaves the folder without heqi.ini, so the program starts from its defaults.
    if (ini != "-")
        writeIni(dir, ini);
    Started s = start(dir);
    QVERIFY(s.shown);
    TEntryPage *p = s.form->TabSheet1;
    QCOMPARE(p->Edit3->text(), number);
    QCOMPARE(p->cblb->currentText(), QStringLiteral("销售单"));
    QCOMPARE(p->cbfk->currentText(), QStringLiteral("已付款"));
    QVERIFY(m_ui->all().isEmpty());
}

void TestMainWindow::startupLoadsTheEntryPage()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    // The payee 李四 and the texts for Edit39 and Edit9 come from this file; the price stored just
    // below is read at start-up, so tiers().dj1 becomes 0.61 while js1 stays 180.
    writeIni(dir, gbk(QStringLiteral("[Judge]\r\nstr_skr=李四\r\nstr_tpr=王五\r\n"
                                     "str_cbhd=A段\r\n")));
    {
        auto d = dir.open();
        d->exec(QStringLiteral("update csszb set dj=0.61 where nr='第一档'"));
    }
    Started s = start(dir);
    QVERIFY(s.shown);
    // Focus can only be checked after the window is exposed, hence the wait before the date field
    // is expected to hold it.
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    TEntryPage *p = s.form->TabSheet1;
    const QDate today = QDate::currentDate();
    QCOMPARE(s.form->windowTitle(), QStringLiteral("禾启阶梯电费收款收据打印"));
    QCOMPARE(s.form->size(), QSize(969, 717));
    QCOMPARE(s.form->PageControl1->currentWidget(), s.form->TabSheet1);
    QStringList tabs;
    for (int i = 0; i < s.form->PageControl1->count(); ++i)
        tabs << s.form->PageControl1->tabText(i);
    QCOMPARE(tabs, (QStringList{QStringLiteral("单据录入打印"), QStringLiteral("基础数据维护"),
                                QStringLiteral("历史单据查询"), QStringLiteral("统计报表"),
                                QStringLiteral("在线帮助")}));
    QCOMPARE(p->Edit1->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(QApplication::focusWidget(), p->Edit1);
    QCOMPARE(p->Edit4->text(), today.toString(QStringLiteral("yyyy")));
    QCOMPARE(p->cbyf->currentText(), today.toString(QStringLiteral("MM")));
    QCOMPARE(p->Edit39->text(), QStringLiteral("王五"));
    QCOMPARE(p->Edit9->text(), QStringLiteral("A段"));
    QCOMPARE(p->edit2->currentText(), QStringLiteral("乡村居民生活用电"));
    QCOMPARE(p->edit41->currentText(), QString());
    QCOMPARE(p->Edit27->text(), QStringLiteral("1"));
    QCOMPARE(p->Edit29->text(), QStringLiteral("0"));
    QCOMPARE(p->Edit30->text(), QStringLiteral("0"));
    QVERIFY(p->Edit28->text().isEmpty() && p->Edit33->text().isEmpty());
    QVERIFY(!p->SpeedButton4->isEnabled());
    // Payees: operators of type 收款人 only, in list order; the remembered one shown.
    QStringList payees;
    for (int i = 0; i < p->cbskr->count(); ++i)
        payees << p->cbskr->itemText(i);
    QCOMPARE(payees, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    QCOMPARE(p->cbskr->currentText(), QStringLiteral("李四"));
    // History dates: twenty days back to today.
    QCOMPARE(s.form->TabSheet3->Edit17->text(),
             today.addDays(-20).toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(s.form->TabSheet3->Edit18->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
    // The current list, newest first.
    QAbstractItemModel *m = p->OrderDDbg->model();
    // Three rows come from the template's three receipts, and the first row of P_OrderDADS is the
    // newest.
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(s.dm->P_OrderDADS->text(0, QStringLiteral("sjxh")), QStringLiteral("00000003"));
    QCOMPARE(s.form->tiers().dj1, 0.61);
    QCOMPARE(s.form->tiers().js1, 180.0);
    QVERIFY(m_ui->all().isEmpty());
}

void TestMainWindow::databaseProblemsEndTheProgram_data()
{
    // "-": no database file at all; "key:…": a database of ours under another key; "plain": an
    // unencrypted SQLite database.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause"); // the line beneath "data error"
    // Each cause is part of the message's second line; that line must also name the database path.
    QTest::newRow("missing") << QByteArray("-") << QStringLiteral("找不到数据库文件 ");
    // The explicit length keeps the embedded NUL bytes, where the one-argument constructor would
    // stop at the first of them.
    QTest::newRow("foreign file") << QByteArray("Standard Jet DB\0\0\0 not ours", 26)
                                  << QStringLiteral("数据库密码不对，或者 ");
    QTest::newRow("empty file") << QByteArray()
                                << QStringLiteral("不是本程序的数据库（里面没有数据表）");
    QTest::newRow("wrong password")
        << QByteArray("key:not the key") << QStringLiteral("数据库密码不对，或者 ");
    QTest::newRow("unencrypted database")
        << QByteArray("plain") << QStringLiteral("没有加密，不是本程序的数据库");
}

void TestMainWindow::databaseProblemsEndTheProgram()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("the file engine's own failures");
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    // TestProgramDir(false) gives a folder without a database, so each row writes its own file, or
    // none for "-".
    TestProgramDir dir(false);
    if (file.startsWith("key:")) {
        // Makes a database in the program's own form but under another key, so opening it fails
        // the way a wrong password does.
        db::createDatabase(dir.dbPath(), QString::fromUtf8(file.mid(4)), QStringLiteral("1"));
    } else if (file == "plain") {
        // Writes an ordinary unencrypted SQLite file with one table through the sqlite3 C API.
        sqlite3 *plain = nullptr;
        QCOMPARE(sqlite3_open(dir.dbPath().toUtf8().constData(), &plain), SQLITE_OK);
        QCOMPARE(sqlite3_exec(plain, "create table t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(plain);
    } else if (file != "-") {
        QFile f(dir.dbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    // No answer is queued because the login must never appear here, and an unused answer would
    // keep re-posting itself.
    Started s = start(dir, std::nullopt);
    QVERIFY(!s.shown);
    QCOMPARE(m_ui->messages.size(), 1);
    // The one message has exactly two lines: "data error", then the cause together with the
    // database path.
    const QStringList lines = m_ui->messages.at(0).split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("data error"));
    QVERIFY2(lines.at(1).contains(cause), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(1).contains(dir.dbPath()), qPrintable(lines.at(1)));
    QVERIFY(!s.form->isVisible());
}

void TestMainWindow::quittingAtLoginStillWritesTheSettings()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("the whole program on its folder's file");
    TestProgramDir dir(*m_template);
    // runProgram starts the whole program from this folder, and its settings file is named after
    // the program rather than heqi.ini.
    const QString program = dir.dir.filePath(QStringLiteral("heqi_receipt"));
    const QString ini = dir.dir.filePath(QStringLiteral("heqi_receipt.ini"));
    answerLogin(false);
    QCOMPARE(runProgram(program), 0);
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Settings are written in a fixed order even when the clerk quits at login: the section header
    // first, str_ydlx at index 11 in GBK, and strptdy=Y at index 12.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.at(0).trimmed(), QByteArray("[Judge]"));
    QCOMPARE(lines.at(12).trimmed(), QByteArray("strptdy=Y"));
    QCOMPARE(lines.at(11).trimmed(), "str_ydlx=" + gbk(QStringLiteral("乡村居民生活用电")));
}

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as "(missing)", so comparing it with a real file fails
    // with readable text.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QStringList filesBelow(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted so that two listings of the same tree compare equal whatever order the iterator
    // walks.
    files.sort();
    return files;
}

int customers(const QString &office)
{
    db::Database d(db::databasePath(office), db::databasePassword());
    db::Statement q(d, QStringLiteral("select count(*) as n from hhb"));
    // The count comes back as -1 when the query gives no row.
    return q.next() ? q.value(QStringLiteral("n")).toInt() : -1;
}

// The login dialog as the clerk first sees it.
struct LoginSeen {
    // number is the combo text when the dialog appears, and hint is Label3's text, or the exit
    // code when the program failed.
    QString number, hint;
    bool passwordFocused = false;
};

LoginSeen startQuittingAtLogin(const QString &program)
{
    LoginSeen seen;
    // seen is captured by reference and stays valid, because runProgram returns only after the
    // program has ended.
    answerLogin(false, [&seen](TFormdl *dlg) {
        seen = {dlg->ComboBox1->currentText(), dlg->Label3->text(),
                dlg->focusWidget() == dlg->Edit1};
    });
    const int rc = runProgram(program);
    // A non-zero exit code goes into hint so the checks on the hint print it when they fail.
    if (rc != 0)
        seen.hint = QStringLiteral("exit code %1").arg(rc);
    return seen;
}

} // namespace

void TestMainWindow::installedProgramKeepsTheBooksInTheUsersFolder()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("the office folder of the file");
    // An installed program: <prefix>/bin beside <prefix>/share/heqi-receipt, nothing writable
    // there for the clerk.
    QTemporaryDir root;
    const QDir r(root.path());
    const QString shared = r.filePath(QStringLiteral("usr/share/heqi-receipt"));
    QVERIFY(r.mkpath(QStringLiteral("usr/bin")));
    QVERIFY(QDir(shared).mkpath(QStringLiteral("report")));
    const QStringList templates{QStringLiteral("stpt.rmf"), QStringLiteral("st.rmf")};
    for (const QString &t : templates)
        QVERIFY(QFile::copy(qEnvironmentVariable("HQ_SOURCE_DIR") + QStringLiteral("/report/") + t,
                            shared + QStringLiteral("/report/") + t));
    // The shipped tree is listed before the first start, so the same listing afterwards shows the
    // program wrote nothing under usr.
    const QStringList shippedFiles = filesBelow(r.filePath(QStringLiteral("usr")));
    const QString program = r.filePath(QStringLiteral("usr/bin/heqi-receipt"));
    const QString appName = QCoreApplication::applicationName();
    // Restores the application name and XDG_DATA_HOME at scope exit, even after a failed check, so
    // later tests keep the test's own name and data folder.
    const auto restoreName = qScopeGuard([&] {
        QCoreApplication::setApplicationName(appName);
        qunsetenv("XDG_DATA_HOME");
    });
    QCoreApplication::setApplicationName(programName()); // as the program sets it
    // With XDG_DATA_HOME pointing at root/li, the user's books are made in li/heqi-receipt.
    qputenv("XDG_DATA_HOME", r.filePath(QStringLiteral("li")).toUtf8());
    const QString office = r.filePath(QStringLiteral("li/heqi-receipt"));
    const QString initial = db::initialOperatorPassword();

    // First start: the books are made in the user's folder, and the login says how to get in.
    LoginSeen seen = startQuittingAtLogin(program);
    QCOMPARE(seen.number, QStringLiteral("001"));
    QVERIFY2(seen.hint.contains(QStringLiteral("编号为001")) &&
                 seen.hint.contains(QStringLiteral("初始登录密码为") + initial),
             qPrintable(seen.hint));
    QVERIFY(seen.passwordFocused);
    // The new books hold no customers, a settings file is made beside them, and each template is
    // copied byte for byte from the shipped folder.
    QCOMPARE(customers(office), 0);
    QVERIFY(QFile::exists(QDir(office).filePath(QStringLiteral("heqi-receipt.ini"))));
    for (const QString &t : templates)
        QCOMPARE(fileBytes(office + QStringLiteral("/report/") + t),
                 fileBytes(shared + QStringLiteral("/report/") + t));
    QCOMPARE(filesBelow(r.filePath(QStringLiteral("usr"))), shippedFiles);

    // The office works with its books; then a newer package ships a changed template.
    db::Database(db::databasePath(office), db::databasePassword())
        .exec(QStringLiteral("insert into hhb(hh,hm) values('0001','张三')"));
    QVERIFY(writeFileWhole(office + QStringLiteral("/report/stpt.rmf"), QByteArray("edited")));
    QVERIFY(QFile::remove(office + QStringLiteral("/report/st.rmf")));
    QVERIFY(writeFileWhole(shared + QStringLiteral("/report/stpt.rmf"), QByteArray("newer")));
    // On the second start no number is filled in and the general hint appears; the books and the
    // edited template are kept, while the deleted st.rmf is copied again from the shipped folder.
    seen = startQuittingAtLogin(program);
    QCOMPARE(seen.number, QString());
    QCOMPARE(
        seen.hint,
        QStringLiteral("提示：所有员工的初始登录密码均为%1，登录后请及时修改密码。").arg(initial));
    QCOMPARE(customers(office), 1);
    QCOMPARE(fileBytes(office + QStringLiteral("/report/stpt.rmf")), QByteArray("edited"));
    QCOMPARE(fileBytes(office + QStringLiteral("/report/st.rmf")),
             fileBytes(shared + QStringLiteral("/report/st.rmf")));

    // Another user of the machine has books of their own.
    qputenv("XDG_DATA_HOME", r.filePath(QStringLiteral("wang")).toUtf8());
    seen = startQuittingAtLogin(program);
    QCOMPARE(seen.number, QStringLiteral("001"));
    QCOMPARE(customers(r.filePath(QStringLiteral("wang/heqi-receipt"))), 0);
    QCOMPARE(customers(office), 1);
    QVERIFY(m_ui->all().isEmpty());
}

void TestMainWindow::installedProgramWithoutADataFolder()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("the office folder of the file");
    QTemporaryDir root;
    const QDir r(root.path());
    QVERIFY(r.mkpath(QStringLiteral("usr/bin")));
    QVERIFY(r.mkpath(QStringLiteral("usr/share/heqi-receipt")));
    // The user's data folder cannot be made: a file stands where its parent should be.
    QVERIFY(writeFileWhole(r.filePath(QStringLiteral("data")), QByteArray("x")));
    const QString appName = QCoreApplication::applicationName();
    const auto restoreName = qScopeGuard([&] {
        QCoreApplication::setApplicationName(appName);
        qunsetenv("XDG_DATA_HOME");
    });
    QCoreApplication::setApplicationName(programName());
    qputenv("XDG_DATA_HOME", r.filePath(QStringLiteral("data")).toUtf8());
    // Exit code 1 with exactly one error starting with the text about the data folder, and no
    // ordinary message.
    QCOMPARE(runProgram(r.filePath(QStringLiteral("usr/bin/heqi-receipt"))), 1);
    QCOMPARE(m_ui->errors.size(), 1);
    QVERIFY2(m_ui->errors.at(0).startsWith(QStringLiteral("无法创建数据文件夹：")),
             qPrintable(m_ui->errors.at(0)));
    QVERIFY(m_ui->messages.isEmpty());
}

void TestMainWindow::pageChanges()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    // strdyf=Y should tick cbdy and strptdy=N should select rrb2 once the master page is shown.
    writeIni(dir, QByteArray("[Judge]\r\nstrdyf=Y\r\nstrptdy=N\r\n"));
    Started s = start(dir);
    QVERIFY(s.shown);
    TMasterPage *m = s.form->TabSheet2;
    s.form->PageControl1->setCurrentWidget(m);
    // qzg holds four rows: the initial 001 plus the three operators the template adds.
    QCOMPARE(s.dm->qzg->rowCount(), 4);
    QCOMPARE(s.dm->qsp->isActive(), true);
    QCOMPARE(s.dm->qxm->isActive(), true);
    QVERIFY(m->cbdy->isChecked());
    QVERIFY(m->rrb2->isChecked());
    QCOMPARE(m->Edit60->text(), QStringLiteral("0"));
    QCOMPARE(m->Edit62->text(), QStringLiteral("180"));
    QCOMPARE(m->Edit63->text(), QStringLiteral("0.52"));
    QCOMPARE(m->Edit69->text(), QStringLiteral("0.3"));
    // A price stored meanwhile is used after the page is shown again.
    s.dm->db().exec(QStringLiteral("update csszb set dj=0.7 where nr='第二档'"));
    s.form->PageControl1->setCurrentIndex(0);
    // The entry page keeps the price it had, 0.05, until the master page is shown again and
    // reloads 0.7.
    QCOMPARE(s.form->tiers().dj2, 0.05);
    s.form->PageControl1->setCurrentWidget(m);
    QCOMPARE(s.form->tiers().dj2, 0.7);
    QCOMPARE(m->Edit66->text(), QStringLiteral("0.7"));

    THistoryPage *h = s.form->TabSheet3;
    // Showing the history page resets its year to the current year and clears the month, whatever
    // was typed before.
    h->Edit23->setText(QStringLiteral("1999"));
    h->cbbyf->setEditText(QStringLiteral("05"));
    s.form->PageControl1->setCurrentWidget(h);
    QCOMPARE(h->Edit23->text(), QDate::currentDate().toString(QStringLiteral("yyyy")));
    QCOMPARE(h->cbbyf->currentText(), QString());

    // Ctrl+T from another page opens the reports, the cursor in their first condition, the
    // days of this month and the months of this year filled in.
    s.form->PageControl1->setCurrentIndex(0);
    // The main window is made active so the Ctrl+T key click reaches its shortcut.
    QApplication::setActiveWindow(s.form.get());
    QTest::keyClick(s.form->TabSheet1->Edit1, Qt::Key_T, Qt::ControlModifier);
    TStatsPage *r = s.form->TabSheet5;
    QCOMPARE(s.form->PageControl1->currentWidget(), r);
    QCOMPARE(QApplication::focusWidget(), r->edRq0);
    const QDate today = QDate::currentDate();
    // The day range runs from the first of the current month to today, and the month range from
    // January of this year to the current month.
    QCOMPARE(r->edRq0->text(),
             QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(r->edRq1->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(r->edMonth0->text(), today.toString(QStringLiteral("yyyy-01")));
    QCOMPARE(r->edMonth1->text(), today.toString(QStringLiteral("yyyy-MM")));
    QVERIFY(m_ui->all().isEmpty());
}

// On the server, tier prices, projects and payees another counter changed are used here
// from the next split or lookup on, without visiting the master-data page; the payee the
// clerk chose stays chosen.
void TestMainWindow::anotherCountersMasterDataIsUsed()
{
    HQ_ENGINE_INIT();
    HQ_SERVER_ONLY("one program per file: no other counters");
    TestProgramDir dir(*m_template);
    Started s = start(dir);
    QVERIFY(s.shown);
    TEntryPage *p = s.form->TabSheet1;
    p->cbskr->setCurrentIndex(p->cbskr->findText(QStringLiteral("李四")));
    QCOMPARE(p->cbskr->currentText(), QStringLiteral("李四"));

    // dir.open() gives a second connection to the same database, and the changes below are made
    // through it as another counter would make them.
    auto other = dir.open();
    // The nine values are three tiers of start, end and price; the second tier's price, 0.77, is
    // what tiers().dj2 must pick up.
    QVERIFY(TTierStore(*other)
                .store({QStringLiteral("0"), QStringLiteral("180"), QStringLiteral("0.52"),
                        QStringLiteral("180"), QStringLiteral("350"), QStringLiteral("0.77"),
                        QStringLiteral("350"), QStringLiteral("99999"), QStringLiteral("0.9")})
                .ok());
    QVERIFY(TProjectStore(*other).add(QStringLiteral("阳光花园")).ok());
    QVERIFY(TOperatorStore(*other)
                .add(QStringLiteral("赵六"), QStringLiteral("009"), QStringLiteral("pw"),
                     QStringLiteral("pw"))
                .ok());
    // The changes reach this form only after some delay, so the values are polled for up to 3000
    // ms rather than checked at once.
    QTRY_COMPARE_WITH_TIMEOUT(s.form->tiers().dj2, 0.77, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(p->cbskr->findText(QStringLiteral("赵六")) >= 0, 3000);
    QCOMPARE(p->cbskr->currentText(), QStringLiteral("李四"));
    // The project drop-down without a search reads its list again.
    p->form()->refreshLookupSource(false);
    QStringList projects;
    for (int r = 0; r < s.dm->ADOQuery1->rowCount(); ++r)
        projects << s.dm->ADOQuery1->text(r, QStringLiteral("cmc"));
    QVERIFY2(projects.contains(QStringLiteral("阳光花园")), qPrintable(projects.join(u',')));
    QVERIFY(m_ui->all().isEmpty());
}

// A new office on the server, two counters started with fresh settings: both offer the
// first number, both save; the second stores under the next number without a word, and each
// list shows both receipts with the same total.
void TestMainWindow::freshOfficeTwoCountersSaveTheSameNumber()
{
    HQ_ENGINE_INIT();
    HQ_SERVER_ONLY("one program per file: no other counters");
    TestProgramDir dir(*m_template);
    writeIni(dir, QByteArray("[Judge]\r\nstrdyf=N\r\n"));
    Started a = start(dir);
    // Two programs started on the same folder play the two counters, both built before either
    // saves.
    Started b = start(dir);
    QVERIFY(a.shown && b.shown);
    using F = TEntryFields;
    // fill gives each counter its own customer number and end reading, and calls Edit20Enter after
    // setting Edit20.
    const auto fill = [](Started &s, const QString &hh, const QString &end) {
        TEntryFields &f = *s.form->TabSheet1->fields();
        f.setText(F::edit41, QStringLiteral("户") + hh);
        f.setText(F::Edit20, hh);
        s.form->TabSheet1->form()->Edit20Enter(); // the start reading
        f.setText(F::Edit21, end);
        f.setText(F::Edit37, QStringLiteral("300"));
        f.setText(F::Edit39, QStringLiteral("王五"));
    };
    const QString offered = a.form->TabSheet1->fields()->text(F::Edit3);
    QCOMPARE(b.form->TabSheet1->fields()->text(F::Edit3), offered);
    QVERIFY(!offered.isEmpty());
    fill(a, QStringLiteral("1001"), QStringLiteral("350"));
    fill(b, QStringLiteral("1002"), QStringLiteral("420"));
    // Both saves must succeed; on failure every recorded UI text is printed.
    QVERIFY2(a.form->TabSheet1->form()->SpeedButton1Click(), qPrintable(m_ui->all().join(u'|')));
    QVERIFY2(b.form->TabSheet1->form()->SpeedButton1Click(), qPrintable(m_ui->all().join(u'|')));
    // Each "NO." then shows the next number again, also where the other counter saved last.
    const QString next = QStringLiteral("%1").arg(offered.toLongLong() + 2, 8, 10, QLatin1Char('0'));
    QCOMPARE(b.form->TabSheet1->fields()->text(F::Edit3), next);
    // Counter a learns of b's save only later, so its number field is polled.
    QTRY_COMPARE_WITH_TIMEOUT(a.form->TabSheet1->fields()->text(F::Edit3), next, 3000);
    QVERIFY2(m_ui->all().isEmpty(), qPrintable(m_ui->all().join(u'|')));
    auto d = dir.open();
    const auto storedFor = [&d](const char *hh) {
        return d->scalar(QStringLiteral("select sjxh from p_orderd where bhh= :h"),
                         {{QStringLiteral("h"), QString::fromLatin1(hh)}})
            .toString();
    };
    QCOMPARE(storedFor("1001"), offered);
    QCOMPARE(storedFor("1002"), QStringLiteral("%1").arg(offered.toLongLong() + 1, 8, 10, QLatin1Char('0')));
    const int rows = int(d->scalar(QStringLiteral("select count(*) from p_orderd")).toLongLong());
    // Both lists must reach the stored row count, and both footers must show the same total, equal
    // to the stored sum(cost).
    QTRY_COMPARE_WITH_TIMEOUT(a.dm->P_OrderDADS->rowCount(), rows, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(b.dm->P_OrderDADS->rowCount(), rows, 3000);
    QCOMPARE(a.form->TabSheet1->findChild<TReceiptFooter *>()->amount(),
             b.form->TabSheet1->findChild<TReceiptFooter *>()->amount());
    QCOMPARE(a.form->TabSheet1->findChild<TReceiptFooter *>()->amount(),
             d->scalar(QStringLiteral("select sum(cost) from p_orderd")).toDouble());
}

void TestMainWindow::printOptionsFollowTheSettings()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    // strptdy=X is not one of the two values; the master page is expected to treat it as N and
    // write N to the file at once.
    writeIni(dir, QByteArray("[Judge]\r\nstrptdy=X\r\n"));
    Started s = start(dir);
    QVERIFY(s.shown);
    TMasterPage *m = s.form->TabSheet2;
    s.form->PageControl1->setCurrentWidget(m);
    QVERIFY(m->rrb2->isChecked());
    QVERIFY(!m->cbdy->isChecked());
    QCOMPARE(s.settings->strptdy, QStringLiteral("N"));
    QCOMPARE(TGlobal(s.settings->path()).strptdy, QStringLiteral("N")); // written at once
    // rrb1 writes strptdy=Y at once, whereas cbdy changes strdyf only in memory and the file keeps
    // N until exit.
    m->rrb1->click();
    QCOMPARE(TGlobal(s.settings->path()).strptdy, QStringLiteral("Y"));
    m->cbdy->click();
    QCOMPARE(s.settings->strdyf, QStringLiteral("Y"));
    QCOMPARE(TGlobal(s.settings->path()).strdyf, QStringLiteral("N")); // only at exit
}

void TestMainWindow::printWithoutSavedReceipt()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    Started s = start(dir);
    QVERIFY(s.shown);
    TEntryPage *p = s.form->TabSheet1;
    p->cbskr->setEditText(QStringLiteral("张三"));
    // SpeedButton5 prints; with no receipt saved or chosen it is expected to show one message and
    // open no preview.
    p->SpeedButton5->click();
    QCOMPARE(m_ui->messages,
             QStringList{QStringLiteral("请先保存数据后(或点击下面网格的一条记录)，再打印！")});
    QCOMPARE(m_ui->previews, 0);
    // The steps before the check have taken effect.
    QCOMPARE(p->Edit31->text(), QStringLiteral("0"));
    QCOMPARE(s.settings->str_skr, QStringLiteral("张三"));
    QCOMPARE(s.settings->strsjlx, QStringLiteral("销售单"));
}

void TestMainWindow::passwordChangeButton()
{
    HQ_ENGINE_INIT();
    TestProgramDir dir(*m_template);
    Started s = start(dir);
    QVERIFY(s.shown);
    // Before the operators page was shown its list is closed: nothing happens.
    s.form->TabSheet2->SpeedButton25->click();
    QVERIFY(m_ui->all().isEmpty());
    s.form->PageControl1->setCurrentWidget(s.form->TabSheet2);
    QTableView *grid = s.form->TabSheet2->DBGrid4;
    // Name and number only: the password column never shows.
    QCOMPARE(grid->model()->columnCount(), 2);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    grid->setCurrentIndex(grid->model()->index(2, 0)); // 会计甲
    // Queued answers are taken in order by the questions; false declines, so the password dialog
    // never opens.
    m_ui->answers.enqueue(false);
    s.form->TabSheet2->SpeedButton25->click();
    QCOMPARE(m_ui->questions, QStringList{QStringLiteral("您确定要修改姓名为：会计甲的密码吗？")});
    QVERIFY(!s.form->Formmmxg->isVisible());
    // Yes: the dialog opens for that operator and changes his password.
    m_ui->answers.enqueue(true);
    // The dialog runs modally inside the click, so its steps are posted beforehand: the empty old
    // password gives the incomplete-entry message, then BitBtn2 closes the dialog so that the
    // click returns.
    QTimer::singleShot(0, [&] {
        TFormmmxg *dlg = s.form->Formmmxg;
        dlg->Edit1->setText(QString()); // his stored password is empty: cannot be given
        dlg->Edit2->setText(QStringLiteral("n"));
        dlg->Edit3->setText(QStringLiteral("n"));
        dlg->BitBtn1->click();
        dlg->BitBtn2->click();
    });
    s.form->TabSheet2->SpeedButton25->click();
    QCOMPARE(m_ui->messages, QStringList{QStringLiteral("密码录入不全！")});
}

void TestMainWindow::helpPageAndClose()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("no database behaviour");
    TestProgramDir dir(*m_template);
    Started s = start(dir);
    QVERIFY(s.shown);
    // The manual opens inside the program, with its contents and a search.
    QVERIFY(QFile::copy(qEnvironmentVariable("HQ_SOURCE_DIR") + QStringLiteral("/docs/help.mht"),
                        dir.dir.filePath(QStringLiteral("禾启电费发票收据打印操作说明.mht"))));
    // SpeedButton28 is expected to show the manual in a THelpWindow and hand nothing to
    // m_ui->opened.
    s.form->TabSheet4->SpeedButton28->click();
    QVERIFY(m_ui->opened.isEmpty());
    auto *help = s.form->findChild<THelpWindow *>();
    QVERIFY(help && help->isVisible());
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("操作说明")));
    QStringList headings;
    for (int i = 0; i < help->contents()->count(); ++i)
        headings << help->contents()->item(i)->text().trimmed();
    QVERIFY2(headings.contains(QStringLiteral("七、数据存放与备份")),
             qPrintable(headings.join(u'|')));
    QVERIFY(headings.contains(QStringLiteral("快捷键")));
    // Choosing a contents row moves the cursor to that heading's block; find selects a match and
    // returns false for text that is not there.
    help->contents()->setCurrentRow(int(headings.indexOf(QStringLiteral("快捷键"))));
    QCOMPARE(help->browser()->textCursor().block().text().trimmed(), QStringLiteral("快捷键"));
    QVERIFY(help->find(QStringLiteral("数据备份")));
    QCOMPARE(help->browser()->textCursor().selectedText(), QStringLiteral("数据备份"));
    QVERIFY(!help->find(QStringLiteral("没有这段文字")));
    // Restoring is the "恢复" button's job, not a file copy; tier prices need no restart.
    const QString manual = help->browser()->toPlainText();
    QVERIFY(manual.contains(QStringLiteral("点“恢复”")));
    QVERIFY(!manual.contains(QStringLiteral("复制回程序")));
    QVERIFY(manual.contains(QStringLiteral("新价格立即生效")));
    QVERIFY(!manual.contains(QStringLiteral("重新启动程序时生效")));
    help->close();
    QString support;
    // The support dialog is modal, so the posted lambda collects its label texts and accepts it,
    // letting the click return.
    QTimer::singleShot(0, [&support] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            for (const QLabel *l : d->findChildren<QLabel *>())
                support += l->text();
            d->accept();
        }
    });
    s.form->TabSheet4->SpeedButton27->click(); // 在线帮助
    QVERIFY2(support.contains(QStringLiteral("点“恢复”")), qPrintable(support));
    QVERIFY(!support.contains(QStringLiteral("复制回")));
    // A document the program cannot read goes to the desktop's program.
    QFile::remove(dir.dir.filePath(QStringLiteral("禾启电费发票收据打印操作说明.mht")));
    s.form->TabSheet4->SpeedButton28->click();
    QCOMPARE(m_ui->opened.size(), 1);
    QCOMPARE(m_ui->opened.at(0).toLocalFile(),
             dir.dir.filePath(QStringLiteral("禾启电费发票收据打印操作说明.mht")));
    // An installed program reads the manual from the files it came with.
    QTemporaryDir shipped;
    QVERIFY(QFile::copy(qEnvironmentVariable("HQ_SOURCE_DIR") + QStringLiteral("/docs/help.mht"),
                        shipped.filePath(QStringLiteral("禾启电费发票收据打印操作说明.mht"))));
    // With the shipped folder set, the manual is read from there even though the program folder's
    // copy is gone, so opened stays at one.
    s.form->setShippedFolder(shipped.path());
    s.form->TabSheet4->SpeedButton28->click();
    QCOMPARE(m_ui->opened.size(), 1);
    QVERIFY(help->isVisible());
    help->close();
    // An empty 3.xls in the program folder must be removed when the form closes.
    const QString xls = dir.dir.filePath(QStringLiteral("3.xls"));
    {
        QFile f(xls);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    s.form->close();
    QVERIFY(!QFile::exists(xls));
    s.form->close(); // no file: nothing to do, nothing said
    QVERIFY(m_ui->all().isEmpty());
}

void TestMainWindow::defaultErrorDisplay()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("no database behaviour");
    QPushButton button(QStringLiteral("x"));
    bool after = false;
    // The assignment after the throw runs only if the throw does not leave the slot, so after
    // stays false once the exception has propagated.
    QObject::connect(&button, &QPushButton::clicked, [&after] {
        throw db::DbError(QStringLiteral("no such table: P_ORDERD"));
        after = true;
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // THqApplication is expected to report the exception text as one error and keep the process
    // running; the second click adds a second error.
    QCOMPARE(m_ui->errors, QStringList{QStringLiteral("no such table: P_ORDERD")});
    QVERIFY(!after);
    QTest::mouseClick(&button, Qt::LeftButton); // still running, and again
    QCOMPARE(m_ui->errors.size(), 2);
}

int main(int argc, char **argv)
{
    // main is written out because the application object must be a THqApplication, where
    // QTEST_MAIN would build a plain application object.
    THqApplication app(argc, argv);
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}
// Entry fields, grids and the login dialog set digits and hanzi in one face whose digits match
// its hanzi (a Song face's Latin digits come out thin and small beside them), at a legible size.
void TestMainWindow::digitsAsLargeAsHanzi()
{
    HQ_ENGINE_INIT();
    HQ_FILE_ONLY("no database behaviour");
    // setupApplicationLook changes the running application's look for the whole process, which is
    // why this test runs last.
    setupApplicationLook(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    TestProgramDir dir(*m_template);
    Started s = start(dir);
    QVERIFY(s.shown);
    const QList<QWidget *> shown = {
        s.form->TabSheet1->Edit28,    s.form->TabSheet1->edit41,  s.form->TabSheet1->cbskr,
        s.form->TabSheet1->OrderDDbg, s.form->TabSheet2->DBGrid1, s.form->TabSheet3->DBGrid5,
        s.form->TabSheet3->Edit17,    s.form->Formdl->ComboBox1,  s.form->Formdl->Edit1};
    for (QWidget *w : shown) {
        const QFontInfo face(w->font());
        QCOMPARE(face.family(), QStringLiteral("WenQuanYi Micro Hei"));
        // Each listed widget must use that face at a size of at least 13 pixels; on failure its
        // objectName is printed.
        QVERIFY2(face.pixelSize() >= 13, qPrintable(w->objectName()));
    }
    // The payee drop-down shows every name whole, the last row included.
    QComboBox *payees = s.form->TabSheet1->cbskr;
    QVERIFY(payees->count() >= 2);
    payees->showPopup();
    QAbstractItemView *list = payees->view();
    QTRY_VERIFY(list->isVisible());
    const QFontMetrics lm(list->font());
    for (int r = 0; r < payees->count(); ++r) {
        const QRect row = list->visualRect(list->model()->index(r, 0));
        const QRect glyphs = lm.tightBoundingRect(payees->itemText(r));
        // Each row must be at least 2 pixels taller than the tight box of its glyphs and lie
        // wholly inside the viewport, so that no name is clipped, the last row included.
        QVERIFY2(row.height() >= glyphs.height() + 2,
                 qPrintable(QStringLiteral("%1 / %2").arg(row.height()).arg(glyphs.height())));
        QVERIFY(list->viewport()->rect().contains(row));
    }
    payees->hidePopup();
}

#include "tst_mainwindow.moc"
