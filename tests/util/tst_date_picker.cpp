// The date picker dialog and a date field with its ">>>" button.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "util/widgets/TBrDateForm.h"
#include "util/widgets/TDateFieldPicker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

QString labels(const TBrDateForm &d)
{
    // Joins the three label texts with '/', so one comparison checks all three against an unpadded
    // "%1/%2/%3" built from year, month and day.
    return d.nf->text() + u'/' + d.yf->text() + u'/' + d.rq->text();
}

// Acts on the picker as soon as it is up and has the keyboard.
void whenPickerUp(std::function<void(TBrDateForm *)> act)
{
    // Posted with zero delay, so it runs inside the event loop of exec(). It posts itself again
    // until the active modal widget is a TBrDateForm that is also the active window, so the keys
    // reach the picker.
    QTimer::singleShot(0, [act] {
        auto *d = qobject_cast<TBrDateForm *>(QApplication::activeModalWidget());
        if (!d || QApplication::activeWindow() != d) {
            whenPickerUp(act);
            return;
        }
        act(d);
    });
}

// The cell of the calendar's grid that shows `day` of the shown month (or another month's
// cell: the first row's first cell when day is 0).
QPoint cellOf(TBrDateForm &d, int day)
{
    // Row 0 of the calendar view's model is skipped as the header row; the day cells start at row
    // 1.
    auto *view = d.Calendar->findChild<QAbstractItemView *>();
    QAbstractItemModel *m = view->model();
    for (int r = 1; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const int shown = m->index(r, c).data().toInt();
            // A number above 20 in the first two rows belongs to the previous month, and one below
            // 15 from row 4 on belongs to the next. For example, 28 in row 1 is the month before,
            // and 5 in row 5 is the month after.
            const bool current = !(r <= 2 && shown > 20) && !(r >= 4 && shown < 15);
            // With day 0 this returns the first cell of another month in reading order; otherwise
            // it returns the current month's cell with that number. If nothing matches, a null
            // point is returned.
            if ((day == 0 && !current) || (day != 0 && current && shown == day))
                return view->visualRect(m->index(r, c)).center();
        }
    return {};
}

} // namespace

class TestDatePicker : public QObject {
    Q_OBJECT
private slots:
    void opensAtTodayWithItsControls();
    void steps_data();
    void steps();
    void confirmingAndClosing_data();
    void confirmingAndClosing();
    void clicksOnTheGrid();
    void fieldButton();
};

void TestDatePicker::opensAtTodayWithItsControls()
{
    TBrDateForm d;
    const QDate today = QDate::currentDate();
    QCOMPARE(d.date(), today);
    QCOMPARE(labels(d),
             QStringLiteral("%1/%2/%3").arg(today.year()).arg(today.month()).arg(today.day()));
    QCOMPARE(d.windowTitle(), QStringLiteral("选择日期"));
    QCOMPARE(d.Calendar->firstDayOfWeek(), Qt::Sunday);
    QStringList captions;
    for (QPushButton *b :
         {d.prioryear, d.nextyear, d.PrevMonthBtn, d.NextMonthBtn, d.OKBtn, d.cancelBtn})
        captions << b->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("上年&P"), QStringLiteral("下年&N"),
                                    QStringLiteral("上月&S"), QStringLiteral("下月&X"),
                                    QStringLiteral("确定&Y"), QStringLiteral("关闭&C ")}));
    QVERIFY(d.OKBtn->isDefault());
    // The picker offers no title-bar close button, so it can only be closed with its own buttons
    // or keys.
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(d.font().bold());
}

void TestDatePicker::steps_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("to");
    // A month step from the 31st clamps to the last day of the target month: 31 May goes to 30
    // April, 31 March 2023 to 28 February, and 31 January 2024 to 29 February.
    QTest::newRow("31 May, month back")
        << QDate(2024, 5, 31) << "PrevMonthBtn" << QDate(2024, 4, 30);
    QTest::newRow("31 March, month back")
        << QDate(2023, 3, 31) << "PrevMonthBtn" << QDate(2023, 2, 28);
    QTest::newRow("31 January, month on")
        << QDate(2024, 1, 31) << "NextMonthBtn" << QDate(2024, 2, 29);
    QTest::newRow("December, month on")
        << QDate(2024, 12, 15) << "NextMonthBtn" << QDate(2025, 1, 15);
    QTest::newRow("year back") << QDate(2024, 3, 5) << "prioryear" << QDate(2023, 3, 5);
    QTest::newRow("year on") << QDate(2024, 3, 5) << "nextyear" << QDate(2025, 3, 5);
    // 2023 has no 29 February, so a year back from the leap day lands on the 28th.
    QTest::newRow("leap day, year back") << QDate(2024, 2, 29) << "prioryear" << QDate(2023, 2, 28);
}

void TestDatePicker::steps()
{
    QFETCH(QDate, from);
    QFETCH(QString, button);
    QFETCH(QDate, to);
    TBrDateForm d;
    // Setting the calendar directly must already update the labels, which is checked before any
    // button is used.
    d.Calendar->setSelectedDate(from);
    QCOMPARE(labels(d),
             QStringLiteral("%1/%2/%3").arg(from.year()).arg(from.month()).arg(from.day()));
    // The button is found by objectName, so the strings in the data must match the buttons' object
    // names.
    d.findChild<QPushButton *>(button)->click();
    QCOMPARE(d.date(), to);
    // The shown month follows the step as well, so the grid pages along with the selected date.
    QCOMPARE(d.Calendar->monthShown(), to.month());
    QCOMPARE(labels(d), QStringLiteral("%1/%2/%3").arg(to.year()).arg(to.month()).arg(to.day()));
}

void TestDatePicker::confirmingAndClosing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter in the calendar") << "enter" << int(QDialog::Accepted);
    QTest::newRow("Enter on a step button") << "enter on step" << int(QDialog::Accepted);
    QTest::newRow("Alt+Y") << "alt+y" << int(QDialog::Accepted);
    QTest::newRow("Enter on 关闭") << "enter on cancel" << int(QDialog::Rejected);
    QTest::newRow("Alt+C") << "alt+c" << int(QDialog::Rejected);
    QTest::newRow("Esc") << "esc" << int(QDialog::Rejected);
}

void TestDatePicker::confirmingAndClosing()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    TBrDateForm d;
    // exec() blocks, so the keys are sent from a callback that whenPickerUp queues before the
    // dialog opens.
    whenPickerUp([how](TBrDateForm *p) {
        QWidget *focus = QApplication::focusWidget();
        const bool onCalendar = focus == p->Calendar || p->Calendar->isAncestorOf(focus);
        if (!onCalendar) {
            // done(-1) makes exec() return -1, so the result comparison fails at once instead of
            // the keys going to an unexpected widget.
            p->done(-1); // the picker opens with the calendar focused
            return;
        }
        if (how == "enter") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (how == "enter on step") {
            p->nextyear->setFocus();
            QTest::keyClick(p->nextyear, Qt::Key_Return);
        } else if (how == "enter on cancel") {
            p->cancelBtn->setFocus();
            QTest::keyClick(p->cancelBtn, Qt::Key_Return);
        } else if (how == "esc") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // Alt+Y and Alt+C reach the &Y and &C mnemonics in the OK and close captions.
            QTest::keyClick(p, how == "alt+y" ? Qt::Key_Y : Qt::Key_C, Qt::AltModifier);
        }
    });
    QCOMPARE(d.exec(), result);
    // Every row leaves the date at today, including Return on nextyear, which confirms the dialog
    // rather than stepping the year.
    QCOMPARE(d.date(), QDate::currentDate()); // Enter on a step button does not step
}

void TestDatePicker::clicksOnTheGrid()
{
    TBrDateForm d;
    // With Sunday as the first day, May 2024 begins mid-week, so the grid's first row holds April
    // cells and cellOf(d, 0) finds one.
    d.Calendar->setSelectedDate(QDate(2024, 5, 10));
    d.show();
    // The view must be exposed before it can take clicks and before its grab shows rendered
    // pixels.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *viewport = d.Calendar->findChild<QAbstractItemView *>()->viewport();
    // A day of the month: selected.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellOf(d, 21));
    QCOMPARE(d.date(), QDate(2024, 5, 21));
    QCOMPARE(d.rq->text(), QStringLiteral("21"));
    // Another month's day shows nothing (one colour inside its cell), a day of the month its
    // number.
    const auto colours = [viewport](QPoint centre) {
        const QImage shot = viewport->grab().toImage();
        QSet<QRgb> seen;
        for (int x = centre.x() - 6; x <= centre.x() + 6; ++x)
            for (int y = centre.y() - 5; y <= centre.y() + 5; ++y)
                seen.insert(shot.pixel(x, y));
        return seen.size();
    };
    QCOMPARE(colours(cellOf(d, 0)), 1);
    QVERIFY(colours(cellOf(d, 28)) > 1);
    // A blank cell: nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellOf(d, 0));
    QCOMPARE(d.date(), QDate(2024, 5, 21));
    // A double click on a day confirms it.
    QSignalSpy accepted(&d, &QDialog::accepted);
    // The single click selects the 7th, and the double click follows. accepted fires once, so
    // confirming comes from the double click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellOf(d, 7));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellOf(d, 7));
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(d.date(), QDate(2024, 5, 7));
}

void TestDatePicker::fieldButton()
{
    // Two date fields in a row, as on the history page.
    QWidget w;
    auto *from = new QLineEdit(&w);
    auto *fromBtn = new QPushButton(QStringLiteral(">>>"), &w);
    auto *to = new QLineEdit(&w);
    auto *toBtn = new QPushButton(QStringLiteral(">>>"), &w);
    auto *other = new QLineEdit(&w);
    auto *layout = new QVBoxLayout(&w);
    for (QWidget *x :
         {(QWidget *)from, (QWidget *)fromBtn, (QWidget *)to, (QWidget *)toBtn, (QWidget *)other})
        layout->addWidget(x);
    // The third argument is the widget the test expects to get the focus after a date is picked;
    // the last field passes nullptr.
    TDateFieldPicker first(from, fromBtn, to);
    TDateFieldPicker second(to, toBtn, nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The first field has the focus: only its button shows.
    QCOMPARE(QApplication::focusWidget(), from);
    // A field's ">>>" button shows only while that field has the focus.
    QVERIFY(fromBtn->isVisible() && !toBtn->isVisible());

    from->setText(QStringLiteral("2023-01-15"));
    other->setFocus();
    QVERIFY(!fromBtn->isVisible());

    from->setFocus();
    // The callback is queued before the click, because the click opens the picker modally and does
    // not return until the picker closes.
    whenPickerUp(
        [](TBrDateForm *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
    QTest::mouseClick(fromBtn, Qt::LeftButton); // takes the focus: the button stays
    // Return accepts the picker's initial date, today, written as yyyy-MM-dd, which replaces
    // 2023-01-15.
    QCOMPARE(from->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(!fromBtn->isVisible());
    // The focus moves to the next field only after the picker has closed and events have run, so
    // the check polls.
    QTRY_COMPARE(QApplication::focusWidget(), to);
    QVERIFY(toBtn->isVisible());
}

QTEST_MAIN(TestDatePicker)
#include "tst_date_picker.moc"
