// Date texts as the program reads them from a typed field.
#include "core/date_text.h"

#include <QtTest>

class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void writesDatesAsYearMonthDay();
};

void TestDateText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // "yyyy-MM-dd HH:mm:ss", or "-" when refused
    // The text column goes through fromUtf8 so that the full-width digits row reaches the parser
    // as those characters; the expected column is plain ASCII, so Latin-1 is enough.
    const auto row = [](const char *name, const char *text, const char *read) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(read);
    };
    row("date", "2024-03-05", "2024-03-05 00:00:00");
    row("without leading zeros", "2024-3-5", "2024-03-05 00:00:00");
    row("blanks around", "  2024-03-05 ", "2024-03-05 00:00:00");
    row("with time", "2024-03-05 9:07:30", "2024-03-05 09:07:30");
    row("with hours and minutes", "2024-03-05 23:59", "2024-03-05 23:59:00");
    row("leap day", "2024-02-29", "2024-02-29 00:00:00");
    // With 2024 as the reference year that parse() passes, a two-digit 15 reads as 2015 and 99
    // reads as 1999.
    row("two-digit year, this century", "15-09-20", "2015-09-20 00:00:00");
    row("two-digit year, last century", "99-09-20", "1999-09-20 00:00:00");
    row("no leap day", "2023-02-29", "-");
    row("impossible day", "2024-04-31", "-");
    row("month 13", "2024-13-01", "-");
    row("month 0", "2024-00-10", "-");
    row("hour 24", "2024-03-05 24:00", "-");
    row("minute 60", "2024-03-05 10:60", "-");
    row("digits only", "20240305", "-");
    row("other separator", "2024/03/05", "-");
    row("trailing letters", "2024-03-05x", "-");
    row("time without minutes", "2024-03-05 10", "-");
    row("full-width digits", "２０２４-03-05", "-");
    row("sign", "-2024-03-05", "-");
    row("empty", "", "-");
}

void TestDateText::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    // The parser must not overwrite this sentinel date when it refuses a text.
    QDateTime value(QDate(1900, 1, 1), QTime(1, 2, 3));
    const bool ok = datetext::parseDateTime(text, &value, 2024);
    // A row expects success exactly when its read column is not the refusal marker "-".
    QCOMPARE(ok, read != QLatin1String("-"));
    if (ok)
        QCOMPARE(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), read);
    else
        QCOMPARE(value, QDateTime(QDate(1900, 1, 1), QTime(1, 2, 3))); // left alone
}

void TestDateText::writesDatesAsYearMonthDay()
{
    QCOMPARE(datetext::dateText(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    QDateTime back;
    // No reference year is passed here; a four-digit year written by dateText() reads back through
    // parseDateTime() to the same date.
    QVERIFY(datetext::parseDateTime(datetext::dateText(QDate(1999, 12, 31)), &back));
    QCOMPARE(back.date(), QDate(1999, 12, 31));
}

QTEST_GUILESS_MAIN(TestDateText)
#include "tst_date_text.moc"
