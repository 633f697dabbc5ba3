#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// The conditions of the report page, as typed.
struct TStatsConditions {
    QString rq0;    // 收款日报 日期从: a date as the history page takes it; empty: no bound
    QString rq1;    // 到
    QString month0; // 月度汇总 月份从: a fee month "yyyy-MM" ("/" or "." also); empty: no bound
    QString month1;       // 到
    QString cmc;          // 项目: equals (letter case ignored); empty: every project
    bool current = true;  // the current receipts (not yet moved to the history)
    bool archived = true; // the history
};

// What a group of receipts sums to.
struct TStatsSums {
    qint64 zs = 0;       // receipts
    double cost = 0;     // charged
    double bcss = 0;     // received
    double cjdl[3] = {}; // kWh per tier
    double je[3] = {};   // amount per tier
    double yebd = 0;     // change of balances (bcye - scye)
    void add(const TStatsSums &o);
};

// One line of a report: its keys (day, payee, ticket writer; or year, month, project) and sums.
struct TStatsRow {
    QStringList keys;
    TStatsSums sums;
};

enum class TStatsKind {
    Daily,   // 收款日报
    Monthly, // 月度汇总
};

struct TStatsResult {
    TStatsKind kind = TStatsKind::Daily;
    QList<TStatsRow> rows; // ordered by their keys, names in Chinese (pinyin) order
    TStatsSums total;
    qint64 currentCount = 0;  // receipts of the current table included
    qint64 archivedCount = 0; // receipts of the history included
};

// A condition the reports cannot read.
enum class TStatsBadField { None, From, To, MonthFrom, MonthTo };
TStatsBadField badField(const TStatsConditions &c);

// The reports. Every typed text is a bound parameter. The history is read from its sums
// (tjrb, tjyb), the current receipts from their rows. A date that is no date throws TUserError
// "日期格式不对！", a month that is no month "月份格式不对！".
// 收款日报: per receipt day, payee (skr) and ticket writer (tpr) within 日期从..到.
TStatsResult dailyReport(db::Database &db, const TStatsConditions &c);
// 月度汇总: per fee month (nf, yf) and project (cmc) within 月份从..到.
TStatsResult monthlyReport(db::Database &db, const TStatsConditions &c);

// The columns of a report: titles of the keys, then of the sums shown.
QStringList statsColumnTitles(TStatsKind kind);
// The sum shown in a column (after the three keys); integral for 张数.
double statsValue(TStatsKind kind, const TStatsSums &s, int sumColumn);
int statsSumColumnCount(TStatsKind kind);
// Whether a sum column holds an amount of money (shown with two decimals) or a count/kWh.
bool statsIsMoney(TStatsKind kind, int sumColumn);
// The report's name ("收款日报", "月度汇总").
QString statsTitle(TStatsKind kind);
// Which receipts are included: "包括：当前单据 N 张，历史单据 M 张" (a part left out says
// "未包括").
QString statsIncludedText(const TStatsConditions &c, const TStatsResult &r);
// The conditions in words, for the printed title ("2026-12-01 至 2026-12-14，项目：…").
QString statsConditionText(TStatsKind kind, const TStatsConditions &c);

// The file name the export proposes: "收款日报_<from>_<to>.xls" ("月度汇总_<from>_<to>.xls"
// with months), a bound left open as "起"/"止" ("收款日报_2026-12-01起.xls"), neither: the name
// alone.
QString statsExportName(TStatsKind kind, const TStatsConditions &c);

// Chart data. The amount received per day (a daily result, summed over payees and writers).
struct TStatsSeries {
    QStringList categories;
    QList<QList<double>> values; // one list per series, one value per category
};
TStatsSeries receivedPerDay(const TStatsResult &daily);
// Per fee month "yyyy-MM" (a monthly result, summed over projects), the three tiers: kWh, or
// the amounts when amounts is true.
TStatsSeries tiersPerMonth(const TStatsResult &monthly, bool amounts);
