#include "core/number_text.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void toDoubleMessage();
    void general_data();
    void general();
    void generalRoundTrips_data();
    void generalRoundTrips();
    void acceptedTextsReadBack_data();
    void acceptedTextsReadBack();
    void r2_data();
    void r2();
    void fixed2_data();
    void fixed2();
    void serialText_data();
    void serialText();
    void amountSum();
};

void TestNumberText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("integer") << QStringLiteral("150") << true << 150.0;
    QTest::newRow("decimal") << QStringLiteral("12.5") << true << 12.5;
    QTest::newRow("trailing point") << QStringLiteral("150.") << true << 150.0;
    QTest::newRow("leading point") << QStringLiteral(".5") << true << 0.5;
    QTest::newRow("negative") << QStringLiteral("-20") << true << -20.0;
    QTest::newRow("plus sign") << QStringLiteral("+3") << true << 3.0;
    QTest::newRow("exponent") << QStringLiteral("1E-6") << true << 1e-6;
    QTest::newRow("exponent lower case, plus") << QStringLiteral("2.5e+3") << true << 2500.0;
    QTest::newRow("surrounding spaces") << QStringLiteral("  7 ") << true << 7.0;
    QTest::newRow("leading zeros") << QStringLiteral("007.50") << true << 7.5;
    // A magnitude too small for a double is read as zero and accepted, whereas 1e400, too large,
    // is refused further down.
    QTest::newRow("underflow reads as zero") << QStringLiteral("1e-400") << true << 0.0;

    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("only spaces") << QStringLiteral("   ") << false << 0.0;
    QTest::newRow("lone point") << QStringLiteral(".") << false << 0.0;
    QTest::newRow("two points") << QStringLiteral("1..2") << false << 0.0;
    QTest::newRow("two separate points") << QStringLiteral("1.2.3") << false << 0.0;
    QTest::newRow("pasted letters") << QStringLiteral("abc") << false << 0.0;
    QTest::newRow("digits then letters") << QStringLiteral("12abc") << false << 0.0;
    QTest::newRow("comma separator") << QStringLiteral("1,5") << false << 0.0;
    QTest::newRow("thousands separator") << QStringLiteral("1,000.5") << false << 0.0;
    QTest::newRow("lone sign") << QStringLiteral("-") << false << 0.0;
    QTest::newRow("sign and point") << QStringLiteral("-.") << false << 0.0;
    QTest::newRow("double sign") << QStringLiteral("--1") << false << 0.0;
    QTest::newRow("exponent without digits") << QStringLiteral("1e") << false << 0.0;
    QTest::newRow("exponent without mantissa") << QStringLiteral("e5") << false << 0.0;
    QTest::newRow("space inside") << QStringLiteral("1 5") << false << 0.0;
    // Spaces around a number are trimmed, as the row with "  7 " shows, but a tab is not, so "\t5"
    // is refused.
    QTest::newRow("tab around") << QStringLiteral("\t5") << false << 0.0;
    QTest::newRow("full-width digits") << QStringLiteral("１５０") << false << 0.0;
    QTest::newRow("chinese text") << QStringLiteral("一百") << false << 0.0;
    QTest::newRow("infinity word") << QStringLiteral("inf") << false << 0.0;
    QTest::newRow("nan word") << QStringLiteral("nan") << false << 0.0;
    QTest::newRow("hexadecimal") << QStringLiteral("0x10") << false << 0.0;
    QTest::newRow("overflow") << QStringLiteral("1e400") << false << 0.0;

    // Only values an amount can hold are numbers: nothing beyond them is stored or summed.
    const QString digits404 = QString(404, u'9');
    QTest::newRow("404 digits, e-1") << digits404 + QStringLiteral("e-1") << false << 0.0;
    QTest::newRow("404 digits, point") << digits404 + QStringLiteral(".5") << false << 0.0;
    // Length alone does not refuse a text: 404 zeros with e-1 is still zero and accepted, while
    // 404 nines with e-1 is about 1e403 and refused above.
    QTest::newRow("zeros then e-1") << QString(404, u'0') + QStringLiteral("e-1") << true << 0.0;
    QTest::newRow("tiny with many zeros")
        << QStringLiteral("0.") + QString(400, u'0') + u'1' << true << 0.0;
    // Values that fit in a double but exceed the largest amount are refused, from the largest
    // double down to 1e300.
    QTest::newRow("largest double") << QStringLiteral("1.7976931348623157e308") << false << 0.0;
    QTest::newRow("1e300") << QStringLiteral("1e300") << false << 0.0;
    QTest::newRow("huge exponent") << QStringLiteral("1e99999999999999999999") << false << 0.0;
    // 922337203685477 is the largest magnitude accepted in either sign; adding .5 or 1 to it, or
    // going to -1e15, is refused.
    QTest::newRow("largest amount")
        << QStringLiteral("922337203685477") << true << 922337203685477.0;
    QTest::newRow("largest negative amount")
        << QStringLiteral("-922337203685477") << true << -922337203685477.0;
    QTest::newRow("half above the largest") << QStringLiteral("922337203685477.5") << false << 0.0;
    QTest::newRow("just beyond an amount") << QStringLiteral("922337203685478") << false << 0.0;
    QTest::newRow("beyond, negative") << QStringLiteral("-1e15") << false << 0.0;
}

void TestNumberText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);

    // A failing parse must leave this sentinel in place, so the test can tell an untouched output
    // from one set to zero.
    double parsed = -12345.0;
    QCOMPARE(numtext::parse(text, &parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
    else
        QCOMPARE(parsed, -12345.0); // untouched on failure
}

void TestNumberText::toDoubleMessage()
{
    try {
        numtext::toDouble(QStringLiteral("1..2"));
        QFAIL("no error for 1..2");
    } catch (const numtext::TConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("'1..2' is not a valid floating point value"));
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
    try {
        numtext::toDouble(QStringLiteral("一"));
        QFAIL("no error for a Chinese character");
    } catch (const numtext::TConvertError &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("'一' is not a valid floating point value"));
    }
    // A number beyond the amounts is named as typed, never as a value it turned into.
    for (const QString &typed :
         {QStringLiteral("1.7976931348623157e308"), QString(404, u'9') + QStringLiteral("e-1")}) {
        try {
            numtext::toDouble(typed);
            QFAIL("no error for a number beyond the amounts");
        } catch (const numtext::TConvertError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("'%1' is not a valid floating point value").arg(typed));
        }
    }
}

void TestNumberText::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << 100.0 << QStringLiteral("100");
    QTest::newRow("one decimal") << 12.5 << QStringLiteral("12.5");
    QTest::newRow("below one") << 0.52 << QStringLiteral("0.52");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("negative") << -3.0 << QStringLiteral("-3");
    // general() writes at most fifteen significant digits, so a sum and a difference whose binary
    // results differ from 0.3 and 50.1 only beyond that digit print as 0.3 and 50.1.
    QTest::newRow("binary noise of a sum") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("binary noise of a difference") << 250.1 - 200 << QStringLiteral("50.1");
    QTest::newRow("fifteen digits of a third") << 1.0 / 3 << QStringLiteral("0.333333333333333");
    QTest::newRow("fifteenth digit rounded") << 2.0 / 3 << QStringLiteral("0.666666666666667");
    // 99.99999999999999 rounds at fifteen digits to 100.000000000000, and the trailing zeros and
    // the point are dropped.
    QTest::newRow("rounding carries into a new digit")
        << 99.99999999999999 << QStringLiteral("100");
    QTest::newRow("2.675 as written") << 2.675 << QStringLiteral("2.675");
    // Fixed notation holds down to 1e-5; below that the exponent form is used, with a capital E
    // and an unpadded exponent, so 0.0000099 becomes 9.9E-6.
    QTest::newRow("smallest fixed magnitude") << 0.00001 << QStringLiteral("0.00001");
    QTest::newRow("just below the fixed range") << 0.0000099 << QStringLiteral("9.9E-6");
    QTest::newRow("small negative") << -1.5e-7 << QStringLiteral("-1.5E-7");
    QTest::newRow("fifteen integer digits")
        << 999999999999999.0 << QStringLiteral("999999999999999");
    // Fifteen integer digits still print in full, and sixteen switch to exponent form;
    // 1234567890123456 keeps fifteen significant digits as 1.23456789012346E15.
    QTest::newRow("sixteen integer digits") << 1e15 << QStringLiteral("1E15");
    QTest::newRow("sixteen digits rounded to fifteen")
        << 1234567890123456.0 << QStringLiteral("1.23456789012346E15");
    // 999999999999999.9 rounds at fifteen digits to 1000000000000000, which has sixteen integer
    // digits and so prints as 1E15.
    QTest::newRow("rounds up into sixteen integer digits")
        << 999999999999999.9 << QStringLiteral("1E15");
    QTest::newRow("large exponent") << 1e100 << QStringLiteral("1E100");
    // Infinity gets the fixed text INF.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("INF");
}

void TestNumberText::general()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::general(value), text);
}

// Every text the program writes is read back by the next reaction: it must parse to the value
// rounded to fifteen digits.
void TestNumberText::generalRoundTrips_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("money") << 1234.56;
    QTest::newRow("tiny") << 3.25e-9;
    QTest::newRow("large") << -4.5e14;
    QTest::newRow("fifteen digits") << 0.123456789012345;
}

void TestNumberText::generalRoundTrips()
{
    QFETCH(double, value);
    double back = 0;
    // Each value here has at most fifteen significant digits, so the text from general() reads
    // back to the identical double.
    QVERIFY(numtext::parse(numtext::general(value), &back));
    QCOMPARE(back, value);
}

// A value a field accepts must be accepted again from every text written for it: the shown
// and exported general form, the "0.00" form and the stored amount (four decimals).
void TestNumberText::acceptedTextsReadBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("largest amount") << QStringLiteral("922337203685477") << true;
    QTest::newRow("largest, negative") << QStringLiteral("-922337203685477") << true;
    QTest::newRow("half above the largest") << QStringLiteral("922337203685477.5") << false;
    // general() rounds 922337203685476.9 at fifteen digits to 922337203685477, which is still
    // within range, so the written text is accepted again.
    QTest::newRow("just below the largest") << QStringLiteral("922337203685476.9") << true;
    // 999999999999999 exceeds the largest amount and is refused up front, so nothing is written
    // for it.
    QTest::newRow("fifteen nines") << QStringLiteral("999999999999999") << false;
    QTest::newRow("tiny") << QStringLiteral("0.000001234567890123456") << true;
    QTest::newRow("money") << QStringLiteral("-1234.565") << true;
}

void TestNumberText::acceptedTextsReadBack()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    double value = 0;
    QCOMPARE(numtext::parse(typed, &value), accepted);
    if (!accepted)
        return;
    // Rounds to four decimals as a stored amount would be: -1234.565 times 10000 rounds to
    // -12345650, and dividing back gives -1234.565.
    const double stored = std::round(value * 10000) / 10000;
    for (const QString &written :
         {numtext::general(value), numtext::fixed2(value), numtext::general(stored)}) {
        double back = 0;
        QVERIFY2(numtext::parse(written, &back), qPrintable(written));
    }
}

void TestNumberText::r2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text"); // general format of the rounded value

    // r2() rounds to two decimals on the double as stored: exact binary ties such as 0.125 and
    // 0.375 go to the even cent, while 2.675 lies just below its tie and goes down, and 0.005 lies
    // just above and goes up.
    QTest::newRow("exact tie goes down to even") << 0.125 << QStringLiteral("0.12");
    QTest::newRow("exact tie goes up to even") << 0.375 << QStringLiteral("0.38");
    QTest::newRow("2.675 is stored below the tie") << 2.675 << QStringLiteral("2.67");
    QTest::newRow("negative tie to even") << -0.125 << QStringLiteral("-0.12");
    QTest::newRow("0.005 is stored above the tie") << 0.005 << QStringLiteral("0.01");
    QTest::newRow("negative exact tie to even") << -0.625 << QStringLiteral("-0.62");
    // -0.001 rounds to a zero that general() prints as plain 0, with no sign.
    QTest::newRow("tiny negative rounds to zero") << -0.001 << QStringLiteral("0");
    QTest::newRow("above the tie") << 0.12501 << QStringLiteral("0.13");
    QTest::newRow("already two decimals") << 75.0 << QStringLiteral("75");
    QTest::newRow("many decimals") << 123.456789 << QStringLiteral("123.46");
    QTest::newRow("large amount") << 1234567.891 << QStringLiteral("1234567.89");
}

void TestNumberText::r2()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::general(numtext::r2(value)), text);
}

void TestNumberText::fixed2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << 75.0 << QStringLiteral("75.00");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
    QTest::newRow("below one") << 0.5 << QStringLiteral("0.50");
    // fixed2() rounds a half cent up where r2() does not: 2.675 gives 2.68 here but 2.67 from
    // r2(), and 0.125 gives 0.13 here but 0.12 from r2().
    QTest::newRow("half cent rounds up") << 2.675 << QStringLiteral("2.68");
    QTest::newRow("half cent below one") << 0.125 << QStringLiteral("0.13");
    QTest::newRow("half of the last cent") << 0.005 << QStringLiteral("0.01");
    QTest::newRow("below half a cent") << 0.0049 << QStringLiteral("0.00");
    QTest::newRow("negative") << -15.0 << QStringLiteral("-15.00");
    QTest::newRow("negative rounding to zero has no sign") << -0.004 << QStringLiteral("0.00");
    QTest::newRow("carry through nines") << 9.999 << QStringLiteral("10.00");
    QTest::newRow("large") << 1234567.891 << QStringLiteral("1234567.89");
}

void TestNumberText::fixed2()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::fixed2(value), text);
}

void TestNumberText::serialText_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("text");

    // serialText() pads to eight digits with leading zeros; longer numbers are written in full,
    // and a negative one gets no padding.
    QTest::newRow("one") << qint64(1) << QStringLiteral("00000001");
    QTest::newRow("three digits") << qint64(123) << QStringLiteral("00000123");
    QTest::newRow("eight digits") << qint64(12345678) << QStringLiteral("12345678");
    QTest::newRow("last eight-digit number") << qint64(99999999) << QStringLiteral("99999999");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("00000000");
    QTest::newRow("beyond eight digits is not cut")
        << qint64(100000000) << QStringLiteral("100000000");
    QTest::newRow("negative is written plainly") << qint64(-5) << QStringLiteral("-5");
}

void TestNumberText::serialText()
{
    QFETCH(qint64, number);
    QFETCH(QString, text);
    QCOMPARE(numtext::serialText(number), text);
}

// The footer's sum: exact to four decimals, and the largest amounts add up without wrapping.
void TestNumberText::amountSum()
{
    // Ten additions of 0.1 compare equal to exactly 1.0, which ten plain double additions of 0.1
    // would not.
    numtext::TAmountSum s;
    for (int i = 0; i < 10; ++i)
        QVERIFY(s.add(0.1));
    QCOMPARE(s.value(), 1.0); // no binary drift

    numtext::TAmountSum big;
    // Four times kMaxAmount is reported exactly, and add() returns true for each step.
    for (int i = 0; i < 4; ++i)
        QVERIFY(big.add(numtext::kMaxAmount));
    QCOMPARE(big.value(), 4 * numtext::kMaxAmount);
    // Adding a negative amount and subtracting the same positive one both reduce the total, here
    // from four to two times kMaxAmount.
    QVERIFY(big.add(-numtext::kMaxAmount));
    QVERIFY(big.subtract(numtext::kMaxAmount));
    QCOMPARE(big.value(), 2 * numtext::kMaxAmount);
    QVERIFY(big.subtract(numtext::kMaxAmount));
    // Even at this magnitude a single 0.0001 step is kept, leaving kMaxAmount - 0.0001.
    QVERIFY(big.add(-0.0001));
    QCOMPARE(big.value(), numtext::kMaxAmount - 0.0001);

    // What is no amount is not counted at all.
    numtext::TAmountSum t;
    QVERIFY(t.add(12.34));
    // Each of these values makes both add() and subtract() return false, and the total stays at
    // 12.34.
    for (double bad : {1e300, -1e16, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        QVERIFY(!t.add(bad));
        QVERIFY(!t.subtract(bad));
    }
    QCOMPARE(t.value(), 12.34);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
