// Times what the clerk waits for on the master-data page at full size (20,000 customers,
// 200,000 archived receipts): "保存" of a customer (store, reopen of the customer grid shown,
// the entry page's customer lookup source read again), the delete check, storing tier prices.
// Not a test; prints the figures.
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/widgets/TDBGrid.h"
#include "entry/entry_lookup.h"
#include "master/widgets/TMasterPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

constexpr int kCustomers = 20000;
constexpr int kArchived = 200000;

// Holds raw samples in milliseconds. line() sorts a copy and prints the count, min, median
// (element size/2, so the upper middle of an even count) and max. For samples 4, 1, 3, 2 the
// median is 3. It needs at least one sample.
struct Figures {
    QList<double> ms;
    QString line(const QString &name) const
    {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return QStringLiteral("%1: n=%2 min %3 ms, median %4 ms, max %5 ms")
            .arg(name)
            .arg(s.size())
            .arg(s.first(), 0, 'f', 1)
            .arg(s.at(s.size() / 2), 0, 'f', 1)
            .arg(s.last(), 0, 'f', 1);
    }
};

// Calls run warmups + reps times and keeps only the runs after the warmups. With 3 and 20 that is
// 23 calls and 20 samples.
Figures measure(int warmups, int reps, const std::function<void()> &run)
{
    Figures f;
    for (int i = 0; i < warmups + reps; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        // Pending events are handled inside the timed span, so each figure includes the repaint
        // that the run causes.
        QCoreApplication::processEvents(); // the grid repaints
        if (i >= warmups)
            f.ms << t.nsecsElapsed() / 1e6;
    }
    return f;
}

// Prompts answered without showing anything; counts the messages.
class TQuietUi : public TUi {
public:
    // Counts calls to both message() and error(); the count is printed after the tier prices.
    int messages = 0;
    void message(const QString &) override { ++messages; }
    // Every confirmation is answered yes, so the handlers carry on past their prompts.
    bool question(const QString &) override { return true; }
    void error(const QString &) override { ++messages; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folder(const QString &, const QString &) override { return {}; }
    void openDocument(const QUrl &) override {}
    void printPreview(const QString &, const std::function<void(QPagedPaintDevice &)> &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    // Unless the caller picks a Qt platform, the offscreen one is used, so the page shows and
    // repaints without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TQuietUi ui;
    TUi::install(&ui);
    // The first argument sets the timed runs per figure (default 20). A non-number reads as 0, and
    // 0 leaves Figures::line with no sample to report.
    const int reps = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString programDir = dir.path();
    {
        // The set-up connection and its transaction live in this block, so they are closed before
        // TDemoDM opens the same file below.
        const QString path = db::databasePath(programDir);
        db::createDatabase(path, db::databasePassword(), db::initialOperatorPassword());
        db::Database db(path, db::databasePassword());
        db::Transaction tx(db);
        // The recursive CTE counts i from 1 to :n. Each i becomes one customer with a ten-digit
        // account number, a name made of 王 and one of 2000 consecutive characters starting at code
        // point 19968, and one of 900 dd values.
        db.exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < :n) "
                    "INSERT INTO hhb(hh,hm,hmpy,cmc,cmcpy,dd,addr,khyh,yhzh,qt,cbdh,cpxsh) "
                    "SELECT printf('%010d', i), '王' || char(19968 + i % 2000), 'w', "
                    "'乡村居民生活用电', 'xcjmshyd', i % 900, '东街' || i || '号', '农业银行', "
                    "'6228480000000000', '', 'A段', i FROM n"),
                {{QStringLiteral("n"), kCustomers}});
        // The receipt year is 2000 + i/12 % 30 and the month is i % 12 + 1. For example, i = 25
        // gives year 2002, month 02 and account 0000000025.
        db.exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < :n) "
                    "INSERT INTO P_ORDERDBAK(sjxh,lbmc,bhh,bhmc,nf,yf,rq,cost) "
                    "SELECT printf('%08d', i), '销售单', printf('%010d', i % 20000), '王', "
                    "printf('%04d', 2000 + i / 12 % 30), printf('%02d', i % 12 + 1), "
                    "'2020-01-01 00:00:00', 10 FROM n"),
                {{QStringLiteral("n"), kArchived}});
        // Both bulk inserts are stored by this one commit.
        tx.commit();
    }

    TDemoDM dm(programDir);
    dm.open();
    TMasterPage page;
    page.bind(dm);
    page.DBGrid1->setModel(dm.qsp);
    page.DBGrid4->setModel(dm.qzg);
    page.DBGrid2->setModel(dm.qxm);
    dm.qsp->open(QStringLiteral("select * from hhb  order by iid "));
    dm.qzg->open(QStringLiteral("select * from zgxxb  order by iid "));
    dm.qxm->open(QStringLiteral("select * from cmcb order by iid "));
    // The entry page's customer lookup holds every customer, as after start-up; a customer
    // change only marks it to be read again at its next drop-down, so a save here waits for
    // nothing of it.
    dm.ADOQuery2->open(entrylookup::customerSourceSql());
    // The page is sized and shown, and its first paint is done before any timing starts.
    page.resize(960, 680);
    page.show();
    QCoreApplication::processEvents();

    // The counter is shared by every measured lambda, so each run types a name, account or price
    // not used in the run before.
    int i = 0;
    const Figures update = measure(3, reps, [&] {
        page.Edit6->setText(QStringLiteral("张三%1").arg(++i)); // renamed: initials again
        // Account 0000010000 is one of the generated customers (i = 10000), so this save changes
        // an existing row.
        page.Edit7->setText(QStringLiteral("0000010000"));
        page.SpeedButton11Click();
    });
    out << update.line(QStringLiteral("customer 保存, existing account renamed")) << ", "
        << dm.qsp->rowCount() << " rows in the grid\n";
    const Figures add = measure(3, reps, [&] {
        page.Edit6->setText(QStringLiteral("新户"));
        // N plus the still-rising counter gives an account number not typed before in this
        // process.
        page.Edit7->setText(QStringLiteral("N%1").arg(++i));
        page.SpeedButton11Click();
    });
    out << add.line(QStringLiteral("customer 保存, new account")) << ", " << dm.qsp->rowCount()
        << " rows in the grid\n";
    // Reopening the customer query by itself shows how much of a save is the grid's reload.
    const Figures grid = measure(3, reps, [&] { dm.qsp->reopen(); });
    out << grid.line(QStringLiteral("customer grid reopen alone")) << "\n";
    db::Database &db = dm.db();
    // Account 0000012345 matches every i with i % 20000 = 12345, from 12345 to 192345: 10 archived
    // receipts.
    const Figures check = measure(3, reps, [&] {
        db.scalar(QStringLiteral("select count(*) from p_orderdbak where bhh= :h"),
                  {{QStringLiteral("h"), QStringLiteral("0000012345")}});
    });
    out << check.line(QStringLiteral("delete check (receipts of one account)")) << "\n";
    const Figures tiers = measure(3, reps, [&] {
        // The price cycles from 0.50 to 0.59 (i = 47 gives 0.57), so each run enters a changed
        // value.
        page.Edit63->setText(QString::number(0.5 + (++i % 10) / 100.0));
        page.BitBtn6Click();
    });
    // ui.messages counts every message box raised up to here, across all the figures.
    out << tiers.line(QStringLiteral("tier prices 保存 (message box faked)")) << ", " << ui.messages
        << " messages\n";
    return 0;
}
