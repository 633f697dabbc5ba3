// Receipt printing speed: staging one stored receipt and rendering it to PDF through the real
// print command, then staging 1,000 receipts and rendering them into one PDF.
//
//   bench_print [--templates DIR] [--out DIR] [--runs N]
//
// DIR defaults to the report folder beside the program; --out keeps the PDFs written.

#include "core/TGlobal.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "print/print_command.h"
#include "print/print_staging.h"
#include "print/report_renderer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Renders every preview into the next PDF file instead of showing it.
class PdfUi : public TUi {
public:
    // Set before each print; printPreview writes to this path, and the next run replaces the file.
    QString pdfPath;
    void message(const QString &text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    // Every question is answered no.
    bool question(const QString &) override { return false; }
    void error(const QString &text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folder(const QString &, const QString &) override { return {}; }
    void openDocument(const QUrl &) override {}
    void printPreview(const QString &,
                      const std::function<void(QPagedPaintDevice &)> &render) override
    {
        // The PDF file is finished when the writer goes out of scope at the end of this call.
        QPdfWriter pdf(pdfPath);
        render(pdf);
    }
};

// Runs one prepared statement, reset and rebound per row, inside a single transaction. Only sjxh,
// pxxh, bhmc, bhh and cpxsh vary; for example, i = 123 gives sjxh 00000123, bhh 0102000123 and
// cpxsh 0123.
void insertReceipts(db::Database &db, int count)
{
    db::Transaction t(db);
    db::Statement st(
        db, QStringLiteral(
                "insert into P_ORDERD(rq,sjxh,skr,cost,pxxh,lbmc,fkzt,cmc,nf,yf,bzsm1,bhmc,bhh,"
                "sccjd,bccjd,bl,cjdl,bdl,hbdl,dj,hjdl,tpr,scye,bcye,bcss,cbdh,cpxsh,dysj,addr,"
                "khyh,yhzh,qt,dw,dw1,cjdl1,dj1,je1,dw2,cjdl2,dj2,je2,dw3,cjdl3,dj3,je3) values("
                "'2024-05-20 00:00:00',:sjxh,'李丽',172.26,:pxxh,'销售单','已付款','禾启花园小区',"
                "'2024','05','2024年05月电费',:bhmc,:bhh,1250,1568,1,318,0,0,0.52,318,'王明',"
                "20.5,48.24,200,'03',:cpxsh,'2024-05-20 14:32:07',"
                "'禾启镇人民路88号3栋2单元401室','','','','kWh','kWh',318,0.52,165.36,'kWh',"
                "138,0.05,6.9,'kWh',0,0,0)"));
    for (int i = 1; i <= count; ++i) {
        st.reset();
        st.bind(QStringLiteral("sjxh"), QStringLiteral("%1").arg(i, 8, 10, QChar(u'0')));
        st.bind(QStringLiteral("pxxh"), i);
        st.bind(QStringLiteral("bhmc"), QStringLiteral("张国华%1").arg(i));
        st.bind(QStringLiteral("bhh"), QStringLiteral("0102%1").arg(i, 6, 10, QChar(u'0')));
        st.bind(QStringLiteral("cpxsh"), QStringLiteral("%1").arg(i, 4, 10, QChar(u'0')));
        st.exec();
    }
    t.commit();
}

// Takes the vector by value and returns the upper middle after sorting; it needs a non-empty
// vector.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Fonts are installed before any template is rendered.
    installReportFonts();

    QCommandLineParser cl;
    // By default the templates are read from ../bin/report, taken from the program's own folder.
    cl.addOption(
        {QStringLiteral("templates"), QStringLiteral("template folder"), QStringLiteral("dir"),
         QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/report"))});
    cl.addOption(
        {QStringLiteral("out"), QStringLiteral("keep the PDFs here"), QStringLiteral("dir")});
    cl.addOption({QStringLiteral("runs"), QStringLiteral("single-receipt runs"),
                  QStringLiteral("n"), QStringLiteral("20")});
    cl.process(app);

    QTemporaryDir programDir;
    // Both templates must be copied into report/ under the temporary program folder, where the
    // batch part loads them; if either is missing the program exits with 1.
    QDir(programDir.path()).mkpath(QStringLiteral("report"));
    for (const char *name : {"stpt.rmf", "st.rmf"}) {
        const QString file = QString::fromLatin1(name);
        if (!QFile::copy(QDir(cl.value(QStringLiteral("templates"))).filePath(file),
                         QDir(programDir.path()).filePath(QStringLiteral("report/") + file))) {
            std::fprintf(stderr, "template %s not found in %s\n", name,
                         qPrintable(cl.value(QStringLiteral("templates"))));
            return 1;
        }
    }
    // Without --out the PDFs are written into the temporary folder and go with it.
    const QString outDir =
        cl.isSet(QStringLiteral("out")) ? cl.value(QStringLiteral("out")) : programDir.path();
    db::createDatabase(db::databasePath(programDir.path()), db::databasePassword(),
                       db::initialOperatorPassword());
    TDemoDM dm(programDir.path());
    dm.open();
    TGlobal settings(QDir(programDir.path()).filePath(QStringLiteral("bench.ini")));
    PdfUi ui;
    TUi::install(&ui);

    // The 1,000 receipts get sjxh 00000001 to 00001000, so the single print of 00000123 always
    // finds a stored row.
    insertReceipts(dm.db(), 1000);
    std::printf("receipt printing benchmark (%s)\n", qPrintable(QSysInfo::prettyProductName()));

    for (const QString &mode : {QStringLiteral("Y"), QStringLiteral("N")}) {
        // strptdy selects the template: Y the table stpt.rmf, N the overlay st.rmf, as the printed
        // label names them.
        settings.strptdy = mode;
        // max keeps at least one run, so median() and front() always have a sample.
        const int runs = std::max(1, cl.value(QStringLiteral("runs")).toInt());
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            // Every run of one mode writes the same file, so the printed size is that of the last
            // run.
            ui.pdfPath = QDir(outDir).filePath(QStringLiteral("receipt_%1.pdf").arg(mode));
            QElapsedTimer timer;
            timer.start();
            // Staging and rendering go through the real print command, which reaches
            // PdfUi::printPreview.
            printReceipt(dm, settings, QStringLiteral("00000123"), QStringLiteral("kWh"));
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        // The first print of the process also loads the fonts.
        std::printf("one receipt, stage + render to PDF (%s): first %.1f ms, median %.1f ms, "
                    "min %.1f ms over %d runs, %lld bytes\n",
                    mode == QLatin1String("Y") ? "table stpt.rmf" : "overlay st.rmf", ms.front(),
                    median(ms), *std::min_element(ms.begin(), ms.end()), runs,
                    QFileInfo(ui.pdfPath).size());
    }

    for (const QString &file : {QStringLiteral("stpt.rmf"), QStringLiteral("st.rmf")}) {
        db::Database &db = dm.db();
        QElapsedTimer timer;
        timer.start();
        {
            // Staging is timed on its own: the table is cleared, then one writer adds every stored
            // receipt in iid order within a single transaction.
            db::Transaction t(db);
            clearStaging(db);
            TStagingWriter writer(db);
            db::Statement rows(db, QStringLiteral("select * from P_ORDERD order by iid"));
            while (rows.next())
                writer.add(sourceRow(rows), QStringLiteral("kWh"));
            t.commit();
        }
        const double stageMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        // Loading the template and reading the staged rows back are timed together as the second
        // figure.
        const TReportRenderer renderer(TReportTemplate::load(
            QDir(programDir.path()).filePath(QStringLiteral("report/") + file), stagingColumns()));
        const QList<TReportRow> staged = stagedRows(dm);
        const double readMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        const QString pdfPath = QDir(outDir).filePath(QStringLiteral("batch_%1.pdf").arg(file));
        int pages = 0;
        {
            // The writer's block closes before the file size is read, so the PDF is complete when
            // measured.
            QPdfWriter pdf(pdfPath);
            renderer.applyPageLayout(pdf);
            // The page count is taken from the renderer before rendering, for the same page layout
            // and row count.
            pages = renderer.pageCount(pdf, staged.size());
            renderer.render(pdf, staged);
        }
        const double renderMs = timer.nsecsElapsed() / 1e6;
        // The per-receipt figure is the render time divided by the staged rows; for example, 500
        // ms over 1,000 rows gives 0.50 ms.
        std::printf("%lld receipts (%s): stage %.0f ms, load template + read staging %.0f ms, "
                    "render %.0f ms (%d pages, %.2f ms per receipt), %lld bytes\n",
                    staged.size(), qPrintable(file), stageMs, readMs, renderMs, pages,
                    renderMs / double(staged.size()), QFileInfo(pdfPath).size());
    }
    // The PDF interface is removed before it goes out of scope with main's locals.
    TUi::install(nullptr);
    return 0;
}
