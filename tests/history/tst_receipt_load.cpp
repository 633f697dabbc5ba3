// Loading a stored receipt back into the entry form: every field ends as the receipt was
// stored, however the tier prices have changed since, and a receipt that is gone or damaged
// is handled without a half-filled form.
#include "core/number_text.h"
#include "entry_fixture.h"
#include "history/receipt_load.h"
#include "receipt_fixture.h"
#include "support/fake_ui.h"

#include <QtTest>

using F = TEntryFields;
using namespace fixture;

// Qt runs every test function once per row of initTestCase_data, here the rows engineRows gives,
// and init runs HQ_ENGINE_INIT before each test function.
class TestReceiptLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    void init() { HQ_ENGINE_INIT(); }
    void showsTheStoredReceipt_data();
    void showsTheStoredReceipt();
    void vanishedReceiptStopsAfterClearing();
    void damagedNumberLeavesTheFormAlone();

private:
    // Dereferenced to build the Office of every test; each test works on its own Office.
    EngineTemplates m_template;
};

void TestReceiptLoad::initTestCase() {}

// The row names give each intended case; the four values go to office.save as texts.
void TestReceiptLoad::showsTheStoredReceipt_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("received");
    QTest::newRow("first tier only, credit left") << "1000"
                                                  << "1150"
                                                  << "10"
                                                  << "100";
    QTest::newRow("two tiers, paid exactly") << "0"
                                             << "250"
                                             << "0"
                                             << "127.5";
    QTest::newRow("three tiers, still owing") << "500"
                                              << "950"
                                              << "-20"
                                              << "200";
    QTest::newRow("fractional quantity") << "100"
                                         << "233.5"
                                         << "0.35"
                                         << "66.4";
}

// Saves a receipt, reprices the tiers and dirties two fields, then loads it and compares each
// numeric field with the stored column. The expected values are read from the stored receipt, so
// the checks hold whatever the old prices produced.
void TestReceiptLoad::showsTheStoredReceipt()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, previous);
    QFETCH(QString, received);
    FakeUi ui;
    Office office(*m_template);
    office.save(QStringLiteral("A01"), QStringLiteral("03"), start, end, previous, received);
    const QString sjxh = office.dm.P_OrderDADS->text(0, QStringLiteral("sjxh"));
    const auto stored = TReceiptListStore(office.dm.db()).receipt(sjxh, QStringLiteral("销售单"));
    QVERIFY(stored);

    // Prices have changed since the receipt was stored; the form must not reprice it.
    office.fields.setTiers(tiers({0, 180, 0.52, 180, 280, 0.08, 280, 999999, 0.33}));
    // Edit37 and Edit28 get values that are unlikely to match the stored ones, so a field the load
    // fails to overwrite fails the loop below.
    office.fields.setText(F::Edit37, QStringLiteral("1")); // leftovers of other work
    office.fields.setText(F::Edit28, QStringLiteral("999"));
    QVERIFY(loadReceipt(office.dm.db(), office.fields, sjxh, QStringLiteral("销售单"),
                        QStringLiteral("未付款")));

    const auto number = [&](const char *column) {
        return numtext::general(stored->value(QLatin1String(column)).toDouble());
    };
    const struct {
        F::Field field;
        const char *column;
    } numbers[] = {{F::Edit21, "bccjd"}, {F::Edit22, "sccjd"}, {F::Edit27, "bl"},
                   {F::Edit28, "cjdl"},  {F::Edit52, "cjdl1"}, {F::Edit53, "cjdl2"},
                   {F::Edit56, "cjdl3"}, {F::Edit32, "dj1"},   {F::Edit54, "dj2"},
                   {F::Edit57, "dj3"},   {F::Edit59, "je1"},   {F::Edit55, "je2"},
                   {F::Edit58, "je3"},   {F::Edit33, "cost"},  {F::Edit38, "bcye"},
                   {F::Edit37, "bcss"},  {F::Edit36, "scye"}};
    // On a mismatch, QVERIFY2 reports the field's name, its text and the stored text, so one
    // failure names the field at fault.
    for (const auto &n : numbers)
        QVERIFY2(office.fields.text(n.field) == number(n.column),
                 qPrintable(F::fieldName(n.field) + u'=' + office.fields.text(n.field) +
                            QStringLiteral(", stored ") + number(n.column)));
    // The stored values are the ones the old prices gave.
    QCOMPARE(office.fields.text(F::Edit32), QStringLiteral("0.5"));
    // Edit38 must be received minus (cost minus previous), rounded by r2. For example, if the
    // first row's cost were 78, the result would be 100 − (78 − 10) = 32.
    QCOMPARE(office.fields.text(F::Edit38),
             numtext::general(numtext::r2(
                 received.toDouble() -
                 (stored->value(QStringLiteral("cost")).toDouble() - previous.toDouble()))));

    const struct {
        F::Field field;
        QString text;
    } texts[] = {{F::Edit3, sjxh},
                 {F::Edit1, QStringLiteral("2024-03-05")},
                 {F::Edit4, QStringLiteral("2024")},
                 {F::cbyf, QStringLiteral("03")},
                 {F::edit41, QStringLiteral("王五A01")},
                 {F::Edit20, QStringLiteral("A01")},
                 {F::edit2, QStringLiteral("乡村居民生活用电")},
                 {F::Edit8, QStringLiteral("备注A01")},
                 {F::Edit24, QStringLiteral("东街A01号")},
                 {F::Edit40, QStringLiteral("17")},
                 {F::Edit39, QStringLiteral("李四")},
                 {F::cbskr, QStringLiteral("张三")},
                 {F::ComboBox5, QStringLiteral("kWh")},
                 {F::cblb, QStringLiteral("销售单")},
                 {F::cbfk, QStringLiteral("未付款")}};
    // These texts are the ones office.save stores for user A01 and month 03; sjxh is read back
    // from the saved order.
    for (const auto &t : texts)
        QCOMPARE(office.fields.text(t.field), t.text);
    // A successful load must not raise any dialog or message through FakeUi.
    QCOMPARE(ui.all(), QStringList());
}

// The receipt number is never saved, so the lookup fails. loadReceipt returns false, but the five
// fields are blank afterwards, which shows that clearing happens before the lookup gives up.
void TestReceiptLoad::vanishedReceiptStopsAfterClearing()
{
    FakeUi ui;
    Office office(*m_template);
    for (F::Field f : {F::edit2, F::edit41, F::Edit9, F::Edit33, F::cbskr, F::Edit20})
        office.fields.setText(f, QStringLiteral("x"));

    QVERIFY(!loadReceipt(office.dm.db(), office.fields, QStringLiteral("00000042"),
                         QStringLiteral("销售单"), QStringLiteral("已付款")));

    for (F::Field f : {F::edit2, F::edit41, F::Edit9, F::Edit33, F::cbskr})
        QCOMPARE(office.fields.text(f), QString());
    // Edit20 keeps its "x", so the clearing covers only some fields.
    QCOMPARE(office.fields.text(F::Edit20), QStringLiteral("x")); // not part of the clearing
    QCOMPARE(ui.all(), QStringList());
}

void TestReceiptLoad::damagedNumberLeavesTheFormAlone()
{
    FakeUi ui;
    Office office(*m_template);
    // On the server engine, cjdl2 cannot hold the text "1O0", so this case cannot be built there.
    if (office.dm.db().engine() == db::Engine::Server)
        QSKIP("the server's number columns hold numbers only");
    addReceipt(office.dm.db(), QStringLiteral("00000009"), QStringLiteral("B02"), 75,
               {{QStringLiteral("cjdl2"), QStringLiteral("1O0")}}); // a letter O: not a number
    office.fields.setText(F::Edit20, QStringLiteral("before"));

    // The conversion error leaves loadReceipt uncaught. Edit20 still reads "before", so the field
    // checked here was neither cleared nor filled before the bad value stopped the load.
    QVERIFY_THROWS_EXCEPTION(numtext::TConvertError,
                             loadReceipt(office.dm.db(), office.fields, QStringLiteral("00000009"),
                                         QStringLiteral("销售单"), QStringLiteral("已付款")));
    QCOMPARE(office.fields.text(F::Edit20), QStringLiteral("before"));
}

QTEST_GUILESS_MAIN(TestReceiptLoad)
#include "tst_receipt_load.moc"
