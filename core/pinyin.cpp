#include "core/pinyin.h"

#include "core/pinyin_tables.h"

#include <QByteArrayView>
#include <QStringEncoder>

#include <array>
#include <cstring>

namespace {

// Numbered symbols (lead 0xA2) and Greek letters (lead 0xA6) read as plain ASCII.
constexpr std::array<const char *, 21> kNumbers = {"",   "1",  "2",  "3",  "4",  "5",  "6",
                                                   "7",  "8",  "9",  "10", "11", "12", "13",
                                                   "14", "15", "16", "17", "18", "19", "20"};
constexpr std::array<const char *, 24> kGreek = {"a", "b", "g", "d", "e",  "z",  "e",  "th",
                                                 "i", "k", "l", "m", "n",  "x",  "o",  "p",
                                                 "r", "s", "t", "u", "ph", "kh", "ps", "o"};

// Storage for one-character readings: the byte itself, viewed in place.
constexpr std::array<char, 128> makeAscii()
{
    std::array<char, 128> chars{};
    for (int c = 0; c < 128; ++c)
        chars[c] = char(c);
    return chars;
}
constexpr std::array<char, 128> kAscii = makeAscii();

// The ASCII characters a name keeps; blanks, separators and the like are dropped.
constexpr std::array<bool, 128> makeKept()
{
    std::array<bool, 128> kept{};
    for (char c : {'!', '"', '#', '$', '%', '&', '(', ')', '*', '+',
                   '-', '.', ':', '<', '>', '?', '@', '[', ']', '^'})
        kept[uchar(c)] = true;
    for (int c = '0'; c <= '9'; ++c)
        kept[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        kept[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        kept[c] = true;
    return kept;
}
constexpr std::array<bool, 128> kKept = makeKept();

QByteArrayView text(const char *s)
{
    return QByteArrayView(s, qsizetype(std::strlen(s)));
}
QByteArrayView ascii(uchar c)
{
    return QByteArrayView(&kAscii[c], 1);
}

// The number n (1-based) of a run of numbered symbols starting at trail byte first, or 0.
int numberInRun(uchar trail, uchar first, int length)
{
    return trail >= first && trail < first + length ? trail - first + 1 : 0;
}

QByteArrayView numberedSymbol(uchar trail)
{
    int n = numberInRun(trail, 0xA1, 10); // small Roman numerals
    if (!n)
        n = numberInRun(trail, 0xB1, 20); // numbers with full stop
    if (!n)
        n = numberInRun(trail, 0xC5, 20); // parenthesised numbers
    if (!n)
        n = numberInRun(trail, 0xD9, 10); // circled numbers
    if (!n)
        n = numberInRun(trail, 0xE5, 10); // parenthesised ideographic numbers
    if (!n)
        n = numberInRun(trail, 0xF1, 12); // Roman numerals
    return text(kNumbers[n]);
}

QByteArrayView fullWidth(uchar trail)
{
    const bool mapped = trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9) ||
                        (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD ||
                        (trail >= 0xE1 && trail <= 0xFA);
    return mapped ? ascii(uchar(trail - 0x80)) : QByteArrayView();
}

QByteArrayView greek(uchar trail)
{
    if (trail >= 0xA1 && trail <= 0xB8)
        return text(kGreek[trail - 0xA1]);
    if (trail >= 0xC1 && trail <= 0xD8)
        return text(kGreek[trail - 0xC1]);
    return {};
}

// The reading as a view into static storage: no allocation at all.
QByteArrayView readingOf(const char *bytes, qsizetype count)
{
    if (!bytes || count <= 0)
        return {};
    const uchar b0 = uchar(bytes[0]);
    if (count >= 2 && b0 >= 0x81 && uchar(bytes[1]) >= 0x40) {
        const uchar b1 = uchar(bytes[1]);
        switch (b0) {
        case 0xA2:
            return numberedSymbol(b1);
        case 0xA3:
            return fullWidth(b1);
        case 0xA6:
            return greek(b1);
        default:
            if (b0 == 0xFF || b1 == 0xFF)
                return {};
            return text(
                PinyinSyllables[PinyinIndex[(b0 - PinyinIndexLeadFirst) * PinyinIndexRowSize +
                                            (b1 - PinyinIndexTrailFirst)]]);
        }
    }
    // One byte, or a pair whose second byte cannot be a trail byte: the pair is dropped whole,
    // since its first byte is not ASCII.
    return b0 < 0x80 && kKept[b0] ? ascii(b0) : QByteArrayView();
}

} // namespace

QByteArray PinyinOfChar(const char *bytes, qsizetype count)
{
    const QByteArrayView reading = readingOf(bytes, count);
    return QByteArray(reading.data(), reading.size());
}

QByteArray PinyinInitialOfChar(const char *bytes, qsizetype count)
{
    const QByteArrayView reading = readingOf(bytes, count);
    return QByteArray(reading.data(), qMin<qsizetype>(reading.size(), 1));
}

QByteArray PinyinInitials(const QByteArray &gbk)
{
    QByteArray initials;
    initials.reserve(gbk.size());
    const char *p = gbk.constData();
    const char *const end = p + gbk.size();
    while (p < end) {
        const qsizetype length = uchar(*p) >= 0x81 && end - p >= 2 ? 2 : 1;
        const QByteArrayView reading = readingOf(p, length);
        if (!reading.isEmpty())
            initials.append(reading.front());
        p += length;
    }
    return initials;
}

QString PinyinInitials(const QString &text)
{
    // Characters GBK lacks become NUL bytes, which are dropped like any control character.
    QStringEncoder toGbk("GBK", QStringConverter::Flag::ConvertInvalidToNull);
    const QByteArray gbk = toGbk.encode(text);
    return QString::fromLatin1(PinyinInitials(gbk));
}
