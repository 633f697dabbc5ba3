/*
 * Converts dates between QDate or QDateTime and the fixed texts "yyyy-MM-dd" and "yyyy-MM-dd
 * H:mm:ss". parseDateTime() splits typed text at its first blank into a date part and a time part
 * and checks every field with number(). It writes *value only when all checks pass. dateTimeText()
 * turns a stored QVariant into display text, trying a hand parse of the 19-character stored form
 * before the Qt parsers.
 */
#include "core/date_text.h"

#include <QStringList>
#include <algorithm>

namespace datetext {

namespace {

// A run of 1..maxDigits ASCII digits.
bool number(const QString &text, int maxDigits, int *value)
{
    // The length cap (4 for years, 2 elsewhere) keeps n far from int overflow; an empty part, as
    // in "2024--05", fails here.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    int n = 0;
    for (const QChar c : text) {
        // Only ASCII digits pass, so a sign such as "+3" or "-3" makes the field fail.
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c.unicode() - u'0');
    }
    *value = n;
    return true;
}

} // namespace

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

bool parseDateTime(const QString &text, QDateTime *value, int referenceYear,
                   DateSeparators separators)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    const QString datePart = blank < 0 ? trimmed : trimmed.left(blank);
    const QString timePart = blank < 0 ? QString() : trimmed.mid(blank).trimmed();

    // The first mark met is the one the whole date uses: "2024/03-05" is no date.
    QChar mark = u'-';
    // With Dash only, mark stays '-', so "2024/03/05" stays one part and fails the three-part
    // check.
    if (separators == DateSeparators::DashSlashDot) {
        const auto first = std::find_if(datePart.begin(), datePart.end(), [](QChar c) {
            return c == u'-' || c == u'/' || c == u'.';
        });
        if (first != datePart.end())
            mark = *first;
    }
    const QStringList ymd = datePart.split(mark);
    int y = 0, m = 0, d = 0;
    if (ymd.size() != 3 || !number(ymd[0], 4, &y) || !number(ymd[1], 2, &m) ||
        !number(ymd[2], 2, &d))
        return false;
    // Length decides, not value: "0024" stays year 24, while "24" and "4" go through the century
    // rule.
    if (ymd[0].size() <= 2) {
        // Two-digit years: the century that keeps the year within 50 years after now.
        int year = referenceYear / 100 * 100 + y;
        // With referenceYear 2024, "80" gives 2080, which is above 2074, so it becomes 1980; "74"
        // gives 2074, which is not above, so it stays.
        if (year > referenceYear + 50)
            year -= 100;
        y = year;
    }
    const QDate date(y, m, d);
    // QDate validity rejects February 30 and month 13; y < 1 also rules out year 0 from "0000".
    if (!date.isValid() || y < 1)
        return false;

    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        const QStringList hms = timePart.split(u':');
        int h = 0, mi = 0, s = 0;
        // Seconds are optional: "9:05" gives 09:05:00, while "9" or "9:05:00:00" fails.
        if (hms.size() < 2 || hms.size() > 3 || !number(hms[0], 2, &h) || !number(hms[1], 2, &mi) ||
            (hms.size() == 3 && !number(hms[2], 2, &s)))
            return false;
        if (h > 23 || mi > 59 || s > 59)
            return false;
        time = QTime(h, mi, s);
    }
    *value = QDateTime(date, time);
    return true;
}

} // namespace datetext

QString dateTimeText(const QVariant &stored)
{
    if (stored.isNull())
        return QString();
    QDateTime dt;
    // Native date types skip text parsing; a QDate becomes its start of day and so shows the date
    // only.
    if (stored.typeId() == QMetaType::QDateTime)
        dt = stored.toDateTime();
    else if (stored.typeId() == QMetaType::QDate)
        dt = stored.toDate().startOfDay();
    const QString text = stored.toString();
    // The stored form "yyyy-MM-dd HH:mm:ss", read by hand: the general parser converts
    // through the local time zone, which costs a file look-up per call (an export of a
    // large result reads tens of thousands of dates).
    if (!dt.isValid() && text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' &&
        text.at(10) == u' ' && text.at(13) == u':' && text.at(16) == u':') {
        // Returns -1 for a non-digit, so QDate or QTime::isValid() rejects the field.
        const auto num = [&text](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const int h = num(11, 2), m = num(14, 2), sec = num(17, 2);
        if (d.isValid() && QTime::isValid(h, m, sec)) {
            const QString date = text.left(10);
            if (h == 0 && m == 0 && sec == 0)
                return date;
            // The hour drops its leading zero and the rest is copied: "2024-03-05 08:07:09" gives
            // "2024-03-05 8:07:09".
            return date + u' ' + QString::number(h) + text.mid(13);
        }
    }
    // Other texts try Qt's parser with the stored format, then a bare date; if neither works, the
    // text is returned unchanged.
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QLatin1String(datetext::kStoredFormat));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        return text;
    const QString date = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (dt.time() == QTime(0, 0))
        return date;
    return date + u' ' + dt.time().toString(QStringLiteral("H:mm:ss"));
}
