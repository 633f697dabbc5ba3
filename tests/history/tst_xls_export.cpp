// Workbooks written by the program, read back by two independent readers (libfreexl and
// Python's xlrd for .xls, the zip container for .xlsx), and the export dialog flow.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "db/database.h"
#include "db/query_model.h"
#include "history/grid_export.h"
#include "history/widgets/grid_export_widget.h"
#include "history/xls_writer.h"
#include "support/fake_progress.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QFile>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <freexl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Table = QList<QStringList>;

// Every cell of the first sheet as text, through libfreexl. Non-text cells fail the test.
Table readFreexl(const QString &path, QString *error)
{
    Table out;
    const void *h = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &h) != FREEXL_OK) {
        *error = QStringLiteral("freexl_open failed");
        return out;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
        *error = QStringLiteral("no worksheet");
        freexl_close(h);
        return out;
    }
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList row;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
                *error = QStringLiteral("cell %1,%2 unreadable").arg(r).arg(c);
                freexl_close(h);
                return out;
            }
            if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                row << QString::fromUtf8(v.value.text_value);
            else if (v.type == FREEXL_CELL_NULL)
                row << QString();
            else {
                *error =
                    QStringLiteral("cell %1,%2 is not text (type %3)").arg(r).arg(c).arg(v.type);
                freexl_close(h);
                return out;
            }
        }
        out << row;
    }
    freexl_close(h);
    return out;
}

// Runs a Python script on path with Debian's Python (another python3 may come first on
// PATH): its output, or nothing with *error set to what it said.
QByteArray runPython(const char *script, const QString &path, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        const QString said = QString::fromUtf8(p.readAllStandardError());
        *error = said.isEmpty() ? QStringLiteral("python3 failed") : said;
        return {};
    }
    return p.readAllStandardOutput();
}

// Rows of texts from a JSON array of arrays.
Table jsonTable(const QJsonArray &rows)
{
    Table out;
    for (const QJsonValue &row : rows) {
        QStringList cells;
        for (const QJsonValue &c : row.toArray())
            cells << c.toString();
        out << cells;
    }
    return out;
}

// Every cell of every sheet through xlrd: [[sheet name, rows...], ...], and for each cell
// whether its format is the text format "@".
struct XlrdBook {
    QStringList sheetNames;
    Table cells; // first sheet
    bool allText = false;
};

XlrdBook readXlrd(const QString &path, QString *error)
{
    static const char *script = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = book.sheet_by_index(0)
rows = []
all_text = True
for r in range(sh.nrows):
    row = []
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        if cell.ctype not in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            print("non-text cell", r, c, file=sys.stderr); sys.exit(2)
        xf = book.xf_list[cell.xf_index]
        if book.format_map[xf.format_key].format_str != "@":
            all_text = False
        row.append(cell.value)
    rows.append(row)
json.dump({"sheets": book.sheet_names(), "rows": rows, "allText": all_text}, sys.stdout)
)PY";
    XlrdBook out;
    const QByteArray json = runPython(script, path, error);
    if (!error->isEmpty())
        return out;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    for (const QJsonValue &s : o.value(QStringLiteral("sheets")).toArray())
        out.sheetNames << s.toString();
    out.cells = jsonTable(o.value(QStringLiteral("rows")).toArray());
    out.allText = o.value(QStringLiteral("allText")).toBool();
    return out;
}

// A model shaped like a query result: texts, numbers, NULLs.
std::unique_ptr<QStandardItemModel> sampleModel(int rows)
{
    auto m = std::make_unique<QStandardItemModel>(rows, 4);
    m->setHorizontalHeaderLabels({QStringLiteral("单据编号"), QStringLiteral("户名"),
                                  QStringLiteral("合计金额"), QStringLiteral("备注")});
    for (int r = 0; r < rows; ++r) {
        m->setData(m->index(r, 0), QStringLiteral("%1").arg(r + 12, 8, 10, QLatin1Char('0')));
        m->setData(m->index(r, 1), QStringLiteral("张三%1").arg(r % 50));
        m->setData(m->index(r, 2), 1234.5 + r);
        // Column 3 left NULL on odd rows, empty text on even ones.
        if (r % 2 == 0)
            m->setData(m->index(r, 3), QString());
    }
    return m;
}

QList<TExportColumn> allColumns(const QAbstractItemModel &m)
{
    QList<TExportColumn> cols;
    for (int c = 0; c < m.columnCount(); ++c)
        cols << TExportColumn{c, m.headerData(c, Qt::Horizontal).toString(), 80};
    return cols;
}

// How many rows the .xlsx at path holds over all its sheets, through Python's zipfile.
qint64 xlsxRows(const QString &path, QString *firstRowCells)
{
    static const char *script = R"PY(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = sorted(n for n in z.namelist() if n.startswith("xl/worksheets/sheet"))
total = 0
first = None
for n in names:
    xml = z.read(n).decode("utf-8")
    total += len(re.findall(r"<row ", xml))
    if first is None:
        m = re.search(r"<row [^>]*>(.*?)</row>", xml)
        first = "|".join(re.findall(r"<t[^>]*>([^<]*)</t>", m.group(1)))
print(total)
print(first)
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return -1;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    *firstRowCells = lines.value(1);
    return lines.value(0).toLongLong();
}

// Every cell of the first sheet of an .xlsx as text, through Python's zipfile and XML parser
// (inline and shared strings, blanks as empty texts). No "//" in the script: moc would take
// it for a comment and miss the test class.
Table readXlsx(const QString &path, QString *error)
{
    static const char *script = R"PY(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
ns = {"m": "http:" + "/" + "/schemas.openxmlformats.org/spreadsheetml/2006/main"}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if "xl/sharedStrings.xml" in z.namelist():
    for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", ns):
        shared.append("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])))
sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
rows = []
for row in sheet.find("m:sheetData", ns).findall("m:row", ns):
    cells = {}
    for c in row.findall("m:c", ns):
        col = 0
        for ch in re.match(r"[A-Z]+", c.get("r")).group(0):
            col = col * 26 + ord(ch) - 64
        kind = c.get("t")
        if kind == "inlineStr":
            value = "".join(t.text or "" for t in c.iter("{%s}t" % ns["m"]))
        elif kind == "s":
            value = shared[int(c.find("m:v", ns).text)]
        elif c.find("m:v", ns) is None:
            value = ""
        else:
            print("non-text cell", c.get("r"), file=sys.stderr); sys.exit(2)
        cells[col - 1] = value
    rows.append([cells.get(i, "") for i in range(max(cells) + 1 if cells else 0)])
json.dump(rows, sys.stdout)
)PY";
    const QByteArray json = runPython(script, path, error);
    return error->isEmpty() ? jsonTable(QJsonDocument::fromJson(json).array()) : Table{};
}

// The first sheet of a workbook the program wrote, by its suffix.
Table readBook(const QString &path, QString *error)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? readXlsx(path, error)
                                                                      : readFreexl(path, error);
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestXlsExport : public QObject {
    Q_OBJECT
private slots:
    void writerReadBack_data();
    void writerReadBack();
    void fullSheet();
    void sheetLimit();
    void dialogFlow_data();
    void dialogFlow();
    void rowLimitQuestion_data();
    void rowLimitQuestion();
    void xlsxHoldsEveryRow();
    void chosenFilter_data();
    void chosenFilter();
    void queryModelReadDirectly_data() { engineRows(); }
    void queryModelReadDirectly();
    void badTargets_data();
    void badTargets();
    void cancelLeavesNoFile();
    void fullDisk_data();
    void fullDisk();
    void xlsxLeavesNothingOpen_data();
    void xlsxLeavesNothingOpen();
    void hiddenColumnsLeaveNoGap();
};

void TestXlsExport::writerReadBack_data()
{
    QTest::addColumn<Table>("rows");
    // libfreexl 1.0.6 misreads a string spread over more than two records (xlrd and
    // LibreOffice read it); it checks the rows whose strings span at most two.
    QTest::addColumn<bool>("freexlToo");
    const QString longChinese = QString(5000, QChar(0x7535)); // 电 × 5000: spans records
    const QString longLatin = QString(9000, u'7');
    QTest::newRow("zeros, decimals, Chinese, empty")
        << Table{{QStringLiteral("单据编号"), QStringLiteral("户名"), QStringLiteral("合计金额")},
                 {QStringLiteral("00000012"), QStringLiteral("张三"), QStringLiteral("1234.5")},
                 {QStringLiteral("00000013"), QString(), QStringLiteral("0.52")},
                 {QStringLiteral("00000012"), QStringLiteral("张三"), QStringLiteral("1E-6")}}
        << true;
    QTest::newRow("strings longer than a record")
        << Table{{QStringLiteral("a"), QStringLiteral("b")},
                 {longChinese, longLatin},
                 {QString(1000, QChar(0x5F20)), longChinese.left(4111)}}
        << true;
    QTest::newRow("a string over three records")
        << Table{{QStringLiteral("a"), QStringLiteral("b")},
                 {longChinese, longLatin},
                 {longLatin + QStringLiteral("尾"), longChinese.left(4111)}}
        << false;
}

void TestXlsExport::writerReadBack()
{
    QFETCH(Table, rows);
    TXlsWriter w;
    w.addSheet(QStringLiteral("Sheet1"));
    for (const QStringList &r : rows)
        w.addRow(r);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(w.toFile());
    f.close();

    QString error;
    QFETCH(bool, freexlToo);
    if (freexlToo)
        QCOMPARE(readFreexl(path, &error), rows);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const XlrdBook book = readXlrd(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(book.cells, rows);
    QVERIFY(book.allText);
}

// A full sheet: titles and 65,535 data rows of 27 columns, every cell compared by both readers.
void TestXlsExport::fullSheet()
{
    const int dataRows = kXlsDataRows;
    Table rows;
    QStringList head;
    for (int c = 0; c < 27; ++c)
        head << QStringLiteral("列%1").arg(c);
    rows << head;
    for (int r = 0; r < dataRows; ++r) {
        QStringList row;
        row << QStringLiteral("%1").arg(r, 8, 10, QLatin1Char('0'));
        for (int c = 1; c < 27; ++c)
            row << (c == 5 ? QStringLiteral("王五%1").arg(r % 997)
                           : QString::number((r * 31 + c) % 1000) + QStringLiteral(".5"));
        rows << row;
    }
    TXlsWriter w;
    w.addSheet(QStringLiteral("Sheet1"));
    for (const QStringList &r : rows)
        w.addRow(r);
    QCOMPARE(w.rowCount(), 65536);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(w.toFile());
    f.close();
    QString error;
    const Table viaFreexl = readFreexl(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(viaFreexl.size(), rows.size());
    QVERIFY(viaFreexl == rows);
    const XlrdBook book = readXlrd(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(book.cells.size(), rows.size());
    QVERIFY(book.cells == rows);
    QVERIFY(book.allText);
}

void TestXlsExport::sheetLimit()
{
    TXlsWriter w;
    w.addSheet(QStringLiteral("S"));
    for (int r = 0; r < TXlsWriter::kMaxRows; ++r)
        w.addRow({QStringLiteral("x")});
    QVERIFY_THROWS_EXCEPTION(std::length_error, w.addRow({QStringLiteral("y")}));
}

void TestXlsExport::dialogFlow_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix gets .xls") << "report"
                                         << "report.xls";
    QTest::newRow(".xls kept") << "report.xls"
                               << "report.xls";
    QTest::newRow("upper-case suffix is not .xls") << "report.XLS"
                                                   << "report.XLS.xls";
    QTest::newRow(".xlsx when every row fits") << "report.xlsx"
                                               << "report.xlsx";
    QTest::newRow(".XLSX in any case") << "report.XLSX"
                                       << "report.XLSX";
    QTest::newRow(".xlsx inside a name") << "report.xlsx.bak"
                                         << "report.xlsx.bak.xls";
}

void TestXlsExport::dialogFlow()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    FakeUi ui;
    ui.fileNames << dir.filePath(chosen);
    auto m = sampleModel(3);
    FakeProgress progress;
    QCOMPARE(ExportGridToExcel(*m, allColumns(*m), &progress), TExportResult::Saved);
    QCOMPARE(filesIn(dir.path()), QStringList{written});
    QCOMPARE(ui.questions, QStringList{});
    QCOMPARE(ui.opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(written))});
    QString error;
    const Table t = readBook(dir.filePath(written), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(t.size(), 4);
    QCOMPARE(t.value(0), (QStringList{"单据编号", "户名", "合计金额", "备注"}));
    QCOMPARE(t.value(1), (QStringList{"00000012", "张三0", "1234.5", ""}));
    QCOMPARE(t.value(2), (QStringList{"00000013", "张三1", "1235.5", ""}));
    QCOMPARE(progress.last, 3);

    // Again onto the same name: asked once; No leaves the file as it was, Yes replaces it.
    const QByteArray before = [&] {
        QFile f(dir.filePath(written));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ui.fileNames << dir.filePath(chosen);
    ui.answers << false;
    auto other = sampleModel(5);
    QCOMPARE(ExportGridToExcel(*other, allColumns(*other), nullptr), TExportResult::Stopped);
    QCOMPARE(ui.questions, QStringList{"该文件已经存在，要覆盖吗？"});
    QFile f(dir.filePath(written));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    ui.fileNames << dir.filePath(chosen);
    ui.answers << true;
    QCOMPARE(ExportGridToExcel(*other, allColumns(*other), nullptr), TExportResult::Saved);
    QCOMPARE(ui.questions.size(), 2);
    QCOMPARE(readBook(dir.filePath(written), &error).size(), 6);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(filesIn(dir.path()), QStringList{written});

    // No program for .xls files: the operator is told where the file is.
    ui.openSucceeds = false;
    ui.fileNames << dir.filePath(QStringLiteral("b.xls"));
    QCOMPARE(ExportGridToExcel(*m, allColumns(*m), nullptr), TExportResult::Saved);
    QCOMPARE(
        ui.messages.value(0),
        QStringLiteral("文件已保存到：%1").arg(QDir::toNativeSeparators(dir.filePath("b.xls"))));
}

void TestXlsExport::rowLimitQuestion_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("asked");
    QTest::newRow("65,535 rows fit") << 65535 << false;
    QTest::newRow("65,536 rows do not") << 65536 << true;
}

void TestXlsExport::rowLimitQuestion()
{
    QFETCH(int, rows);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    FakeUi ui;
    QStandardItemModel m(rows, 1);
    m.setHorizontalHeaderLabels({QStringLiteral("序号")});
    for (int r = 0; r < rows; ++r)
        m.setData(m.index(r, 0), QString::number(r + 1));
    // Cancel the file dialog: only the question matters here.
    QCOMPARE(ExportGridToExcel(m, allColumns(m), nullptr), TExportResult::Stopped);
    QCOMPARE(ui.questions.size(), asked ? 1 : 0);
    if (!asked)
        return;
    QVERIFY(ui.questions.at(0).startsWith(
        QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")));
    QVERIFY(ui.questions.at(0).contains(QStringLiteral("*.xlsx")));
    // Yes, then .xls: the first 65,535 records under the titles.
    ui.answers << true;
    ui.fileNames << dir.filePath(QStringLiteral("cut"));
    QCOMPARE(ExportGridToExcel(m, allColumns(m), nullptr), TExportResult::Saved);
    QString error;
    const Table t = readFreexl(dir.filePath(QStringLiteral("cut.xls")), &error);
    QCOMPARE(t.size(), 65536);
    QCOMPARE(t.last(), QStringList{"65535"});
}

void TestXlsExport::xlsxHoldsEveryRow()
{
    QTemporaryDir dir;
    FakeUi ui;
    auto m = sampleModel(70000);
    ui.answers << true;
    ui.fileNames << dir.filePath(QStringLiteral("all.xlsx"));
    FakeProgress progress;
    QCOMPARE(ExportGridToExcel(*m, allColumns(*m), &progress), TExportResult::Saved);
    QCOMPARE(filesIn(dir.path()), QStringList{"all.xlsx"});
    QString first;
    QCOMPARE(xlsxRows(dir.filePath(QStringLiteral("all.xlsx")), &first), 70001);
    QCOMPARE(first, QStringLiteral("单据编号|户名|合计金额|备注"));
    QCOMPARE(progress.last, 70000);
}

void TestXlsExport::chosenFilter_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    const QString xls = QStringLiteral("Excel文件(*.xls)");
    const QString xlsx = QStringLiteral("Excel 2007文件(*.xlsx)");
    const int many = kXlsDataRows + 1;
    QTest::newRow("xlsx filter, bare name") << many << "all" << xlsx << "all.xlsx";
    QTest::newRow("xls filter, bare name") << many << "all" << xls << "all.xls";
    QTest::newRow("typed .xlsx wins over the xls filter")
        << many << "all.xlsx" << xls << "all.xlsx";
    QTest::newRow("typed .xls wins over the xlsx filter") << many << "all.xls" << xlsx << "all.xls";
    QTest::newRow("few rows, xlsx filter") << 3 << "few" << xlsx << "few.xlsx";
    QTest::newRow("few rows, xls filter") << 3 << "few" << xls << "few.xls";
}

// Both formats are offered for any result (.xls first); the filter chosen in the file dialog
// picks the format of a name without either suffix.
void TestXlsExport::chosenFilter()
{
    QFETCH(int, rows);
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QTemporaryDir dir;
    FakeUi ui;
    QStandardItemModel m(rows, 1);
    m.setHorizontalHeaderLabels({QStringLiteral("序号")});
    for (int r = 0; r < m.rowCount(); ++r)
        m.setData(m.index(r, 0), QString::number(r + 1));
    if (rows > kXlsDataRows)
        ui.answers << true;
    ui.fileNames << dir.filePath(typed);
    ui.filters << filter;
    QCOMPARE(ExportGridToExcel(m, allColumns(m), nullptr), TExportResult::Saved);
    QCOMPARE(ui.offered, QStringList{"Excel文件(*.xls);;Excel 2007文件(*.xlsx)"});
    QCOMPARE(filesIn(dir.path()), QStringList{written});
    QFile f(dir.filePath(written));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A zip container (.xlsx) or a compound file (.xls).
    QCOMPARE(f.read(2), written.endsWith(QLatin1String("x")) ? QByteArray("PK") : "\xD0\xCF");
}

// A query model is read from its stored values: the cells are the texts its display gives
// (dates as the program shows them, numbers in the general format, NULL and '' empty), for
// shown columns in any order, and a shown column the query lacks is empty.
void TestXlsExport::queryModelReadDirectly()
{
    QFETCH(db::Engine, engine);
    HQ_SKIP_WITHOUT_SERVER(engine);
    TestProgramDir office(false, engine);
    QTemporaryDir dir;
    const std::unique_ptr<db::Database> opened =
        engine == db::Engine::Server
            ? office.open()
            : std::make_unique<db::Database>(dir.filePath(QStringLiteral("q.db")),
                                             QStringLiteral("k"), db::Database::OpenMode::Create);
    db::Database &d = *opened;
    TQueryModel model([&d]() -> db::Database & { return d; });
    // Values repeat across rows and the same text stands in a date and a plain column.
    QString sql;
    for (int r = 0; r < 300; ++r) {
        sql += r ? QStringLiteral(" union all ") : QString();
        sql += QStringLiteral("select %1 as n, '%2' as sjxh, %3 as cost, %4 as note, "
                              "'%5' as rq, '%5' as raw, '张三%6' as bhmc")
                   .arg(r)
                   .arg(r % 7 + 12, 8, 10, QLatin1Char('0'))
                   .arg(QStringList{"1234.5", "0.000001", "12345.0", "-3.0", "1e15",
                                    "999999999999999.0", "-0.0"}
                            .at(r % 7))
                   .arg(r % 2 ? QStringLiteral("null") : QStringLiteral("''"))
                   .arg(r % 5 ? QStringLiteral("2024-01-05 00:00:00")
                              : QStringLiteral("2024-01-05 09:30:00"))
                   .arg(r % 4);
    }
    model.open(sql + QStringLiteral(" order by n"));
    model.setDisplayColumns({{QStringLiteral("bhmc"), QStringLiteral("户名")},
                             {QStringLiteral("rq"), QStringLiteral("日期")},
                             {QStringLiteral("missing"), QStringLiteral("无")},
                             {QStringLiteral("sjxh"), QStringLiteral("单据编号")},
                             {QStringLiteral("cost"), QStringLiteral("金额")},
                             {QStringLiteral("note"), QStringLiteral("备注")},
                             {QStringLiteral("raw"), QStringLiteral("原文")},
                             {QStringLiteral("n"), QStringLiteral("序号")}});
    QList<TExportColumn> columns = allColumns(model);
    columns[1].dateText = true;
    std::swap(columns[0], columns[3]);
    // The same model behind a proxy is read through its display texts.
    QIdentityProxyModel viaDisplay;
    viaDisplay.setSourceModel(&model);
    QString error;
    const QString direct = dir.filePath(QStringLiteral("direct.xls"));
    const QString display = dir.filePath(QStringLiteral("display.xls"));
    QVERIFY(writeXls(direct, model, columns, model.rowCount(), nullptr, &error));
    QVERIFY(writeXls(display, viaDisplay, columns, viaDisplay.rowCount(), nullptr, &error));
    const Table t = readFreexl(direct, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(t, readFreexl(display, &error));
    QCOMPARE(t.size(), 301);
    QCOMPARE(t.value(0),
             (QStringList{"单据编号", "日期", "无", "户名", "金额", "备注", "原文", "序号"}));
    QCOMPARE(t.value(1), (QStringList{"00000012", "2024-01-05 9:30:00", "", "张三0", "1234.5", "",
                                      "2024-01-05 09:30:00", "0"}));
    QCOMPARE(t.value(2), (QStringList{"00000013", "2024-01-05", "", "张三1", "1E-6", "",
                                      "2024-01-05 00:00:00", "1"}));
}

void TestXlsExport::badTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << "folder";
    QTest::newRow("read-only file") << "file";
    QTest::newRow("read-only folder, xlsx") << "folder-xlsx";
}

void TestXlsExport::badTargets()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    FakeUi ui;
    const bool xlsx = kind.endsWith(QLatin1String("xlsx"));
    const int rows = xlsx ? kXlsDataRows + 1 : 3;
    auto m = sampleModel(rows);
    QString name = dir.filePath(xlsx ? QStringLiteral("r.xlsx") : QStringLiteral("r.xls"));
    QByteArray before;
    if (kind == QLatin1String("file")) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        before = "old";
        QFile::setPermissions(name, QFile::ReadOwner);
    } else {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(dir.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            // Running as root, which writes into read-only folders: use a file system that
            // takes no files at all.
            probe.remove();
            name = QStringLiteral("/proc/") + QFileInfo(name).fileName();
        }
    }
    if (xlsx)
        ui.answers << true;
    ui.fileNames << name;
    ui.answers << true; // replace the read-only file: refused all the same
    QCOMPARE(ExportGridToExcel(*m, allColumns(*m), nullptr), TExportResult::Failed);
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages.at(0).contains(QDir::toNativeSeparators(name)),
             qPrintable(ui.messages.at(0)));
    QVERIFY(ui.opened.isEmpty());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(filesIn(dir.path()), before.isEmpty() ? QStringList{} : QStringList{"r.xls"});
}

void TestXlsExport::cancelLeavesNoFile()
{
    for (const char *name : {"c.xls", "c.xlsx"}) {
        QTemporaryDir dir;
        FakeUi ui;
        const bool xlsx = QByteArray(name).endsWith("xlsx");
        auto m = sampleModel(xlsx ? kXlsDataRows + 10 : 1000);
        if (xlsx)
            ui.answers << true;
        ui.fileNames << dir.filePath(QString::fromLatin1(name));
        FakeProgress progress;
        progress.cancelAt = 500;
        QCOMPARE(ExportGridToExcel(*m, allColumns(*m), &progress), TExportResult::Stopped);
        QCOMPARE(filesIn(dir.path()), QStringList{});
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(progress.ends, 1);
    }
}

void TestXlsExport::fullDisk_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".xls") << "r.xls";
    QTest::newRow(".xlsx") << "r.xlsx";
}

// The disk fills up while writing (a file size limit stands in for it): the operator is told,
// the file that was there stays as it was, and nothing half-written is left beside it.
void TestXlsExport::fullDisk()
{
#ifndef RLIMIT_FSIZE
    QSKIP("needs a per-process file size limit");
#else
    QFETCH(QString, name);
    QTemporaryDir dir;
    FakeUi ui;
    const bool xlsx = name.endsWith(QLatin1String("xlsx"));
    auto m = sampleModel(xlsx ? kXlsDataRows + 1 : 5000);
    const QString path = dir.filePath(name);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    if (xlsx)
        ui.answers << true;
    ui.fileNames << path;
    ui.answers << true; // replace it
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const TExportResult result = ExportGridToExcel(*m, allColumns(*m), nullptr);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(result, TExportResult::Failed);
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages.at(0).startsWith(
                 QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path))),
             qPrintable(ui.messages.at(0)));
    QVERIFY(ui.opened.isEmpty());
    QCOMPARE(filesIn(dir.path()), QStringList{name});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
#endif
}

// A small file system of its own (tmpfs, as root), unmounted again whatever happens.
class SmallDisk {
public:
    explicit SmallDisk(const QString &size)
    {
        m_mounted = QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=" + size,
                                                                "tmpfs", m_dir.path()}) == 0;
    }
    ~SmallDisk()
    {
        // Detached at least, when something still holds it: no mount is left behind.
        if (m_mounted && !unmount())
            QProcess::execute(QStringLiteral("umount"), {"-l", m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // False while a file on it is still open.
    bool unmount()
    {
        if (m_mounted && QProcess::execute(QStringLiteral("umount"), {m_dir.path()}) == 0)
            m_mounted = false;
        return !m_mounted;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Lets the library open no further file once the last row is written, so finishing the
// workbook fails (a stand-in for a disk or system that refuses at that moment).
class NoFilesAtTheEnd : public FakeProgress {
public:
    qint64 total = 0;
    rlimit before{};
    bool limited = false;
    void begin(const QString &label, qint64 t) override
    {
        FakeProgress::begin(label, t);
        total = t;
    }
    bool advance(qint64 done) override
    {
        if (done == total && !limited) {
            getrlimit(RLIMIT_NOFILE, &before);
            const int lowestFree = ::open("/dev/null", O_RDONLY);
            ::close(lowestFree);
            rlimit none = before;
            none.rlim_cur = rlim_t(lowestFree);
            limited = setrlimit(RLIMIT_NOFILE, &none) == 0;
        }
        return FakeProgress::advance(done);
    }
    void restore()
    {
        if (limited)
            setrlimit(RLIMIT_NOFILE, &before);
        limited = false;
    }
};

void TestXlsExport::xlsxLeavesNothingOpen_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    // Rows that fit on the disk, but not the second copy that finishing the .xlsx makes:
    // refused before the library would pack a short sheet.
    QTest::newRow("no room to finish")
        << "full" << kXlsDataRows + 1 << 1 << int(TExportResult::Failed) << "无法写入文件“%1”：";
    QTest::newRow("cancelled") << "cancel" << kXlsDataRows + 1 << 4 << int(TExportResult::Stopped)
                               << "";
    QTest::newRow("finishing fails")
        << "nofiles" << 2000 << 4 << int(TExportResult::Failed) << "无法写入文件“%1”：";
}

// A failed or cancelled .xlsx export closes every file the library opened (a deleted file
// still open keeps its space until the program ends) and leaves no file behind: the small
// file system it wrote on unmounts.
void TestXlsExport::xlsxLeavesNothingOpen()
{
    QFETCH(QString, how);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, result);
    QFETCH(QString, message);
    SmallDisk disk(QStringLiteral("8m"));
    if (!disk.mounted())
        QSKIP("cannot mount a small file system here");
    FakeUi ui;
    auto m = sampleModel(rows);
    if (rows > kXlsDataRows)
        ui.answers << true;
    const QString target = disk.filePath(QStringLiteral("r.xlsx"));
    ui.fileNames << target;
    NoFilesAtTheEnd progress;
    if (how == QLatin1String("cancel"))
        progress.cancelAt = 500;
    const TExportResult got = ExportGridToExcel(*m, allColumns(*m).mid(0, columns),
                                                how == QLatin1String("full") ? nullptr : &progress);
    progress.restore();
    const QStringList left =
        QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(disk.unmount(), "a file on the small disk is still open");
    QCOMPARE(int(got), result);
    QCOMPARE(left, QStringList{});
    if (message.isEmpty()) {
        QCOMPARE(ui.messages, QStringList{});
    } else {
        QCOMPARE(ui.messages.size(), 1);
        const QString expected = message.arg(QDir::toNativeSeparators(target));
        QVERIFY2(ui.messages.at(0).startsWith(expected), qPrintable(ui.messages.at(0)));
        // In the clerk's language, whatever the library said.
        const QString why = ui.messages.at(0).mid(expected.size());
        QVERIFY2(!why.isEmpty() && !why.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(why));
        if (how == QLatin1String("full"))
            QCOMPARE(why, QStringLiteral("磁盘空间不足"));
    }
}

void TestXlsExport::hiddenColumnsLeaveNoGap()
{
    QTemporaryDir dir;
    FakeUi ui;
    auto m = sampleModel(2);
    QTableView grid;
    grid.setModel(m.get());
    grid.setColumnHidden(1, true);
    grid.horizontalHeader()->moveSection(3, 0); // 备注 shown first
    ui.fileNames << dir.filePath(QStringLiteral("h.xls"));
    QCOMPARE(ExportGridToExcel(&grid, nullptr), TExportResult::Saved);
    QString error;
    const Table t = readFreexl(dir.filePath(QStringLiteral("h.xls")), &error);
    QCOMPARE(t.value(0), (QStringList{"备注", "单据编号", "合计金额"}));
    QCOMPARE(t.value(1), (QStringList{"", "00000012", "1234.5"}));
}

QTEST_MAIN(TestXlsExport)
#include "tst_xls_export.moc"
