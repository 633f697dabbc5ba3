// Report page speed: 收款日报 and 月度汇总 over 1,000,000 archived and 10,000 current receipts
// (the floor's generated office), from the click on "统计" to both tables filled and both
// charts drawn (the page grabbed into an image), beside the floor's figures of the same file
// measured in the same run (its open = key derivation is the speed gauge, its history query
// the nearest work of its own).
//
//   bench_stats --floor FLOOR [--dir FOLDER] [--reps N] [--rounds R]
//
// --dir keeps the generated office (floor-1m.db) and the program's upgraded copy of it
// (stats-office/, its one-time upgrade timed when it is made) between runs. Conditions: the page's
// defaults on the office's last day (2026-12-14: the days of that month, the months of that year),
// and no bounds at all (every receipt in both reports).

#include "bench_office.h"
#include "stats/report_query.h"
#include "stats/stats_model.h"
#include "stats/widgets/TStatsPage.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

struct Case {
    const char *name;
    const char *rq0, *rq1, *month0, *month1;
};

double clickMs(TStatsPage &page)
{
    QElapsedTimer t;
    t.start();
    page.btnQuery->click();
    // Both charts drawn: the page, with the shown tab, and the other tab's chart.
    const QImage shown = page.grab().toImage();
    page.tabReports->setCurrentIndex(1 - page.tabReports->currentIndex());
    const QImage other = page.grab().toImage();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (shown.isNull() || other.isNull())
        throw std::runtime_error("nothing drawn");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Options opt(app.arguments());
    using bench::out;
    bench::TSilentUi ui;
    TUi::install(&ui);

    const QString office = QDir(opt.dir).filePath("floor-1m.db");
    if (!QFile::exists(office)) {
        out() << "generating the floor's office with 1,000,000 archived receipts ..." << Qt::endl;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(opt.floor, {"gen", office, "1000000"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            throw std::runtime_error("floor gen failed");
    }
    // The program's folder: the upgrade sums the history once (timed: an office does it once,
    // at its first login with this version).
    const QString folder = QDir(opt.dir).filePath("stats-office");
    if (QFileInfo(QDir(folder).filePath(".upgraded")).exists()) {
        out() << "the program's copy of the office from an earlier run" << Qt::endl;
    } else {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile::copy(office, db::databasePath(folder));
        db::Database d(db::databasePath(folder), db::databasePassword());
        QElapsedTimer t;
        t.start();
        db::upgradeSchema(d);
        out() << "one-time upgrade (indexes and the history's sums): "
              << QString::number(double(t.nsecsElapsed()) / 1e6, 'f', 0) << " ms, "
              << d.scalar("select count(*) from tjrb").toLongLong() << " daily and "
              << d.scalar("select count(*) from tjyb").toLongLong() << " monthly sum rows for "
              << d.scalar("select count(*) from P_ORDERDBAK").toLongLong() << " archived"
              << Qt::endl;
        QFile(QDir(folder).filePath(".upgraded")).open(QIODevice::WriteOnly);
    }

    const Case cases[] = {
        {"both reports, page defaults (days of 2026-12, months of 2026)", "2026-12-01",
         "2026-12-14", "2026-01", "2026-12"},
        {"both reports, no bounds (every receipt)", "", "", "", ""},
    };
    std::vector<bench::Comparison> figures, queries;
    for (const Case &c : cases) {
        figures.emplace_back(QString::fromUtf8(c.name));
        queries.emplace_back(QStringLiteral("  of which the queries"));
    }
    bench::Figure gauge, firstClick;
    for (int round = 0; round < opt.rounds; ++round) {
        const QMap<QString, double> fl =
            bench::runFloor(opt.floor, office, "open,history", opt.reps);
        const double floorOpen = fl.value("6 open+key+first statement");
        const double floorHistory = fl.value("4 history query TOTAL (rows+sum+count)");
        gauge.addUs(floorOpen);
        TDemoDM dm(folder);
        dm.open();
        TStatsPage page;
        page.bind(dm);
        page.resize(1100, 640);
        page.show();
        bench::settle();
        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case &c = cases[k];
            page.edRq0->setText(QString::fromUtf8(c.rq0));
            page.edRq1->setText(QString::fromUtf8(c.rq1));
            page.edMonth0->setText(QString::fromUtf8(c.month0));
            page.edMonth1->setText(QString::fromUtf8(c.month1));
            bench::Figure f;
            for (int i = 0; i < opt.reps; ++i) {
                const double ms = clickMs(page);
                if (k == 0 && i == 0)
                    firstClick.addUs(ms * 1000);
                f.addUs(ms * 1000);
            }
            figures[k].round(f.median(), floorHistory);
            // Of which the two reports' queries alone (the rest: tables and charts).
            bench::Figure q;
            for (int i = 0; i < opt.reps; ++i) {
                QElapsedTimer t;
                t.start();
                const TStatsConditions cond = page.conditions();
                dailyReport(dm.db(), cond);
                monthlyReport(dm.db(), cond);
                q.add(t.nsecsElapsed());
            }
            queries[k].round(q.median(), floorHistory);
            if (round == 0)
                out() << "  " << c.name << ": " << page.model(TStatsKind::Daily)->rowCount() - 1
                      << " daily lines, " << page.model(TStatsKind::Monthly)->rowCount() - 1
                      << " monthly lines, "
                      << page.model(TStatsKind::Daily)->result().archivedCount +
                             page.model(TStatsKind::Daily)->result().currentCount
                      << " receipts in the daily report" << Qt::endl;
        }
    }
    out() << "\nfigure (program median; floor: its history query on the same file)" << Qt::endl;
    for (size_t k = 0; k < figures.size(); ++k) {
        figures[k].print();
        queries[k].print();
    }
    out() << "first click after opening (cold page cache)        "
          << QString::number(firstClick.median() / 1000.0, 'f', 2) << " ms" << Qt::endl;
    out() << "speed gauge: the floor's open (key derivation) " << gauge.median() / 1000.0
          << " ms (26-43 ms on this machine)" << Qt::endl;
    TUi::install(nullptr);
    return 0;
}
