#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Dates as the program writes and reads them, whatever the system locale says: "yyyy-MM-dd"
// for a date, " H:mm:ss" after it for a time of day.
namespace datetext {

// How date-times are stored and bound in the database.
inline constexpr char kStoredFormat[] = "yyyy-MM-dd HH:mm:ss";

// "2024-03-05".
QString dateText(const QDate &date);

// The marks a typed date may have between its year, month and day.
enum class DateSeparators {
    Dash,        // "2024-03-05"
    DashSlashDot // also "2024/03/05" and "2024.03.05", one kind throughout a date
};

// Reads a typed date, optionally followed by a time of day: year, month and day as numbers
// separated by "-" ("2024-03-05", "2024-3-5"; a one- or two-digit year is taken in the
// century that puts it at most 50 years after referenceYear), then optionally blanks and a
// time "H:mm" or "H:mm:ss". Blanks around the whole text are allowed. A day that the month
// does not have, a month above 12, an hour above 23 or anything else makes it false and
// leaves *value alone.
bool parseDateTime(const QString &text, QDateTime *value,
                   int referenceYear = QDate::currentDate().year(),
                   DateSeparators separators = DateSeparators::Dash);

} // namespace datetext

// A stored date-time as the program writes it: "yyyy-MM-dd", followed by " H:mm:ss" when its
// time of day is not midnight. A text that is no date-time stays as it is; NULL gives "".
QString dateTimeText(const QVariant &stored);
