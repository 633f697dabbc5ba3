#pragma once

#include "db/query_model.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class TDemoDM;

// The condition fields of the history page, as typed.
struct THistoryConditions {
    QString bhmc; // 户名: the account name begins with it
    QString sjxh; // 收据号: equals
    QString rq0;  // 日期从: receipt date on or after (a date, optionally with a time)
    QString rq1;  // 到: receipt date on or before
    QString nf;   // 年份: equals
    QString yf;   // 月份: equals
};

// The three statements of a history query: the rows, their total and their count, sharing
// one condition and one set of bound parameters.
struct THistorySql {
    QString rows;
    QString total;
    QString count;
    QVariantMap params;
};

// Builds the statements; every typed text is a bound parameter, % and _ in the name match
// themselves. An empty field adds no condition; an empty name matches every named receipt.
// A date field that is no date throws TUserError "'<text>' is not a valid date and time".
THistorySql historySql(const THistoryConditions &c);

struct THistoryTotals {
    qint64 count = 0;
    double total = 0;
    QString countText() const; // decimal integer
    QString totalText() const; // general number format
};

// The history page's logic over the data module's history data set qlshz.
class THistoryQuery {
public:
    explicit THistoryQuery(TDemoDM &dm);

    // The columns of the history grid (titles, widths).
    static QList<TGridColumn> gridColumns();

    // "查询": opens the rows. Without a row says "没有您需要查询的数据！", closes the data set
    // and returns false (totals untouched); otherwise fills totals and returns true. Bad dates
    // throw before anything runs.
    bool run(const THistoryConditions &c, THistoryTotals *totals);
    // "删除一张单据" for row of the data set: after the question, copies the receipt into
    // P_ORDERD_del and removes it from the history in one transaction, then reopens the rows
    // with the same statement. False when nothing was deleted (no result, no row, No).
    bool deleteRow(int row);

private:
    TDemoDM &m_dm;
};
