/*
 * Checks capitalAmount, which turns an amount written in decimal digits into its wording in
 * capital numerals. Three groups of checks are used: fixed amounts with their expected wording,
 * texts that must give an empty result, and a random test that checks only the shape of any
 * wording returned. The random test uses a fixed seed, so a failing text comes back on every run.
 */
#include "print/capital_amount.h"

#include <QRandomGenerator>
#include <QtTest>

class TestCapitalAmount : public QObject {
    Q_OBJECT

private slots:
    void wording_data();
    void wording();
    void notAnAmount_data();
    void notAnAmount();
    void garbageNeverGivesAWrongShape();
};

void TestCapitalAmount::wording_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");

    // Each row reads as name, amount and expected wording, with both texts decoded as UTF-8.
    auto row = [](const char *name, const char *amount, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(amount) << QString::fromUtf8(expected);
    };
    // The worked examples.
    row("zero", "0", "元整");
    row("half a yuan", "0.5", "元伍角");
    row("five fen", "0.05", "元零伍分");
    row("one", "1", "壹元整");
    row("ten keeps its digit", "10", "壹拾元整");
    row("ten and a half", "10.5", "壹拾元伍角");
    row("twelve point three", "12.3", "壹拾贰元叁角");
    row("zero inside hundreds", "101", "壹佰零壹元整");
    row("zeros before jiao and fen", "105.07", "壹佰零伍元零柒分");
    row("trailing decimal zeros", "100.00", "壹佰元整");
    row("zero run inside thousands", "1001", "壹仟零壹元整");
    row("zero between thousands and tens", "1010", "壹仟零壹拾元整");
    row("thousand and five fen", "1000.05", "壹仟元零伍分");
    row("all positions", "1234.56", "壹仟贰佰叁拾肆元伍角陆分");
    row("whole thousands", "6000", "陆仟元整");
    row("ten thousand", "10000", "壹万元整");
    row("zero between wan and hundreds", "10100", "壹万零壹佰元整");
    // A run of zeros after the wan group becomes a single 零.
    row("zero run after wan", "100001", "壹拾万零壹元整");
    row("zero before wan digit", "1010000", "壹佰零壹万元整");
    row("one yi", "100000000", "壹亿元整");
    row("yi and one wan", "100010000", "壹亿零壹万元整");
    row("yi and two thousand wan", "120000000", "壹亿贰仟万元整");
    // An empty text gives just 整. The rejected texts in notAnAmount give an empty string instead.
    row("empty", "", "整");
    // The edge cases.
    row("one decimal zero", "100.0", "壹佰元整");
    row("jiao with trailing zero", "1.50", "壹元伍角");
    row("fen after zero jiao", "1.05", "壹元零伍分");
    row("jiao and fen", "1.25", "壹元贰角伍分");
    row("wan and thousands", "16000", "壹万陆仟元整");
    row("thousands of wan", "60000000", "陆仟万元整");
    // The wan group is all zeros, so 万 is not written and one 零 bridges to 壹仟.
    row("no wan after yi", "100001000", "壹亿零壹仟元整");
    row("staged total", "1234.5", "壹仟贰佰叁拾肆元伍角");
    // Our choices for texts the receipts never carry.
    row("ten digits", "1000000000", "壹拾亿元整");
    row("ten digits with wan", "1010000000", "壹拾亿零壹仟万元整");
    row("ten digits all positions", "1234567890.12",
        "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元壹角贰分");
    row("wan yi", "1000000000000", "壹万亿元整");
    row("wan yi and one wan", "1000000010000", "壹万亿零壹万元整");
    row("wan and yi groups", "1234000000000", "壹万贰仟叁佰肆拾亿元整");
    row("sixteen digits", "9999999999999999",
        "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整");
    // Leading zeros are ignored; only zeros gives the zero wording.
    row("leading zeros", "007", "柒元整");
    row("only zeros", "000", "元整");
    row("no integer digits", ".5", "元伍角");
    row("point without decimals", "5.", "伍元整");
    row("zero third decimal", "1.500", "壹元伍角");
    // A negative amount gets 负 in front; minus zero loses the sign.
    row("negative", "-12.3", "负壹拾贰元叁角");
    row("negative zero", "-0.00", "元整");
}

void TestCapitalAmount::wording()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(capitalAmount(amount), expected);
}

void TestCapitalAmount::notAnAmount_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("lone point") << QStringLiteral(".");
    QTest::newRow("two points") << QStringLiteral("1..2");
    QTest::newRow("second point") << QStringLiteral("1.2.3");
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("digits and letters") << QStringLiteral("12a");
    QTest::newRow("exponent") << QStringLiteral("1E20");
    QTest::newRow("group separator") << QStringLiteral("1,000");
    QTest::newRow("blank") << QStringLiteral(" 1");
    QTest::newRow("lone minus") << QStringLiteral("-");
    QTest::newRow("plus sign") << QStringLiteral("+1");
    QTest::newRow("full-width digit") << QStringLiteral("１");
    // A third decimal is allowed only when it is zero, so 1.999 is rejected while 1.500 is
    // accepted above.
    QTest::newRow("non-zero third decimal") << QStringLiteral("1.999");
    // 17 digits is one more than the 16 that the wording cases accept.
    QTest::newRow("seventeen digits") << QStringLiteral("12345678901234567");
    QTest::newRow("long digit string") << QString(5000, u'9');
}

void TestCapitalAmount::notAnAmount()
{
    QFETCH(QString, amount);
    QCOMPARE(capitalAmount(amount), QString());
}

// Random texts of digits, points, minus signs and stray characters: every result is either
// empty or a well-formed wording (only numeral and unit characters, closed by 整, 角 or 分).
void TestCapitalAmount::garbageNeverGivesAWrongShape()
{
    // Zeros and points are repeated to make them more likely. 'a', the space and 元 are stray
    // characters.
    const QString alphabet = QStringLiteral("0000123456789..-a 元");
    const QString wordingChars = QStringLiteral("零壹贰叁肆伍陆柒捌玖元拾佰仟万亿角分整负");
    // A fixed seed keeps the 20000 texts the same on every run.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // Lengths run from 0 to 23, so the empty text is also drawn; it gives 整, which passes both
        // checks.
        const int length = random.bounded(24);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        const QString words = capitalAmount(text);
        if (words.isEmpty())
            continue;
        for (QChar c : words)
            QVERIFY2(wordingChars.contains(c), qPrintable(text + QStringLiteral(" → ") + words));
        QVERIFY2(words.endsWith(u'整') || words.endsWith(u'角') || words.endsWith(u'分'),
                 qPrintable(text + QStringLiteral(" → ") + words));
    }
}

QTEST_GUILESS_MAIN(TestCapitalAmount)
#include "tst_capital_amount.moc"
