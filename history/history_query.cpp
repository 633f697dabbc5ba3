/*
 * Turns the history page's typed conditions into three SQL statements over P_ORDERDBAK (the rows,
 * their cost sum and their count) that share one where clause and one parameter map, and runs them
 * on the data module's history data set qlshz. badDate, historySql and historyExportName all read
 * the dates through readDate. run calls badDate first, so a bad date gives a message instead of
 * the TUserError that historySql throws when called directly. deleteRow moves one receipt from the
 * history into p_orderd_del, takes its sums off, and then reopens the rows.
 */
#include "history/history_query.h"

#include "core/TUi.h"
#include "core/date_text.h"
#include "core/number_text.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/receipt_sums.h"
#include "entry/entry_lookup.h"

#include <QDateTime>
#include <cmath>

namespace {

// The one message shared by run's check and historySql's throw.
const QString kBadDate = QStringLiteral("日期格式不对！");

// A date condition as typed; an empty text gives an invalid date-time (no condition).
bool readDate(const QString &text, QDateTime *value)
{
    // An empty text returns true and leaves value as it was, so the caller's default, invalid
    // QDateTime stands for no condition; any other text is read by parseDateTime with the current
    // year and the dash, slash and dot separators.
    return text.isEmpty() || datetext::parseDateTime(text, value, QDate::currentDate().year(),
                                                     datetext::DateSeparators::DashSlashDot);
}

} // namespace

THistoryBadDate badDate(const THistoryConditions &c)
{
    QDateTime ignored;
    // 日期从 is checked first, so when both fields are bad the result is From.
    if (!readDate(c.rq0, &ignored))
        return THistoryBadDate::From;
    if (!readDate(c.rq1, &ignored))
        return THistoryBadDate::To;
    return THistoryBadDate::None;
}

THistorySql historySql(const THistoryConditions &c)
{
    // Converted first, so a bad date stops the query before any statement runs.
    QDateTime rq0, rq1;
    if (!readDate(c.rq0, &rq0) || !readDate(c.rq1, &rq1))
        throw TUserError(kBadDate);

    // The name's condition always opens the where clause, so each later condition can begin with "
    // and ".
    const TBoundSql name = entrylookup::prefixCondition(c.bhmc, {QStringLiteral("bhmc")});
    THistorySql out;
    // The parameter map starts with the name's bound values, and each filled field adds its own
    // key.
    out.params = name.params;
    QString where = QStringLiteral(" where ") + name.sql;
    if (!c.sjxh.isEmpty()) {
        where += QStringLiteral(" and sjxh= :sjxh ");
        out.params.insert(QStringLiteral("sjxh"), c.sjxh);
    }
    if (rq0.isValid()) {
        where += QStringLiteral(" and rq>= :rq0 ");
        out.params.insert(QStringLiteral("rq0"), rq0);
    }
    if (rq1.isValid()) {
        where += QStringLiteral(" and rq<= :rq1 ");
        out.params.insert(QStringLiteral("rq1"), rq1);
    }
    if (!c.nf.isEmpty()) {
        where += QStringLiteral(" and nf= :nf ");
        out.params.insert(QStringLiteral("nf"), c.nf);
    }
    QString with;
    // The recursive clause runs only when a year is given without a month and at least one date
    // bound is set. For nf 2023 it steps from that year's smallest yf to the next larger one until
    // min returns NULL, which stops the recursion. The :nf parameter appears twice but is bound
    // once by name.
    if (!c.yf.isEmpty()) {
        where += QStringLiteral(" and yf= :yf ");
        out.params.insert(QStringLiteral("yf"), c.yf);
    } else if (!c.nf.isEmpty() && (rq0.isValid() || rq1.isValid())) {
        // The index leads with year and month, then the date: the months of the year are
        // found first, one index step each, so the date range is sought within each month
        // instead of reading the whole year. A saved receipt always has its month.
        with = QStringLiteral("with recursive m(yf) as (select min(yf) from P_ORDERDBAK where "
                              "nf= :nf union all select (select min(yf) from P_ORDERDBAK where "
                              "nf= :nf and yf>m.yf) from m where m.yf is not null) ");
        where += QStringLiteral(" and yf in (select yf from m) ");
    }
    // The with clause is prefixed to each of the three statements because each runs on its own
    // with the same params.
    out.rows = with + QStringLiteral("select * from P_ORDERDBAK") + where +
               QStringLiteral(" order by nf,yf,bhmc collate pinyin ");
    out.total = with + QStringLiteral("select sum(cost) as expr1001 from P_ORDERDBAK") + where;
    out.count = with + QStringLiteral("select count(*) as expr1002 from P_ORDERDBAK") + where;
    return out;
}

QString historyExportName(const THistoryConditions &c)
{
    const auto day = [](const QString &text) {
        // A date that is empty or unreadable gives an empty text, so it is left out of the name
        // instead of failing.
        QDateTime value;
        return readDate(text, &value) && value.isValid() ? datetext::dateText(value.date())
                                                         : QString();
    };
    return rangedExportName(QStringLiteral("历史单据"), day(c.rq0), day(c.rq1));
}

QString rangedExportName(const QString &title, const QString &from, const QString &to)
{
    // Example: title "T", from "A", to empty gives "T_A起.xls"; with both empty it gives "T.xls".
    QString name = title;
    if (!from.isEmpty() && !to.isEmpty())
        name += u'_' + from + u'_' + to;
    else if (!from.isEmpty())
        name += u'_' + from + QStringLiteral("起");
    else if (!to.isEmpty())
        name += u'_' + to + QStringLiteral("止");
    return name + QStringLiteral(".xls");
}

QString THistoryTotals::countText() const
{
    return QString::number(count);
}

QString THistoryTotals::totalText() const
{
    return numtext::general(total);
}

THistoryQuery::THistoryQuery(TDemoDM &dm) : m_dm(dm) {}

QList<TGridColumn> THistoryQuery::gridColumns()
{
    const auto col = [](const char *name, const char *title, int width) {
        // Column names are Latin-1 and titles are UTF-8 source literals.
        return TGridColumn{QString::fromLatin1(name), QString::fromUtf8(title), width};
    };
    return {
        col("pxxh", "序号", 52),        col("sjxh", "单据编号", 84),  col("nf", "年份", 70),
        col("yf", "月份", 38),          col("bhh", "户号", 80),       col("bhmc", "户名", 80),
        col("cmc", "项目名称", 80),     col("sccjd", "起码", 71),     col("bccjd", "止码", 58),
        col("dw", "单位", 47),          col("cjdl1", "一档数量", 70), col("dj1", "一档单价", 70),
        col("je1", "一档金额", 70),     col("cjdl2", "二档数量", 70), col("dj2", "二档单价", 70),
        col("je2", "二档金额", 70),     col("cjdl3", "三档数量", 70), col("dj3", "三档单价", 70),
        col("je3", "三档金额", 70),     col("cost", "合计金额", 68),  col("bcss", "本次实收", 80),
        col("scye", "上次余额", 80),    col("bcye", "本次余额", 80),  col("cbdh", "抄表号段", 80),
        col("cpxsh", "抄表顺序号", 80), col("skr", "收款人", 58),     col("rq", "日期", 101)};
}

bool THistoryQuery::run(const THistoryConditions &c, THistoryTotals *totals)
{
    // Checked before historySql so the operator sees the message instead of the exception.
    if (badDate(c) != THistoryBadDate::None) {
        TUi::get().message(kBadDate);
        return false;
    }
    const THistorySql sql = historySql(c);
    TQueryModel &rows = *m_dm.qlshz;
    rows.open(sql.rows, sql.params);
    if (rows.rowCount() == 0) {
        TUi::get().message(QStringLiteral("没有您需要查询的数据！"));
        // Closed so the grid keeps no earlier result; totals is left as it was.
        rows.close();
        return false;
    }
    db::Database &db = m_dm.db();
    THistoryTotals t;
    // Amounts are stored to four decimals; the sum is shown at that precision, without the
    // binary noise of adding many of them (an empty total, NULL, is 0).
    t.total = std::round(db.scalar(sql.total, sql.params).toDouble() * 10000) / 10000;
    t.count = db.scalar(sql.count, sql.params).toLongLong();
    // totals may be null; the sums are still computed.
    if (totals)
        *totals = t;
    return true;
}

bool THistoryQuery::deleteRow(int row)
{
    TQueryModel &rows = *m_dm.qlshz;
    // Returns false without asking when the data set is closed or the row is out of range.
    if (!rows.isActive() || row < 0 || row >= rows.rowCount())
        return false;
    const QString sjxh = rows.text(row, QStringLiteral("sjxh"));
    // Both keys are read before the question and before the reopen, while the row still refers to
    // this receipt.
    const QVariant lbmc = rows.value(row, QStringLiteral("lbmc"));
    if (!TUi::get().question(QStringLiteral("您确定要删除单据号为：") + sjxh +
                             QStringLiteral("的数据吗？")))
        return false;
    db::Database &db = m_dm.db();
    // The key binds the stored sjxh value rather than the text shown in the question.
    const QVariantMap key = {{QStringLiteral("sjxh"), rows.value(row, QStringLiteral("sjxh"))},
                             {QStringLiteral("lbmc"), lbmc}};
    // The copy and the removal stand or fall together: a failure keeps the receipt.
    db::oneTransaction(db, [&] {
        // Called with -1 while the receipt's rows are still present, as the counterpart of
        // archiveAll's +1 over P_ORDERD.
        db::addReceiptSums(db, QStringLiteral("P_ORDERDBAK"),
                           QStringLiteral("sjxh= :sjxh and lbmc= :lbmc"), key, -1);
        db.exec(QStringLiteral("insert into p_orderd_del select * from P_ORDERDbak where "
                               "sjxh= :sjxh and lbmc= :lbmc"),
                key);
        db.exec(QStringLiteral("delete from P_ORDERDbak where sjxh= :sjxh and lbmc= :lbmc "), key);
    });
    // Runs the same statement again, so the deleted receipt drops out of the grid.
    rows.reopen();
    return true;
}
