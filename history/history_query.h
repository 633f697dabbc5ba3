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

// A date condition the query cannot read: 日期从 or 到 (a date with "-", "/" or "." between
// its parts, optionally with a time, as the entry page's date field takes it).
enum class THistoryBadDate { None, From, To };
THistoryBadDate badDate(const THistoryConditions &c);

// Builds the statements; every typed text is a bound parameter, % and _ in the name match
// themselves. An empty field adds no condition; an empty name matches every named receipt.
// Rows come in the order of fee year, month and name, names by pinyin. A date field that is
// no date throws TUserError "日期格式不对！".
THistorySql historySql(const THistoryConditions &c);

// The file name the export proposes for a result of the conditions c:
// "历史单据_<from>_<to>.xls" with the dates of 日期从 and 到 ("历史单据_<from>起.xls",
// "历史单据_<to>止.xls" when only one is given, "历史单据.xls" without either).
QString historyExportName(const THistoryConditions &c);
// A proposed export file name: the title with the range shown ("_from_to", "_from起",
// "_to止", or nothing) and ".xls".
QString rangedExportName(const QString &title, const QString &from, const QString &to);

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
    // and returns false (totals untouched); otherwise fills totals and returns true. A date
    // field that is no date says "日期格式不对！" and returns false before anything runs.
    bool run(const THistoryConditions &c, THistoryTotals *totals);
    // "删除一张单据" for row of the data set: after the question, copies the receipt into
    // P_ORDERD_del and removes it from the history in one transaction, then reopens the rows
    // with the same statement. False when nothing was deleted (no result, no row, No).
    bool deleteRow(int row);

private:
    TDemoDM &m_dm;
};
