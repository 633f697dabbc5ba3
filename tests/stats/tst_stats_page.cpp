// The page 统计报表 over typed receipts: the tables and charts show what the stored rows sum
// to, the printed PDF holds the same figures, the exported workbooks hold the sums as numbers,
// and a bad date is said and gets the focus.
#include "print/report_renderer.h"
#include "stats/stats_fixture.h"
#include "stats/stats_model.h"
#include "stats/widgets/TChartView.h"
#include "stats/widgets/TStatsPage.h"
#include "support/fake_ui.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace fixture;

namespace {

// Every cell of the first sheet of a workbook as [kind, value]: "n" for a number cell, "s" for
// text (and blanks), through xlrd (.xls) or the zip container's XML (.xlsx). No "//" in the
// script: moc would take it for a comment.
QJsonArray readCells(const QString &path, QString *error)
{
    // Numeric cells of an .xlsx come out as "n", shared and inline strings as "s", and cells
    // without a value as empty "s". An index into sharedStrings.xml is resolved to its text.
    static const char *script = R"PY(
import json, re, sys, zipfile
path = sys.argv[1]
rows = []
if path.endswith(".xls"):
    import xlrd
    sh = xlrd.open_workbook(path).sheet_by_index(0)
    for r in range(sh.nrows):
        rows.append([["n", sh.cell(r, c).value] if sh.cell(r, c).ctype == xlrd.XL_CELL_NUMBER
                     else ["s", str(sh.cell(r, c).value)] for c in range(sh.ncols)])
else:
    import xml.etree.ElementTree as ET
    m = "{http:" + "/" + "/schemas.openxmlformats.org/spreadsheetml/2006/main}"
    z = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        shared = ["".join(t.text or "" for t in si.iter(m + "t"))
                  for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall(m + "si")]
    for row in ET.fromstring(z.read("xl/worksheets/sheet1.xml")).iter(m + "row"):
        cells = []
        for c in row.findall(m + "c"):
            v = c.find(m + "v")
            if c.get("t") == "s":
                cells.append(["s", shared[int(v.text)]])
            elif c.get("t") == "inlineStr":
                cells.append(["s", "".join(t.text or "" for t in c.iter(m + "t"))])
            elif v is None:
                cells.append(["s", ""])
            else:
                cells.append(["n", float(v.text)])
        rows.append(cells)
json.dump(rows, sys.stdout)
)PY";
    QProcess p;
    // The script and the path are passed as arguments, so the path needs no quoting.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(60000);
    // A failure returns an empty array, and the Python error text goes back to the caller, which
    // checks it first.
    if (p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    // The standard output is one JSON array of rows, each row an array of [kind, value] pairs.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The bounds typed into the page cover 2024-03-04 to 2024-03-06 and fee months 2024-02 to 2024-03,
// which is every typed receipt, so each test sees all seven.
struct Page {
    FakeUi ui;
    Office office;
    TStatsPage page;
    explicit Page(const TestProgramDir &from) : office(from)
    {
        typeStatsOffice(office);
        page.bind(office.dm);
        page.resize(1100, 640);
        page.show();
        page.edRq0->setText(QStringLiteral("2024-03-04"));
        page.edRq1->setText(QStringLiteral("2024-03-06"));
        page.edMonth0->setText(QStringLiteral("2024-02"));
        page.edMonth1->setText(QStringLiteral("2024-03"));
    }
};

} // namespace

class TestStatsPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    void tablesAndChartsShowTheSums();
    void printedPdfHoldsTheFigures_data();
    void printedPdfHoldsTheFigures();
    void exportWritesNumbers_data();
    void exportWritesNumbers();
    void badDateIsSaidAndFocused();

private:
    EngineTemplates m_template; // a fresh database of each engine, copied for each test
};

void TestStatsPage::initTestCase()
{
    // This runs once, before any page is grabbed or printed.
    installReportFonts();
}

void TestStatsPage::tablesAndChartsShowTheSums()
{
    HQ_ENGINE_INIT();
    Page t(*m_template);
    t.page.btnQuery->click();
    QVERIFY2(t.ui.all().isEmpty(), qPrintable(t.ui.all().join(u'\n')));
    // The expected sums use the conditions as the page read them from its fields.
    const TStatsConditions c = t.page.conditions();
    db::Database &db = t.office.dm.db();
    const auto daily = storedSums(db, TStatsKind::Daily, c);
    const auto monthly = storedSums(db, TStatsKind::Monthly, c);
    TStatsModel *m = t.page.model(TStatsKind::Daily);
    // The daily groups are 03-04 张三/赵填, 03-05 王收款/李四, 03-05 张三/李四 and 03-06 王收款/赵填: four lines
    // plus 合计.
    QCOMPARE(m->rowCount(), int(daily.size()) + 1); // and the total line
    QCOMPARE(m->index(m->rowCount() - 1, 0).data().toString(), QStringLiteral("合计"));
    QCOMPARE(t.page.model(TStatsKind::Monthly)->rowCount(), int(monthly.size()) + 1);
    // The line has a point per day, the bars one per fee month, stacked by tier.
    QSet<QString> days, months;
    for (auto it = daily.cbegin(); it != daily.cend(); ++it)
        days << it.key().at(0);
    for (auto it = monthly.cbegin(); it != monthly.cend(); ++it)
        months << it.key().at(0) + it.key().at(1);
    QCOMPARE(t.page.chartDaily->pointCount(), int(days.size()));
    QCOMPARE(t.page.chartMonthly->pointCount(), int(months.size()));
    QCOMPARE(t.page.chartMonthly->seriesNames(),
             (QStringList{QStringLiteral("第一档"), QStringLiteral("第二档"),
                          QStringLiteral("第三档")}));
    t.page.rbAmount->setChecked(true);
    QCOMPARE(t.page.chartMonthly->pointCount(), int(months.size()));
    // B01, B02 and B03 all fall inside the typed bounds.
    QVERIFY(t.page.lblIncluded->text().contains(QStringLiteral("当前单据 3 张")));
    for (int tab : {0, 1}) {
        t.page.tabReports->setCurrentIndex(tab);
        const QImage shot = t.page.grab().toImage();
        QVERIFY(!shot.isNull());
        if (!qEnvironmentVariableIsEmpty("HQ_SCREENSHOT")) // to look at
            shot.save(qEnvironmentVariable("HQ_SCREENSHOT") + QStringLiteral(".%1.png").arg(tab));
    }
}

void TestStatsPage::printedPdfHoldsTheFigures_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("收款日报") << 0;
    QTest::newRow("月度汇总") << 1;
}

void TestStatsPage::printedPdfHoldsTheFigures()
{
    HQ_ENGINE_INIT();
    QFETCH(int, tab);
    Page t(*m_template);
    // The print loads tjbb.rmf from the office's report folder, so the copy from the source tree
    // must be in place before the print button is clicked.
    QDir(t.office.dir.path()).mkpath(QStringLiteral("report"));
    QVERIFY(QFile::copy(qEnvironmentVariable("HQ_SOURCE_DIR") + QStringLiteral("/report/tjbb.rmf"),
                        t.office.dir.path() + QStringLiteral("/report/tjbb.rmf")));
    t.page.btnQuery->click();
    t.page.tabReports->setCurrentIndex(tab);
    // The fake UI writes the print preview to this path, which pdftotext then reads.
    t.ui.previewPdf = t.office.dir.dir.filePath(QStringLiteral("report.pdf"));
    t.page.btnPrint->click();
    QVERIFY2(t.ui.all().isEmpty(), qPrintable(t.ui.all().join(u'\n')));
    QProcess p;
    // With -layout, each table line stays on one text line, so its cells appear in column order
    // separated by spaces.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), t.ui.previewPdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    if (!qEnvironmentVariableIsEmpty("HQ_SCREENSHOT")) // to look at
        QFile::copy(t.ui.previewPdf,
                    qEnvironmentVariable("HQ_SCREENSHOT") + QStringLiteral(".%1.pdf").arg(tab));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Every line's and the total's texts, as the table shows them, in the order shown.
    const TStatsModel *m = t.page.model(TStatsKind(tab));
    QVERIFY(text.contains(statsTitle(TStatsKind(tab))));
    // Empty cells leave no text in the PDF, so they are skipped. The others are escaped and joined
    // by \s+, so the spacing between columns does not matter.
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            if (const QString cell = m->index(r, c).data().toString(); !cell.isEmpty())
                cells << QRegularExpression::escape(cell);
        const QString line = cells.join(QStringLiteral("\\s+"));
        QVERIFY2(QRegularExpression(line).match(text).hasMatch(),
                 qPrintable(cells.join(u' ') + QStringLiteral("\n---\n") + text));
    }
}

void TestStatsPage::exportWritesNumbers_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xls") << ".xls";
    QTest::newRow("xlsx") << ".xlsx";
}

void TestStatsPage::exportWritesNumbers()
{
    HQ_ENGINE_INIT();
    QFETCH(QString, suffix);
    Page t(*m_template);
    t.page.btnQuery->click();
    t.page.tabReports->setCurrentIndex(1);
    const QString path = t.office.dir.dir.filePath(QStringLiteral("月度汇总") + suffix);
    // The queued path answers the save dialog, so the workbook is written with the suffix of the
    // data row.
    t.ui.fileNames.enqueue(path);
    t.page.btnExport->click();
    // The proposed name is built from the tab and the month bounds and ends in .xls for both data
    // rows, whatever suffix is finally chosen.
    QVERIFY2(t.ui.proposals.value(0).endsWith(QStringLiteral("/月度汇总_2024-02_2024-03.xls")),
             qPrintable(t.ui.proposals.value(0)));
    QString error;
    const QJsonArray rows = readCells(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const TStatsModel *m = t.page.model(TStatsKind::Monthly);
    // The sheet's first row holds the column titles, so every model row is compared one row lower.
    QCOMPARE(int(rows.size()), m->rowCount() + 1); // the titles first
    for (int c = 0; c < m->columnCount(); ++c)
        QCOMPARE(rows[0].toArray()[c].toArray()[1].toString(),
                 m->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < m->rowCount(); ++r) {
        const QJsonArray cells = rows[r + 1].toArray();
        QCOMPARE(int(cells.size()), m->columnCount());
        for (int c = 0; c < m->columnCount(); ++c) {
            const QJsonArray cell = cells[c].toArray();
            const QModelIndex i = m->index(r, c);
            // Sum columns must be real number cells equal to the raw EditRole value, not to the
            // shown text. The other columns must be text equal to what the table shows.
            if (TStatsModel::isSumColumn(c)) {
                QCOMPARE(cell[0].toString(), QStringLiteral("n"));
                QCOMPARE(cell[1].toDouble(), i.data(Qt::EditRole).toDouble());
            } else {
                QCOMPARE(cell[0].toString(), QStringLiteral("s"));
                QCOMPARE(cell[1].toString(), i.data().toString());
            }
        }
    }
}

void TestStatsPage::badDateIsSaidAndFocused()
{
    HQ_ENGINE_INIT();
    Page t(*m_template);
    // The page is made the active window so that focus changes land on it.
    QApplication::setActiveWindow(&t.page);
    // The bad date sits in edRq1 while Enter is pressed in edRq0. The expected focus therefore
    // proves the page moves it to the faulty field.
    t.page.edRq1->setText(QStringLiteral("2024-02-30"));
    t.page.edRq0->setFocus();
    QTest::keyClick(t.page.edRq0, Qt::Key_Return); // Enter makes the reports
    QCOMPARE(t.ui.messages, QStringList{QStringLiteral("日期格式不对！")});
    QCOMPARE(QApplication::focusWidget(), t.page.edRq1);
    // After the message no report is made, so the daily model stays empty.
    QVERIFY(t.page.model(TStatsKind::Daily)->result().rows.isEmpty());
}

QTEST_MAIN(TestStatsPage)
#include "tst_stats_page.moc"
