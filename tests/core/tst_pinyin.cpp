/*
 * Checks the pinyin helpers on GBK byte text. PinyinInitials turns a byte string into one kept
 * character per readable character; it also accepts a QString. PinyinOfChar and
 * PinyinInitialOfChar look at a single one- or two-byte character and give its full reading or its
 * first letter. Data rows pin known readings, the symbol rows that map to digits, Latin or Greek
 * letters, and the ASCII bytes that are kept. Other slots walk whole GB2312 ranges, feed in broken
 * or random bytes, and check that the per-character functions never read past the count they are
 * given.
 */
#include "core/pinyin.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtTest>

namespace {

// Builds raw bytes from ints, so rows can hold lead and trail bytes and invalid sequences that no
// text literal would encode; each value is truncated to char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Encodes with Qt's GBK codec, so rows can be written as readable UTF-8 literals and passed in the
// byte form the functions take.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

} // namespace

class TestPinyin : public QObject {
    Q_OBJECT

private slots:
    void initials_data();
    void initials();
    void fixedReadings_data();
    void fixedReadings();
    void mappedSymbols_data();
    void mappedSymbols();
    void keptAscii();
    void symbolRowsGiveNothing_data();
    void symbolRowsGiveNothing();
    void everyGb2312HanziHasAnInitial();
    void badBytes_data();
    void badBytes();
    void charFunctionsStayInsideCount();
    void textNotInGbk();
    void randomBytesNeverCrash();
};

// Expected initials put one character per character of text: the initial letter of each hanzi,
// ASCII letters and digits with their case kept, full-width forms folded to ASCII, and numbered
// symbols reduced to their first digit (Ⅻ gives 1, ⒛ gives 2). Spaces and underscores give
// nothing.
void TestPinyin::initials_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    auto row = [](const char *name, const char *utf8, const char *expected) {
        QTest::newRow(name) << gbk(QString::fromUtf8(utf8)) << QByteArray(expected);
    };
    row("name", "张三", "zs");
    row("building and number", "A栋12号", "Ad12h");
    row("full-width capital", "Ｂ座", "Bz");
    row("circled number", "①号", "1h");
    row("space dropped", "王 五", "ww");
    row("greek letters", "αβΩ", "abo");
    row("roman twelve", "Ⅻ", "1");
    row("twenty with full stop", "⒛", "2");
    row("underscore dropped", "a_b", "ab");
    row("full-width letter and digit", "Ａ１", "A1");
    row("capitals kept", "ABC", "ABC");
    // Each polyphonic character has one fixed reading, the same one fixedReadings checks: 长 and 重
    // give z, and 行 gives h.
    row("polyphonic characters", "长行重", "zhz");
    row("electricity fee", "电费", "df");
    row("empty", "", "");
    // A lead byte with nothing after it is dropped rather than read past the end.
    QTest::newRow("lone trailing lead byte")
        << gbk(QStringLiteral("张三")) + bytes({0xB0}) << QByteArray("zs");
    QTest::newRow("lone lead byte only") << bytes({0x81}) << QByteArray();
    // B0 followed by '1' is consumed together as one pair that gives nothing, so the '1' does not
    // survive either.
    QTest::newRow("pair with low trail dropped whole")
        << bytes({'a', 0xB0, '1', 'b'}) << QByteArray("ab");
}

void TestPinyin::initials()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(PinyinInitials(text), expected);
}

// Single characters by GBK code, high byte first. The initial must always be the first letter of
// the syllable, and the extension cells 8140 and 8143 have readings too.
void TestPinyin::fixedReadings_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("syllable");

    QTest::newRow("啊") << 0xB0A1 << QByteArray("a");
    QTest::newRow("电") << 0xB5E7 << QByteArray("dian");
    QTest::newRow("费") << 0xB7D1 << QByteArray("fei");
    QTest::newRow("张") << 0xD5C5 << QByteArray("zhang");
    QTest::newRow("长") << 0xB3A4 << QByteArray("zhang");
    QTest::newRow("行") << 0xD0D0 << QByteArray("hang");
    QTest::newRow("重") << 0xD6D8 << QByteArray("zhong");
    QTest::newRow("乐") << 0xC0D6 << QByteArray("le");
    QTest::newRow("朝") << 0xB3AF << QByteArray("chao");
    QTest::newRow("曾") << 0xD4F8 << QByteArray("ceng");
    QTest::newRow("单") << 0xB5A5 << QByteArray("dan");
    QTest::newRow("仇") << 0xB3F0 << QByteArray("chou");
    QTest::newRow("丂") << 0x8140 << QByteArray("yu");
    QTest::newRow("8143") << 0x8143 << QByteArray("myeon");
}

void TestPinyin::fixedReadings()
{
    QFETCH(int, code);
    QFETCH(QByteArray, syllable);
    // Splits the code into lead and trail bytes, e.g. 0xB5E7 becomes B5 E7.
    const QByteArray ch = bytes({code >> 8, code & 0xFF});
    QCOMPARE(PinyinOfChar(ch.constData(), 2), syllable);
    QCOMPARE(PinyinInitialOfChar(ch.constData(), 2), syllable.left(1));
}

// Every symbol the lookup maps itself, cell by cell: numbered symbols, full-width forms and
// Greek letters, with the cells between the runs giving nothing.
void TestPinyin::mappedSymbols_data()
{
    QTest::addColumn<int>("lead");
    QTest::addColumn<int>("trail");
    QTest::addColumn<QByteArray>("reading");

    // Adds one row per reading for consecutive trail bytes starting at first, each named by its
    // hex code; e.g. run(0xA2, 0xA1, ...) names its first row A2A1.
    auto run = [](int lead, int first, const QList<QByteArray> &readings) {
        for (int i = 0; i < readings.size(); ++i) {
            const QByteArray name = QByteArray::number(lead * 256 + first + i, 16).toUpper();
            QTest::newRow(name.constData()) << lead << first + i << readings[i];
        }
    };
    auto numbers = [](int from, int to) {
        QList<QByteArray> list;
        for (int n = from; n <= to; ++n)
            list << QByteArray::number(n);
        return list;
    };
    // An empty QByteArray per cell, so those rows expect no reading and, through left(1), no
    // initial.
    auto nothing = [](int count) { return QList<QByteArray>(count); };

    // In row A2 each run of numbered symbols restarts at 1, and the gaps between runs expect
    // nothing.
    run(0xA2, 0xA1, numbers(1, 10));
    run(0xA2, 0xAB, nothing(6));
    run(0xA2, 0xB1, numbers(1, 20));
    run(0xA2, 0xC5, numbers(1, 20));
    run(0xA2, 0xD9, numbers(1, 10));
    run(0xA2, 0xE3, nothing(2));
    run(0xA2, 0xE5, numbers(1, 10));
    run(0xA2, 0xEF, nothing(2));
    run(0xA2, 0xF1, numbers(1, 12));
    run(0xA2, 0xFD, nothing(2));

    QList<QByteArray> fullWidth;
    // A full-width cell maps to the ASCII byte 0x80 below its trail, e.g. trail 0xC1 gives 'A'.
    // Only cells whose counterpart is a digit, a letter, '(' or ')' (A8, A9), '[' (DB) or ']' (DD)
    // are mapped.
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
        const bool mapped = trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9) ||
                            (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD ||
                            (trail >= 0xE1 && trail <= 0xFA);
        fullWidth << (mapped ? QByteArray(1, char(trail - 0x80)) : QByteArray());
    }
    run(0xA3, 0xA1, fullWidth);

    // Both runs in row A6 share these 24 readings, and each initial is the reading's first letter.
    const QList<QByteArray> greek = {"a", "b", "g", "d", "e",  "z",  "e",  "th",
                                     "i", "k", "l", "m", "n",  "x",  "o",  "p",
                                     "r", "s", "t", "u", "ph", "kh", "ps", "o"};
    run(0xA6, 0xA1, greek);
    run(0xA6, 0xB9, nothing(8));
    run(0xA6, 0xC1, greek);
    run(0xA6, 0xD9, nothing(0xFE - 0xD9 + 1));
    // The GBK extension cells of these rows are not mapped.
    run(0xA2, 0x40, nothing(3));
    run(0xA6, 0x40, nothing(3));
}

void TestPinyin::mappedSymbols()
{
    QFETCH(int, lead);
    QFETCH(int, trail);
    QFETCH(QByteArray, reading);
    const QByteArray ch = bytes({lead, trail});
    QCOMPARE(PinyinOfChar(ch.constData(), 2), reading);
    // The initial from PinyinInitials must be the reading's first byte, or empty when there is no
    // reading.
    QCOMPARE(PinyinInitials(ch), reading.left(1));
}

void TestPinyin::keptAscii()
{
    // The 82 ASCII bytes both per-character functions keep unchanged. Every other byte gives
    // nothing, including control bytes, blank, quote, comma, slash, semicolon, equals, backslash,
    // underscore, backtick, braces, bar and tilde.
    const QByteArray kept = "!\"#$%&()*+-.0123456789:<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^"
                            "abcdefghijklmnopqrstuvwxyz";
    QCOMPARE(kept.size(), 82);
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QByteArray expected = kept.contains(c) && b < 0x80 ? QByteArray(1, c) : QByteArray();
        QCOMPARE(PinyinOfChar(&c, 1), expected);
        QCOMPARE(PinyinInitialOfChar(&c, 1), expected);
    }
    // Every byte of the text, one at a time, gives exactly the kept ones in order.
    QByteArray all;
    for (int b = 0; b < 0x80; ++b)
        all.append(char(b));
    // Bytes 00 to 7F are fed in ascending order, and kept is itself ascending, so the result must
    // equal it byte for byte.
    QCOMPARE(PinyinInitials(all), kept);
}

void TestPinyin::symbolRowsGiveNothing_data()
{
    QTest::addColumn<int>("lead");
    // Each of these GB2312 symbol rows must give an empty reading in every cell from A1 to FE.
    QTest::newRow("A1 punctuation") << 0xA1;
    QTest::newRow("A4 hiragana") << 0xA4;
    QTest::newRow("A5 katakana") << 0xA5;
    QTest::newRow("A7 cyrillic") << 0xA7;
    QTest::newRow("A8 pinyin letters") << 0xA8;
    QTest::newRow("A9 box drawing") << 0xA9;
}

void TestPinyin::symbolRowsGiveNothing()
{
    QFETCH(int, lead);
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
        const QByteArray ch = bytes({lead, trail});
        QVERIFY2(PinyinOfChar(ch.constData(), 2).isEmpty(), ch.toHex().constData());
    }
}

// The hanzi are found by decoding each cell, independently of how the table was made.
void TestPinyin::everyGb2312HanziHasAnInitial()
{
    int hanzi = 0;
    // GB2312 hanzi lie in lead bytes B0 to F7. Cells the GBK decoder does not turn into a single
    // Han character are skipped, so unassigned cells are not counted.
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const QByteArray ch = bytes({lead, trail});
            QStringDecoder decoder("GBK");
            const QString text = decoder.decode(ch);
            if (text.size() != 1 || text[0].script() != QChar::Script_Han)
                continue;
            ++hanzi;
            const QByteArray initial = PinyinInitialOfChar(ch.constData(), 2);
            QVERIFY2(initial.size() == 1 && initial[0] >= 'a' && initial[0] <= 'z',
                     qPrintable(text + QString::fromLatin1(ch.toHex())));
            QCOMPARE(PinyinInitials(ch), initial);
        }
    }
    // GB2312 defines 6763 hanzi, so this count checks that the loop saw each of them.
    QCOMPARE(hanzi, 6763);
}

void TestPinyin::badBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Each row ends in a plain byte or a valid pair, showing that scanning resumes correctly after
    // the bad bytes.
    QTest::newRow("lead FF") << bytes({0xFF, 0xA1, 'a'}) << QByteArray("a");
    QTest::newRow("trail FF") << bytes({0xB0, 0xFF, 'a'}) << QByteArray("a");
    QTest::newRow("trail 7F") << bytes({0xB0, 0x7F, 'a'}) << QByteArray("a");
    // 0x80 is taken as a one-byte character and dropped, so the following 'a' is not swallowed as
    // its trail.
    QTest::newRow("byte 80 is one byte") << bytes({0x80, 'a'}) << QByteArray("a");
    QTest::newRow("user-defined area") << bytes({0xAA, 0xA1, 0xF8, 0xA1, 'a'}) << QByteArray("a");
    QTest::newRow("unassigned GB2312 cell") << bytes({0xD7, 0xFA, 'a'}) << QByteArray("a");
    // The first two pairs give z and s; the final lone D5 gives nothing.
    QTest::newRow("odd count, lead last")
        << bytes({0xD5, 0xC5, 0xC8, 0xFD, 0xD5}) << QByteArray("zs");
    // NUL is an ordinary dropped byte, not a terminator, so the 'a' and the pair after it still
    // count.
    QTest::newRow("nul bytes") << bytes({0, 'a', 0, 0xD5, 0xC5}) << QByteArray("az");
}

void TestPinyin::badBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(PinyinInitials(text), expected);
}

// A count of 1, 0 or less must not read the second byte, and a lead byte with count 1 is a
// dropped one-byte character.
void TestPinyin::charFunctionsStayInsideCount()
{
    // No terminating NUL, so only the count bounds the read.
    const char zhang[] = {char(0xD5), char(0xC5)};
    QCOMPARE(PinyinOfChar(zhang, 2), QByteArray("zhang"));
    // A lead byte with count 1 is treated as a one-byte character and dropped.
    QCOMPARE(PinyinOfChar(zhang, 1), QByteArray());
    QCOMPARE(PinyinOfChar(zhang, 0), QByteArray());
    QCOMPARE(PinyinOfChar(zhang, -1), QByteArray());
    QCOMPARE(PinyinOfChar(nullptr, 2), QByteArray());
    QCOMPARE(PinyinInitialOfChar(nullptr, 1), QByteArray());
    const char ab[] = {'a', 'b'};
    // With two ASCII bytes only the first is one character, so 'b' is not read.
    QCOMPARE(PinyinOfChar(ab, 2), QByteArray("a"));
}

void TestPinyin::textNotInGbk()
{
    // Characters outside GBK contribute nothing instead of turning into a kept "?".
    QCOMPARE(PinyinInitials(QString::fromUtf8("张😀三한")), QStringLiteral("zs"));
    QCOMPARE(PinyinInitials(QString::fromUtf8("A栋12号")), QStringLiteral("Ad12h"));
    QCOMPARE(PinyinInitials(QString()), QString());
}

// Random byte strings: no crash, no read past the end (run under AddressSanitizer), and
// nothing but the kept ASCII characters in the result, at most one per byte.
void TestPinyin::randomBytesNeverCrash()
{
    // A fixed seed makes every run feed the same bytes, and a failing round prints its bytes in
    // hex.
    QRandomGenerator random(424242);
    for (int round = 0; round < 20000; ++round) {
        // Lengths 0 to 11 cover empty text, lone lead bytes at the end and short mixes.
        const int length = random.bounded(12);
        // A heap buffer of exactly that size, so a read past it is caught.
        QByteArray text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            text[i] = char(random.bounded(256));
        const QByteArray initials = PinyinInitials(text);
        QVERIFY(initials.size() <= text.size());
        for (char c : initials)
            QVERIFY2(uchar(c) > 0x20 && uchar(c) < 0x7F, text.toHex().constData());
        if (length > 0) {
            QByteArray one(1, text[0]);
            // A single byte with count 1 gives at most one character.
            QVERIFY(PinyinOfChar(one.constData(), 1).size() <= 1);
        }
    }
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
