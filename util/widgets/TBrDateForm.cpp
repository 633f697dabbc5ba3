#include "util/widgets/TBrDateForm.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false); // Enter on a step button confirms, through the default button
    return b;
}

QLabel *numberLabel(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(28);
    return l;
}

} // namespace

TBrDateForm::TBrDateForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("BrDateForm"));
    setWindowTitle(QStringLiteral("选择日期"));
    QFont f = font(); // the interface face, bold
    f.setBold(true);
    setFont(f);

    nf = numberLabel("nf", this);
    yf = numberLabel("yf", this);
    rq = numberLabel("rq", this);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Calendar->setNavigationBarVisible(false); // the step buttons below do the navigation
    Calendar->setGridVisible(true);
    prioryear = button(QStringLiteral("上年&P"), "prioryear", this);
    nextyear = button(QStringLiteral("下年&N"), "nextyear", this);
    PrevMonthBtn = button(QStringLiteral("上月&S"), "PrevMonthBtn", this);
    NextMonthBtn = button(QStringLiteral("下月&X"), "NextMonthBtn", this);
    OKBtn = button(QStringLiteral("确定&Y"), "OKBtn", this);
    OKBtn->setDefault(true);
    cancelBtn = button(QStringLiteral("关闭&C "), "cancelBtn", this);
    cancelBtn->setAutoDefault(true); // Enter on it closes, as pressing it does

    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(nf);
    top->addWidget(new QLabel(QStringLiteral("年"), this));
    top->addWidget(yf);
    top->addWidget(new QLabel(QStringLiteral("月"), this));
    top->addWidget(rq);
    top->addWidget(new QLabel(QStringLiteral("日"), this));
    top->addStretch();
    auto *buttons = new QGridLayout;
    buttons->addWidget(prioryear, 0, 0);
    buttons->addWidget(nextyear, 0, 1);
    buttons->addWidget(PrevMonthBtn, 0, 2);
    buttons->addWidget(NextMonthBtn, 0, 3);
    buttons->addWidget(OKBtn, 1, 2);
    buttons->addWidget(cancelBtn, 1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Calendar);
    layout->addLayout(buttons);

    connect(prioryear, &QPushButton::clicked, this, &TBrDateForm::prioryearClick);
    connect(nextyear, &QPushButton::clicked, this, &TBrDateForm::nextyearClick);
    connect(PrevMonthBtn, &QPushButton::clicked, this, &TBrDateForm::PrevMonthBtnClick);
    connect(NextMonthBtn, &QPushButton::clicked, this, &TBrDateForm::NextMonthBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TBrDateForm::CalendarChange);
    // A double click on a day (and Enter inside the calendar) confirms like "确定&Y".
    connect(Calendar, &QCalendarWidget::activated, OKBtn, &QPushButton::click);
    if (auto *view = Calendar->findChild<QAbstractItemView *>()) {
        // Days of the neighbouring months stay blank: the grid numbers only the shown month.
        // The calendar draws them in its view's disabled text colour, whatever format a date
        // is given.
        QPalette blank = view->palette();
        blank.setColor(QPalette::Disabled, QPalette::Text, Qt::transparent);
        view->setPalette(blank);
        view->viewport()->installEventFilter(this);
    }

    setDate(QDate::currentDate());
}

QDate TBrDateForm::date() const
{
    return Calendar->selectedDate();
}

void TBrDateForm::setDate(const QDate &date)
{
    Calendar->setSelectedDate(date);
    Calendar->setCurrentPage(date.year(), date.month());
    CalendarChange();
}

void TBrDateForm::prioryearClick()
{
    setDate(date().addYears(-1));
}

void TBrDateForm::nextyearClick()
{
    setDate(date().addYears(1));
}

void TBrDateForm::PrevMonthBtnClick()
{
    setDate(date().addMonths(-1)); // 31 March → the last day of February
}

void TBrDateForm::NextMonthBtnClick()
{
    setDate(date().addMonths(1));
}

void TBrDateForm::CalendarChange()
{
    const QDate d = date();
    nf->setText(QString::number(d.year()));
    yf->setText(QString::number(d.month()));
    rq->setText(QString::number(d.day()));
}

void TBrDateForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    Calendar->setFocus();
}

bool TBrDateForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        CalendarChange();
    return QDialog::event(e);
}

bool TBrDateForm::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a blank cell (a day of another month) does nothing.
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
        t == QEvent::MouseButtonDblClick) {
        auto *view = Calendar->findChild<QAbstractItemView *>();
        if (view && watched == view->viewport()) {
            const QModelIndex cell =
                view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (cell.isValid()) {
                // Row 0 holds the day names; the first week rows may start in the previous
                // month, the last ones end in the next.
                const int day = cell.data(Qt::DisplayRole).toInt();
                const bool previous = cell.row() <= 2 && day > 20;
                const bool next = cell.row() >= 4 && day < 15;
                if (previous || next || cell.row() == 0)
                    return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
