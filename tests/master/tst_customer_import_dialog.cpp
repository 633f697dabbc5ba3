// "导入客户" on the customer page: the file chooser, the preview dialog (column mapping, encoding,
// verdict filter, export of the rows left out), and the confirmed store that the page shows.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "db/TDemoDM.h"
#include "db/widgets/TDBGrid.h"
#include "master/sheet_files.h"
#include "master/widgets/TCustomerImportDialog.h"
#include "master/widgets/TMasterPage.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace sheetfiles;

namespace {

// The heading row and three customers. The last customer has no 户号, so with the mapping the
// headings suggest, two rows are new and one is left out. Those are the counts that the summaries
// in these cases expect.
const QList<QStringList> kRows = {{"户号", "户名", "地址"},
                                  {"2001", "王建国", "东街1号"},
                                  {"2002", "李秀英", ""},
                                  {"", "孙七", ""}};

// Picks the field in a mapping combo as the clerk does.
void choose(QComboBox *combo, int field)
{
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to make the
    // dialog react as it would to the clerk's own pick. The value -1 selects the entry whose data
    // is -1, which leaves that column unmapped.
    combo->setCurrentIndex(combo->findData(field));
    emit combo->activated(combo->currentIndex());
}

} // namespace

class TestCustomerImportDialog : public QObject {
    Q_OBJECT
private slots:
    // The program directory is built once, and each case copies it with TestProgramDir
    // dir(*m_template), so no case sees another case's customers. FakeUi is made anew for each
    // case, so queued file names and answers and the recorded messages never carry over from one
    // case to the next.
    void initTestCase() { m_template = std::make_unique<TestProgramDir>(); }
    void init() { m_ui = std::make_unique<FakeUi>(); }
    void cleanup() { m_ui.reset(); }

    void mappingDecidesWhatIsImported();
    void encodingChosenInThePreview();
    void unknownEncodingIsSaid();
    void unknownHeadingsAreNotImported();
    void exportOfTheRowsLeftOut();
    void hugeCellIsShownCut();
    void pageImportsAfterConfirmation_data();
    void pageImportsAfterConfirmation();

private:
    std::unique_ptr<TestProgramDir> m_template;
    std::unique_ptr<FakeUi> m_ui;
    // One temporary directory serves the whole run, and each case writes under its own file name
    // in it.
    QTemporaryDir m_files;
};

void TestCustomerImportDialog::mappingDecidesWhatIsImported()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    const QString path = m_files.filePath("map.xlsx");
    // The sheet is built in place with no file on disk. Row numbers start at 1 for the heading
    // row, and each cell is a text with the flag false. Auto is passed because a workbook has no
    // text encoding to choose.
    TCustomerImportDialog d(
        *db, path,
        [] {
            TSheet s;
            for (int r = 0; r < kRows.size(); ++r) {
                TSheetRow row{r + 1, {}};
                for (const QString &t : kRows[r])
                    row.cells.append({t, false});
                s.rows.append(row);
            }
            return s;
        }(),
        TCsvEncoding::Auto);
    // There is one mapping combo for each of the three columns.
    QCOMPARE(d.cbField.size(), 3);
    // The count of 3 excludes the heading row: 2001 and 2002 are new, and 孙七 has no 户号.
    QCOMPARE(d.lbSummary->text(), "共3行：新增2户，更新0户，无变化0户，不导入1行。");
    QVERIFY(d.btnImport->isEnabled());

    // Without a 户号 column nothing can be imported, and the summary says what is missing.
    choose(d.cbField[0], -1);
    QVERIFY(!d.btnImport->isEnabled());
    QVERIFY(d.lbSummary->text().endsWith("请为“户号”选择一列。"));
    choose(d.cbField[0], int(TImportField::Hh));
    QVERIFY(d.btnImport->isEnabled());

    // Moving 户名 to the address column takes it from the name column.
    choose(d.cbField[2], int(TImportField::Hm));
    QCOMPARE(d.cbField[1]->currentData().toInt(), -1);
    QCOMPARE(d.lbSummary->text(), "共3行：新增1户，更新0户，无变化0户，不导入2行。");
    choose(d.cbField[1], int(TImportField::Hm));
    QCOMPARE(d.cbField[2]->currentData().toInt(), -1);

    // The filter shows the rows left out alone.
    d.cbShow->setCurrentIndex(2);
    QCOMPARE(d.gridPreview->model()->rowCount(), 1);
    QCOMPARE(d.gridPreview->model()->index(0, 1).data().toString(), "缺少户号");
    d.cbShow->setCurrentIndex(0);
    QCOMPARE(d.gridPreview->model()->rowCount(), 3);

    // The dialog stores nothing while previewing. Clicking 导入 stores the rows, accepts the dialog
    // and reports the counts through stored().
    QCOMPARE(db->scalar("select count(*) from hhb").toInt(), 0); // nothing before confirming
    d.btnImport->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.stored().added, 2);
    QCOMPARE(db->scalar("select count(*) from hhb").toInt(), 2);
}

void TestCustomerImportDialog::encodingChosenInThePreview()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    const QString path = m_files.filePath("gbk.csv");
    // The bytes are GBK, but readSheet is forced to UTF-8 and reports the encoding it used through
    // the pointer. That value is what the dialog is given.
    QVERIFY(writeBytes(path, csv(kRows, "GBK")));
    // Read as UTF-8 first: the Chinese texts are unreadable and the rows are left out.
    TCsvEncoding used = TCsvEncoding::Auto;
    TSheet sheet = readSheet(path, TCsvEncoding::Utf8, &used);
    TCustomerImportDialog d(*db, path, std::move(sheet), used);
    // For a CSV the encoding choice is visible. Import stays disabled because no row is readable
    // under UTF-8.
    QVERIFY(d.cbEncoding->isVisibleTo(&d));
    QVERIFY(!d.btnImport->isEnabled());
    // Changing only the current index re-reads the file, unlike the mapping combos, which react to
    // activated. GB18030 covers GBK, so the names come out right.
    d.cbEncoding->setCurrentIndex(d.cbEncoding->findData(int(TCsvEncoding::Gb18030)));
    QCOMPARE(d.lbSummary->text(), "共3行：新增2户，更新0户，无变化0户，不导入1行。");
    // Row 0 of import() is the first customer, not the headings, and values is indexed by the
    // field number.
    QCOMPARE(d.import().rows()[0].values[size_t(TImportField::Hm)], "王建国");
}

void TestCustomerImportDialog::unknownEncodingIsSaid()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    // GBK text with a byte that no encoding offered reads: the rows that hold it stay out.
    const QString path = m_files.filePath("broken.csv");
    // The first customer line is readable GBK, and the appended second line holds the broken byte
    // after "2002,".
    QVERIFY(writeBytes(path, csv({{"户号", "户名"}, {"2001", "王建国"}}, "GBK") + "2002,\xFF\r\n"));
    TCsvEncoding used = TCsvEncoding::Auto;
    TSheet dSheet = readSheet(path, TCsvEncoding::Auto, &used);
    TCustomerImportDialog d(*db, path, std::move(dSheet), used);
    // Auto detection gives Unknown. The dialog then shows a hint, selects GB18030 in the combo and
    // still imports the readable row, while the second row gets the Garbled verdict.
    QCOMPARE(int(used), int(TCsvEncoding::Unknown));
    QVERIFY2(d.lbEncodingHint->text().startsWith("无法识别文件的文字编码"),
             qPrintable(d.lbEncodingHint->text()));
    QCOMPARE(d.cbEncoding->currentData().toInt(), int(TCsvEncoding::Gb18030));
    QCOMPARE(d.lbSummary->text(), "共2行：新增1户，更新0户，无变化0户，不导入1行。");
    QCOMPARE(d.import().rows()[1].verdict, TImportVerdict::Garbled);
}

void TestCustomerImportDialog::unknownHeadingsAreNotImported()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    const QString path = m_files.filePath("english.csv");
    // Neither heading is recognised, so no column starts mapped and the choice of whether row 1
    // holds headings is shown.
    QVERIFY(writeBytes(path, csv({{"ID", "Name"}, {"2001", "王建国"}})));
    TCsvEncoding used = TCsvEncoding::Auto;
    TSheet dSheet = readSheet(path, TCsvEncoding::Auto, &used);
    TCustomerImportDialog d(*db, path, std::move(dSheet), used);
    QVERIFY(d.cbHeading->isVisibleTo(&d));
    choose(d.cbField[0], int(TImportField::Hh));
    choose(d.cbField[1], int(TImportField::Hm));
    // While row 1 counts as data, "ID" is taken as a 户号, giving 2 new customers.
    QCOMPARE(d.lbSummary->text(), "共2行：新增2户，更新0户，无变化0户，不导入0行。");
    // Ticking the box drops row 1 from the count but keeps the mappings that were chosen by hand.
    d.cbHeading->click(); // the headings row is no customer; the columns stay mapped
    QCOMPARE(d.lbSummary->text(), "共1行：新增1户，更新0户，无变化0户，不导入0行。");
    QCOMPARE(d.cbField[0]->currentData().toInt(), int(TImportField::Hh));
    // The column's heading text is shown in the first QLabel beside its combo.
    QCOMPARE(d.cbField[0]->parentWidget()->findChildren<QLabel *>().value(0)->text(), "ID →");
    d.btnImport->click();
    QCOMPARE(db->scalar("select count(*) from hhb").toInt(), 1);

    // Recognised headings need no such choice.
    const QString known = m_files.filePath("known.csv");
    // The same `used` variable is reused for the second read.
    QVERIFY(writeBytes(known, csv(kRows)));
    TSheet kSheet = readSheet(known, TCsvEncoding::Auto, &used);
    TCustomerImportDialog k(*db, known, std::move(kSheet), used);
    QVERIFY(!k.cbHeading->isVisibleTo(&k));
}

void TestCustomerImportDialog::exportOfTheRowsLeftOut()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    const QString path = m_files.filePath("left.csv");
    QVERIFY(writeBytes(path, csv(kRows)));
    TCsvEncoding used = TCsvEncoding::Auto;
    TSheet dSheet = readSheet(path, TCsvEncoding::Auto, &used);
    TCustomerImportDialog d(*db, path, std::move(dSheet), used);
    // The name has no extension. FakeUi hands it back from the save chooser, and the dialog writes
    // target + ".csv".
    const QString target = m_files.filePath("未导入");
    m_ui->fileNames << target;
    d.btnExport->click();
    // proposals records the name the dialog proposed: the fixed prefix joined to the source file's
    // name.
    QVERIFY2(m_ui->proposals.value(0).endsWith("未导入的客户_left.csv"),
             qPrintable(m_ui->proposals.value(0)));
    QFile f(target + ".csv");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // spreadsheet programs read it as UTF-8
    // 行号 is the sheet's row number, so 孙七 is 4 because the heading is row 1. 原因 follows, then the
    // original cells with empty ones kept empty and CRLF line ends. Exporting stores nothing.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)), "行号,原因,户号,户名,地址\r\n4,缺少户号,,孙七,\r\n");
    QCOMPARE(db->scalar("select count(*) from hhb").toInt(), 0);
}

void TestCustomerImportDialog::hugeCellIsShownCut()
{
    TestProgramDir dir(*m_template);
    auto db = dir.open();
    const QString path = m_files.filePath("huge.csv");
    QVERIFY(writeBytes(path,
                       csv({{"户号", "户名", "地址"}, {"2001", "王五", QString(5 << 20, u'x')}})));
    TCsvEncoding used = TCsvEncoding::Auto;
    TSheet sheet = readSheet(path, TCsvEncoding::Auto, &used);
    TCustomerImportDialog d(*db, path, std::move(sheet), used);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QAbstractItemModel *m = d.gridPreview->model();
    // The only row is refused as too long, so import stays disabled. The preview cell shows its
    // first 120 characters followed by an ellipsis.
    QCOMPARE(m->index(0, 1).data().toString(), "内容过长");
    QCOMPARE(m->index(0, 5).data().toString(), QString(120, u'x') + "…");
    QVERIFY(!d.btnImport->isEnabled());
}

void TestCustomerImportDialog::pageImportsAfterConfirmation_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("message");
    // A readable workbook that is confirmed stores 2 customers and reports them. Cancelling stores
    // nothing and says nothing. A file that is not a zip fails before any dialog opens. An empty
    // name stands for a cancelled file chooser.
    QTest::newRow("confirmed") << "ok.xlsx" << true << 2 << "导入完成：新增2户，更新0户。";
    QTest::newRow("cancelled") << "ok.xlsx" << false << 0 << "";
    QTest::newRow("not a workbook") << "bad.xlsx" << true << 0 << "文件不是 zip 压缩格式";
    QTest::newRow("chooser cancelled") << "" << true << 0 << "";
}

void TestCustomerImportDialog::pageImportsAfterConfirmation()
{
    QFETCH(QString, file);
    QFETCH(bool, confirm);
    QFETCH(int, stored);
    QFETCH(QString, message);
    TestProgramDir dir(*m_template);
    TDemoDM dm(dir.path());
    dm.open();
    TMasterPage page;
    page.bind(dm);
    page.DBGrid1->setModel(dm.qsp);
    // The template holds no customers, so the grid's row count equals the number stored by the
    // import.
    dm.qsp->open("select * from hhb  order by iid ");
    page.show();
    QSignalSpy changed(&page, &TMasterPage::customersChanged);

    const QString path = file.isEmpty() ? QString() : m_files.filePath(file);
    if (file == "ok.xlsx")
        QVERIFY(xlsxRows(path, kRows));
    else if (!file.isEmpty())
        QVERIFY(writeBytes(path, "not a zip"));
    // openNames is what FakeUi returns from the open chooser. An empty entry means the clerk
    // cancelled it.
    m_ui->openNames << path;
    bool shown = false;
    // The dialog is modal, so page.btnImport->click() does not return until the dialog closes. A
    // zero timer started beforehand fires inside the dialog's loop and finds the dialog through
    // activeModalWidget.
    QTimer answer; // the dialog's event loop runs it; it dies with the case
    answer.setSingleShot(true);
    connect(&answer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TCustomerImportDialog *>(QApplication::activeModalWidget());
        // Where no dialog opens, the timer finds no modal widget and does nothing.
        if (!d)
            return;
        shown = true;
        // Setting HQ_IMPORT_SHOT saves a picture of the dialog to that path before it is answered.
        if (!qEnvironmentVariableIsEmpty("HQ_IMPORT_SHOT"))
            d->grab().save(qEnvironmentVariable("HQ_IMPORT_SHOT"));
        (confirm ? d->btnImport : d->btnCancel)->click();
    });
    answer.start(0);
    page.btnImport->click();
    // The dialog appears only for the readable workbook. customersChanged fires once, and only
    // when something was stored.
    QCOMPARE(shown, file == "ok.xlsx");
    QCOMPARE(dm.qsp->rowCount(), stored);
    QCOMPARE(changed.size(), stored > 0 ? 1 : 0);
    QCOMPARE(m_ui->messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(m_ui->messages[0].contains(message), qPrintable(m_ui->messages[0]));
}

QTEST_MAIN(TestCustomerImportDialog)
#include "tst_customer_import_dialog.moc"
