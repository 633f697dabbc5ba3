// The current receipt list as the clerk uses it: what the grid and its footer show, the
// display switches, row click and double click, "删除整张单据" and "单据导出到历史表".
#include "core/number_text.h"
#include "db/query_model.h"
#include "entry/widgets/TEntryPage.h"
#include "entry_fixture.h"
#include "history/receipt_list_model.h"
#include "history/receipt_list_store.h"
#include "history/widgets/TReceiptFooter.h"
#include "history/widgets/TReceiptList.h"
#include "history/widgets/TVoucherHeader.h"
#include "receipt_fixture.h"
#include "support/fake_ui.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>
#include <optional>

using F = TEntryFields;
using namespace fixture;

namespace {

// A page holding the list's controls under their names, as the entry page does, with the
// list attached to an office's entry form.
struct ListPage {
    // Owns the page widget; the raw pointers below are children of it and die with it.
    QWidget page;
    QTableView *grid;
    QCheckBox *voucherBox;
    QCheckBox *headingsBox;
    QPushButton *deleteButton;
    QPushButton *archiveButton;
    // Stays null until attach() returns.
    TReceiptList *list = nullptr;
    QString printSerial;
    // Empty means the modify-enabled callback was never called, which tests tell apart from a call
    // with false.
    std::optional<bool> modifyEnabled;
    // Counts calls of the reset callback.
    int resets = 0;

    explicit ListPage(Office &office)
    {
        auto *layout = new QVBoxLayout(&page);
        voucherBox = new QCheckBox(QStringLiteral("凭证样式金额栏"), &page);
        voucherBox->setObjectName(QStringLiteral("CheckBox2"));
        // Both switches start on. switchesChangeTheAmountColumn measures its two-line header
        // height from this state.
        voucherBox->setChecked(true);
        headingsBox = new QCheckBox(QStringLiteral("金额栏标题"), &page);
        headingsBox->setObjectName(QStringLiteral("CheckBox3"));
        headingsBox->setChecked(true);
        grid = new QTableView(&page);
        grid->setObjectName(QStringLiteral("OrderDDbg"));
        // Fixed row height of 20 pixels.
        grid->verticalHeader()->setDefaultSectionSize(20);
        deleteButton = new QPushButton(QStringLiteral("删除整张单据"), &page);
        deleteButton->setObjectName(QStringLiteral("SpeedButton3"));
        archiveButton = new QPushButton(QStringLiteral("单据导出到历史表"), &page);
        archiveButton->setObjectName(QStringLiteral("SpeedButton20"));
        for (QWidget *w : {static_cast<QWidget *>(voucherBox), static_cast<QWidget *>(headingsBox),
                           static_cast<QWidget *>(grid), static_cast<QWidget *>(deleteButton),
                           static_cast<QWidget *>(archiveButton)})
            layout->addWidget(w);
        // attach is given only the parent page and finds the controls by the object names above.
        // The callbacks are, in order: the entry fields, clearing the lookup mode, the form reset,
        // switching modify on or off, and the serial to print. They capture this and the office by
        // reference, so both must outlive the list.
        list = TReceiptList::attach(office.dm, &page,
                                    {[&office]() -> TEntryFields & { return office.fields; },
                                     [&office] { office.form.clearLookupMode(); },
                                     [this, &office] {
                                         ++resets;
                                         // The reset runs the form's own new-receipt reset and is
                                         // counted first.
                                         office.form.SpeedButton10Click();
                                     },
                                     [this](bool on) { modifyEnabled = on; },
                                     [this](const QString &serial) { printSerial = serial; }});
        page.resize(960, 400);
        page.show();
    }

    TReceiptListModel *model() const { return list->model(); }
    QString shown(int row, int column) const
    {
        return model()->index(row, column).data().toString();
    }
    // In viewport coordinates, as the mouse helpers expect.
    QPoint cellCentre(int row, int column) const
    {
        return grid->visualRect(model()->index(row, column)).center();
    }
    // A double click as the mouse makes it: a press and release, then the second press.
    void doubleClick(int row, int column) const { doubleClickAt(grid, cellCentre(row, column)); }
    static void doubleClickAt(QTableView *view, const QPoint &at)
    {
        // The click selects the row before the double click arrives, as with a real mouse.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Panel = grid and footer together, as they appear on screen.
    QImage panelImage() const { return list->footer()->parentWidget()->grab().toImage(); }
    // Maps a point of any widget into the panel that panelImage grabs, so grid and footer
    // positions can be compared in one image.
    QPoint inPanel(const QWidget *w, const QPoint &p) const
    {
        return w->mapTo(list->footer()->parentWidget(), p);
    }
};

// The x positions of pure red pixels on one row of an image, from x0 (inclusive) to x1.
QList<int> redColumns(const QImage &image, int y, int x0 = 0, int x1 = -1)
{
    // Pixels must equal Qt::red exactly, so blended edge pixels are not counted. x0 is clamped to
    // 0, and x1 to the image width; a negative x1 means the full width.
    QList<int> xs;
    if (x1 < 0)
        x1 = image.width();
    for (int x = qMax(0, x0); x < qMin(x1, image.width()); ++x)
        if (image.pixelColor(x, y) == QColor(Qt::red))
            xs << x;
    return xs;
}

} // namespace

class TestReceiptList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { engineRows(); }
    // Empty: the data rows come from initTestCase_data and init prepares each test.
    void initTestCase();
    void init() { HQ_ENGINE_INIT(); }
    void showsReceiptsNewestFirstWithTheirSum();
    void footerSumNeverWraps();
    void footerStaysUnderItsColumns();
    void switchesChangeTheAmountColumn_data();
    void switchesChangeTheAmountColumn();
    void clickChoosesTheReceiptToPrint();
    void doubleClickLoadsTheReceipt();
    void doubleClickOnVanishedReceiptLoadsNothing();
    void emptyListDoesNothing();
    void deleteAsksThenRemovesTheReceipt_data();
    void deleteAsksThenRemovesTheReceipt();
    void deleteOnLockedDatabaseChangesNothing();
    void gapInSequenceStaysUntilNextSave();
    void savesPutTheirRowsIntoTheListInPlace();
    void archive_data();
    void archive();
    void enterMovesLikeTab();
    void onTheEntryPage();

private:
    EngineTemplates m_template;
};

void TestReceiptList::initTestCase() {}

void TestReceiptList::showsReceiptsNewestFirstWithTheirSum()
{
    FakeUi ui;
    Office office(*m_template);
    db::Database &db = office.dm.db();
    // The three rows get pxxh 1, 2 and 3. The second one is the only row with a time of day.
    addReceipt(db, QStringLiteral("00000001"), QStringLiteral("A01"), 75,
               {{QStringLiteral("pxxh"), 1}, {QStringLiteral("cjdl"), 150.0}});
    addReceipt(db, QStringLiteral("00000002"), QStringLiteral("B02"), 0.1,
               {{QStringLiteral("pxxh"), 2},
                {QStringLiteral("rq"), QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7))}});
    addReceipt(db, QStringLiteral("00000003"), QStringLiteral("C03"), 1234.2,
               {{QStringLiteral("pxxh"), 3}, {QStringLiteral("dj"), 0.5283}});
    ListPage page(office);
    page.list->reopen();

    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < page.model()->columnCount(); ++c) {
        titles << page.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        widths << page.grid->horizontalHeader()->sectionSize(c);
    }
    // Ten columns with fixed titles and widths, in model column order.
    QCOMPARE(titles,
             QString(QStringLiteral("序号,收据序号,日期,项目名称,户号,户名,数量,单价,金额,月份"))
                 .split(u','));
    QCOMPARE(widths, (QList<int>{36, 88, 83, 124, 89, 93, 66, 68, 151, 40}));

    // Newest first: row 0 is pxxh 3. The quantity shows without decimals, the unit price keeps its
    // four decimals and the amount always shows two.
    QCOMPARE(page.model()->rowCount(), 3);
    const QStringList newest = {QStringLiteral("3"),          QStringLiteral("00000003"),
                                QStringLiteral("2024-03-05"), QStringLiteral("乡村居民生活用电"),
                                QStringLiteral("C03"),        QStringLiteral("王五C03"),
                                QStringLiteral("150"),        QStringLiteral("0.5283"),
                                QStringLiteral("1234.20"),    QStringLiteral("03")};
    for (int c = 0; c < newest.size(); ++c)
        QCOMPARE(page.shown(0, c), newest.at(c));
    // A time of day follows the date, with no leading zero on the hour: 9:05:07.
    QCOMPARE(page.shown(1, TReceiptListModel::Rq), QStringLiteral("2024-03-06 9:05:07"));
    QCOMPARE(page.shown(1, TReceiptListModel::Cost), QStringLiteral("0.10"));
    QCOMPARE(page.shown(2, TReceiptListModel::Sjxh), QStringLiteral("00000001"));

    TReceiptFooter *footer = page.list->footer();
    // The footer sums every row: 75 + 0.1 + 1234.2 = 1309.30.
    QCOMPARE(footer->amountText(), QStringLiteral("1309.30"));
    // Read-only and whole rows.
    QCOMPARE(page.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(page.grid->selectionBehavior(), QAbstractItemView::SelectRows);

    // The footer follows every reopen.
    db.exec(QStringLiteral("delete from P_ORDERD where sjxh='00000003'"));
    page.list->reopen();
    QCOMPARE(footer->amountText(), QStringLiteral("75.10"));
}

// The largest amounts add up without wrapping around; a stored value no amount can hold (left
// by an older program or a hand edit) is not summed.
void TestReceiptList::footerSumNeverWraps()
{
    FakeUi ui;
    Office office(*m_template);
    db::Database &db = office.dm.db();
    // Three amounts at numtext::kMaxAmount, whose sum the test expects back exactly.
    for (const char *serial : {"00000001", "00000002", "00000003"})
        addReceipt(db, QString::fromLatin1(serial), QStringLiteral("A01"), numtext::kMaxAmount);
    // A value beyond any amount: the file holds what it is given; the server's amount column
    // refuses it.
    if (db.engine() == db::Engine::File) {
        addReceipt(db, QStringLiteral("00000004"), QStringLiteral("A02"), 1);
        db.exec(QStringLiteral("update P_ORDERD set cost=1e300 where sjxh='00000004'"));
    }
    ListPage page(office);
    page.list->reopen();
    // Both the model's total and the footer text give exactly 3 × kMaxAmount.
    QCOMPARE(page.model()->costTotal(), 3 * numtext::kMaxAmount);
    QCOMPARE(page.list->footer()->amountText(), numtext::fixed2(3 * numtext::kMaxAmount));
}

void TestReceiptList::footerStaysUnderItsColumns()
{
    FakeUi ui;
    Office office(*m_template);
    addReceipt(office.dm.db(), QStringLiteral("00000001"), QStringLiteral("A01"), 75);
    ListPage page(office);
    page.list->reopen();
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));

    // The red yuan/jiao line of the amount column, in the first row and in the footer, must
    // be at the same x: under its column after a resize and after scrolling sideways.
    const auto check = [&](const char *when) {
        QCoreApplication::processEvents();
        const QImage image = page.panelImage();
        const QPoint row =
            page.inPanel(page.grid->viewport(), page.cellCentre(0, TReceiptListModel::Cost));
        const QRect footer = page.list->footer()->geometry();
        const QList<int> inRow = redColumns(image, row.y());
        const QList<int> inFooter = redColumns(image, footer.center().y());
        QVERIFY2(inRow.size() == 1, when);
        QVERIFY2(inFooter == inRow, when);
        // The label's cell starts where the 项目名称 column starts.
        const QRect label = page.list->footer()->cellRect(TReceiptListModel::Cmc);
        const int labelX =
            page.list->footer()->mapTo(page.list->footer()->parentWidget(), label.topLeft()).x();
        const int cmcX =
            page.inPanel(
                    page.grid->viewport(),
                    page.grid->visualRect(page.model()->index(0, TReceiptListModel::Cmc)).topLeft())
                .x();
        QVERIFY2(
            labelX == cmcX,
            qPrintable(
                QStringLiteral("%1: %2 vs %3").arg(QLatin1String(when)).arg(labelX).arg(cmcX)));
    };
    check("at first");
    // Widening a column to its left moves the amount column right; the footer must follow.
    page.grid->horizontalHeader()->resizeSection(TReceiptListModel::Sjxh, 140);
    check("after widening 收据序号");
    // At 500 pixels wide the columns no longer fit, so the grid gets a horizontal scroll range,
    // which the next line requires.
    page.page.resize(500, 400);
    QCoreApplication::processEvents();
    QScrollBar *bar = page.grid->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Scrolled fully right, the footer must shift with the columns.
    bar->setValue(bar->maximum());
    check("scrolled to the right");
}

void TestReceiptList::switchesChangeTheAmountColumn_data()
{
    // The four combinations of the two switches.
    QTest::addColumn<bool>("voucher");
    QTest::addColumn<bool>("headings");
    QTest::newRow("voucher with headings") << true << true;
    QTest::newRow("voucher without headings") << true << false;
    QTest::newRow("plain numbers") << false << true;
    QTest::newRow("plain numbers, headings off") << false << false;
}

void TestReceiptList::switchesChangeTheAmountColumn()
{
    QFETCH(bool, voucher);
    QFETCH(bool, headings);
    FakeUi ui;
    Office office(*m_template);
    addReceipt(office.dm.db(), QStringLiteral("00000001"), QStringLiteral("A01"), 75);
    ListPage page(office);
    page.list->reopen();
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    QCoreApplication::processEvents();
    // Measured while both switches are on, the state ListPage starts in.
    const int twoLineHeight = page.grid->horizontalHeader()->height();

    // The first click turns the voucher style off; a second click turns it back on. So the state
    // must follow each click, not only the first.
    page.voucherBox->click(); // off and on again: the state follows every click
    if (voucher)
        page.voucherBox->click();
    if (!headings)
        page.headingsBox->click();
    QCoreApplication::processEvents();

    QHeaderView *header = page.grid->horizontalHeader();
    // Only voucher style with headings keeps the two-line header; any other state must be clearly
    // lower.
    if (voucher && headings)
        QCOMPARE(header->height(), twoLineHeight);
    else
        QVERIFY(header->height() < twoLineHeight * 3 / 4);
    // The header area of the table really moved: the first row starts under the header.
    QCOMPARE(page.grid->viewport()->y() - page.grid->frameWidth(), header->height());

    const QImage image = page.panelImage();
    const QPoint row =
        page.inPanel(page.grid->viewport(), page.cellCentre(0, TReceiptListModel::Cost));
    const int footerY = page.list->footer()->geometry().center().y();
    // Voucher style draws one red line in the amount cell and in the footer. The header draws one
    // only when headings are also on.
    QCOMPARE(redColumns(image, row.y()).size(), voucher ? 1 : 0);
    QCOMPARE(redColumns(image, footerY).size(), voucher ? 1 : 0);
    const QImage headerImage = header->grab().toImage();
    QCOMPARE(redColumns(headerImage, headerImage.height() * 3 / 4).size(),
             voucher && headings ? 1 : 0);
}

void TestReceiptList::clickChoosesTheReceiptToPrint()
{
    FakeUi ui;
    Office office(*m_template);
    addReceipt(office.dm.db(), QStringLiteral("00000007"), QStringLiteral("A01"), 75);
    addReceipt(office.dm.db(), QStringLiteral("00000008"), QStringLiteral("B02"), 20);
    ListPage page(office);
    page.list->reopen();
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));

    // Newest first, so row 1 is 00000007 and row 0 is 00000008. A click in any column sets the
    // serial to print.
    QTest::mouseClick(page.grid->viewport(), Qt::LeftButton, {}, page.cellCentre(1, 3));
    QCOMPARE(page.printSerial, QStringLiteral("00000007"));
    QTest::mouseClick(page.grid->viewport(), Qt::LeftButton, {}, page.cellCentre(0, 8));
    QCOMPARE(page.printSerial, QStringLiteral("00000008"));
    QCOMPARE(page.list->currentRow(), 0);
    // A single click never switches modify on or off.
    QVERIFY(!page.modifyEnabled.has_value());
}

void TestReceiptList::doubleClickLoadsTheReceipt()
{
    FakeUi ui;
    Office office(*m_template);
    // Two receipts saved through the form, so the loaded fields can be compared with what "新增保存"
    // computed.
    office.save(QStringLiteral("A01"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("150"), QStringLiteral("0"), QStringLiteral("80"));
    office.save(QStringLiteral("B02"), QStringLiteral("03"), QStringLiteral("100"),
                QStringLiteral("550"), QStringLiteral("0"), QStringLiteral("300"));
    ListPage page(office);
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    // A customer lookup is started first, so the test can check that loading a receipt ends it.
    office.form.edit41Enter(); // a lookup was active before

    // Row 1 is the older receipt, 00000001.
    page.doubleClick(1, 2);

    QCOMPARE(office.fields.text(F::Edit3), QStringLiteral("00000001"));
    QCOMPARE(office.fields.text(F::Edit20), QStringLiteral("A01"));
    QCOMPARE(office.fields.text(F::Edit28), QStringLiteral("150"));
    // 75 matches 150 units at the fixture's first-tier price of 0.5, and 5 matches 80 received
    // less 75.
    QCOMPARE(office.fields.text(F::Edit33), QStringLiteral("75"));
    QCOMPARE(office.fields.text(F::Edit38), QStringLiteral("5"));
    QVERIFY(!office.form.customerLookup());
    QCOMPARE(page.modifyEnabled, std::optional<bool>(true));
    QCOMPARE(page.printSerial, QStringLiteral("00000001"));
    // Loading shows no message and asks nothing.
    QCOMPARE(ui.all(), QStringList());
}

void TestReceiptList::doubleClickOnVanishedReceiptLoadsNothing()
{
    FakeUi ui;
    Office office(*m_template);
    addReceipt(office.dm.db(), QStringLiteral("00000003"), QStringLiteral("A01"), 75);
    ListPage page(office);
    page.list->reopen();
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    // Another instance of the program deletes it; this list still shows it.
    office.dm.db().exec(QStringLiteral("delete from P_ORDERD"));
    office.fields.setText(F::edit41, QStringLiteral("赵六"));
    office.fields.setText(F::Edit20, QStringLiteral("Z09"));

    page.doubleClick(0, 1);

    // The double click empties edit41 but leaves Edit20 and modify mode as they were, without any
    // message.
    QCOMPARE(office.fields.text(F::edit41), QString());
    QCOMPARE(office.fields.text(F::Edit20), QStringLiteral("Z09"));
    QVERIFY(!page.modifyEnabled.has_value());
    QCOMPARE(ui.all(), QStringList());
}

void TestReceiptList::emptyListDoesNothing()
{
    FakeUi ui;
    Office office(*m_template);
    ListPage page(office);
    page.list->reopen();
    office.fields.setText(F::edit41, QStringLiteral("赵六"));
    // Two yes answers are queued, so any question would be accepted; the checks below expect none
    // to be asked.
    ui.answers << true << true;

    // An invalid index, a delete on an empty list, and a double click where no row is drawn must
    // change nothing.
    page.list->OrderDDbgDblClick(QModelIndex());
    page.deleteButton->click();
    ListPage::doubleClickAt(page.grid, QPoint(20, 10));

    QCOMPARE(office.fields.text(F::edit41), QStringLiteral("赵六"));
    QVERIFY(!page.modifyEnabled.has_value());
    QCOMPARE(page.resets, 0);
    QCOMPARE(ui.all(), QStringList());
    QCOMPARE(page.list->footer()->amountText(), QStringLiteral("0.00"));
}

void TestReceiptList::deleteAsksThenRemovesTheReceipt_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestReceiptList::deleteAsksThenRemovesTheReceipt()
{
    QFETCH(bool, yes);
    FakeUi ui;
    Office office(*m_template);
    office.save(QStringLiteral("A01"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("150"), QStringLiteral("0"), QStringLiteral("80"));
    office.save(QStringLiteral("B02"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("50"));
    ListPage page(office);
    QVERIFY(QTest::qWaitForWindowExposed(&page.page));
    // Row 1 of the newest-first list is the first receipt, 00000001; loading it enables modify.
    page.doubleClick(1, 0);
    QCOMPARE(page.modifyEnabled, std::optional<bool>(true));
    QCOMPARE(office.fields.text(F::Edit40), QStringLiteral("17"));
    // Full snapshot, so the "no" case can prove no column changed.
    const auto before = rows(office.dm.db(), QStringLiteral("P_ORDERD"));
    ui.answers << yes;

    page.deleteButton->click();

    QCOMPARE(ui.questions, QStringList{QStringLiteral("您确定要删除单据号为：00000001的数据吗？")});
    QCOMPARE(ui.messages, QStringList());
    if (!yes) {
        QCOMPARE(rows(office.dm.db(), QStringLiteral("P_ORDERD")), before);
        QCOMPARE(page.resets, 0);
        QCOMPARE(page.modifyEnabled, std::optional<bool>(true));
        return;
    }
    QCOMPARE(count(office.dm.db(), QStringLiteral("P_ORDERD")), 1);
    // The deleted row is copied column for column into P_ORDERD_del.
    QCOMPARE(rows(office.dm.db(), QStringLiteral("P_ORDERD_del")),
             QList<QVariantMap>{before.first()});
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(page.shown(0, TReceiptListModel::Sjxh), QStringLiteral("00000002"));
    // The list drops the row and the footer falls to the remaining 50.
    QCOMPARE(page.list->footer()->amountText(), QStringLiteral("50.00"));
    // A01's reading goes back to 0, the start of its deleted receipt. B02 keeps 100, the end
    // reading its receipt stored.
    QCOMPARE(customerReading(office.dm.db(), QStringLiteral("A01")), 0.0);
    QCOMPARE(customerReading(office.dm.db(), QStringLiteral("B02")), 100.0);
    // The form starts a new receipt: reset, "修改保存" off, 抄表顺序号 emptied.
    QCOMPARE(page.resets, 1);
    QCOMPARE(page.modifyEnabled, std::optional<bool>(false));
    QCOMPARE(office.fields.text(F::Edit40), QString());
    // The next serial is 00000003; the deleted 00000001 is not handed out again.
    QCOMPARE(office.fields.text(F::Edit3), QStringLiteral("00000003"));
}

void TestReceiptList::deleteOnLockedDatabaseChangesNothing()
{
    HQ_FILE_ONLY("a lock on the file");
    FakeUi ui;
    Office office(*m_template);
    addReceipt(office.dm.db(), QStringLiteral("00000001"), QStringLiteral("A01"), 75);
    ListPage page(office);
    page.list->reopen();
    // A second connection takes the write lock with BEGIN IMMEDIATE, so the delete cannot write.
    auto other = office.dir.open();
    other->execScript(QStringLiteral("BEGIN IMMEDIATE"));
    ui.answers << true;

    // The error goes to the default error display, which the application object provides.
    QVERIFY_THROWS_EXCEPTION(db::DbError, page.list->SpeedButton3Click());

    // The lock is released before the counts, so the checks and the cleanup run on an unlocked
    // file.
    other->execScript(QStringLiteral("ROLLBACK"));
    QCOMPARE(count(office.dm.db(), QStringLiteral("P_ORDERD")), 1);
    QCOMPARE(count(office.dm.db(), QStringLiteral("P_ORDERD_del")), 0);
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(page.resets, 0);
}

void TestReceiptList::gapInSequenceStaysUntilNextSave()
{
    FakeUi ui;
    Office office(*m_template);
    // The list is attached before the saves, so it must pick up each save without a reopen.
    ListPage page(office);
    office.save(QStringLiteral("A01"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("150"), QStringLiteral("0"), QStringLiteral("80"));
    office.save(QStringLiteral("B02"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("50"));
    // "number:sequence" of each row, newest first, as stored and as the list shows it.
    const auto sequence = [&](bool asShown) {
        QStringList shown, stored;
        for (int r = 0; r < page.model()->rowCount(); ++r)
            shown << page.shown(r, TReceiptListModel::Sjxh) + u':' +
                         page.shown(r, TReceiptListModel::Pxxh);
        db::Statement st(office.dm.db(),
                         QStringLiteral("select sjxh, pxxh from P_ORDERD order by iid desc"));
        while (st.next())
            stored << st.text(QStringLiteral("sjxh")) + u':' + st.text(QStringLiteral("pxxh"));
        return (asShown ? shown : stored).join(u' ');
    };
    QCOMPARE(sequence(false), QStringLiteral("00000002:2 00000001:1"));
    QCOMPARE(sequence(true), sequence(false));

    // Row 1 is 00000001, pxxh 1.
    page.grid->setCurrentIndex(page.model()->index(1, 0));
    ui.answers << true;
    page.deleteButton->click();
    // After the delete, 00000002 keeps pxxh 2; the gap at 1 stays.
    QCOMPARE(sequence(false), QStringLiteral("00000002:2"));
    QCOMPARE(sequence(true), sequence(false));

    office.save(QStringLiteral("C03"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("90"), QStringLiteral("0"), QStringLiteral("45"));
    // The next save renumbers: the new 00000003 gets 2 and 00000002 drops to 1.
    QCOMPARE(sequence(false), QStringLiteral("00000003:2 00000002:1"));
    QCOMPARE(sequence(true), sequence(false));
}

void TestReceiptList::savesPutTheirRowsIntoTheListInPlace()
{
    FakeUi ui;
    Office office(*m_template);
    ListPage page(office);
    office.save(QStringLiteral("A01"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("150"), QStringLiteral("0"), QStringLiteral("80"));
    office.save(QStringLiteral("B02"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("50"));
    // The grid, its footer and the list model stand as a fresh read of the database.
    const auto matchesDatabase = [&] {
        // A new query model over the same list SQL, used as the reference the live list must equal
        // cell by cell, with the same footer and the same cost total.
        TQueryModel fresh([&office]() -> db::Database & { return office.dm.db(); });
        fresh.open(TReceiptListStore::listSql());
        TReceiptListModel freshList(&fresh);
        QCOMPARE(page.model()->rowCount(), freshList.rowCount());
        for (int r = 0; r < freshList.rowCount(); ++r)
            for (int c = 0; c < TReceiptListModel::ColumnCount; ++c)
                QCOMPARE(page.shown(r, c), freshList.index(r, c).data().toString());
        const double sum =
            office.dm.db().scalar(QStringLiteral("select sum(cost) from P_ORDERD")).toDouble();
        QCOMPARE(page.list->footer()->amountText(), numtext::fixed2(sum));
        QCOMPARE(page.model()->costTotal(), freshList.costTotal());
    };
    matchesDatabase();

    // Spies are set after the saves above, so they count only the save and modify-save below.
    QSignalSpy resets(page.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(page.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(page.model(), &QAbstractItemModel::dataChanged);
    // Another row is made current, so moving to the new receipt shows.
    page.grid->setCurrentIndex(page.model()->index(1, 3));

    // New-save: one row inserted on top, nothing re-read; the new receipt is the current row,
    // as after the list's reopen.
    office.save(QStringLiteral("C03"), QStringLiteral("03"), QStringLiteral("0"),
                QStringLiteral("90"), QStringLiteral("0"), QStringLiteral("45"));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row: 0 means the top.
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(page.shown(0, TReceiptListModel::Sjxh), QStringLiteral("00000003"));
    QCOMPARE(page.list->currentRow(), 0);
    matchesDatabase();

    // Modify-save of the oldest: its row changes in place, the footer follows the new amount.
    page.doubleClick(2, 2);
    QCOMPARE(office.fields.text(F::Edit3), QStringLiteral("00000001"));
    office.fields.setText(F::Edit21, QStringLiteral("420"));
    // The modify-save is called directly; it must change the row in place without a reset or
    // insert.
    QVERIFY(office.form.SpeedButton4Click());
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(page.shown(2, TReceiptListModel::Cjdl), QStringLiteral("420"));
    matchesDatabase();
    QCOMPARE(ui.all(), QStringList());
}

void TestReceiptList::archive_data()
{
    QTest::addColumn<int>("receipts");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("moved");
    // The trigger aborts the delete from P_ORDERD, which comes after the copy into the archive.
    const QString inject = QStringLiteral(
        "create trigger inject before delete on P_ORDERD begin select raise(abort, 'x'); end");
    QTest::newRow("moves all") << 3 << true << QString()
                               << QStringList{QStringLiteral("单据导出到历史表成功！")} << true;
    QTest::newRow("answered no") << 3 << false << QString() << QStringList() << false;
    // With the abort, both tables must end as they began: the copy does not stay on its own.
    QTest::newRow("removing fails after the copy")
        << 3 << true << inject << QStringList{QStringLiteral("单据导出到历史表失败！")} << false;
    // With no receipts, no question is asked and only the nothing-to-export message appears.
    QTest::newRow("empty list") << 0 << true << QString()
                                << QStringList{QStringLiteral("当前没有需要导出的单据！")} << false;
}

void TestReceiptList::archive()
{
    QFETCH(int, receipts);
    QFETCH(bool, yes);
    QFETCH(QString, trigger);
    QFETCH(QStringList, messages);
    QFETCH(bool, moved);
    FakeUi ui;
    Office office(*m_template);
    db::Database &db = office.dm.db();
    // Amounts are 10.25 × i and pxxh is 2 × i, so both differ from the defaults.
    for (int i = 1; i <= receipts; ++i)
        addReceipt(db, numtext::serialText(i), QStringLiteral("A0%1").arg(i), 10.25 * i,
                   {{QStringLiteral("pxxh"), i * 2}});
    if (!trigger.isEmpty())
        injectFault(db, trigger);
    ListPage page(office);
    page.list->reopen();
    // Set to true beforehand, so a successful archive can be seen switching it off and a failed
    // one leaving it on.
    page.modifyEnabled = true;
    const auto current = rows(db, QStringLiteral("P_ORDERD"));
    ui.answers << yes;

    page.archiveButton->click();

    QCOMPARE(ui.messages, messages);
    QCOMPARE(ui.questions.size(), receipts > 0 ? 1 : 0);
    if (receipts > 0)
        QCOMPARE(ui.questions.first(), QStringLiteral("您确定要导出当前所有单据数据到历史表吗？"));
    if (moved) {
        QCOMPARE(count(db, QStringLiteral("P_ORDERD")), 0);
        // The archived rows equal the former current rows in every column.
        QCOMPARE(rows(db, QStringLiteral("P_ORDERDBAK")), current);
        QCOMPARE(page.model()->rowCount(), 0);
        QCOMPARE(page.list->footer()->amount(), 0.0);
        QCOMPARE(page.modifyEnabled, std::optional<bool>(false));
    } else {
        QCOMPARE(rows(db, QStringLiteral("P_ORDERD")), current);
        QCOMPARE(count(db, QStringLiteral("P_ORDERDBAK")), 0);
        QCOMPARE(page.model()->rowCount(), receipts);
        // The untouched footer still sums 10.25 × (1 + 2 + 3) = 61.5 for three receipts, and 0 for
        // none.
        QCOMPARE(page.list->footer()->amount(), 10.25 * receipts * (receipts + 1) / 2);
        QCOMPARE(page.modifyEnabled, std::optional<bool>(true));
    }
}

void TestReceiptList::enterMovesLikeTab()
{
    FakeUi ui;
    Office office(*m_template);
    addReceipt(office.dm.db(), QStringLiteral("00000001"), QStringLiteral("A01"), 75);
    ListPage page(office);
    page.list->reopen();
    page.page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page.page));
    page.grid->setFocus();
    page.grid->setCurrentIndex(page.model()->index(0, 0));

    // Return and keypad Enter move one column right, Shift+Return moves one column left, and focus
    // stays in the grid.
    QTest::keyClick(page.grid, Qt::Key_Return);
    QCOMPARE(page.grid->currentIndex().column(), 1);
    QTest::keyClick(page.grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(page.grid->currentIndex().column(), 2);
    QTest::keyClick(page.grid, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(page.grid->currentIndex().column(), 1);
    QVERIFY(page.grid->hasFocus());
}

// The list on the real entry page. With HQ_SCREENSHOT_DIR set, the page is saved there with
// the voucher column on and off, to be looked at.
void TestReceiptList::onTheEntryPage()
{
    FakeUi ui;
    Office office(*m_template);
    // Amounts run i × 123.45; the sixth adds 98765.4, giving 740.7 + 98765.4 = 99506.1.
    for (int i = 1; i <= 6; ++i)
        addReceipt(office.dm.db(), numtext::serialText(i), QStringLiteral("A0%1").arg(i),
                   i * 123.45 + (i == 6 ? 98765.4 : 0), {{QStringLiteral("pxxh"), i}});
    TEntryPage entry;
    entry.bind(office.settings, office.dm);
    // Attached to the real entry page, with its own fields, lookup, reset and modify switch. The
    // print serial is ignored.
    TReceiptList *list = TReceiptList::attach(
        office.dm, &entry,
        {[&entry]() -> TEntryFields & { return *entry.fields(); },
         [&entry] { entry.clearLookupMode(); }, [&entry] { entry.resetForm(); },
         [&entry](bool on) { entry.setModifyEnabled(on); }, [](const QString &) {}});
    QVERIFY(list);
    list->reopen();
    entry.resize(969, 690);
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));

    auto *grid = entry.findChild<QTableView *>(QStringLiteral("OrderDDbg"));
    auto *voucherBox = entry.findChild<QCheckBox *>(QStringLiteral("CheckBox2"));
    // attach finds the page's own grid and puts its model there.
    QCOMPARE(grid->model(), list->model());
    QVERIFY(list->footer()->isVisible());
    // Straight under the grid.
    QCOMPARE(list->footer()->geometry().top(), grid->geometry().bottom() + 1);

    // Newest first, row 2 of six is the fourth receipt.
    ListPage::doubleClickAt(grid, grid->visualRect(list->model()->index(2, 1)).center());
    QCOMPARE(entry.fields()->text(F::Edit3), QStringLiteral("00000004"));
    auto *modify = entry.findChild<QPushButton *>(QStringLiteral("SpeedButton4"));
    QVERIFY(modify->isEnabled());

    // Screenshots are saved only when HQ_SCREENSHOT_DIR is set; nothing is compared against them.
    const QString dir = qEnvironmentVariable("HQ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        entry.grab().save(dir + QStringLiteral("/receipt_list_voucher.png"));
    voucherBox->click();
    QCoreApplication::processEvents();
    if (!dir.isEmpty())
        entry.grab().save(dir + QStringLiteral("/receipt_list_plain.png"));
}

QTEST_MAIN(TestReceiptList)
#include "tst_receipt_list.moc"
