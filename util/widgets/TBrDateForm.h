#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The date picker: a month calendar with year and month steps. Starts at today; the caller
// reads date() after exec() returned Accepted, which only "确定&Y" gives (a click, Enter
// anywhere but on "关闭&C ", or a double click on a day).
class TBrDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget *parent = nullptr);

    QDate date() const;

    QLabel *nf;                // year
    QLabel *yf;                // month
    QLabel *rq;                // day
    QCalendarWidget *Calendar; // month grid, week from Sunday
    QPushButton *prioryear;    // 上年&P
    QPushButton *nextyear;     // 下年&N
    QPushButton *PrevMonthBtn; // 上月&S
    QPushButton *NextMonthBtn; // 下月&X
    QPushButton *OKBtn;        // 确定&Y
    QPushButton *cancelBtn;    // 关闭&C

    void prioryearClick();
    void nextyearClick();
    void PrevMonthBtnClick();
    void NextMonthBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setDate(const QDate &date);
    void CalendarChange(); // the three labels follow the selected day
};
