// The several-counters drill: N counter processes save receipts at once on a PostgreSQL
// server of the drill's own, through the entry form as the clerk saves, while the drill kills
// counters with SIGKILL at random moments (some in the middle of a save) and restarts the
// server once with "pg_ctl restart -m immediate". Afterwards it checks the books against what
// every counter reported (numbers gap-free per category, the display sequence, every reported
// save stored once and whole, nothing stored that was reported as not saved) and prints the
// figures. Exit status 0 only when every check passed.
//
//   counters_drill [--counters N] [--seconds T] [--no-faults] [--kills K] [--form-only]
//                  [--pgdir DIR] [--pgbin DIR] [--keep] [--seed S] [--pause MS]
//
// --no-faults: neither kills nor a restart (the speed benchmark). --pause: each counter waits
// so long after each save, as clerks do between receipts. --form-only: every counter
// saves "销售单" through the entry form (otherwise every second counter saves the second
// category, see SecondCategory). --pgdir: the cluster's folder (data in DIR/data, socket in
// DIR), made there when missing, kept afterwards; otherwise a temporary one. As root the server
// runs as the postgres user.
//
// A counter is this program started again with --counter; it prints one line per event,
// flushed at once:
//   ready                                        set up, waits for "go UNTIL_MS" on stdin
//   try ACCOUNT                                  about to press save
//   ok CATEGORY NUMBER ACCOUNT AMOUNT MS AT      stored (the form said so), MS the save's time,
//                                                AT when it committed (ms since the epoch)
//   fail ACCOUNT REASON                          not stored, as the form said
//   error ACCOUNT [NUMBER]|REASON                the save threw: an error shown, not "没有保存";
//                                                NUMBER when the form had announced it stored
//
// A watcher (started with --watcher) is another counter's screen: the current list in its
// grid, following what the counters save; it prints "seen CATEGORY NUMBER AT" for each
// receipt when it first shows in the list.
#undef QT_NO_CAST_FROM_ASCII // texts below are plain literals
#include "core/TGlobal.h"
#include "core/TUi.h"
#include "core/number_text.h"
#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/query_model.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"
#include "entry/entry_lookup.h"
#include "entry/receipt_store.h"
#include "entry/serial_store.h"
#include "history/receipt_list_model.h"
#include "history/widgets/TReceiptList.h"
#include "master/tier_store.h"
#include "tools/counter_receipt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using F = TEntryFields;

namespace {

const QString kSale = "销售单";
// The entry form stores every receipt as "销售单" (it sets its hidden category field before
// each save). A second category is numbered by a counter row of its own; the counters of that
// category run the form's save transaction through the same stores (TReceiptStore,
// TSerialStore), in the form's order, so both categories' saves take the same counter lock.
const QString kSecond = "收款单";
const qint64 kSaleStart = 57, kSecondStart = 300; // the counter rows' values at the start

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
void say(const QString &line)
{
    out() << line << Qt::endl; // flushed: the drill reads it at once, and a kill loses nothing
}

// Records what the form would show; the last text is the reason of a refused save.
class CounterUi : public TUi {
public:
    CounterUi() { TUi::install(this); }
    ~CounterUi() override { TUi::install(nullptr); }
    QStringList said;
    void message(const QString &t) override { said << t; }
    bool question(const QString &t) override
    {
        said << t;
        return false;
    }
    void error(const QString &t) override { said << t; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileNameAndFilter(const QString &, const QString &, const QString &,
                                  QString *) override
    {
        return {};
    }
    QString folder(const QString &, const QString &) override { return {}; }
    void openDocument(const QUrl &) override {}
    void printPreview(const QString &, const std::function<void(QPagedPaintDevice &)> &) override
    {
    }
};

// ------------------------------------------------------------------------------- a counter


struct Counter {
    TGlobal settings;
    TDemoDM dm;
    TEntryFields fields;
    TEntryForm form;
    QString stored;
    qint64 storedAt = 0; // ms since the epoch, when the last save committed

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
        form.offerSerial(TSerialStore(dm.db()).startupSerial(kSale), kSale);
        QObject::connect(&form, &TEntryForm::printSerialChanged,
                         [this](const QString &serial) {
                             stored = serial;
                             storedAt = QDateTime::currentMSecsSinceEpoch();
                         });
    }

    // The second category's save: the form's new-save transaction, run again whole on a
    // clash. Returns the number stored under, or a refusal in *why.
    QString saveSecond(const QString &hh, QString *why)
    {
        db::Database &db = dm.db();
        QString number;
        const QString nf = fields.text(F::Edit4), yf = fields.text(F::cbyf);
        db::retrying(db, [&] {
            number.clear();
            why->clear();
            TReceiptStore store(db);
            TSerialStore serials(db);
            db::Transaction t(db);
            const db::ChangeMark atStart = serials.sequenceMark();
            serials.lockCounters();
            if (store.currentCount(nf, yf, hh) > 0 || store.historyCount(nf, yf, hh) > 0) {
                *why = "该用户本月已经录入";
                return;
            }
            const QString candidate = serials.freeSerialAfter(kSecond, {});
            TReceiptRow row;
            row.insert("rq", QDateTime::currentDateTime());
            row.insert("sjxh", candidate);
            row.insert("lbmc", kSecond);
            row.insert("fkzt", "已付款");
            row.insert("cmc", fields.text(F::edit2));
            row.insert("nf", nf);
            row.insert("yf", yf);
            row.insert("bhh", hh);
            row.insert("bhmc", fields.text(F::edit41));
            row.insert("cost", fields.text(F::Edit33).toDouble());
            row.insert("skr", fields.text(F::cbskr));
            row.insert("tpr", fields.text(F::Edit39));
            TCustomerRecord c;
            c.hh = hh;
            c.hm = fields.text(F::edit41);
            c.cmc = fields.text(F::edit2);
            if (store.customerExists(hh))
                store.updateCustomer(c);
            else
                store.insertCustomer(c, true);
            const qint64 iid = store.insertReceipt(row);
            serials.commit(candidate, kSecond);
            serials.renumber(iid, atStart);
            t.commit();
            storedAt = QDateTime::currentMSecsSinceEpoch();
            serials.sequenceCommitted();
            number = candidate;
        });
        return number;
    }
};

int runCounter(const QString &name, const QString &category, const QString &dir,
               const QString &server, int pauseMs)
{
    CounterUi ui;
    std::unique_ptr<Counter> c;
    // Started again while the server restarts, the program waits for it as a clerk would.
    QElapsedTimer starting;
    starting.start();
    while (!c) {
        try {
            c = std::make_unique<Counter>(dir, server);
        } catch (const std::exception &e) {
            if (starting.elapsed() > 20000) {
                say("setup-failed " + QString::fromUtf8(e.what()).simplified());
                return 1;
            }
            QThread::msleep(200);
        }
    }
    say("ready");
    const QStringList go = QTextStream(stdin).readLine().split(u' ');
    const qint64 until = go.value(1).toLongLong();
    QRandomGenerator rng(quint32(QCoreApplication::applicationPid()));
    for (int i = 1; QDateTime::currentMSecsSinceEpoch() < until; ++i) {
        const QString hh = name + "n" + QString::number(i);
        const QString end = QString::number(100 + rng.bounded(400));
        ui.said.clear();
        c->stored.clear();
        QString outcome;
        QString amount;
        try {
            fillCounterReceipt(c->fields, c->form, hh, end);
            amount = c->fields.text(F::Edit33);
        } catch (const std::exception &e) {
            // Typing the receipt reads the server too; no save was pressed.
            say("fail " + hh + " 异常：" + QString::fromUtf8(e.what()).simplified());
            QThread::msleep(50);
            continue;
        }
        say("try " + hh);
        QElapsedTimer clock;
        clock.start();
        const auto done = [&](const QString &category, const QString &number) {
            return QString("ok %1 %2 %3 %4 %5 %6")
                .arg(category, number, hh, amount)
                .arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 2)
                .arg(c->storedAt);
        };
        try {
            if (category == kSale) {
                outcome = c->form.SpeedButton1Click()
                              ? done(kSale, c->stored)
                              : "fail " + hh + ' ' + ui.said.join(u'|').simplified();
            } else {
                QString why;
                const QString number = c->saveSecond(hh, &why);
                outcome = !number.isEmpty() ? done(kSecond, number) : "fail " + hh + ' ' + why;
            }
        } catch (const db::DbError &e) {
            // The second category's transaction lost the server: not stored, unless the
            // server could not tell (08007).
            if (category != kSale && e.connectionLost() && e.sqlState() != "08007")
                outcome = "fail " + hh + ' ' + e.message().simplified();
            else
                outcome = "error " + hh + ' ' + c->stored + "|" + e.message().simplified();
        } catch (const std::exception &e) {
            // The form did not say "not saved": an error the clerk sees, outcome open.
            outcome = "error " + hh + ' ' + c->stored + "|" + QString::fromUtf8(e.what()).simplified();
        }
        say(outcome);
        if (pauseMs > 0)
            QThread::msleep(ulong(pauseMs)); // a clerk's pace between receipts
        if (!outcome.startsWith("ok"))
            QThread::msleep(50); // the server may be away: the next action tries again
    }
    return 0;
}

// Another counter's screen: its list follows the counters' saves by the server's notices.
int runWatcher(const QString &dir, const QString &server)
{
    CounterUi ui;
    TDemoDM dm(dir);
    dm.setServer(server);
    try {
        dm.open();
        dm.P_OrderDADS->open(currentListSql());
    } catch (const std::exception &e) {
        say("setup-failed " + QString::fromUtf8(e.what()).simplified());
        return 1;
    }
    QWidget page;
    auto *grid = new QTableView(&page);
    grid->setObjectName("OrderDDbg");
    TEntryFields fields;
    TReceiptList *list = TReceiptList::attach(
        dm, &page,
        {[&fields]() -> TEntryFields & { return fields; }, [] {}, [] {}, [](bool) {},
         [](const QString &) {}});
    page.show();
    QSet<QString> seen;
    const auto note = [&](int first, int last) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int r = first; r <= last; ++r) {
            const QString category = dm.P_OrderDADS->text(r, "lbmc");
            const QString number = dm.P_OrderDADS->text(r, "sjxh");
            if (!seen.contains(category + ' ' + number)) {
                seen.insert(category + ' ' + number);
                say(QString("seen %1 %2 %3").arg(category, number).arg(now));
            }
        }
    };
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) { note(first, last); });
    // Read whole again (after the server came back): what it brings counts as seen now.
    QObject::connect(list->model(), &QAbstractItemModel::modelReset,
                     [&] { note(0, list->model()->rowCount() - 1); });
    note(0, list->model()->rowCount() - 1);
    say("ready");
    const qint64 until = QTextStream(stdin).readLine().section(u' ', 1, 1).toLongLong();
    QTimer::singleShot(int(std::max<qint64>(0, until - QDateTime::currentMSecsSinceEpoch())) +
                           3000,
                       [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return 0;
}

// ------------------------------------------------------------------------------ the drill

QString pgBin = "/usr/lib/postgresql/15/bin";

// Starts a server program, as the postgres user when root (initdb and the server refuse root).
void startAsOwner(QProcess &p, const QString &program, const QStringList &args)
{
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0)
        p.start("runuser", QStringList{"-u", "postgres", "--", pgBin + '/' + program} + args);
    else
        p.start(pgBin + '/' + program, args);
}
int runAsOwner(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    startAsOwner(p, program, args);
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The drill's server: a cluster on a socket only, as tests/support/pg_cluster.sh makes one,
// but with synchronous commits (the server's default): a commit reported done must survive
// an immediate restart, or the check of reported saves would fail for the test set-up.
struct Cluster {
    QString dir; // socket here, data in dir/data

    bool start(QString *why)
    {
        const QString data = dir + "/data";
        if (!QFile::exists(data + "/PG_VERSION")) {
            QDir().mkpath(dir);
            if (::geteuid() == 0 && QProcess::execute("chown", {"postgres", dir}) != 0) {
                *why = "chown postgres " + dir + " failed";
                return false;
            }
            QString log;
            if (runAsOwner("initdb", {"-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8",
                                      "--locale=C.UTF-8", "--no-sync"},
                           &log) != 0) {
                *why = "initdb: " + log;
                return false;
            }
        }
        QString log;
        if (runAsOwner("pg_ctl", {"-D", data, "-l", dir + "/server.log", "-w", "-t", "60", "-o",
                                  options(), "start"},
                       &log) != 0) {
            *why = "pg_ctl start: " + log;
            return false;
        }
        return true;
    }
    // Immediate: the server stops without a checkpoint and recovers from its log on start.
    std::unique_ptr<QProcess> restartImmediate()
    {
        auto p = std::make_unique<QProcess>();
        startAsOwner(*p, "pg_ctl",
                     {"-D", dir + "/data", "-l", dir + "/server.log", "-w", "-t", "60", "-m",
                      "immediate", "-o", options(), "restart"});
        return p;
    }
    void stop()
    {
        runAsOwner("pg_ctl", {"-D", dir + "/data", "-m", "fast", "-w", "stop"});
    }
    QString options() const
    {
        return "-k " + dir + " -c listen_addresses= -c fsync=off -c full_page_writes=off "
                             "-c max_connections=60";
    }
    QString conninfo(const QString &database) const
    {
        return QString("host=%1 dbname=%2 user=postgres").arg(dir, database);
    }
};

// A line a counter printed, with when it arrived.
struct Event {
    qint64 at; // ms since the drill began
    QString line;
};

// One counter process (a counter name lives on in the next process after a kill).
struct Proc {
    QString name; // counter name, e.g. "c3"
    int generation = 0;
    QString category;
    std::unique_ptr<QProcess> process;
    QByteArray pending; // a partial line
    QList<Event> events;
    qint64 startedAt = 0, endedAt = -1;
    bool killed = false;
    bool killOnNextTry = false;
    int killDelayMs = 0;
};

struct Attempt {
    QString account, category, counter;
    enum State { InFlight, Ok, Fail, Error } state = InFlight;
    QString number;
    double amount = 0, ms = 0;
    qint64 at = 0; // when the outcome arrived
    qint64 committedAt = 0; // ms since the epoch, as the counter reported it
    QString reason;
};

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v.at(i);
}

class Drill {
public:
    int counters = 8, seconds = 60, kills = -1;
    bool faults = true, formOnly = false;
    int pauseMs = 0;
    quint32 seed = 0;
    Cluster cluster;
    QString programDir; // the counters' program folders live under it

    int run(const QString &pgdir, bool keep)
    {
        QTemporaryDir temp;
        if (!temp.isValid()) {
            say("cannot make a temporary folder");
            return 2;
        }
        // The server's user must reach its folder inside.
        QFile::setPermissions(temp.path(), QFile::permissions(temp.path()) | QFile::ExeGroup |
                                               QFile::ExeOther | QFile::ReadGroup |
                                               QFile::ReadOther);
        cluster.dir = pgdir.isEmpty() ? temp.path() + "/pg" : QDir(pgdir).absolutePath();
        programDir = temp.path() + "/counters";
        QString why;
        if (!cluster.start(&why)) {
            say("FAIL the server did not start: " + why);
            return 2;
        }
        const int status = drill(&why);
        if (status == 2)
            say("FAIL " + why);
        if (pgdir.isEmpty() || !keep)
            cluster.stop();
        return status;
    }

private:
    QElapsedTimer m_clock;
    std::vector<std::unique_ptr<Proc>> m_procs;
    QRandomGenerator m_rng;
    QString m_conninfo;
    qint64 m_goAt = 0, m_untilMs = 0, m_restartAt = -1, m_restartDoneAt = -1;
    int m_killsDone = 0;
    QStringList m_problems; // of the drill itself (a counter that could not start, ...)
    // Another counter's screen and when it first showed each receipt ("CATEGORY NUMBER").
    std::unique_ptr<QProcess> m_watcher;
    QByteArray m_watcherPending;
    bool m_watcherReady = false;
    QHash<QString, qint64> m_seen;

    void startWatcher()
    {
        const QString dir = programDir + "/watcher";
        QDir().mkpath(dir);
        m_watcher = std::make_unique<QProcess>();
        m_watcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(m_watcher.get(), &QProcess::readyReadStandardOutput, [this] {
            m_watcherPending += m_watcher->readAllStandardOutput();
            qsizetype nl;
            while ((nl = m_watcherPending.indexOf('\n')) >= 0) {
                const QStringList f =
                    QString::fromUtf8(m_watcherPending.left(nl)).trimmed().split(u' ');
                m_watcherPending.remove(0, nl + 1);
                if (f.value(0) == "ready")
                    m_watcherReady = true;
                else if (f.value(0) == "seen" && f.size() >= 4)
                    m_seen.insert(f[1] + ' ' + f[2], f[3].toLongLong());
                else
                    m_problems << "watcher: " + f.join(u' ');
            }
        });
        m_watcher->start(QCoreApplication::applicationFilePath(),
                         {"--watcher", "--dir", dir, "--server", m_conninfo});
    }

    bool prepareDatabase(QString *why)
    {
        try {
            auto admin = db::Database::connectServer(cluster.conninfo("postgres"));
            admin->execScript("drop database if exists drill");
            admin->execScript("create database drill");
            m_conninfo = cluster.conninfo("drill");
            auto d = db::Database::connectServer(m_conninfo);
            d->execScript("create extension if not exists citext");
            db::createServerDatabase(*d, db::initialOperatorPassword());
            d->exec("insert into zgxxb(zgxm,py,mm,bz) values('李四','002','','收款人')");
            d->exec("insert into cmcb(cmc,cmcpy) values('幸福小区','xfxq')");
            d->exec("update sjxhb set sjxh=:n where lbmc='销售单'", {{"n", kSaleStart}});
            // The second category is numbered only with a counter row of its own.
            d->exec("insert into sjxhb(lbmc,sjxh) values(:c,:n)",
                    {{"c", kSecond}, {"n", kSecondStart}});
        } catch (const std::exception &e) {
            *why = "setting up the database: " + QString::fromUtf8(e.what());
            return false;
        }
        return true;
    }

    QString categoryOf(int index) const
    {
        return formOnly || index % 2 == 0 ? kSale : kSecond;
    }

    Proc &startCounter(const QString &name, const QString &category, int generation)
    {
        auto proc = std::make_unique<Proc>();
        proc->name = name;
        proc->generation = generation;
        proc->category = category;
        const QString dir = programDir + '/' + name + 'g' + QString::number(generation);
        QDir().mkpath(dir);
        QFile ini(dir + "/heqi.ini");
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringEncoder("GBK")(
                QString("[Judge]\r\nstrsjlx=销售单\r\nstr_skr=李四\r\n")));
        ini.close();
        proc->process = std::make_unique<QProcess>();
        proc->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Proc *p = proc.get();
        QObject::connect(p->process.get(), &QProcess::readyReadStandardOutput,
                         [this, p] { readLines(*p); });
        QObject::connect(p->process.get(), &QProcess::finished, [this, p] {
            readLines(*p);
            p->endedAt = m_clock.elapsed();
        });
        p->startedAt = m_clock.elapsed();
        // Accounts stay unique across the processes of one counter name.
        p->process->start(QCoreApplication::applicationFilePath(),
                          {"--counter", name + 'g' + QString::number(generation), "--category",
                           category, "--dir", dir, "--server", m_conninfo, "--pause",
                           QString::number(pauseMs)});
        m_procs.push_back(std::move(proc));
        return *p;
    }

    void readLines(Proc &p)
    {
        p.pending += p.process->readAllStandardOutput();
        qsizetype nl;
        while ((nl = p.pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(p.pending.left(nl)).trimmed();
            p.pending.remove(0, nl + 1);
            p.events.append({m_clock.elapsed(), line});
            if (line == "ready" && m_goAt > 0) {
                // A counter started in place of a killed one joins the saving at once.
                p.process->write(QString("go %1\n").arg(m_untilMs).toUtf8());
            } else if (line.startsWith("try ") && p.killOnNextTry && p.pending.isEmpty() &&
                       p.process->bytesAvailable() == 0) {
                // The newest line: the save it announces is under way now.
                p.killOnNextTry = false;
                Proc *target = &p;
                QTimer::singleShot(p.killDelayMs, [this, target] { kill(*target); });
            }
        }
    }

    void kill(Proc &p)
    {
        if (p.process->state() == QProcess::NotRunning)
            return;
        // Only in the middle of a save: its last line announced one and no outcome followed.
        readLines(p);
        if (p.events.isEmpty() || !p.events.last().line.startsWith("try ")) {
            p.killOnNextTry = true;
            return;
        }
        ::kill(pid_t(p.process->processId()), SIGKILL);
        p.killed = true;
        ++m_killsDone;
        say(QString("killed %1g%2 at %3 s, %4 ms after \"%5\"")
                .arg(p.name)
                .arg(p.generation)
                .arg(double(m_clock.elapsed() - m_goAt) / 1000, 0, 'f', 1)
                .arg(m_clock.elapsed() - p.events.last().at)
                .arg(p.events.last().line));
        const QString name = p.name, category = p.category;
        const int generation = p.generation + 1;
        // Another process takes the counter's place, as the clerk starts the program again.
        QTimer::singleShot(300, [this, name, category, generation] {
            if (QDateTime::currentMSecsSinceEpoch() < m_untilMs - 2000)
                startCounter(name, category, generation);
        });
    }

    void waitUntil(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    qint64 m_logStart = 0;

    int drill(QString *why)
    {
        m_logStart = QFileInfo(cluster.dir + "/server.log").size();
        m_rng.seed(seed ? seed : quint32(QDateTime::currentMSecsSinceEpoch()));
        if (!prepareDatabase(why))
            return 2;
        m_clock.start();
        for (int i = 0; i < counters; ++i)
            startCounter("c" + QString::number(i + 1), categoryOf(i), 0);
        const auto allReady = [this] {
            for (const auto &p : m_procs)
                if (p->events.isEmpty() && p->process->state() != QProcess::NotRunning)
                    return false;
            return true;
        };
        waitUntil(allReady, 120000);
        for (const auto &p : m_procs) {
            if (p->events.isEmpty() || p->events.first().line != "ready") {
                *why = "counter " + p->name + " did not start: " +
                       (p->events.isEmpty() ? QString("no answer") : p->events.first().line);
                for (const auto &q : m_procs)
                    q->process->kill();
                return 2;
            }
        }
        startWatcher();
        waitUntil([this] { return m_watcherReady; }, 60000);
        if (!m_watcherReady) {
            *why = "the watcher did not start";
            for (const auto &q : m_procs)
                q->process->kill();
            m_watcher->kill();
            return 2;
        }
        const qint64 runMs = qint64(seconds) * 1000;
        m_untilMs = QDateTime::currentMSecsSinceEpoch() + runMs;
        m_goAt = m_clock.elapsed();
        for (const auto &p : m_procs)
            p->process->write(QString("go %1\n").arg(m_untilMs).toUtf8());
        m_watcher->write(QString("go %1\n").arg(m_untilMs).toUtf8());

        if (faults) {
            // Kills spread over the run, away from its very end; the restart near the middle,
            // with time after it to see every counter save again.
            const int k = kills >= 0 ? kills : std::max(2, seconds / 8);
            for (int i = 0; i < k; ++i) {
                const qint64 at = runMs * (10 + m_rng.bounded(75)) / 100;
                QTimer::singleShot(int(at), [this] { armKill(); });
            }
            m_restartAt = runMs * (35 + m_rng.bounded(20)) / 100;
            QTimer::singleShot(int(m_restartAt), [this] { restartServer(); });
        }
        const auto allEnded = [this] {
            for (const auto &p : m_procs)
                if (p->process->state() != QProcess::NotRunning)
                    return false;
            if (m_restart && m_restart->state() != QProcess::NotRunning)
                return false;
            return QDateTime::currentMSecsSinceEpoch() > m_untilMs + 500;
        };
        waitUntil(allEnded, int(runMs) + 90000);
        for (const auto &p : m_procs) {
            if (p->process->state() != QProcess::NotRunning) {
                m_problems << "counter " + p->name + 'g' + QString::number(p->generation) +
                                  " did not end on time";
                p->process->kill();
                p->process->waitForFinished(5000);
            }
        }
        waitUntil([this] { return m_watcher->state() == QProcess::NotRunning; }, 15000);
        if (m_watcher->state() != QProcess::NotRunning) {
            m_problems << "the watcher did not end on time";
            m_watcher->kill();
            m_watcher->waitForFinished(5000);
        }
        return verify();
    }

    void armKill()
    {
        std::vector<Proc *> running;
        for (const auto &p : m_procs)
            if (p->process->state() == QProcess::Running && !p->killOnNextTry && !p->killed)
                running.push_back(p.get());
        if (running.empty())
            return;
        Proc *p = running[m_rng.bounded(quint32(running.size()))];
        // Killed a few ms after it announced a save: in the middle of the save, mostly.
        p->killOnNextTry = true;
        p->killDelayMs = int(m_rng.bounded(6u));
    }

    // Run beside the event loop, so the counters' lines keep their times of arrival.
    void restartServer()
    {
        const qint64 began = m_clock.elapsed();
        m_restart = cluster.restartImmediate();
        QObject::connect(m_restart.get(), &QProcess::finished, [this, began] {
            if (m_restart->exitStatus() != QProcess::NormalExit || m_restart->exitCode() != 0)
                m_problems << "pg_ctl restart failed: " +
                                  QString::fromLocal8Bit(m_restart->readAll()).simplified();
            m_restartDoneAt = m_clock.elapsed();
            say(QString("server restarted (immediate) at %1 s, back after %2 ms")
                    .arg(double(began - m_goAt) / 1000, 0, 'f', 1)
                    .arg(m_restartDoneAt - began));
        });
    }
    std::unique_ptr<QProcess> m_restart;

    // ----------------------------------------------------------------------- the checks

    int m_failed = 0;
    void check(bool ok, const QString &what, const QString &detail = {})
    {
        say(QString(ok ? "PASS " : "FAIL ") + what + (detail.isEmpty() ? "" : " — " + detail));
        if (!ok)
            ++m_failed;
    }

    static QString listed(const QStringList &items, int max = 12)
    {
        QString s = items.mid(0, max).join(", ");
        if (items.size() > max)
            s += QString(", … (%1 in all)").arg(items.size());
        return s;
    }

    int verify()
    {
        // What the counters reported, attempt by attempt.
        QMap<QString, Attempt> attempts;
        QStringList unparsed;
        for (const auto &p : m_procs) {
            for (const Event &e : p->events) {
                const QStringList f = e.line.split(u' ');
                if (f.value(0) == "try") {
                    Attempt a;
                    a.account = f.value(1);
                    a.category = p->category;
                    a.counter = p->name;
                    attempts.insert(a.account, a);
                } else if (f.value(0) == "ok" && f.size() >= 6 && attempts.contains(f[3])) {
                    Attempt &a = attempts[f[3]];
                    a.state = Attempt::Ok;
                    a.category = f[1];
                    a.number = f[2];
                    a.amount = f[4].toDouble();
                    a.ms = f[5].toDouble();
                    a.committedAt = f.value(6).toLongLong();
                    a.at = e.at;
                } else if (f.value(0) == "fail" && f.size() >= 2) {
                    if (!attempts.contains(f[1])) {
                        // Failed before the save was pressed (typing the receipt read the
                        // server): no attempt, nothing to store.
                        Attempt a;
                        a.account = f[1];
                        a.category = p->category;
                        a.counter = p->name;
                        attempts.insert(a.account, a);
                    }
                    Attempt &a = attempts[f[1]];
                    a.state = Attempt::Fail;
                    a.reason = f.mid(2).join(u' ');
                    a.at = e.at;
                } else if (f.value(0) == "error" && attempts.contains(f.value(1))) {
                    Attempt &a = attempts[f[1]];
                    const QString rest = f.mid(2).join(u' ');
                    a.state = Attempt::Error;
                    a.number = rest.section(u'|', 0, 0);
                    a.reason = rest.section(u'|', 1);
                    a.at = e.at;
                } else if (e.line != "ready") {
                    unparsed << e.line;
                }
            }
        }
        check(unparsed.isEmpty() && m_problems.isEmpty(), "counters ran as planned",
              listed(unparsed + m_problems, 5));

        struct Row {
            qint64 iid, pxxh;
            QString sjxh, lbmc, bhh;
            double cost;
        };
        QList<Row> rows;
        QHash<QString, QStringList> used;   // bciidb by category
        QHash<QString, qint64> counterRow;  // sjxhb
        QSet<QString> customers;
        try {
            auto d = db::Database::connectServer(m_conninfo);
            db::Statement st(*d, "select iid, pxxh, sjxh, lbmc, bhh, cost from p_orderd order "
                                 "by iid");
            while (st.next())
                rows.append({st.integer("iid"), st.integer("pxxh"), st.text("sjxh"),
                             st.text("lbmc"), st.text("bhh"), st.number("cost")});
            db::Statement b(*d, "select sjxh, lbmc from bciidb");
            while (b.next())
                used[b.text("lbmc")] << b.text("sjxh");
            db::Statement s(*d, "select lbmc, sjxh from sjxhb");
            while (s.next())
                counterRow.insert(s.text("lbmc"), s.integer("sjxh"));
            db::Statement h(*d, "select hh from hhb");
            while (h.next())
                customers.insert(h.text("hh"));
            check(d->scalar("select count(*) from p_orderdbak").toLongLong() == 0,
                  "nothing archived (the drill archives nothing)");
        } catch (const std::exception &e) {
            check(false, "reading the books", QString::fromUtf8(e.what()));
            return 1;
        }

        // Numbers per category: start+1 .. start+n, each once, in p_orderd and in bciidb.
        const QStringList categories =
            formOnly ? QStringList{kSale} : QStringList{kSale, kSecond};
        for (const QString &cat : categories) {
            const qint64 start = cat == kSale ? kSaleStart : kSecondStart;
            QStringList stored;
            for (const Row &r : rows)
                if (r.lbmc == cat)
                    stored << r.sjxh;
            stored.sort();
            QStringList expected;
            for (qsizetype i = 1; i <= stored.size(); ++i)
                expected << numtext::serialText(start + i);
            QStringList wrong;
            for (qsizetype i = 0; i < stored.size(); ++i)
                if (stored[i] != expected[i])
                    wrong << QString("%1 (expected %2)").arg(stored[i], expected[i]);
            check(stored == expected,
                  QString("%1: %2 receipts numbered %3..%4 without gap or duplicate")
                      .arg(cat)
                      .arg(stored.size())
                      .arg(numtext::serialText(start + 1), numtext::serialText(start + stored.size())),
                  listed(wrong, 6));
            QStringList given = used.value(cat);
            given.sort();
            check(given == stored, cat + ": bciidb holds exactly the stored numbers",
                  QString("bciidb %1, stored %2").arg(given.size()).arg(stored.size()));
            check(counterRow.value(cat) == start + stored.size(),
                  cat + ": the counter row is the highest number",
                  QString("sjxhb %1, highest %2").arg(counterRow.value(cat)).arg(start + stored.size()));
        }
        QStringList otherCategories;
        for (const Row &r : rows)
            if (!categories.contains(r.lbmc))
                otherCategories << r.sjxh + '/' + r.lbmc;
        check(otherCategories.isEmpty(), "no receipt of another category", listed(otherCategories));

        QStringList badSequence;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].pxxh != i + 1)
                badSequence << QString("iid %1 pxxh %2 (expected %3)")
                                   .arg(rows[i].iid)
                                   .arg(rows[i].pxxh)
                                   .arg(i + 1);
        check(badSequence.isEmpty(),
              QString("pxxh of the %1 current receipts is 1..n in iid order").arg(rows.size()),
              listed(badSequence, 6));

        // Reported saves against the stored receipts.
        QHash<QString, QList<Row>> byAccount;
        for (const Row &r : rows)
            byAccount[r.bhh].append(r);
        QStringList errorStored, errorMissing, announcedMissing;
        QStringList okMissing, failStored, unknownStored, doubled, inFlightStored,
            inFlightMissing, halfWritten;
        double okSum = 0, inFlightSum = 0, storedSum = 0;
        int ok = 0, fail = 0;
        QMap<QString, int> failReasons; // by the start of what the counter was told
        for (const Row &r : rows) {
            storedSum += r.cost;
            if (!attempts.contains(r.bhh))
                unknownStored << r.bhh + '/' + r.sjxh;
            if (!customers.contains(r.bhh))
                halfWritten << r.bhh + " (receipt without its customer)";
        }
        for (const QString &hh : customers)
            if (attempts.contains(hh) && !byAccount.contains(hh))
                halfWritten << hh + " (customer without its receipt)";
        for (const Attempt &a : attempts) {
            const QList<Row> found = byAccount.value(a.account);
            if (found.size() > 1)
                doubled << a.account;
            switch (a.state) {
            case Attempt::Ok: {
                ++ok;
                okSum += a.amount;
                const bool match = found.size() == 1 && found[0].sjxh == a.number &&
                                   found[0].lbmc == a.category &&
                                   qAbs(found[0].cost - a.amount) < 0.005;
                if (!match)
                    okMissing << a.account + ' ' + a.number +
                                     (found.isEmpty() ? " not stored"
                                                      : " stored as " + found[0].sjxh + '/' +
                                                            found[0].lbmc + ' ' +
                                                            QString::number(found[0].cost));
                break;
            }
            case Attempt::Fail:
                ++fail;
                ++failReasons[a.reason.left(40)];
                if (!found.isEmpty())
                    failStored << a.account + " (" + a.reason.left(60) + ')';
                break;
            case Attempt::Error:
                if (found.isEmpty()) {
                    errorMissing << a.account + " (" + a.reason.left(40) + ')';
                    if (!a.number.isEmpty())
                        announcedMissing << a.account + ' ' + a.number;
                } else {
                    errorStored << a.account + '=' + found[0].sjxh + " (" + a.reason.left(40) + ')';
                    inFlightSum += found[0].cost;
                    if (!a.number.isEmpty() && found[0].sjxh != a.number)
                        announcedMissing << a.account + ' ' + a.number;
                }
                break;
            case Attempt::InFlight:
                if (found.isEmpty()) {
                    inFlightMissing << a.account;
                } else {
                    inFlightStored << a.account + '=' + found[0].sjxh;
                    inFlightSum += found[0].cost;
                }
                break;
            }
        }
        check(okMissing.isEmpty(), QString("all %1 saves reported ok are stored with their "
                                           "number and amount").arg(ok),
              listed(okMissing, 6));
        check(failStored.isEmpty(), QString("none of the %1 saves reported failed is stored").arg(fail),
              listed(failStored, 6));
        check(unknownStored.isEmpty(), "no receipt stored that no counter tried",
              listed(unknownStored, 6));
        check(doubled.isEmpty(), "no save stored twice", listed(doubled, 6));
        check(halfWritten.isEmpty(), "every receipt stored whole (receipt and customer together)",
              listed(halfWritten, 6));
        for (auto it = failReasons.begin(); it != failReasons.end(); ++it)
            say(QString("INFO %1 saves failed with: %2…").arg(it.value()).arg(it.key()));
        say(QString("INFO %1 saves in flight when their counter was killed: %2 stored [%3], %4 "
                    "not stored [%5]")
                .arg(inFlightStored.size() + inFlightMissing.size())
                .arg(inFlightStored.size())
                .arg(inFlightStored.join(", "))
                .arg(inFlightMissing.size())
                .arg(inFlightMissing.join(", ")));
        say(QString("INFO %1 saves ended in an error shown to the clerk (not \"没有保存\"), "
                    "outcome open: %2 stored [%3], %4 not stored [%5]")
                .arg(errorStored.size() + errorMissing.size())
                .arg(errorStored.size())
                .arg(errorStored.join(", "))
                .arg(errorMissing.size())
                .arg(errorMissing.join(", ")));
        check(announcedMissing.isEmpty(),
              "every save that ended in an error after the form announced its number is "
              "stored under it",
              listed(announcedMissing, 6));
        check(qAbs(storedSum - (okSum + inFlightSum)) < 0.005,
              "the stored amounts add up to the ok saves plus the stored in-flight and open ones",
              QString("stored %1, ok %2 + in flight %3")
                  .arg(storedSum, 0, 'f', 2)
                  .arg(okSum, 0, 'f', 2)
                  .arg(inFlightSum, 0, 'f', 2));

        if (faults) {
            check(m_killsDone >= 1, QString("counters killed with SIGKILL: %1 (%2 in mid-save)")
                                        .arg(m_killsDone)
                                        .arg(inFlightStored.size() + inFlightMissing.size()));
            check(m_restartDoneAt >= 0, "the server was restarted once (immediate)");
            // Every counter alive from before the restart to the end saved again after it.
            QStringList silent;
            int lostSaves = 0;
            for (const auto &p : m_procs) {
                if (p->startedAt >= m_restartAt + m_goAt || p->killed)
                    continue;
                bool again = false;
                for (const Event &e : p->events) {
                    if (e.at > m_restartDoneAt && e.line.startsWith("ok "))
                        again = true;
                    if (e.at > m_restartAt + m_goAt && e.line.startsWith("fail ") &&
                        e.line.contains("连接"))
                        ++lostSaves;
                }
                if (!again)
                    silent << p->name + 'g' + QString::number(p->generation);
            }
            check(m_restartDoneAt >= 0 && silent.isEmpty(),
                  QString("after the restart every surviving counter stored receipts again (%1 "
                          "saves failed for the lost connection meanwhile)")
                      .arg(lostSaves),
                  listed(silent));
        }

        // Figures.
        QList<double> latencies;
        QMap<QString, QList<double>> perCounter;
        for (const Attempt &a : attempts) {
            if (a.state != Attempt::Ok)
                continue;
            latencies << a.ms;
            perCounter[a.counter] << a.ms;
        }
        const double window = seconds;
        say(QString("FIGURE %1 counters, %2 s: %3 receipts stored as reported ok, %4 "
                    "receipts/s; save latency median %5 ms, p99 %6 ms, max %7 ms")
                .arg(counters)
                .arg(window, 0, 'f', 1)
                .arg(ok)
                .arg(double(ok) / window, 0, 'f', 1)
                .arg(percentile(latencies, 0.5), 0, 'f', 1)
                .arg(percentile(latencies, 0.99), 0, 'f', 1)
                .arg(percentile(latencies, 1.0), 0, 'f', 1));
        // Another counter's list: every receipt reported stored showed there, and how soon.
        QList<double> shownAfter;
        QStringList neverShown;
        for (const Attempt &a : attempts) {
            if (a.state != Attempt::Ok)
                continue;
            const auto seen = m_seen.constFind(a.category + ' ' + a.number);
            if (seen == m_seen.constEnd())
                neverShown << a.category + ' ' + a.number;
            else if (a.committedAt > 0)
                shownAfter << double(std::max<qint64>(0, seen.value() - a.committedAt));
        }
        check(neverShown.isEmpty(), "every receipt reported stored showed in another counter's list",
              listed(neverShown, 6));
        say(QString("FIGURE another counter's list showed a receipt after: median %1 ms, p99 %2 "
                    "ms, max %3 ms (%4 receipts)")
                .arg(percentile(shownAfter, 0.5), 0, 'f', 0)
                .arg(percentile(shownAfter, 0.99), 0, 'f', 0)
                .arg(percentile(shownAfter, 1.0), 0, 'f', 0)
                .arg(shownAfter.size()));
        QStringList per;
        for (auto it = perCounter.begin(); it != perCounter.end(); ++it)
            per << QString("%1 %2 (median %3 ms)")
                       .arg(it.key())
                       .arg(it.value().size())
                       .arg(percentile(it.value(), 0.5), 0, 'f', 1);
        say("FIGURE per counter: " + per.join(", "));
        // As the current list grows, does a save grow slower?
        QStringList thirds;
        for (int k = 0; k < 3; ++k) {
            const double from = m_goAt + window * 1000 * k / 3, to = from + window * 1000 / 3;
            QList<double> in;
            for (const Attempt &a : attempts)
                if (a.state == Attempt::Ok && a.at >= from && a.at < to)
                    in << a.ms;
            thirds << QString("%1/s (median %2 ms, p99 %3 ms)")
                          .arg(double(in.size()) / (window / 3), 0, 'f', 1)
                          .arg(percentile(in, 0.5), 0, 'f', 1)
                          .arg(percentile(in, 0.99), 0, 'f', 1);
        }
        say("FIGURE by third of the run: " + thirds.join(", "));
        QList<const Attempt *> slow;
        for (const Attempt &a : attempts)
            if (a.state == Attempt::Ok)
                slow << &a;
        std::sort(slow.begin(), slow.end(),
                  [](const Attempt *x, const Attempt *y) { return x->ms > y->ms; });
        QStringList slowest;
        for (const Attempt *a : slow.mid(0, 5))
            slowest << QString("%1 %2 ms (done at %3 s)")
                           .arg(a->account)
                           .arg(a->ms, 0, 'f', 1)
                           .arg(double(a->at - m_goAt) / 1000, 0, 'f', 2);
        say("FIGURE slowest saves: " + slowest.join(", "));
        // Clashes the program ran again without a word; each deadlock cost a wait of the
        // server's deadlock_timeout (1 s) first.
        QFile log(cluster.dir + "/server.log");
        if (log.open(QIODevice::ReadOnly)) {
            log.seek(m_logStart); // this run's part of a kept cluster's log
            const QByteArray text = log.readAll();
            say(QString("INFO the server's log: %1 deadlocks detected, %2 serialization failures")
                    .arg(text.count("ERROR:  deadlock detected"))
                    .arg(text.count("could not serialize")));
        }
        say(m_failed == 0 ? "ALL CHECKS PASSED" : QString("%1 CHECK(S) FAILED").arg(m_failed));
        return m_failed == 0 ? 0 : 1;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants one for the counters; without it each says so on stderr.
        const QString runtime = QDir::tempPath() + "/runtime-" + QString::number(::geteuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption counterOpt("counter", "run as the counter NAME", "NAME");
    const QCommandLineOption watcherOpt("watcher", "run as another counter's list");
    const QCommandLineOption categoryOpt("category", "the counter's category", "CATEGORY");
    const QCommandLineOption dirOpt("dir", "the counter's program folder", "DIR");
    const QCommandLineOption serverOpt("server", "the counter's connection text", "CONNINFO");
    const QCommandLineOption countersOpt("counters", "counter processes (8)", "N", "8");
    const QCommandLineOption secondsOpt("seconds", "saving time (60)", "T", "60");
    const QCommandLineOption killsOpt("kills", "SIGKILLs (default T/8, at least 2)", "K", "-1");
    const QCommandLineOption noFaultsOpt("no-faults", "no kills, no server restart");
    const QCommandLineOption formOnlyOpt("form-only", "every counter saves 销售单 by the form");
    const QCommandLineOption pgdirOpt("pgdir", "cluster folder (kept)", "DIR");
    const QCommandLineOption pgbinOpt("pgbin", "PostgreSQL programs", "DIR", pgBin);
    const QCommandLineOption keepOpt("keep", "leave the --pgdir server running");
    const QCommandLineOption seedOpt("seed", "random seed", "S", "0");
    const QCommandLineOption pauseOpt("pause", "each counter's pause between saves (0)", "MS",
                                      "0");
    p.addOptions({counterOpt, watcherOpt, categoryOpt, dirOpt, serverOpt, countersOpt, secondsOpt, killsOpt,
                  noFaultsOpt, formOnlyOpt, pgdirOpt, pgbinOpt, keepOpt, seedOpt, pauseOpt});
    p.process(app);
    if (p.isSet(watcherOpt))
        return runWatcher(p.value(dirOpt), p.value(serverOpt));
    if (p.isSet(counterOpt))
        return runCounter(p.value(counterOpt), p.value(categoryOpt), p.value(dirOpt),
                          p.value(serverOpt), p.value(pauseOpt).toInt());
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    pgBin = p.value(pgbinOpt);
    Drill d;
    d.counters = std::max(1, p.value(countersOpt).toInt());
    d.seconds = std::max(3, p.value(secondsOpt).toInt());
    d.kills = p.value(killsOpt).toInt();
    d.faults = !p.isSet(noFaultsOpt);
    d.formOnly = p.isSet(formOnlyOpt);
    d.seed = p.value(seedOpt).toUInt();
    d.pauseMs = std::max(0, p.value(pauseOpt).toInt());
    return d.run(p.value(pgdirOpt), p.isSet(keepOpt));
}
