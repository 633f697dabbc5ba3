/*
 * Drives TEntryFields, the text model behind the entry page, through data-driven scenarios and
 * checks the texts it holds at the end. Each scenario row gives nine tier values, a list of steps
 * that scenario() applies in order, the field texts expected afterwards and the conversion
 * messages expected on the way. A step either sets one field's text or presses BitBtn2. The
 * helpers turn nine numbers into TTierValues and nine texts into the "Field=text" entries of the
 * three tier lines. mirrorsEveryChange checks that fieldChanged alone keeps a copy of the texts in
 * step, and unknownFieldIsRefused checks that names outside the model throw.
 */
#include "core/number_text.h"
#include "entry/entry_fields.h"

#include <QSignalSpy>
#include <QtTest>

// Scenarios are written as the entry page will drive the model: a list of steps, each
// "Field=text" (the operator or the program setting a field) or "!BitBtn2" (the button
// "计算电费"), and the texts expected afterwards as "Field=text".
class TestEntryFields : public QObject {
    Q_OBJECT

private slots:
    void scenario_data();
    void scenario();
    void mirrorsEveryChange();
    void unknownFieldIsRefused();
};

namespace {

// qs1, js1, dj1, qs2, js2, dj2, qs3, js3, dj3
const QList<double> kTiers = {0, 200, 0.5, 200, 400, 0.05, 400, 999999, 0.3};

// Maps nine values, in the order noted on kTiers, onto the three tiers; v must hold nine entries.
TTierValues tierValues(const QList<double> &v)
{
    TTierValues t;
    t.qs1 = v[0], t.js1 = v[1], t.dj1 = v[2];
    t.qs2 = v[3], t.js2 = v[4], t.dj2 = v[5];
    t.qs3 = v[6], t.js3 = v[7], t.dj3 = v[8];
    return t;
}

// The nine tier-line fields, line by line: quantity, price, amount.
QStringList lines(const QStringList &nine)
{
    static const QStringList fields = {
        QStringLiteral("Edit52"), QStringLiteral("Edit32"), QStringLiteral("Edit59"),
        QStringLiteral("Edit53"), QStringLiteral("Edit54"), QStringLiteral("Edit55"),
        QStringLiteral("Edit56"), QStringLiteral("Edit57"), QStringLiteral("Edit58")};
    QStringList out;
    for (int i = 0; i < 9; ++i)
        out << fields[i] + u'=' + nine[i];
    return out;
}

// The state expected when no tier applies: every quantity, price and amount on the three lines
// reads 0.
QStringList allLinesZero()
{
    return lines(QString(QStringLiteral("0,0,0,0,0,0,0,0,0")).split(u','));
}

QStringList L(const char *commaSeparated)
{
    return lines(QString::fromUtf8(commaSeparated).split(u','));
}

// The message the model throws for a text that is not a number, so a row only has to name the bad
// text.
QString msg(const char *text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(text));
}

} // namespace

void TestEntryFields::scenario_data()
{
    // Each row gives the tiers for tierValues, the steps in order, the texts checked afterwards
    // (only the fields named) and every TConvertError message in the order thrown.
    QTest::addColumn<QList<double>>("tiers");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("errors");

    const QStringList none;
    auto S = [](std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *s : items)
            out << QString::fromUtf8(s);
        return out;
    };

    // The worked examples of the tier split.
    QTest::newRow("quantity in the first tier")
        << kTiers << S({"Edit28=150"})
        << L("150,0.5,75,0,0,0,0,0,0") + S({"Edit33=75", "Edit37=0", "Edit36=0", "Edit38=-75"})
        << none;
    QTest::newRow("quantity exactly the first end")
        << kTiers << S({"Edit28=200"}) << L("200,0.5,100,0,0.05,0,0,0,0") + S({"Edit33=100"})
        << none;
    QTest::newRow("quantity in the third tier")
        << kTiers << S({"Edit28=450"}) << L("450,0.5,225,200,0.05,10,50,0.3,15") + S({"Edit33=250"})
        << none;
    // 400 lands in the third tier with nothing above its start: 200 + 10 + 0 = 210.
    QTest::newRow("quantity exactly the third start")
        << kTiers << S({"Edit28=400"}) << L("400,0.5,200,200,0.05,10,0,0.3,0") + S({"Edit33=210"})
        << none;
    QTest::newRow("trailing point kept in the first tier")
        << kTiers << S({"Edit28=150."})
        << L("150.,0.5,75,0,0,0,0,0,0") + S({"Edit28=150.", "Edit33=75"}) << none;
    QTest::newRow("trailing point rewritten in the second tier")
        << kTiers << S({"Edit28=250."})
        << L("250,0.5,125,50,0.05,2.5,0,0,0") + S({"Edit28=250.", "Edit33=127.5"}) << none;
    // 200.5 lies between the first end 200 and the second start 201, so no tier matches and the
    // total is 0.
    QTest::newRow("quantity in a gap between ranges")
        << QList<double>{0, 200, 0.5, 201, 400, 0.05, 400, 999999, 0.3} << S({"Edit28=200.5"})
        << allLinesZero() + S({"Edit33=0", "Edit38=0"}) << none;
    // Edit21 is the end reading and Edit22 the start: 100 − 120 = −20 fills no line.
    QTest::newRow("end reading below start reading")
        << kTiers << S({"Edit21=100", "Edit22=120"})
        << allLinesZero() + S({"Edit28=-20", "Edit33=0"}) << none;
    // 100.3 − 0.1 is written as 100.2, not as the longer digits of the binary difference, and
    // 100.2 × 0.5 = 50.1.
    QTest::newRow("readings give the quantity in general format")
        << kTiers << S({"Edit21=100.3", "Edit22=0.1"})
        << L("100.2,0.5,50.1,0,0,0,0,0,0") + S({"Edit28=100.2", "Edit33=50.1"}) << none;
    QTest::newRow("one reading alone does nothing")
        << kTiers << S({"Edit21=100"}) << S({"Edit28=", "Edit52=", "Edit33="}) << none;
    QTest::newRow("clearing the quantity keeps the lines")
        << kTiers << S({"Edit28=450", "Edit28="})
        << L("450,0.5,225,200,0.05,10,50,0.3,15") + S({"Edit28=", "Edit33=250"}) << none;
    QTest::newRow("clearing line-1 quantity zeroes its price, keeps its amount")
        << kTiers << S({"Edit28=450", "Edit52="})
        << L(",0,225,200,0.05,10,50,0.3,15") + S({"Edit33=250"}) << none;
    QTest::newRow("clearing line-2 quantity zeroes its price, keeps its amount")
        << kTiers << S({"Edit28=450", "Edit53="})
        << L("450,0.5,225,,0,10,50,0.3,15") + S({"Edit33=250"}) << none;
    QTest::newRow("clearing line-3 quantity puts zero back")
        << kTiers << S({"Edit28=450", "Edit56="})
        << L("450,0.5,225,200,0.05,10,0,0.3,0") + S({"Edit33=235", "Edit38=-235"}) << none;
    // 1 × 0.125 = 0.125 is a tie and goes to the even 0.12; the next row's 3 × 0.125 = 0.375 goes
    // up to 0.38.
    QTest::newRow("line amount rounds a tie down to even")
        << QList<double>{0, 200, 0.125, 200, 400, 0.05, 400, 999999, 0.3} << S({"Edit28=1"})
        << L("1,0.125,0.12,0,0,0,0,0,0") + S({"Edit33=0.12"}) << none;
    QTest::newRow("line amount rounds a tie up to even")
        << QList<double>{0, 200, 0.125, 200, 400, 0.05, 400, 999999, 0.3} << S({"Edit28=3"})
        << L("3,0.125,0.38,0,0,0,0,0,0") + S({"Edit33=0.38"}) << none;
    QTest::newRow("typed price changes neither amount nor total")
        << kTiers << S({"Edit28=150", "Edit32=0.9"})
        << L("150,0.9,75,0,0,0,0,0,0") + S({"Edit33=75"}) << none;
    // The new line quantity reloads the tier price 0.5 over the typed 0.9: 160 × 0.5 = 80.
    QTest::newRow("price is reloaded when the line quantity changes")
        << kTiers << S({"Edit28=150", "Edit32=0.9", "Edit52=160"})
        << L("160,0.5,80,0,0,0,0,0,0") + S({"Edit28=150", "Edit33=80"}) << none;

    // Total and balance.
    QTest::newRow("new balance with money left over")
        << kTiers << S({"Edit28=150", "Edit36=10", "Edit37=100"})
        << S({"Edit33=75", "Edit36=10", "Edit37=100", "Edit38=35"}) << none;
    QTest::newRow("new balance in debt") << kTiers << S({"Edit28=150", "Edit36=10", "Edit37=50"})
                                         << S({"Edit33=75", "Edit38=-15"}) << none;
    // The typed line amount 1.005 becomes the total as it stands, while the balance −1.005 is
    // shown as −1.
    QTest::newRow("total is not rounded, new balance is")
        << kTiers << S({"Edit28=150", "Edit59=1.005"}) << S({"Edit33=1.005", "Edit38=-1"}) << none;
    QTest::newRow("the split resets the amount received")
        << kTiers << S({"Edit37=100", "Edit28=150"}) << S({"Edit37=0", "Edit38=-75"}) << none;
    // With no quantity, the calculation writes 0 into the empty money fields and the balance 100 +
    // 0 − 0 = 100, but it leaves the line quantities empty.
    QTest::newRow("amount received alone fills the empty money fields")
        << kTiers << S({"Edit37=100"})
        << S({"Edit59=0", "Edit55=0", "Edit58=0", "Edit33=0", "Edit36=0", "Edit38=100", "Edit52="})
        << none;
    QTest::newRow("emptying the previous balance runs nothing")
        << kTiers << S({"Edit28=150", "Edit33=999", "Edit36="})
        << S({"Edit33=999", "Edit36=", "Edit38=-75"}) << none;
    // An empty previous balance stops the run, while "0" runs it and brings the stale total 999
    // back to 75.
    QTest::newRow("zero previous balance runs the calculation")
        << kTiers << S({"Edit28=150", "Edit36=", "Edit33=999", "Edit36=0"})
        << S({"Edit33=75", "Edit36=0", "Edit38=-75"}) << none;
    QTest::newRow("typed line amount recomputes the total")
        << kTiers << S({"Edit28=150", "Edit59=80"}) << S({"Edit33=80", "Edit38=-80"}) << none;
    QTest::newRow("button recomputes a stale total")
        << kTiers << S({"Edit28=150", "Edit33=999", "!BitBtn2"}) << S({"Edit33=75", "Edit38=-75"})
        << none;
    QTest::newRow("button on an empty form writes zeros")
        << kTiers << S({"!BitBtn2"})
        << S({"Edit59=0", "Edit55=0", "Edit58=0", "Edit33=0", "Edit36=0", "Edit37=0", "Edit38=0"})
        << none;
    // Setting a text a field already holds changes nothing, so the stale total 999 survives.
    QTest::newRow("setting the text a field holds runs nothing")
        << kTiers << S({"Edit28=150", "Edit33=999", "Edit28=150"}) << S({"Edit33=999"}) << none;

    // Multiplier and the hidden quantities.
    QTest::newRow("multiplier scales the readings")
        << kTiers << S({"Edit21=300", "Edit22=100", "Edit27=2"})
        << L("400,0.5,200,200,0.05,10,0,0.3,0") +
               S({"Edit28=400", "Edit29=0", "Edit30=0", "Edit31=200", "Edit33=210"})
        << none;
    QTest::newRow("emptied multiplier becomes 1")
        << kTiers << S({"Edit21=300", "Edit22=100", "Edit27="})
        << S({"Edit27=1", "Edit28=200", "Edit29=0", "Edit30=0", "Edit33=100"}) << none;
    QTest::newRow("multiplier with end below start leaves the quantity")
        << kTiers << S({"Edit21=100", "Edit22=120", "Edit27=2"})
        << S({"Edit28=-20", "Edit29=0", "Edit30=0"}) << none;
    QTest::newRow("multiplier without an end reading only fills the hidden fields")
        << kTiers << S({"Edit27=2"}) << S({"Edit28=", "Edit29=0", "Edit30=0", "Edit31=", "Edit33="})
        << none;
    QTest::newRow("multiplier with an end reading only still calculates")
        << kTiers << S({"Edit21=300", "Edit27=2"}) << S({"Edit28=", "Edit33=0", "Edit38=0"})
        << none;
    // Once both hidden quantities are set, Edit31 is 150 + 5 + 7 = 162; the total stays 75.
    QTest::newRow("hidden quantities add up once both are set")
        << kTiers << S({"Edit28=150", "Edit29=5", "Edit30=7"}) << S({"Edit31=162", "Edit33=75"})
        << none;
    QTest::newRow("one hidden quantity alone leaves the total quantity")
        << kTiers << S({"Edit28=150", "Edit29=5"}) << S({"Edit31="}) << none;
    QTest::newRow("hidden quantity without a quantity does nothing")
        << kTiers << S({"Edit29=5", "Edit30=7"}) << S({"Edit31=", "Edit33="}) << none;

    // Bad input: a defined result or a quiet stop, never a crash.
    QTest::newRow("lone point as quantity stops the split quietly")
        << kTiers << S({"Edit28=."}) << allLinesZero() + S({"Edit28=.", "Edit37=0", "Edit33=0"})
        << none;
    QTest::newRow("two points as quantity after a split")
        << kTiers << S({"Edit28=450", "Edit28=1..2"})
        << allLinesZero() + S({"Edit28=1..2", "Edit33=0", "Edit38=0"}) << none;
    QTest::newRow("pasted letters as quantity")
        << kTiers << S({"Edit28=abc"}) << allLinesZero() + S({"Edit28=abc"}) << none;
    QTest::newRow("negative quantity matches no tier")
        << kTiers << S({"Edit28=-5"}) << allLinesZero() + S({"Edit33=0"}) << none;
    // The reading that fails to convert throws to the caller, and nothing after it is filled in.
    QTest::newRow("bad end reading is reported")
        << kTiers << S({"Edit22=5", "Edit21=1..2"}) << S({"Edit28=", "Edit52="})
        << QStringList{msg("1..2")};
    QTest::newRow("bad start reading is reported, quantity kept")
        << kTiers << S({"Edit21=300", "Edit22=100", "Edit22=."}) << S({"Edit28=200", "Edit22=."})
        << QStringList{msg(".")};
    // The price is still loaded (0.5) before the bad text is met, while the amount stays empty.
    QTest::newRow("pasted letters in a line quantity are reported")
        << kTiers << S({"Edit52=abc"}) << S({"Edit52=abc", "Edit32=0.5", "Edit59="})
        << QStringList{msg("abc")};
    QTest::newRow("bad line-3 quantity is reported")
        << kTiers << S({"Edit28=450", "Edit56=5..0"}) << S({"Edit57=0.3", "Edit58=15"})
        << QStringList{msg("5..0")};
    QTest::newRow("bad amount received stops quietly")
        << kTiers << S({"Edit28=150", "Edit37=x"}) << S({"Edit37=x", "Edit38=-75"}) << none;
    QTest::newRow("bad previous balance stops quietly")
        << kTiers << S({"Edit28=150", "Edit36=1..2"}) << S({"Edit33=75", "Edit38=-75"}) << none;
    QTest::newRow("bad line amount stops the calculation quietly")
        << kTiers << S({"Edit28=150", "Edit59=."}) << S({"Edit33=75", "Edit38=-75"}) << none;
    // Only the bad reading throws. The later multiplier step fills the hidden fields and stops
    // without a message.
    QTest::newRow("multiplier with a bad reading stops quietly")
        << kTiers << S({"Edit22=5", "Edit21=1..2", "Edit27=2"})
        << S({"Edit28=", "Edit29=0", "Edit30=0"}) << QStringList{msg("1..2")};
    QTest::newRow("hidden quantities with a bad quantity stop quietly")
        << kTiers << S({"Edit28=1..2", "Edit29=0", "Edit30=0"}) << S({"Edit31="}) << none;
    QTest::newRow("inverted ranges match nothing in between")
        << QList<double>{200, 0, 0.5, 400, 200, 0.05, 1000, 0, 0.3} << S({"Edit28=300"})
        << allLinesZero() << none;
    QTest::newRow("inverted ranges measure bands from the ends")
        << QList<double>{200, 0, 0.5, 400, 200, 0.05, 1000, 0, 0.3} << S({"Edit28=1500"})
        << L("1500,0.5,750,200,0.05,10,1300,0.3,390") + S({"Edit33=1150"}) << none;
    QTest::newRow("overlapping ranges: the second test rewrites the first")
        << QList<double>{0, 300, 0.5, 100, 400, 0.05, 350, 0, 0.3} << S({"Edit28=200."})
        << L("200,0.5,100,-100,0.05,-5,0,0,0") + S({"Edit33=95"}) << none;
    // 380 matches all three ranges. The total is 190 + 5 + (−20 × 0.3 = −6) = 189.
    QTest::newRow("overlapping ranges: the third test wins")
        << QList<double>{0, 300, 0.5, 100, 400, 0.05, 350, 0, 0.3} << S({"Edit28=380."})
        << L("380.,0.5,190,100,0.05,5,-20,0.3,-6") + S({"Edit33=189"}) << none;
}

void TestEntryFields::scenario()
{
    QFETCH(QList<double>, tiers);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, errors);

    // A fresh model for each row, so no row sees texts left by another.
    TEntryFields model;
    model.setTiers(tierValues(tiers));
    QStringList reported;
    for (const QString &step : steps) {
        // Each step is caught on its own, so a step that throws does not stop the steps after it.
        try {
            if (step == QStringLiteral("!BitBtn2")) {
                model.BitBtn2Click();
            } else {
                // Split at the first '=' only, so a value may itself contain '='.
                const qsizetype eq = step.indexOf(u'=');
                model.setText(step.left(eq), step.mid(eq + 1));
            }
        } catch (const numtext::TConvertError &e) {
            reported << e.message();
        }
    }
    QCOMPARE(reported, errors);
    for (const QString &item : expected) {
        const qsizetype eq = item.indexOf(u'=');
        const QString field = item.left(eq);
        // A misspelt name in a row fails here with its name, not as an exception from text().
        QVERIFY2(TEntryFields::fieldIndex(field) >= 0, qPrintable(field));
        QCOMPARE(field + u'=' + model.text(field), item);
    }
}

// The entry page mirrors the model from fieldChanged alone: replaying the signals onto the
// initial texts must give exactly the model's texts, and nothing is signalled for a text that
// did not change.
void TestEntryFields::mirrorsEveryChange()
{
    TEntryFields model;
    model.setTiers(tierValues(kTiers));
    QHash<QString, QString> mirror;
    // Seeded with the model's starting texts, so the signals alone must carry every later change.
    for (const QString &name : TEntryFields::fieldNames())
        mirror.insert(name, model.text(name));
    int signals_ = 0;
    connect(&model, &TEntryFields::fieldChanged, this,
            [&](const QString &field, const QString &text) {
                // Each signal must carry a text different from the one already held.
                QVERIFY(mirror.value(field) != text);
                mirror[field] = text;
                ++signals_;
            });

    model.setText(TEntryFields::Edit21, QStringLiteral("800"));
    model.setText(TEntryFields::Edit22, QStringLiteral("350"));
    model.setText(TEntryFields::Edit36, QStringLiteral("12.5"));
    model.setText(TEntryFields::Edit37, QStringLiteral("300"));
    QVERIFY(signals_ > 0);
    for (const QString &name : TEntryFields::fieldNames())
        QCOMPARE(mirror.value(name), model.text(name));
    // (800 − 350) = 450 units give 225 + 10 + 15 = 250, so 300 − (250 − 12.5) = 62.5.
    QCOMPARE(model.text(TEntryFields::Edit38), QStringLiteral("62.5")); // 300 - (250 - 12.5)

    // Re-setting Edit37 to its own text, and Edit28 to the 450 it already shows, must emit
    // nothing.
    const int before = signals_;
    model.setText(TEntryFields::Edit37, QStringLiteral("300"));
    model.setText(QStringLiteral("Edit28"), QStringLiteral("450"));
    QCOMPARE(signals_, before);

    // A reported error still leaves the texts written before it mirrored.
    QVERIFY_THROWS_EXCEPTION(numtext::TConvertError,
                             model.setText(TEntryFields::Edit53, QStringLiteral("..")));
    QCOMPARE(mirror.value(QStringLiteral("Edit53")), QStringLiteral(".."));
    QCOMPARE(mirror.value(QStringLiteral("Edit54")), QStringLiteral("0.05"));
}

void TestEntryFields::unknownFieldIsRefused()
{
    TEntryFields model;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             model.setText(QStringLiteral("Edit99"), QStringLiteral("1")));
    // Names are matched by case: "edit28" is refused although Edit28 exists.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, model.text(QStringLiteral("edit28")));
}

// No widget is created, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestEntryFields)
#include "tst_entry_fields.moc"
