// The readers of the customer import: cells as the sheet shows them in .xlsx, .xls and .csv,
// the encodings of a .csv, and files that are not what their name says.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "core/TUi.h"
#include "master/sheet_files.h"
#include "master/sheet_readers.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace sheetfiles;

namespace {

// "row:text|text" per row that holds something; a number cell's text is marked "#".
QStringList dump(const TSheet &s)
{
    // Rows with nothing in them are absent from s.rows, so the numbers in the dump can skip.
    QStringList out;
    for (const TSheetRow &r : s.rows) {
        QStringList cells;
        for (const TSheetCell &c : r.cells)
            cells << (c.number ? "#" + c.text : c.text);
        out << QString::number(r.number) + ":" + cells.join(u'|');
    }
    return out;
}

} // namespace

class TestSheetReaders : public QObject {
    Q_OBJECT
private slots:
    void xlsxCell_data();
    void xlsxCell();
    void xlsxLayout();
    void xlsxByHand_data();
    void xlsxByHand();
    void fiveMegabytesInOneCell();
    void xlsRows();
    void badFiles_data();
    void badFiles();
    void csvEncoding_data();
    void csvEncoding();
    void csvFields_data();
    void csvFields();
    void csvChosenEncoding();

private:
    QTemporaryDir m_dir;
    // Every file lives in one temporary directory that goes away with the test object. Cases that
    // reuse a name write over the earlier file.
    QString file(const QString &name) const { return m_dir.filePath(name); }
};

void TestSheetReaders::xlsxCell_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format"); // number format of the cell, "" for none
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown"); // "#" marks a number cell
    // A text cell keeps its leading zero. Number cells are shown as the sheet would format them.
    QTest::newRow("text keeps its leading zero") << "text"
                                                 << ""
                                                 << "010001"
                                                 << "010001";
    QTest::newRow("integer number without .0") << "number"
                                               << ""
                                               << "10001"
                                               << "#10001";
    QTest::newRow("fraction") << "number"
                              << ""
                              << "12.5"
                              << "#12.5";
    // 15 digits are printed in full, not in exponent form.
    QTest::newRow("15-digit integer in full") << "number"
                                              << ""
                                              << "123456789012345"
                                              << "#123456789012345";
    // The format 000000 pads 10001 to six digits, as the sheet shows it.
    QTest::newRow("zero-padded format") << "number"
                                        << "000000"
                                        << "10001"
                                        << "#010001";
    QTest::newRow("two decimals") << "number"
                                  << "0.00"
                                  << "3"
                                  << "#3.00";
    // With a date format, the number is shown as the formatted date rather than as the number.
    QTest::newRow("date") << "number"
                          << "yyyy-mm-dd"
                          << "45292"
                          << "#2024-01-01";
    // A formula cell is read by its cached result: 42 is written together with =40+2.
    QTest::newRow("formula by its last value") << "formula"
                                               << ""
                                               << "42"
                                               << "#42";
    QTest::newRow("inline string") << "inline"
                                   << ""
                                   << "王建国"
                                   << "王建国";
}

void TestSheetReaders::xlsxCell()
{
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    const QString path = file("cell.xlsx");
    // The last argument is true only for the inline case.
    QVERIFY(xlsx(
        path,
        [&](lxw_workbook *wb, lxw_worksheet *ws) {
            lxw_format *f = nullptr;
            if (!format.isEmpty()) {
                f = workbook_add_format(wb);
                format_set_num_format(f, format.toUtf8().constData());
            }
            // The heading fills row 1, so the cell under test is row 2 in the dump.
            worksheet_write_string(ws, 0, 0, "户号", nullptr);
            if (kind == "number")
                worksheet_write_number(ws, 1, 0, value.toDouble(), f);
            else if (kind == "formula")
                worksheet_write_formula_num(ws, 1, 0, "=40+2", f, value.toDouble());
            else
                worksheet_write_string(ws, 1, 0, value.toUtf8().constData(), f);
        },
        kind == "inline"));
    QCOMPARE(dump(readXlsx(path)), QStringList({"1:户号", "2:" + shown}));
}

void TestSheetReaders::xlsxLayout()
{
    // A title merged over the columns, headings, an empty row, a project merged down two rows.
    const QString path = file("layout.xlsx");
    QVERIFY(xlsx(path, [](lxw_workbook *, lxw_worksheet *ws) {
        worksheet_merge_range(ws, 0, 0, 0, 2, "客户清单", nullptr);
        worksheet_write_string(ws, 1, 0, "户号", nullptr);
        worksheet_write_string(ws, 1, 1, "户名", nullptr);
        worksheet_write_string(ws, 1, 2, "项目", nullptr);
        worksheet_write_string(ws, 3, 0, "1001", nullptr);
        worksheet_write_string(ws, 3, 1, "张三", nullptr);
        worksheet_merge_range(ws, 3, 2, 4, 2, "东村", nullptr);
        worksheet_write_string(ws, 4, 0, "1002", nullptr);
        worksheet_write_string(ws, 4, 1, "李四", nullptr);
    }));
    // The merged title repeats its text in each of the three cells it covers, and the merged
    // project fills both rows. The empty sheet row 3 is left out, but the other rows keep the
    // sheet's numbers.
    QCOMPARE(dump(readXlsx(path)), QStringList({"1:客户清单|客户清单|客户清单", "2:户号|户名|项目",
                                                "4:1001|张三|东村", "5:1002|李四|东村"}));
}

void TestSheetReaders::xlsxByHand_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QStringList>("rows");
    // The text of all runs is joined and the phonetic run is dropped. Cell B3 makes row 3 with an
    // empty first cell.
    QTest::newRow("rich text without its phonetic run")
        << QByteArray("<row r=\"3\"><c r=\"B3\" t=\"s\"><v>0</v></c></row>")
        << QByteArray("<si><r><t>王</t></r><r><rPr><b/></rPr><t>建国</t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>wang</t></rPh></si>")
        << QStringList{"3:|王建国"};
    // Without r attributes, rows and cells are numbered by their position. A cached formula string
    // reads as the plain text "ax".
    QTest::newRow("cells and rows without references")
        << QByteArray("<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>7</v></c></row>"
                      "<row><c t=\"str\"><f>A1&amp;\"x\"</f><v>ax</v></c></row>")
        << QByteArray() << QStringList{"1:a|#7", "2:ax"};
    // Boolean 1 shows as TRUE and the error text is kept. A shared-string index past the table
    // gives an empty cell rather than a failure.
    QTest::newRow("booleans, errors, a shared string out of range")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"e\">"
                      "<v>#N/A</v></c><c r=\"C1\" t=\"s\"><v>9</v></c><c r=\"D1\" "
                      "t=\"s\"><v>0</v></c></row>")
        << QByteArray("<si><t>x</t></si>") << QStringList{"1:TRUE|#N/A||x"};
    // A row of whitespace is dropped. AA is column 27, so 26 empty cells come before it, which
    // joins to 26 bars.
    QTest::newRow("a row of blanks only is left out")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>  </t></is></c></row>"
                      "<row r=\"2\"><c r=\"AA2\"><v>1</v></c></row>")
        << QByteArray() << QStringList{"2:" + QString(26, u'|') + "#1"};
}

void TestSheetReaders::xlsxByHand()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QByteArray, shared);
    QFETCH(QStringList, rows);
    const QString path = file("hand.xlsx");
    // The file from an earlier row is removed first, so xlsxParts writes a fresh archive.
    QFile::remove(path);
    QVERIFY(xlsxParts(path, sheetData, shared));
    QCOMPARE(dump(readXlsx(path)), rows);
}

void TestSheetReaders::fiveMegabytesInOneCell()
{
    // 5 Mi characters, 15 MiB in UTF-8, all in one shared string.
    const QString big(5 * 1024 * 1024, u'长');
    const QString path = file("big.xlsx");
    QVERIFY(xlsxParts(path, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                      "<si><t>" + big.toUtf8() + "</t></si>"));
    // The cell must keep every character. The same text must also come through the CSV reader as
    // the second field of the first row.
    QCOMPARE(readXlsx(path).rows.value(0).cells.value(0).text.size(), big.size());
    QCOMPARE(readCsv(csv({{"1", big}}), TCsvEncoding::Auto).rows.value(0).cells.value(1).text, big);
}

void TestSheetReaders::xlsRows()
{
    const QString path = file("rows.xls");
    // The third row is empty; the dump leaves it out and keeps 4 for the last row.
    QVERIFY(xls(path, {{"户号", "户名"}, {"010001", "王建国"}, {}, {"010002", "李四"}}));
    QCOMPARE(dump(readXls(path)), QStringList({"1:户号|户名", "2:010001|王建国", "4:010002|李四"}));
    // A workbook named with the other suffix is read by what it holds.
    const QString misnamed = file("rows-really-xls.xlsx");
    QVERIFY(QFile::copy(path, misnamed));
    // readSheet chooses the reader by what the file holds, so the misnamed copy still gives its 3
    // rows.
    QCOMPARE(readSheet(misnamed).rows.size(), 3);
}

void TestSheetReaders::badFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // "zip:" + part name: a zip holding only that part
    QTest::addColumn<QString>("message");  // a part of the message shown
    QTest::newRow("xlsx that is no zip")
        << "text.xlsx" << QByteArray("户号,户名\n1,a\n") << "文件不是 zip 压缩格式";
    QTest::newRow("empty xlsx") << "empty.xlsx" << QByteArray() << "文件不是 zip 压缩格式";
    QTest::newRow("zip without a worksheet")
        << "nosheet.xlsx" << QByteArray("zip:word/document.xml") << "中没有工作表";
    // Half of a valid workbook. The message must name the file.
    QTest::newRow("xlsx cut short") << "cut.xlsx" << QByteArray("cut") << "“cut.xlsx”";
    QTest::newRow("xls that is text")
        << "text.xls" << QByteArray("hello") << "不是有效的 Excel 97-2003";
    QTest::newRow("other suffix") << "list.txt" << QByteArray("a") << "只能导入";
    // No file is written for this case, so readSheet must report that it cannot open it.
    QTest::newRow("missing file") << "missing.csv" << QByteArray("missing") << "无法打开文件";
}

void TestSheetReaders::badFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = file(name);
    if (bytes.startsWith("zip:")) {
        QVERIFY(zipParts(path, {{QString::fromUtf8(bytes.mid(4)), QByteArray("<x/>")}}));
    } else if (bytes == "cut") {
        const QString whole = file("whole.xlsx");
        QVERIFY(xlsxRows(whole, {{"户号"}, {"1"}}));
        QFile f(whole);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(writeBytes(path, f.read(f.size() / 2)));
    } else if (bytes != "missing") {
        QVERIFY(writeBytes(path, bytes));
    }
    // Every bad file must raise TUserError; a normal return fails the case.
    try {
        readSheet(path);
        QFAIL("read without complaint");
    } catch (const TUserError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestSheetReaders::csvEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("detected");
    QTest::addColumn<QString>("first");
    const QByteArray text = "户号,户名\r\n010001,王建国\r\n";
    QTest::newRow("UTF-8") << text << int(TCsvEncoding::Utf8) << "户号";
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text << int(TCsvEncoding::Utf8) << "户号";
    // GBK bytes are reported as Gb18030.
    QTest::newRow("GBK") << csv({{"户号", "户名"}, {"010001", "王建国"}}, "GBK")
                         << int(TCsvEncoding::Gb18030) << "户号";
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 with BOM")
        << QByteArray(utf16(QString::fromUtf8(text))) << int(TCsvEncoding::Utf16) << "户号";
    QStringEncoder bare(QStringEncoder::Utf16LE);
    // UTF-16 without a BOM is not recognised, yet rows still come back, as checked below.
    QTest::newRow("UTF-16 without BOM is unknown")
        << QByteArray(bare(QString::fromUtf8(text))) << int(TCsvEncoding::Unknown) << "";
    QTest::newRow("bytes valid in neither")
        << QByteArray("\x80\xff\xfe,\xff\r\n") << int(TCsvEncoding::Unknown) << "";
    // Pure ASCII is reported as UTF-8.
    QTest::newRow("ASCII only") << QByteArray("hh,hm\r\n1,wjg\r\n") << int(TCsvEncoding::Utf8)
                                << "hh";
}

void TestSheetReaders::csvEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, detected);
    QFETCH(QString, first);
    TCsvEncoding used = TCsvEncoding::Auto;
    const TSheet s = readCsv(bytes, TCsvEncoding::Auto, &used);
    QCOMPARE(int(used), detected);
    QVERIFY(!s.rows.isEmpty());
    if (!first.isEmpty())
        QVERIFY2(s.rows[0].cells[0].text.startsWith(first), qPrintable(s.rows[0].cells[0].text));
    // The second field of row 2 is checked only when the encoding was recognised.
    if (detected != int(TCsvEncoding::Unknown))
        QCOMPARE(s.rows.value(1).cells.value(1).text, first == "hh" ? "wjg" : "王建国");
}

void TestSheetReaders::csvFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    // Quoted fields keep separators, doubled quotes and line breaks. The trailing comma gives an
    // empty last field.
    QTest::newRow("quotes, separators and a line break in a field")
        << QByteArray("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",x,\n")
        << QStringList{"1:a|b,c|say \"hi\"", "2:two\nlines|x|"};
    // "h" is row 1. The blank line is row 2, and the line holding only a separator is row 3; both
    // are dropped. A lone \r ends a line, so "1" is row 4, the empty line after \r\n is row 5, and
    // "2" is row 6. CSV cells never get the "#" mark.
    QTest::newRow("empty lines left out, numbers kept")
        << QByteArray("h\n\n,\n1\r\r\n2") << QStringList{"1:h", "4:1", "6:2"};
    QTest::newRow("tabs") << QByteArray("户号\t户名\n1\t甲\n")
                          << QStringList{"1:户号|户名", "2:1|甲"};
    QTest::newRow("semicolons") << QByteArray("a;b\n1;2\n") << QStringList{"1:a|b", "2:1|2"};
    // The sep= line sets the separator and is not counted as a row, so the comma stays inside the
    // cell.
    QTest::newRow("separator hint line") << QByteArray("sep=;\na;b,c\n") << QStringList{"1:a|b,c"};
}

void TestSheetReaders::csvFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    // UTF-8 is forced, so detection plays no part in these cases.
    QCOMPARE(dump(readCsv(bytes, TCsvEncoding::Utf8)), rows);
}

void TestSheetReaders::csvChosenEncoding()
{
    // The encoding the clerk chooses wins over the detected one.
    const QString path = file("gbk.csv");
    const QByteArray bytes = csv({{"户号", "户名"}, {"1", "王建国"}}, "GBK");
    QVERIFY(writeBytes(path, bytes));
    TCsvEncoding used = TCsvEncoding::Auto;
    QCOMPARE(readSheet(path, TCsvEncoding::Gb18030, &used).rows[1].cells[1].text, "王建国");
    QCOMPARE(int(used), int(TCsvEncoding::Gb18030));
    const TSheet asUtf8 = readSheet(path, TCsvEncoding::Utf8, &used);
    QCOMPARE(int(used), int(TCsvEncoding::Utf8));
    // Reading GBK bytes as UTF-8 gives replacement characters, not an error.
    QVERIFY(asUtf8.rows[1].cells[1].text.contains(QChar::ReplacementCharacter));
}

QTEST_GUILESS_MAIN(TestSheetReaders)
#include "tst_sheet_readers.moc"
