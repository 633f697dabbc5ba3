// History page speed, with the page and its grid attached as the clerk has them: the query
// with count and total over 200,000 and 1,000,000 archived receipts, the batch print of 1,000
// receipts to PDF, the export of 65,535 rows to .xls; and, where LibreOffice is installed, its
// conversion of the same rows from CSV to .xls for comparison.
//
//   bench_history [--sizes 200000,1000000] [--runs N] [--work DIR] [--templates DIR]
//   bench_history --floor FLOOR [--work DIR] [--runs N] [--rounds R] [--other-indexes SQL]
//
// --work keeps the generated databases there (reused when present); default: a temporary
// folder. The query uses the page's defaults as of 2026-12-13 (the last 20 days, the year).
// With --floor: "单据导出到历史表" in the main window, 10,000 current receipts into 200,000
// archived on the floor's office with the program's indexes (and, with --other-indexes, with
// those instead), beside the floor's archive of the same office, round by round (floor, then
// program; N repetitions each).

#include "bench_office.h"
#include "core/TGlobal.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/schema_sql.h"
#include "db/schema_upgrade.h"
#include "db/widgets/TDBGrid.h"
#include "history/grid_export.h"
#include "history/history_query.h"
#include "history/receipt_list_model.h"
#include "history/widgets/THistoryPage.h"
#include "history/widgets/grid_export_widget.h"
#include "print/batch_print.h"
#include "print/report_renderer.h"
#include "util/widgets/TProgressDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

class BenchUi : public TUi {
public:
    QString pdfPath;
    QString saveName;
    QString expected; // a message that is part of what is measured
    void message(const QString &text) override
    {
        if (text != expected)
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool question(const QString &) override { return true; }
    void error(const QString &text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    QString saveFileName(const QString &, const QString &, const QString &) override
    {
        return saveName;
    }
    QString folder(const QString &, const QString &) override { return {}; }
    void openDocument(const QUrl &) override {}
    void printPreview(const QString &,
                      const std::function<void(QPagedPaintDevice &)> &render) override
    {
        QPdfWriter pdf(pdfPath);
        render(pdf);
    }
};

// Takes the samples by value so sorting leaves the caller's vector alone, and returns the element
// at size/2. With an even count that is the upper middle value (4 samples give the third
// smallest). Every caller in this file passes at least three samples.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Archived receipts spread like an office's: 20,000 accounts, fee months 2020-01 to 2026-12,
// the receipt dated in its fee month.
void fillArchive(db::Database &db, int count)
{
    // Parts for generated account names. The customer number picks one character from each string
    // and appends a suffix (see fillArchive's loop).
    static const char *family = "张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗";
    static const char *given = "国华明丽伟芳军敏静强磊洋艳勇杰娟涛超秀英";
    const QString fam = QString::fromUtf8(family), giv = QString::fromUtf8(given);
    // Fixed seed: every generated database of a given size holds the same rows, so figures from
    // separate runs compare like with like.
    std::mt19937_64 rng(14);
    // All inserts go through one transaction and one prepared statement, so a million rows cost a
    // single commit.
    db::Transaction t(db);
    db::Statement st(
        db, QStringLiteral(
                "insert into P_ORDERDBAK(BILLID,rq,sjxh,skr,cost,pxxh,lbmc,fkzt,cmc,nf,yf,bzsm1,"
                "bhmc,bhh,sccjd,bccjd,bl,cjdl,bdl,hbdl,dj,hjdl,tpr,scye,bcye,bcss,cbdh,cpxsh,dysj,"
                "addr,khyh,yhzh,qt,dw,dw1,cjdl1,dj1,je1,dw2,cjdl2,dj2,je2,dw3,cjdl3,dj3,je3,iid) "
                "values(1,:rq,:sjxh,'李丽',:cost,:pxxh,'销售单','已付款','禾启花园小区',:nf,:yf,"
                ":bzsm1,:bhmc,:bhh,:sccjd,:bccjd,1,:cjdl,0,0,0.5283,0,'张三',12,:bcye,:bcss,'03',"
                "'125',:dysj,'禾启镇人民路88号3栋2单元401室','农业银行','6222000011112222','',"
                "'kWh','kWh',:cjdl1,0.5283,:je1,'kWh',:cjdl2,0.5783,:je2,'kWh',:cjdl3,0.8283,:je3,"
                ":iid)"));
    for (int i = 0; i < count; ++i) {
        // Accounts are drawn at random among 20,000, about 10 receipts each for 200,000 rows. Name
        // and number derive from this value. For example, customer 8421 takes family index 1 and
        // given index 421 % 20 = 1, gets the suffix 8421 / 400 = 21, and has account number
        // 01008421.
        const int customer = int(rng() % 20000);
        // Spreads the rows over 84 fee months in insertion order. With 200,000 rows, i = 100,000
        // gives month 42, which the next line turns into year 2023, month 7. The 64-bit product
        // keeps i*84 inside range for sizes beyond about 25 million.
        const int month = int(qint64(i) * 84 / count); // archived in order of fee month
        const int year = 2020 + month / 12, mon = month % 12 + 1;
        // Days 1 to 28 only, so every month, February included, gets a real date.
        const int day = 1 + int(rng() % 28);
        const QString nf = QString::number(year);
        const QString yf = QStringLiteral("%1").arg(mon, 2, 10, QChar(u'0'));
        const QString date = QStringLiteral("%1-%2-%3").arg(nf, yf).arg(day, 2, 10, QChar(u'0'));
        const double cjdl = double(30 + rng() % 570);
        // Splits consumption (30 to 599) into tiers of 200. For example, 410 gives c1 = 200, c2 =
        // 200, c3 = 10; below 200 the upper two are 0.
        const double c1 = std::min(cjdl, 200.0), c2 = std::clamp(cjdl - 200, 0.0, 200.0),
                     c3 = std::max(cjdl - 400, 0.0);
        // Each tier's amount is its quantity times the tier price stored in dj1, dj2 or dj3,
        // rounded to cents. For example, c3 = 10 gives 828.3, rounded to 828, so 8.28. cost and
        // bcss both get the sum of the three.
        const double j1 = std::round(c1 * 52.83) / 100, j2 = std::round(c2 * 57.83) / 100,
                     j3 = std::round(c3 * 82.83) / 100;
        // The current reading is the previous one plus consumption, so bccjd - sccjd always equals
        // cjdl.
        const double sc = double(rng() % 90000);
        st.reset();
        // Serial numbers are i+1 padded to eight digits (row 0 gets 00000001), and pxxh cycles
        // through 1 to 10,000. iid is i+1, so the later filters iid<=1000 and iid<=65535 pick the
        // first generated rows.
        st.bind(QStringLiteral("rq"), date + QStringLiteral(" 00:00:00"))
            .bind(QStringLiteral("sjxh"), QStringLiteral("%1").arg(i + 1, 8, 10, QChar(u'0')))
            .bind(QStringLiteral("cost"), j1 + j2 + j3)
            .bind(QStringLiteral("pxxh"), 1 + i % 10000)
            .bind(QStringLiteral("nf"), nf)
            .bind(QStringLiteral("yf"), yf)
            .bind(QStringLiteral("bzsm1"),
                  nf + QStringLiteral("年") + yf + QStringLiteral("月电费"))
            .bind(QStringLiteral("bhmc"), QString(fam.at(customer % 20)) +
                                              giv.at((customer / 20) % 20) +
                                              QString::number(customer / 400))
            .bind(QStringLiteral("bhh"), QStringLiteral("01%1").arg(customer, 6, 10, QChar(u'0')))
            .bind(QStringLiteral("sccjd"), sc)
            .bind(QStringLiteral("bccjd"), sc + cjdl)
            .bind(QStringLiteral("cjdl"), cjdl)
            .bind(QStringLiteral("bcye"), 12.0)
            .bind(QStringLiteral("bcss"), j1 + j2 + j3)
            .bind(QStringLiteral("dysj"), date + QStringLiteral(" 10:15:00"))
            .bind(QStringLiteral("cjdl1"), c1)
            .bind(QStringLiteral("je1"), j1)
            .bind(QStringLiteral("cjdl2"), c2)
            .bind(QStringLiteral("je2"), j2)
            .bind(QStringLiteral("cjdl3"), c3)
            .bind(QStringLiteral("je3"), j3)
            .bind(QStringLiteral("iid"), i + 1);
        st.exec();
    }
    t.commit();
}

// Creates and fills a database only when its file is missing. An existing one, for example from an
// earlier --work run, is reused as it stands, without checking its row count. Returns the
// hist<size> folder.
QString ensureDatabase(const QString &dir, int size)
{
    const QString folder = QDir(dir).filePath(QStringLiteral("hist%1").arg(size));
    QDir().mkpath(folder);
    const QString path = db::databasePath(folder);
    if (!QFile::exists(path)) {
        QElapsedTimer t;
        t.start();
        // The printed time covers both creating the empty database and filling it.
        db::createDatabase(path, db::databasePassword(), db::initialOperatorPassword());
        db::Database d(path, db::databasePassword());
        fillArchive(d, size);
        std::printf("  generated %d archived receipts in %.1f s\n", size, t.elapsed() / 1000.0);
    }
    return folder;
}

// The floor's office as the program keeps it: the history table's indexes are the given
// ones (by default the program's, from its schema) instead of the floor's.
QString programArchiveOffice(const QString &office, const QString &file, QString indexes)
{
    // With no indexes given, collects every CREATE INDEX line of the program's schema that targets
    // P_ORDERDBAK. This only finds statements written on a single line of the schema text.
    if (indexes.isEmpty()) {
        for (const QString &line : QString::fromUtf8(db::kSchemaSql).split(u'\n')) {
            if (line.startsWith(QLatin1String("CREATE INDEX")) &&
                line.contains(QLatin1String(" ON P_ORDERDBAK(")))
                indexes += line + u'\n';
        }
    }
    // QFile::copy does not overwrite, so the previous copy is removed first.
    QFile::remove(file);
    QFile::copy(office, file);
    db::Database d(file, db::databasePassword());
    QStringList drop;
    {
        // Index names are gathered in this inner scope, so the statement is finished before any
        // index is dropped. Indexes with null sql are the ones SQLite makes for constraints; they
        // cannot be dropped and stay.
        db::Statement st(d, QStringLiteral("select name from sqlite_master where type='index' "
                                           "and tbl_name='P_ORDERDBAK' and sql is not null"));
        while (st.next())
            drop << st.text(QStringLiteral("name"));
    }
    for (const QString &name : drop)
        d.execScript(QStringLiteral("DROP INDEX ") + name);
    // The chosen indexes replace the dropped ones, and ix_orderd_pxxh is added to the current
    // receipts if absent.
    d.execScript(indexes);
    d.execScript(
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_orderd_pxxh ON P_ORDERD(pxxh, iid)"));
    // The history's indexes stand as version 3 lays them down; the steps since add the rest
    // (the history's sums), as the program's login would.
    d.execScript(QStringLiteral("PRAGMA user_version = 3"));
    db::upgradeSchema(d);
    // Stores the program's hash of "1" as operator 001's password in the copied office.
    d.exec(QStringLiteral("update zgxxb set mm= :mm where py='001'"),
           {{QStringLiteral("mm"), db::hashPassword(QStringLiteral("1"))}});
    return file;
}

// Lists the SQL of each index on P_ORDERDBAK, one per indented line, for the printout.
QString historyIndexes(const QString &file)
{
    db::Database d(file, db::databasePassword());
    db::Statement st(d, QStringLiteral("select sql from sqlite_master where type='index' and "
                                       "tbl_name='P_ORDERDBAK'"));
    QString out;
    while (st.next())
        out += QStringLiteral("\n    ") + st.text(QStringLiteral("sql"));
    return out;
}

// "单据导出到历史表" as the clerk waits for it, the median of reps after one warm-up: the move,
// the list read again and repainted.
double programArchive(const QString &base, const QString &dir, int reps)
{
    bench::Figure program;
    for (int r = 0; r < reps + 1; ++r) {
        // Each pass starts from a fresh copy of base, so every timed archive moves the same 10,000
        // receipts into the same history.
        const QString folder = QDir(dir).filePath(QStringLiteral("archive-program"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile::copy(base, db::databasePath(folder));
        bench::Window w(folder);
        QElapsedTimer t;
        t.start();
        // The timed span is the button's action plus settle(), which lets the list reload and
        // repaint.
        w.list->SpeedButton20Click();
        bench::settle();
        if (r > 0)
            program.add(t.nsecsElapsed());
        // A non-empty list means the archive did not complete, which aborts the whole comparison
        // rather than recording a meaningless figure.
        if (w.list->model()->rowCount() != 0)
            throw std::runtime_error("the archive left receipts in the list");
    }
    return program.median();
}

// Round by round: the floor's archive, then the program's with its own indexes and, when
// given, with other history indexes (an earlier version's) on the same office.
void archiveBesideFloor(BenchUi &ui, const QString &floor, const QString &dir, int reps, int rounds,
                        const QString &otherIndexes)
{
    // The floor generates the office with 10,000 current receipts. Both program variants are
    // copies of that file, so all archives work on the same data.
    const QString office = bench::floorOffice(floor, dir, 10000);
    const QString own =
        programArchiveOffice(office, QDir(dir).filePath(QStringLiteral("archive-own.db")), {});
    // The second copy exists only when --other-indexes is given; otherwise other stays empty and
    // every step for it is skipped.
    const QString other =
        otherIndexes.isEmpty()
            ? QString()
            : programArchiveOffice(office, QDir(dir).filePath(QStringLiteral("archive-other.db")),
                                   otherIndexes);
    std::printf("archive of 10,000 current receipts into 200,000 archived\n  the program's "
                "history indexes:%s\n",
                qPrintable(historyIndexes(own)));
    if (!other.isEmpty())
        std::printf("  other history indexes:%s\n", qPrintable(historyIndexes(other)));
    bench::Comparison withOwn{QStringLiteral("单据导出到历史表, the program's indexes")};
    bench::Comparison withOther{QStringLiteral("单据导出到历史表, the other indexes")};
    bench::Figure gauge;
    // Silences only the archive's success message, and only for the rounds; it is cleared right
    // after them.
    ui.expected = QStringLiteral("单据导出到历史表成功！");
    // Each round runs the floor first, then each program variant. Each Comparison pairs the
    // program's median with the floor's archive total of that round.
    for (int round = 0; round < rounds; ++round) {
        const QMap<QString, double> fl =
            bench::runFloor(floor, office, QStringLiteral("open,archive"), reps);
        const double floorArchive = fl.value(QStringLiteral("5 archive TOTAL (10,000 rows)"));
        // The floor's open time is collected as a gauge of machine speed and printed beside the
        // results.
        gauge.addUs(fl.value(QStringLiteral("6 open+key+first statement")));
        withOwn.round(programArchive(own, dir, reps), floorArchive);
        if (!other.isEmpty())
            withOther.round(programArchive(other, dir, reps), floorArchive);
    }
    ui.expected.clear();
    withOwn.print();
    if (!other.isEmpty())
        withOther.print();
    bench::out() << "speed gauge: the floor's open (key derivation) " << gauge.median() / 1000.0
                 << " ms" << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller set one, so windows are built and painted
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installReportFonts();

    QCommandLineParser cl;
    cl.addOption({QStringLiteral("sizes"), QStringLiteral("archive sizes"), QStringLiteral("list"),
                  QStringLiteral("200000,1000000")});
    cl.addOption({QStringLiteral("runs"), QStringLiteral("query runs"), QStringLiteral("n"),
                  QStringLiteral("30")});
    cl.addOption(
        {QStringLiteral("work"), QStringLiteral("keep databases here"), QStringLiteral("dir")});
    cl.addOption({QStringLiteral("floor"), QStringLiteral("the floor program: archive beside it"),
                  QStringLiteral("file")});
    cl.addOption({QStringLiteral("rounds"), QStringLiteral("archive rounds"), QStringLiteral("n"),
                  QStringLiteral("3")});
    cl.addOption({QStringLiteral("other-indexes"),
                  QStringLiteral("history indexes to archive with besides the program's"),
                  QStringLiteral("sql")});
    cl.addOption(
        {QStringLiteral("templates"), QStringLiteral("template folder"), QStringLiteral("dir"),
         QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/report"))});
    cl.process(app);
    // The temporary folder is removed when main returns, so without --work the databases are
    // generated again on every run.
    QTemporaryDir temp;
    const QString work =
        cl.isSet(QStringLiteral("work")) ? cl.value(QStringLiteral("work")) : temp.path();
    // At least three query runs whatever --runs says; an unparsable value reads as 0 and becomes
    // 3.
    const int runs = std::max(3, cl.value(QStringLiteral("runs")).toInt());
    BenchUi ui;
    TUi::install(&ui);
    std::printf("history benchmark (%s)\n", qPrintable(QSysInfo::prettyProductName()));
    if (cl.isSet(QStringLiteral("floor"))) {
        try {
            // Archive mode defaults to 5 repetitions instead of the query default of 30. A given
            // --runs still applies with its floor of 3, and rounds are at least 1.
            archiveBesideFloor(ui, QFileInfo(cl.value(QStringLiteral("floor"))).absoluteFilePath(),
                               work, cl.isSet(QStringLiteral("runs")) ? runs : 5,
                               std::max(1, cl.value(QStringLiteral("rounds")).toInt()),
                               cl.value(QStringLiteral("other-indexes")));
        } catch (const std::exception &e) {
            std::printf("failed: %s\n", e.what());
            return 2;
        }
        return 0;
    }

    QString lastFolder;
    // Each size gets its own folder. After the loop, lastFolder holds the last size's folder,
    // which the print and export steps use.
    for (const QString &s : cl.value(QStringLiteral("sizes")).split(u',')) {
        const int size = s.toInt();
        const QString folder = ensureDatabase(work, size);
        lastFolder = folder;
        TDemoDM dm(folder);
        dm.open();
        TGlobal settings(QDir(folder).filePath(QStringLiteral("bench.ini")));
        THistoryPage page;
        page.bind(settings, dm, [] { return QStringLiteral("kWh"); });
        page.resize(960, 600);
        page.show();
        // Each case sets the name prefix, the date range, the fee year and the fee month; empty
        // strings clear a field.
        struct Case {
            const char *name;
            const char *bhmc, *rq0, *rq1, *nf, *yf;
        };
        const Case cases[] = {
            {"page defaults (20 days, year)", "", "2026-11-24", "2026-12-13", "2026", ""},
            {"name prefix 张国 + year", "张国", "", "", "2026", ""},
            {"one month of one year", "", "", "", "2025", "06"},
        };
        for (const Case &c : cases) {
            page.Edit15->setText(QString::fromUtf8(c.bhmc));
            page.Edit17->setText(QString::fromLatin1(c.rq0));
            page.Edit18->setText(QString::fromLatin1(c.rq1));
            page.Edit23->setText(QString::fromLatin1(c.nf));
            page.cbbyf->setEditText(QString::fromLatin1(c.yf));
            std::vector<double> ms;
            // The first two runs warm up and are not kept, so ms holds exactly runs samples.
            for (int r = 0; r < runs + 2; ++r) {
                QElapsedTimer t;
                t.start();
                page.SpeedButton21Click();
                if (r >= 2) // two warm-ups
                    ms.push_back(t.nsecsElapsed() / 1e6);
            }
            // Also prints the data module's row count and the status sections 1 and 3 (count and
            // total), so each figure can be checked against what the query found.
            std::printf("  %7d archived | query+count+total, %-30s: median %7.1f ms, min %7.1f "
                        "ms (%d rows, count %s, total %s)\n",
                        size, c.name, median(ms), *std::min_element(ms.begin(), ms.end()),
                        dm.qlshz->rowCount(), qPrintable(page.statusText(1)),
                        qPrintable(page.statusText(3)));
        }
    }

    // Batch print and export on the last database.
    TDemoDM dm(lastFolder);
    dm.open();
    QDir(lastFolder).mkpath(QStringLiteral("report"));
    // Copies the two templates into the database's report folder, removing earlier copies first
    // because QFile::copy does not overwrite.
    for (const char *name : {"stpt.rmf", "st.rmf"}) {
        const QString file = QString::fromLatin1(name);
        QFile::remove(QDir(lastFolder).filePath(QStringLiteral("report/") + file));
        QFile::copy(QDir(cl.value(QStringLiteral("templates"))).filePath(file),
                    QDir(lastFolder).filePath(QStringLiteral("report/") + file));
    }
    TGlobal settings(QDir(lastFolder).filePath(QStringLiteral("bench.ini")));
    THistoryPage page;
    page.bind(settings, dm, [] { return QStringLiteral("kWh"); });
    page.resize(960, 600);
    page.show();
    // Setting HQ_SKIP_BATCH to any value skips both print modes; otherwise it prints with strptdy
    // Y, then N.
    for (const QString &mode : qEnvironmentVariableIsSet("HQ_SKIP_BATCH")
                                   ? QStringList{}
                                   : QStringList{QStringLiteral("Y"), QStringLiteral("N")}) {
        settings.strptdy = mode;
        // The batch prints whatever qlshz holds; reopening it for each mode gives both modes the
        // same 1,000 receipts.
        dm.qlshz->open(QStringLiteral("select * from P_ORDERDBAK where iid<=1000 order by "
                                      "nf,yf,bhmc "));
        std::vector<double> ms;
        // Five timed runs, with no warm-up. Each run builds its own progress dialog and writes to
        // the mode's PDF through BenchUi::printPreview.
        for (int r = 0; r < 5; ++r) {
            ui.pdfPath = QDir(work).filePath(QStringLiteral("batch_%1.pdf").arg(mode));
            QElapsedTimer t;
            t.start();
            TProgressDialog progress(&page);
            batchPrint(dm, settings, QStringLiteral("kWh"), &progress);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("  batch print of 1,000 receipts to PDF (%s): median %.0f ms, min %.0f ms\n",
                    mode == QLatin1String("Y") ? "table print" : "overlay print", median(ms),
                    *std::min_element(ms.begin(), ms.end()));
    }

    // iid<=65535 yields that many rows only if the last database has at least 65,535 receipts, as
    // the default 1,000,000 does.
    dm.qlshz->open(
        QStringLiteral("select * from P_ORDERDBAK where iid<=65535 order by nf,yf,bhmc "));
    std::vector<double> ms;
    const QString xls = QDir(work).filePath(QStringLiteral("export.xls"));
    for (int r = 0; r < 5; ++r) {
        // Removed before each run, so the size printed afterwards is that of the last run's file.
        QFile::remove(xls);
        ui.saveName = xls;
        QElapsedTimer t;
        t.start();
        TProgressDialog progress(&page);
        ExportGridToExcel(page.DBGrid5, &progress);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    const double ours = median(ms);
    std::printf("  export of 65,535 rows x 27 columns to .xls: median %.0f ms, min %.0f ms (%lld "
                "bytes)\n",
                ours, *std::min_element(ms.begin(), ms.end()), QFileInfo(xls).size());

    // The same rows as CSV, converted by LibreOffice.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Without soffice on the PATH, the benchmark ends here and still returns success.
    if (soffice.isEmpty()) {
        std::printf("  LibreOffice not installed: no comparison\n");
        return 0;
    }
    const QString csvPath = QDir(work).filePath(QStringLiteral("export.csv"));
    {
        QFile f(csvPath);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        const QAbstractItemModel *m = page.DBGrid5->model();
        // Row -1 writes the grid model's headings. Every cell is quoted with inner quotes doubled,
        // so a"b becomes "a""b".
        for (int r = -1; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) {
                QString v = r < 0 ? m->headerData(c, Qt::Horizontal).toString()
                                  : m->index(r, c).data().toString();
                cells << u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
            }
            out << cells.join(u',') << '\n';
        }
    }
    const QString loOut = QDir(work).filePath(QStringLiteral("lo"));
    QDir().mkpath(loOut);
    std::vector<double> lo;
    // Three runs, each waiting up to 600,000 ms. The timing includes starting the office process.
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1"),
                          QStringLiteral("--convert-to"), QStringLiteral("xls"),
                          QStringLiteral("--outdir"), loOut, csvPath});
        p.waitForFinished(600000);
        lo.push_back(t.nsecsElapsed() / 1e6);
    }
    // The ratio is LibreOffice's median over ours; 2.0 would mean ours took half the time.
    std::printf("  LibreOffice CSV -> .xls of the same rows: median %.0f ms, min %.0f ms; ours is "
                "%.1fx faster\n",
                median(lo), *std::min_element(lo.begin(), lo.end()), median(lo) / ours);
    return 0;
}
