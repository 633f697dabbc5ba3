// The voucher-style amount column as a paper voucher has it: which digit goes into which
// cell, the place headings and the colours of the lines between the cells.
#include "history/voucher_layout.h"

#include <QtTest>

class TestVoucherLayout : public QObject {
    Q_OBJECT

private slots:
    void cellTexts_data();
    void cellTexts();
    void placesAndLines();
};

namespace {

// Cells written left to right as on paper, "." for an empty cell.
QString paper(const QStringList &rightToLeft)
{
    QString out;
    for (auto it = rightToLeft.crbegin(); it != rightToLeft.crend(); ++it)
        out += it->isEmpty() ? QStringLiteral(".") : *it;
    return out;
}

} // namespace

void TestVoucherLayout::cellTexts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QString>("expected");
    QTest::newRow("yuan and fen") << 75.0 << 8 << "....7500";
    QTest::newRow("below one yuan") << 0.5 << 6 << "...050";
    QTest::newRow("zero") << 0.0 << 5 << "..000";
    QTest::newRow("rounded to fen") << 1234.565 << 8 << "..123457";
    QTest::newRow("negative, sign before the first digit") << -12.3 << 7 << "..-1230";
    QTest::newRow("exactly fills the column") << 123456.78 << 8 << "12345678";
    QTest::newRow("too long: never cut digits") << 1234567.8 << 8 << "########";
    QTest::newRow("sign does not fit") << -123456.78 << 8 << "########";
}

void TestVoucherLayout::cellTexts()
{
    QFETCH(double, amount);
    QFETCH(int, cells);
    QFETCH(QString, expected);
    const QStringList texts = voucher::cellTexts(amount, cells);
    QCOMPARE(texts.size(), cells);
    QCOMPARE(paper(texts), expected);
}

void TestVoucherLayout::placesAndLines()
{
    // 151 pixels, the width of the 金额 column: sixteen cells of nine pixels.
    const int cells = voucher::cellCount(151);
    QCOMPARE(cells, 16);
    QStringList places;
    for (int i = 0; i < cells; ++i)
        places << voucher::placeName(i);
    QCOMPARE(paper(places), QStringLiteral("十万千百十亿千百十万千百十元角分"));

    // Left edge of each cell, written left to right: R red, G grey, s silver. The red line
    // stands between 元 and 角; grey ones where 1,234,567.89 has its commas.
    QString lines;
    for (int i = cells - 1; i >= 0; --i) {
        const QColor c = voucher::lineLeftOf(i);
        lines += c == QColor(Qt::red) ? u'R' : c == QColor(Qt::gray) ? u'G' : u's';
    }
    QCOMPARE(lines, QStringLiteral("ssGssGssGssGssRs"));
}

QTEST_GUILESS_MAIN(TestVoucherLayout)
#include "tst_voucher_layout.moc"
