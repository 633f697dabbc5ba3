#include "print/capital_amount.h"

#include <QStringView>

namespace {

constexpr char16_t kDigitNames[] = u"零壹贰叁肆伍陆柒捌玖";
// Units of the integer digits by position from the units digit leftwards.
constexpr char16_t kUnits[] = u"元拾佰仟万拾佰仟亿拾佰仟万拾佰仟";
constexpr qsizetype kMaxIntegerDigits = 16;

constexpr char16_t kZero = u'零';
constexpr char16_t kYuan = u'元';
constexpr char16_t kWan = u'万';
constexpr char16_t kYi = u'亿';
constexpr char16_t kJiao = u'角';
constexpr char16_t kFen = u'分';
constexpr char16_t kWhole = u'整';
constexpr char16_t kMinus = u'负';

bool allDigits(QStringView s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString capitalAmount(const QString &amountText)
{
    if (amountText.isEmpty())
        return QString(kWhole);

    QStringView amount(amountText);
    const bool negative = amount.startsWith(u'-');
    if (negative)
        amount = amount.mid(1);

    const qsizetype point = amount.indexOf(u'.');
    QStringView integer = point < 0 ? amount : amount.left(point);
    QStringView decimals = point < 0 ? QStringView() : amount.mid(point + 1);
    if (!allDigits(integer) || !allDigits(decimals) || (integer.isEmpty() && decimals.isEmpty()))
        return {};
    // Digits beyond 分 can only be worded when they are zeros.
    if (decimals.size() > 2) {
        for (QChar c : decimals.mid(2)) {
            if (c != u'0')
                return {};
        }
        decimals = decimals.left(2);
    }
    while (integer.size() > 1 && integer.front() == u'0')
        integer = integer.mid(1);
    if (integer.isEmpty())
        integer = u"0";
    if (integer.size() > kMaxIntegerDigits)
        return {};

    QString result;
    result.reserve(2 * (integer.size() + decimals.size()) + 2);
    bool zeroPending = false;

    const qsizetype length = integer.size();
    for (qsizetype i = 0; i < length; ++i) {
        const int d = integer[i].unicode() - u'0';
        const qsizetype p = length - 1 - i;
        if (d == 0) {
            zeroPending = true;
            // The 万 of a group that ends in zero, unless the whole 万 group is empty right
            // after 亿; past nine digits a zero at 亿 or 万亿 still needs its mark, because a
            // higher digit is always there.
            if (p == 4 && !result.endsWith(kYi))
                result += kWan;
            else if (p == 8)
                result += kYi;
            else if (p == 12)
                result += kWan;
            if (p == 0)
                result += kYuan;
        } else {
            if (zeroPending)
                result += kZero;
            result += kDigitNames[d];
            result += kUnits[p];
            zeroPending = false;
        }
    }

    // The zero flag carries over: a zero units digit leaves it set for the decimals.
    for (qsizetype q = 1; q <= decimals.size(); ++q) {
        const int d = decimals[q - 1].unicode() - u'0';
        if (d == 0) {
            zeroPending = true;
            continue;
        }
        const char16_t unit = q == 1 ? kJiao : kFen;
        if (zeroPending && unit == kFen)
            result += kZero;
        result += kDigitNames[d];
        result += unit;
        zeroPending = false;
    }

    if (!result.contains(kJiao) && !result.contains(kFen))
        result += kWhole;

    // A minus before a zero amount says nothing.
    const bool nonZero = integer != u"0" || decimals.count(u'0') != decimals.size();
    if (negative && nonZero)
        result.prepend(kMinus);
    return result;
}
