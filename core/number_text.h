#pragma once

#include <QString>
#include <QtGlobal>
#include <stdexcept>

// Number texts of the receipt fields. Every amount, reading and quantity on the entry form is
// text; these functions are the one place where such text becomes a number and back, so every
// page converts the same way.
namespace numtext {

// A text that is not a number. The message is the one the default error display shows:
// "'<text>' is not a valid floating point value".
class TConvertError : public std::runtime_error {
public:
    explicit TConvertError(const QString &text);
    QString message() const { return m_message; }
    QString text() const { return m_text; }

private:
    QString m_text;
    QString m_message;
};

// The largest magnitude an amount can have. A currency column keeps a 64-bit count of
// ten-thousandths, up to 922337203685477.5807, but every value must also read back from the
// texts the program writes for it: general() keeps 15 significant digits, so anything above
// this whole number would be shown (and exported) rounded up beyond the range.
inline constexpr double kMaxAmount = 922337203685477.0;

// True for a finite value within ±kMaxAmount.
bool inAmountRange(double value);

// Parses a decimal number with "." as the separator. Accepted: optional blanks (spaces) around
// the number, an optional sign, digits with at most one ".", at least one digit ("150.", ".5"
// and "150" all count), then optionally "e"/"E", an optional sign and digits. Nothing else:
// no thousands separators, no other decimal mark, no full-width digits, no "inf"/"nan", and no
// value beyond the amount range (kMaxAmount), however it is written: every field's number is
// stored, multiplied or summed as an amount. A magnitude too small for a double reads as zero.
// On failure returns false and leaves *value alone.
bool parse(const QString &text, double *value);

// parse(), throwing TConvertError for a text that is not a number.
double toDouble(const QString &text);

// The general format: the value rounded to 15 significant digits, written as the shortest
// text without trailing zeros or trailing point (100, 12.5, 0.52, 0, -3). Exponent notation
// ("1E-6", "1.5E20": no "+" and no leading zeros in the exponent) only when the rounded
// magnitude is below 0.00001 or has more than 15 integer digits. Zero of either sign is "0";
// infinities and NaN give "INF", "-INF", "NAN" (which parse() rejects).
QString general(double value);

// Two-decimal rounding of money lines: value × 100, rounded to the nearest integer with ties
// to the even one, ÷ 100. The tie test applies to the binary product, so 0.125 → 0.12,
// 0.375 → 0.38 and 2.675 (stored just below) → 2.67.
double r2(double value);

// The "0.00" display of an amount: at least one integer digit, exactly two decimals, "-" only
// when the rounded value is not zero. Rounds half away from zero on the value's 15-significant-
// digit decimal form (2.675 → "2.68", 0.125 → "0.13"), as amounts are read by people.
QString fixed2(double value);

// Receipt serial text: the decimal digits of n left-padded with "0" to eight characters
// (1 → "00000001", 12345678 stays). Beyond 99999999 the digits are written in full, never cut,
// so a number that outgrew the eight places can never collide with an earlier one. A negative
// n (a damaged counter) is written plainly with its sign, unpadded.
QString serialText(qint64 n);

// A running sum of amounts, exact to their four decimals (each is counted in whole
// ten-thousandths, as the currency column keeps it) and free of overflow for any number of
// rows. Amounts can be taken out again, so a sum can follow rows that change.
class TAmountSum {
public:
    // False, and nothing counted, for a value that is not finite or beyond kMaxAmount.
    bool add(double amount);
    bool subtract(double amount);
    double value() const;

private:
    // The count of ten-thousandths as high × 2^32 + low, so no single word overflows.
    qint64 m_high = 0;
    qint64 m_low = 0;
};

} // namespace numtext
