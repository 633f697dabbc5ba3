// Several counters on one server: saves the server aborts for a clash are run again, numbers
// and the display sequence stay gap-free while counters save at once, and a counter whose
// connection dropped connects again by itself. Each counter of the concurrent test is a
// process of its own: this executable started again with HQ_COUNTER set.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "core/number_text.h"
#include "entry_env.h"
#include "history/receipt_list_model.h"
#include "history/receipt_list_store.h"
#include "history/receipt_load.h"
#include "history/widgets/TReceiptFooter.h"
#include "history/widgets/TReceiptList.h"
#include "master/project_store.h"
#include "support/fake_ui.h"
#include "tools/counter_receipt.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QThread>

using F = TEntryFields;

namespace {


// A counter program on a folder's database, started as the entry page starts: "NO." offers
// the next number. stored is the number its last save stored a receipt under.
struct Counter {
    TGlobal settings;
    TDemoDM dm;
    TEntryFields fields;
    TEntryForm form;
    QString stored;
    QString amount; // of the last receipt saved

    Counter(const QString &dir, const QString &server)
        : settings(dir + "/heqi.ini"), dm(dir), form(fields, dm, settings)
    {
        dm.setServer(server);
        dm.open();
        fields.setTiers(TTierStore(dm.db()).load());
        dm.ADOQuery2->open(entrylookup::customerSourceSql());
        dm.ADOQuery1->open(entrylookup::projectSourceSql());
        dm.P_OrderDADS->open(currentListSql());
        fields.setText(F::Edit27, "1");
        form.offerSerial(TSerialStore(dm.db()).startupSerial("销售单"), "销售单");
        QObject::connect(&form, &TEntryForm::printSerialChanged,
                         [this](const QString &serial) { stored = serial; });
    }
    bool save(const QString &hh, const QString &end)
    {
        fillCounterReceipt(fields, form, hh, end);
        amount = fields.text(F::Edit33);
        return form.SpeedButton1Click();
    }
};

// One counter: `count` new-saves through the entry form on the server of HQ_COUNTER_SERVER,
// in the program folder HQ_COUNTER_DIR; each must be stored at the first press, also when
// another counter took the number shown meanwhile. Prints "saved NUMBER AMOUNT" for each
// stored receipt.
int runCounter()
{
    const QString name = qEnvironmentVariable("HQ_COUNTER");
    const int count = qEnvironmentVariableIntValue("HQ_COUNTER_SAVES");
    FakeUi ui;
    Counter c(qEnvironmentVariable("HQ_COUNTER_DIR"), qEnvironmentVariable("HQ_COUNTER_SERVER"));
    QTextStream out(stdout);
    // Set up; all counters start saving together when the test says so.
    out << "ready" << Qt::endl;
    QTextStream(stdin).readLine();
    for (int i = 1; i <= count; ++i) {
        if (!c.save(name + "-" + QString::number(i), QString::number(100 + i))) {
            out << "failed " << ui.all().join(u'|') << Qt::endl;
            return 1;
        }
        out << "saved " << c.stored << ' ' << c.amount << Qt::endl;
    }
    return 0;
}

} // namespace

class TestCounters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_ui = std::make_unique<FakeUi>(); }
    void cleanup() { m_ui.reset(); }

    void clashedSaveRunsAgain_data();
    void clashedSaveRunsAgain();
    void clashedMasterDataRunsAgain();
    void numberTakenMeanwhileIsReplaced();
    void countersSavingAtOnceNumberWithoutGaps_data();
    void countersSavingAtOnceNumberWithoutGaps();
    void lostConnectionComesBackOnTheNextSave();
    void lostConnectionAtTheCommit();
    void transactionOutcomeAfterwards();
    void otherCountersReceiptsFollowInTheList();
    void listFollowsAfterTheConnectionCameBackByItself();
    void masterDataChangesAreAnnounced();

private:
    std::unique_ptr<TestProgramDir> m_template;
    std::unique_ptr<FakeUi> m_ui;
};

void TestCounters::initTestCase()
{
    if (testServerSocket().isEmpty())
        QSKIP("no test server (HQ_PG_SOCKET): run the test through ctest");
    m_template = std::make_unique<TestProgramDir>(db::Engine::Server);
    auto d = m_template->open();
    d->exec("insert into zgxxb(zgxm,py,mm,bz) values('李四','002','','收款人')");
    d->exec("insert into cmcb(cmc,cmcpy) values('幸福小区','xfxq')");
    d->exec("update sjxhb set sjxh=57 where lbmc='销售单'");
    QFile ini(m_template->dir.filePath("heqi.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(
        QStringEncoder("GBK")(QStringLiteral("[Judge]\r\nstrsjlx=销售单\r\nstr_skr=李四\r\n")));
}

// A trigger that aborts the first `failures` inserts into a table with the given SQLSTATE
// condition; the runs are counted by a sequence, which no rollback takes back.
static void clashOn(db::Database &d, const QString &table, const QString &event,
                    const QString &condition, int failures)
{
    d.execScript(QStringLiteral("create sequence clash_runs; "
                                "create function clash() returns trigger language plpgsql as $$ "
                                "begin if nextval('clash_runs') <= %1 then raise exception "
                                "'clash' using errcode = '%2'; end if; return new; end $$; "
                                "create trigger clash before %3 on %4 for each row execute "
                                "function clash()")
                     .arg(failures)
                     .arg(condition, event, table));
}

void TestCounters::clashedSaveRunsAgain_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("runs");
    QTest::newRow("serialization failure once") << "serialization_failure" << 1 << true << 2;
    QTest::newRow("deadlock twice") << "deadlock_detected" << 2 << true << 3;
    // Bounded: a clash that never ends is reported, as the server's busy message.
    QTest::newRow("clash every time") << "serialization_failure" << 1000 << false << 5;
    // Only a clash is run again: any other failure is reported at once.
    QTest::newRow("other failure") << "check_violation" << 1000 << false << 1;
}

void TestCounters::clashedSaveRunsAgain()
{
    QFETCH(QString, condition);
    QFETCH(int, failures);
    QFETCH(bool, stored);
    QFETCH(int, runs);
    EntryEnv e(*m_template);
    e.start();
    clashOn(e.db(), "p_orderd", "insert", condition, failures);
    fillCounterReceipt(*e.fields, *e.form, "1001", "350");
    QCOMPARE(e.text(F::Edit3), "00000058");

    if (stored) {
        QVERIFY(e.form->SpeedButton1Click());
        QCOMPARE(m_ui->all(), QStringList());
        QCOMPARE(e.text(F::Edit3), "00000059");
    } else {
        if (condition == "check_violation")
            QVERIFY_THROWS_EXCEPTION(db::DbError, e.form->SpeedButton1Click());
        else
            QVERIFY(!e.form->SpeedButton1Click());
        QCOMPARE(e.text(F::Edit3), "00000058"); // the typed form stays
        QCOMPARE(e.text(F::edit41), "户1001");
    }
    QCOMPARE(e.count("select last_value from clash_runs"), runs);
    // Stored once or not at all, with everything that belongs to it.
    const int n = stored ? 1 : 0;
    QCOMPARE(e.count("select count(*) from p_orderd"), n);
    QCOMPARE(e.count("select count(*) from p_orderd where pxxh=1"), n);
    QCOMPARE(e.count("select count(*) from bciidb where sjxh='00000058'"), n);
    QCOMPARE(e.count("select count(*) from hhb where hh='1001'"), n);
    QCOMPARE(e.count("select sjxh from sjxhb where lbmc='销售单'"), 57 + n);
}

void TestCounters::clashedMasterDataRunsAgain()
{
    EntryEnv e(*m_template);
    clashOn(e.db(), "csszb", "update", "serialization_failure", 1);
    QVERIFY(TTierStore(e.db())
                .store({"0", "200", "0.6", "200", "400", "0.1", "400", "0", "0.4"})
                .message.isEmpty());
    // The first tier's update clashed, then all three ran again.
    QCOMPARE(e.count("select last_value from clash_runs"), 4);
    QCOMPARE(e.db().scalar("select dj from csszb where nr='第一档'").toDouble(), 0.6);
}

// Two counters offer the same number; the second to save stores its receipt under the next
// one, without a word. A number this form did not offer (a loaded receipt's) is still
// refused with the free one offered instead.
void TestCounters::numberTakenMeanwhileIsReplaced()
{
    TestProgramDir dir(*m_template);
    QFile::copy(m_template->dir.filePath("heqi.ini"), dir.dir.filePath("heqi.ini"));
    Counter a(dir.path(), dir.conninfo()), b(dir.path(), dir.conninfo());
    QCOMPARE(a.fields.text(F::Edit3), "00000058");
    QCOMPARE(b.fields.text(F::Edit3), "00000058");
    QVERIFY(a.save("1001", "150"));
    QVERIFY(b.save("1002", "250"));
    QCOMPARE(m_ui->all(), QStringList());
    QCOMPARE(a.stored, "00000058");
    QCOMPARE(b.stored, "00000059");
    QCOMPARE(b.fields.text(F::Edit3), "00000060");
    auto d = dir.open();
    QCOMPARE(d->scalar("select bhh from p_orderd where sjxh='00000059'").toString(), "1002");
    QCOMPARE(d->scalar("select count(*) from bciidb").toLongLong(), 2);

    fillCounterReceipt(b.fields, b.form, "1003", "350");
    b.fields.setText(F::Edit3, "00000058"); // as loading receipt 58 writes it
    QVERIFY(!b.form.SpeedButton1Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QVERIFY(m_ui->messages.at(0).contains("已经使用过"));
    QCOMPARE(b.fields.text(F::Edit3), "00000060");
    QCOMPARE(d->scalar("select count(*) from p_orderd").toLongLong(), 2);
}

void TestCounters::countersSavingAtOnceNumberWithoutGaps_data()
{
    QTest::addColumn<int>("archives"); // how often the current list is archived meanwhile
    QTest::newRow("saving only") << 0;
    QTest::newRow("archiving meanwhile") << 3;
}

// Four counters save at once, through the entry form, while a fifth may archive: every save that
// reported success is stored, under numbers 58.. without gap or duplicate, and the display sequence
// is 1..n.
void TestCounters::countersSavingAtOnceNumberWithoutGaps()
{
    QFETCH(int, archives);
    const int counters = 4, saves = 15;
    TestProgramDir dir(*m_template);
    QFile::copy(m_template->dir.filePath("heqi.ini"), dir.dir.filePath("heqi.ini"));
    // Each save's transaction lasts long enough that the counters' saves surely meet.
    dir.open()->execScript(
        "create function slow() returns trigger language plpgsql as $$ begin "
        "perform pg_sleep(0.02); return new; end $$; "
        "create trigger slow before insert on p_orderd for each row execute function slow(); "
        // and an archive's copy, so that saves would commit between its copy and its delete
        "create trigger slow before insert on p_orderdbak for each statement execute function "
        "slow()");
    std::vector<std::unique_ptr<QProcess>> running;
    for (int c = 0; c < counters; ++c) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HQ_COUNTER", QString(QChar(u'A' + c)));
        env.insert("HQ_COUNTER_SAVES", QString::number(saves));
        env.insert("HQ_COUNTER_DIR", dir.path());
        env.insert("HQ_COUNTER_SERVER", dir.conninfo());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        running.push_back(std::move(p));
    }
    for (auto &p : running) {
        QVERIFY(p->waitForReadyRead(60000));
        QCOMPARE(p->readLine().trimmed(), "ready");
    }
    for (auto &p : running) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten(10000));
    }
    {
        auto archiving = dir.open();
        for (int i = 0; i < archives; ++i) {
            QThread::msleep(150);
            TReceiptListStore(*archiving).archiveAll();
        }
    }
    QStringList numbers;
    double reported = 0;
    for (auto &p : running) {
        QVERIFY(p->waitForFinished(120000));
        const QString output = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(p->exitCode() == 0, qPrintable(output));
        for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(u' ');
            QCOMPARE(parts.value(0), "saved");
            numbers << parts.value(1);
            reported += parts.value(2).toDouble();
        }
    }
    const int n = counters * saves;
    QCOMPARE(numbers.size(), n);
    QStringList expected;
    for (int i = 1; i <= n; ++i)
        expected << numtext::serialText(57 + i);
    numbers.sort();
    QCOMPARE(numbers, expected);

    auto d = dir.open();
    QStringList stored;
    QList<qint64> sequence, expectedSequence;
    db::Statement st(*d, "select sjxh, pxxh from p_orderd order by iid");
    while (st.next()) {
        stored << st.text("sjxh");
        sequence << st.integer("pxxh");
        expectedSequence << expectedSequence.size() + 1;
    }
    // The current receipts are numbered 1..n in the order they were stored.
    QCOMPARE(sequence, expectedSequence);
    db::Statement archived(*d, "select sjxh from p_orderdbak");
    while (archived.next())
        stored << archived.text("sjxh");
    // Each receipt once, in the current list or archived.
    stored.sort();
    QCOMPARE(stored, expected);
    if (archives > 0)
        QVERIFY(d->scalar("select count(*) from p_orderdbak").toLongLong() > 0);
    QCOMPARE(d->scalar("select count(*) from bciidb").toLongLong(), qint64(n));
    QCOMPARE(d->scalar("select sjxh from sjxhb where lbmc='销售单'").toLongLong(), qint64(57 + n));
    QCOMPARE(d->scalar("select sum(cost) from p_orderd").toDouble() +
                 d->scalar("select coalesce(sum(cost), 0) from p_orderdbak").toDouble(),
             reported);
}

// The server ends the program's session (a restart, a dropped network) before a save: that
// save fails with the message and keeps the typed form; the next press, with nothing else
// done, stores it on a connection made again.
void TestCounters::lostConnectionComesBackOnTheNextSave()
{
    EntryEnv e(*m_template);
    e.start();
    fillCounterReceipt(*e.fields, *e.form, "1001", "350");
    const qint64 session = e.count("select pg_backend_pid()");
    e.dir.open()->scalar("select pg_terminate_backend(:p)", {{"p", session}});
    QVERIFY(!e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QVERIFY2(m_ui->messages.at(0).startsWith("与数据库服务器的连接已断开，本张单据没有保存。"),
             qPrintable(m_ui->messages.at(0)));
    QCOMPARE(e.text(F::edit41), "户1001");
    QCOMPARE(e.text(F::Edit3), "00000058");

    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QVERIFY(e.count("select pg_backend_pid()") != session);
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000058'"), 1);
    // The list and the lookups read on the new connection too.
    e.dm->P_OrderDADS->open(currentListSql());
    QCOMPARE(e.dm->P_OrderDADS->rowCount(), 1);
}

// The session ends while the save commits (here a deferred trigger ends it, before the commit
// is done): the save asks the server, connected again, what became of its transaction, and
// says "not saved" only because it was not; the next press stores the receipt.
void TestCounters::lostConnectionAtTheCommit()
{
    EntryEnv e(*m_template);
    e.start();
    e.db().execScript(
        "create sequence end_runs; "
        "create function end_session() returns trigger language plpgsql as $$ begin "
        "if nextval('end_runs') = 1 then perform pg_terminate_backend(pg_backend_pid()); end if; "
        "return null; end $$; "
        "create constraint trigger end_session after insert on bciidb deferrable initially "
        "deferred for each row execute function end_session()");
    fillCounterReceipt(*e.fields, *e.form, "1001", "350");
    QVERIFY(!e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QVERIFY2(m_ui->messages.at(0).startsWith("与数据库服务器的连接已断开，本张单据没有保存。"),
             qPrintable(m_ui->messages.at(0)));
    QCOMPARE(e.count("select count(*) from p_orderd"), 0);
    QCOMPARE(e.count("select count(*) from bciidb"), 0);

    QVERIFY(e.form->SpeedButton1Click());
    QCOMPARE(m_ui->messages.size(), 1);
    QCOMPARE(e.count("select count(*) from p_orderd where sjxh='00000058'"), 1);
}

// What the server says of a transaction by its number, as a commit whose answer was lost
// asks it: done, undone, or not to be told in time (still running).
void TestCounters::transactionOutcomeAfterwards()
{
    EntryEnv e(*m_template);
    auto other = e.dir.open();
    const auto xidOf = [&](bool commit) {
        db::Transaction t(*other);
        other->exec("insert into cmcb(cmc,cmcpy) values('x','x')");
        const qint64 xid = other->scalar("select txid_current()").toLongLong();
        if (commit)
            t.commit();
        return xid;
    };
    using O = db::TransactionOutcome;
    QCOMPARE(db::serverTransactionOutcome(e.db(), xidOf(true)), O::Committed);
    QCOMPARE(db::serverTransactionOutcome(e.db(), xidOf(false)), O::Aborted);
    db::Transaction running(*other);
    other->exec("insert into cmcb(cmc,cmcpy) values('y','y')");
    const qint64 xid = other->scalar("select txid_current()").toLongLong();
    QCOMPARE(db::serverTransactionOutcome(e.db(), xid, 300), O::Unknown);
}

namespace {

// Another counter's screen: its own connection to the same books, the current list in a
// grid with footer, and a field the clerk is typing in.
struct Watcher {
    std::unique_ptr<TDemoDM> dm;
    QWidget page;
    QTableView *grid;
    QLineEdit *typing;
    TReceiptList *list;
    TEntryFields fields;
    int resets = 0;

    explicit Watcher(const TestProgramDir &dir) : dm(dir.dataModule())
    {
        dm->open();
        grid = new QTableView(&page);
        grid->setObjectName("OrderDDbg");
        typing = new QLineEdit(&page);
        auto *box = new QVBoxLayout(&page);
        box->addWidget(typing);
        box->addWidget(grid);
        dm->P_OrderDADS->open(currentListSql());
        list = TReceiptList::attach(*dm, &page,
                                    {[this]() -> TEntryFields & { return fields; }, [] {}, [] {},
                                     [](bool) {}, [](const QString &) {}});
        QObject::connect(list->model(), &QAbstractItemModel::modelAboutToBeReset,
                         [this] { ++resets; });
        page.show();
        typing->setFocus();
        typing->setText("张");
        typing->setCursorPosition(1);
    }
    int rows() const { return list->model()->rowCount(); }
    QString serialAt(int row) const
    {
        return dm->P_OrderDADS->text(row, "sjxh");
    }
    QString currentSerial() const
    {
        const QModelIndex i = grid->currentIndex();
        return i.isValid() ? serialAt(i.row()) : QString();
    }
    double footer() const { return list->model()->costTotal(); }
};

double storedTotal(db::Database &d)
{
    return d.scalar("select coalesce(sum(cost), 0) from p_orderd").toDouble();
}

} // namespace

// What one counter saves, rewrites, deletes or archives shows in another counter's list
// without a reload: rows come in where the order puts them, leave, change in place; the
// other clerk's current row, focus and typing stay; the footer follows.
void TestCounters::otherCountersReceiptsFollowInTheList()
{
    EntryEnv a(*m_template);
    a.start();
    fillCounterReceipt(*a.fields, *a.form, "2001", "350");
    QVERIFY(a.form->SpeedButton1Click());
    const QString first = "00000058";
    QCOMPARE(a.text(F::Edit3), "00000059");

    Watcher b(a.dir);
    QCOMPARE(b.rows(), 1);
    b.grid->setCurrentIndex(b.list->model()->index(0, 2));
    QCOMPARE(b.currentSerial(), first);

    QElapsedTimer shown;
    fillCounterReceipt(*a.fields, *a.form, "2002", "420");
    QVERIFY(a.form->SpeedButton1Click());
    shown.start();
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(), 2, 3000);
    qInfo("another counter's receipt shown after %lld ms", qint64(shown.elapsed()));
    QCOMPARE(b.serialAt(0), "00000059"); // newest first, as a reopen orders them
    QCOMPARE(b.currentSerial(), first);
    QCOMPARE(b.grid->currentIndex().column(), 2);
    QCOMPARE(b.footer(), storedTotal(a.db()));
    QCOMPARE(b.list->footer()->amount(), b.footer());

    // A receipt rewritten at the other counter changes in place.
    const QString before = b.dm->P_OrderDADS->text(1, "cost");
    QVERIFY(loadReceipt(a.db(), *a.fields, first, "销售单", "已付款"));
    a.type({"Edit21=500"});
    QVERIFY(a.form->SpeedButton4Click());
    const QString rewritten = numtext::general(
        a.db().scalar("select cost from p_orderd where sjxh= :s", {{"s", first}}).toDouble());
    QVERIFY(rewritten != before);
    QTRY_COMPARE_WITH_TIMEOUT(b.dm->P_OrderDADS->text(1, "cost"), rewritten, 3000);
    QCOMPARE(b.rows(), 2);
    QCOMPARE(b.currentSerial(), first);
    QCOMPARE(b.footer(), storedTotal(a.db()));

    // Deleted there: the row leaves; the clerk's row stays current.
    TReceiptListStore(a.db()).deleteReceipt("00000059", "销售单");
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(), 1, 3000);
    QCOMPARE(b.currentSerial(), first);
    QCOMPARE(b.footer(), storedTotal(a.db()));

    // Scrolled down the list, the clerk's rows stay where they are on the screen when
    // another counter's receipt comes in on top.
    for (int i = 0; i < 6; ++i) {
        fillCounterReceipt(*a.fields, *a.form, QString::number(2101 + i), "380");
        QVERIFY(a.form->SpeedButton1Click());
    }
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(), 7, 3000);
    b.grid->setFixedHeight(b.grid->horizontalHeader()->height() + 3 * b.grid->rowHeight(0) + 4);
    QApplication::processEvents();
    b.grid->verticalScrollBar()->setValue(2); // neither at the top nor at the bottom
    QVERIFY(b.grid->verticalScrollBar()->value() > 0);
    QVERIFY(b.grid->verticalScrollBar()->value() < b.grid->verticalScrollBar()->maximum());
    const int topShown = b.grid->rowAt(0);
    const QString serialOnTop = b.serialAt(topShown);
    fillCounterReceipt(*a.fields, *a.form, "2201", "390");
    QVERIFY(a.form->SpeedButton1Click());
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(), 8, 3000);
    QApplication::processEvents();
    QCOMPARE(b.serialAt(b.grid->rowAt(0)), serialOnTop);
    QCOMPARE(b.currentSerial(), first);

    // None of that read the whole list again, nor took the clerk's typing.
    QCOMPARE(b.resets, 0);
    QVERIFY(b.typing->hasFocus());
    QCOMPARE(b.typing->text(), "张");
    QCOMPARE(b.typing->cursorPosition(), 1);

    // Archived there: the list is read again, empty.
    TReceiptListStore(a.db()).archiveAll();
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(), 0, 3000);
    QCOMPARE(b.footer(), 0.0);
}

// The server dropped a counter's connection while its clerk did nothing: it connects again
// by itself, and what others saved meanwhile shows in its list.
void TestCounters::listFollowsAfterTheConnectionCameBackByItself()
{
    EntryEnv a(*m_template);
    a.start();
    Watcher b(a.dir);
    QCOMPARE(b.rows(), 0);
    const qint64 session = b.dm->db().scalar("select pg_backend_pid()").toLongLong();
    a.db().scalar("select pg_terminate_backend(:p)", {{"p", session}});
    fillCounterReceipt(*a.fields, *a.form, "3001", "350");
    QVERIFY(a.form->SpeedButton1Click());
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(), 1, 5000);
    QVERIFY(b.dm->db().scalar("select pg_backend_pid()").toLongLong() != session);
    QCOMPARE(b.footer(), storedTotal(a.db()));
    // And it hears the others again on the new connection.
    fillCounterReceipt(*a.fields, *a.form, "3002", "360");
    QVERIFY(a.form->SpeedButton1Click());
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(), 2, 3000);
}

// Master data changed at one counter is announced to the others when it commits (they read
// it again from their next lookup or split); a change rolled back is not.
void TestCounters::masterDataChangesAreAnnounced()
{
    EntryEnv a(*m_template);
    a.start();
    auto b = a.dir.dataModule();
    b->open();
    QSignalSpy tables(b->changes, &TChangeFeed::tableChanged);
    {
        db::Transaction t(a.db());
        db::changes::tableChanged(a.db(), "cmcb");
        // rolled back
    }
    // Other books on the same server (another schema): not heard.
    db::changes::tableChanged(*TestProgramDir(*m_template).open(), "hhb");
    QVERIFY(TProjectStore(a.db()).add("阳光花园").ok());
    QVERIFY(TTierStore(a.db())
                .store({"0", "200", "0.5", "200", "400", "0.55", "400", "99999", "0.8"})
                .ok());
    QTRY_VERIFY_WITH_TIMEOUT(tables.size() >= 2, 3000);
    QTest::qWait(300);
    QStringList heard;
    for (const QList<QVariant> &signal : std::as_const(tables))
        heard << signal.at(0).toString();
    heard.sort();
    QVERIFY2(heard == QStringList({"cmcb", "csszb"}), qPrintable(heard.join(u',')));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("HQ_COUNTER")) {
        try {
            return runCounter();
        } catch (const std::exception &e) {
            QTextStream(stdout) << "failed " << e.what() << Qt::endl;
            return 1;
        }
    }
    TestCounters test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_counters.moc"
