#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace numtext {

TConvertError::TConvertError(const QString &text)
    : std::runtime_error(
          QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString()),
      m_text(text), m_message(QStringLiteral("'%1' is not a valid floating point value").arg(text))
{
}

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The value rounded to 15 significant digits: its digits without trailing zeros and the
// decimal exponent of the first digit. Only for finite non-zero values.
struct Decimal15 {
    char digits[16];
    int count;
    int exponent;
    bool negative;
};

Decimal15 decompose(double value)
{
    Decimal15 d{};
    d.negative = std::signbit(value);
    // "d.dddddddddddddde±xxx": correctly rounded from the binary value.
    char buf[40];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const char *end = res.ptr;
    const char *e = static_cast<const char *>(std::memchr(buf, 'e', end - buf));
    d.count = 0;
    for (const char *p = buf; p < e; ++p) {
        if (*p != '.')
            d.digits[d.count++] = *p;
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    d.digits[d.count] = '\0';
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    d.exponent = exponent;
    return d;
}

// The decimal exponent of the first non-zero digit of a validated number text ("0.05e3": 1),
// bounded far beyond any double so a long exponent cannot overflow it.
qint64 leadingExponent(const QByteArray &ascii)
{
    const qsizetype e = ascii.indexOf('e');
    const QByteArray mantissa = e < 0 ? ascii : ascii.left(e);
    const qsizetype point = mantissa.indexOf('.');
    const qsizetype intDigits = point < 0 ? mantissa.size() : point;
    qint64 position = 0; // digits seen before the first non-zero one
    qint64 lead = 0;
    bool found = false;
    for (const char c : mantissa) {
        if (c == '.')
            continue;
        if (c != '0') {
            lead = intDigits - 1 - position;
            found = true;
            break;
        }
        ++position;
    }
    if (!found)
        return std::numeric_limits<qint32>::min(); // zero
    qint64 exponent = 0;
    if (e >= 0) {
        const bool minus = ascii.at(e + 1) == '-';
        for (qsizetype i = e + 1; i < ascii.size(); ++i) {
            if (ascii.at(i) >= '0' && ascii.at(i) <= '9')
                exponent = std::min<qint64>(exponent * 10 + (ascii.at(i) - '0'), 1'000'000'000);
        }
        if (minus)
            exponent = -exponent;
    }
    return lead + exponent;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

bool inAmountRange(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxAmount;
}

bool parse(const QString &text, double *value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == u' ')
        ++i;
    qsizetype end = n;
    while (end > i && text.at(end - 1) == u' ')
        --end;

    // Validate the whole form first and copy it as plain ASCII for the conversion, which
    // takes no locale into account.
    QByteArray ascii;
    ascii.reserve(end - i);
    bool negative = false;
    if (i < end && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (isDigit(c)) {
            ++mantissaDigits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii.append(char(c));
    }
    if (mantissaDigits == 0)
        return false;
    if (i < end && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ascii.append('e');
        ++i;
        if (i < end && (text.at(i) == u'+' || text.at(i) == u'-')) {
            ascii.append(char(text.at(i).unicode()));
            ++i;
        }
        int exponentDigits = 0;
        for (; i < end && isDigit(text.at(i).unicode()); ++i) {
            ascii.append(char(text.at(i).unicode()));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != end)
        return false;

    double result = 0;
    const auto res = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), result,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond a double either way: a magnitude too small reads as zero; one too large is
        // not a number any field can hold. The digits decide which, not how it is written
        // (four hundred digits followed by "e-1" are still far too large).
        if (leadingExponent(ascii) >= 0)
            return false;
        result = 0;
    } else if (res.ec != std::errc() || res.ptr != ascii.constData() + ascii.size()) {
        return false;
    }
    if (!inAmountRange(result))
        return false;
    *value = negative ? -result : result;
    return true;
}

double toDouble(const QString &text)
{
    double value = 0;
    if (!parse(text, &value))
        throw TConvertError(text);
    return value;
}

QString general(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return QStringLiteral("0");
    const Decimal15 d = decompose(value);
    QString out;
    out.reserve(24);
    if (d.negative)
        out += u'-';
    if (d.exponent < -5 || d.exponent >= 15) {
        out += QLatin1Char(d.digits[0]);
        if (d.count > 1) {
            out += u'.';
            out += QLatin1String(d.digits + 1, d.count - 1);
        }
        out += u'E';
        out += QString::number(d.exponent);
    } else if (d.exponent < 0) {
        out += QStringLiteral("0.");
        out += QString(-d.exponent - 1, u'0');
        out += QLatin1String(d.digits, d.count);
    } else {
        const int intDigits = d.exponent + 1;
        if (d.count <= intDigits) {
            out += QLatin1String(d.digits, d.count);
            out += QString(intDigits - d.count, u'0');
        } else {
            out += QLatin1String(d.digits, intDigits);
            out += u'.';
            out += QLatin1String(d.digits + intDigits, d.count - intDigits);
        }
    }
    return out;
}

double r2(double value)
{
    const double scaled = value * 100.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) // 2^52: integral
        return value;
    const double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    double rounded;
    if (fraction != 0.5) {
        rounded = fraction < 0.5 ? floor : floor + 1;
    } else {
        // The product rounded onto a tie; its exact value may lie just beside it (2.675 × 100
        // is 267.4999…). Only an exact tie goes to the even integer.
        const double residual = std::fma(value, 100.0, -scaled);
        if (residual < 0)
            rounded = floor;
        else if (residual > 0)
            rounded = floor + 1;
        else
            rounded = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    }
    return rounded / 100.0;
}

QString fixed2(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return QStringLiteral("0.00");
    const Decimal15 d = decompose(value);
    // Digits of the value as an integer number of hundredths, rounded half up on the next
    // digit of the 15-digit form.
    QByteArray cents;
    const int keep = d.exponent + 3; // digits up to the hundredths
    bool roundUp = false;
    if (keep > 0) {
        for (int k = 0; k < keep; ++k)
            cents.append(k < d.count ? d.digits[k] : '0');
        roundUp = keep < d.count && d.digits[keep] >= '5';
    } else {
        cents = "0";
        roundUp = keep == 0 && d.digits[0] >= '5';
    }
    if (roundUp) {
        int k = cents.size() - 1;
        while (k >= 0 && cents[k] == '9') {
            cents[k] = '0';
            --k;
        }
        if (k < 0)
            cents.prepend('1');
        else
            cents[k] = char(cents[k] + 1);
    }
    while (cents.size() < 3)
        cents.prepend('0');
    const bool zero = cents.count('0') == cents.size();
    QString out;
    if (d.negative && !zero)
        out += u'-';
    out += QLatin1String(cents.constData(), cents.size() - 2);
    out += u'.';
    out += QLatin1String(cents.constData() + cents.size() - 2, 2);
    return out;
}

bool TAmountSum::add(double amount)
{
    if (!inAmountRange(amount))
        return false;
    // Within the range, amount × 10000 rounds to a count below 2^63.
    const qint64 count = std::llround(amount * 10000.0);
    m_high += count >> 32; // floor division, also for negative counts
    m_low += count & 0xffffffff;
    return true;
}

bool TAmountSum::subtract(double amount)
{
    return inAmountRange(amount) && add(-amount);
}

double TAmountSum::value() const
{
    return (double(m_high) * 4294967296.0 + double(m_low)) / 10000.0;
}

QString serialText(qint64 n)
{
    if (n < 0)
        return QString::number(n);
    return QString::number(n).rightJustified(8, u'0');
}

} // namespace numtext
