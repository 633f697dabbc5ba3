/*
 * Builds the daily and monthly statistics reports from SQL. dailyReport and monthlyReport read the
 * typed bounds and build WHERE clauses with named parameters for the current table P_ORDERD and
 * the history sums tables tjrb and tjyb. They pass both queries to runReport, which runs the
 * sources that are switched on and merges lines with equal keys. It then drops groups with a zero
 * receipt count, sorts lines by collated key ranks and rounds sums to four decimals before
 * totalling. The remaining functions map each report kind to its sum columns, titles and money
 * flags, put the conditions into words, and fold result lines into chart series that depend on
 * runReport's ordering.
 */
#include "stats/report_query.h"

#include "core/TUi.h"
#include "core/date_text.h"
#include "core/number_text.h"
#include "db/database.h"
#include "db/receipt_sums.h"
#include "history/history_query.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const QString kBadDate = QStringLiteral("日期格式不对！");
const QString kBadMonth = QStringLiteral("月份格式不对！");

// A date bound as the history page reads it; an empty text is no bound (an invalid date).
bool readDay(const QString &text, QDate *day)
{
    // Whitespace alone counts as empty and still succeeds, so callers must test isValid() on the
    // date to tell "no bound" from a real day.
    if (text.trimmed().isEmpty()) {
        *day = QDate();
        return true;
    }
    QDateTime value;
    // The current year and dash, slash or dot separators are handed to the shared parser; any time
    // part of the result is dropped and only the date is kept.
    if (!datetext::parseDateTime(text, &value, QDate::currentDate().year(),
                                 datetext::DateSeparators::DashSlashDot))
        return false;
    *day = value.date();
    return true;
}

// A fee month "2026-03" (also "2026-3", "2026/03", "2026.03", "202603"); empty is no bound.
struct Month {
    // The month is always two digits, zero-padded by readMonth.
    QString nf, yf; // "2026", "03"; empty when no bound
};
bool readMonth(const QString &text, Month *month)
{
    const QString t = text.trimmed();
    *month = Month();
    if (t.isEmpty())
        return true;
    // Four year digits, then either a separator with one or two month digits, or exactly two month
    // digits with none. "2026-3" fills group 2 with "3", "202603" fills group 3 with "03", and
    // "20263" matches neither.
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})(?:[-/.](\\d{1,2})|(\\d{2}))$"));
    const QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch())
        return false;
    const int yf = (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toInt();
    // Months 0 and 13 match the pattern but are refused here.
    if (yf < 1 || yf > 12)
        return false;
    month->nf = m.captured(1);
    // Pads to two digits, e.g. 3 becomes "03", so "2026-3" and "2026-03" give the same parameter
    // text.
    month->yf = QStringLiteral("%1").arg(yf, 2, 10, QLatin1Char('0'));
    return true;
}

double round4(double v)
{
    // Rounds to four decimals, e.g. 1.23456 becomes 1.2346. A tiny negative such as -0.00001
    // rounds to -0.0, which compares equal to 0 and is replaced by a plain 0.
    const double r = std::round(v * 10000) / 10000;
    return r == 0 ? 0 : r; // no "-0"
}

// The sums of a row whose columns are k0, k1, k2 and then the sums in the order of
// db::receiptSumColumns(): zs, cost, bcss, cjdl1..3, je1..3, yebd.
TStatsSums readSums(const db::Statement &st)
{
    // Columns 0 to 2 are the keys k0..k2, so the sums start at index 3. Both SELECT lists must
    // keep exactly this order.
    TStatsSums s;
    s.zs = st.value(3).toLongLong();
    s.cost = st.value(4).toDouble();
    s.bcss = st.value(5).toDouble();
    for (int i = 0; i < 3; ++i) {
        s.cjdl[i] = st.value(6 + i).toDouble();
        s.je[i] = st.value(9 + i).toDouble();
    }
    s.yebd = st.value(12).toDouble();
    return s;
}

void roundSums(TStatsSums &s)
{
    s.cost = round4(s.cost);
    s.bcss = round4(s.bcss);
    for (int i = 0; i < 3; ++i) {
        s.cjdl[i] = round4(s.cjdl[i]);
        s.je[i] = round4(s.je[i]);
    }
    s.yebd = round4(s.yebd);
}

// The sums of the history's sum rows, named as receiptSumColumns() names those of receipt rows.
QString storedSumColumns()
{
    // Gives "sum(zs) as zs, sum(cost) as cost, …" in the order readSums reads by index.
    QStringList items;
    for (const char *c :
         {"zs", "cost", "bcss", "cjdl1", "cjdl2", "cjdl3", "je1", "je2", "je3", "yebd"})
        items << QStringLiteral("sum(%1) as %1").arg(QLatin1String(c));
    return items.join(QStringLiteral(", "));
}

// Both sources of one report: the current receipts grouped from their rows, the history from
// its sums, merged by key and ordered (names in Chinese order).
struct TSourceSql {
    // Both query texts share one parameter map. runReport binds to each query only the names that
    // occur in its text.
    QString current;
    QString archived;
    QVariantMap params;
};

TStatsResult runReport(db::Database &db, TStatsKind kind, const TStatsConditions &c,
                       const TSourceSql &sql)
{
    TStatsResult out;
    out.kind = kind;
    // Maps a line's three key texts to its position in out.rows, so a second row with the same
    // keys adds into that line. This happens, for example, when the same day, payee and writer
    // come from both sources.
    QHash<QStringList, qsizetype> at;
    const auto read = [&](const QString &text, qint64 *count) {
        db::Statement st(db, text);
        // The map holds names for both queries (daily uses :t0 for receipts and :d0 for history).
        // Binding a name that is absent from a statement is avoided by this substring check.
        for (auto it = sql.params.cbegin(); it != sql.params.cend(); ++it)
            if (text.contains(u':' + it.key()))
                st.bind(it.key(), it.value());
        while (st.next()) {
            const QStringList keys = {st.value(0).toString(), st.value(1).toString(),
                                      st.value(2).toString()};
            const TStatsSums s = readSums(st);
            *count += s.zs;
            const auto found = at.constFind(keys);
            if (found == at.cend()) {
                at.insert(keys, out.rows.size());
                out.rows.append({keys, s});
            } else {
                out.rows[*found].sums.add(s);
            }
        }
    };
    // With both sources off, no query runs and the result has no lines, a zero total and zero
    // counts.
    if (c.current)
        read(sql.current, &out.currentCount);
    if (c.archived)
        read(sql.archived, &out.archivedCount);
    // A deleted receipt leaves its group at zero in the sums: such a group is no line.
    out.rows.erase(std::remove_if(out.rows.begin(), out.rows.end(),
                                  [](const TStatsRow &r) { return r.sums.zs == 0; }),
                   out.rows.end());
    // The distinct key texts are put in order once (a report repeats few names and days);
    // the lines then sort by their ranks.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Numeric mode orders runs of digits by value, so "2" sorts before "10".
    collator.setNumericMode(true);
    QStringList texts;
    // One rank per distinct text across all three key positions. The texts are collated once
    // instead of comparing strings on every line comparison.
    QHash<QString, int> rank;
    for (const TStatsRow &r : out.rows)
        for (const QString &k : r.keys)
            if (!rank.contains(k)) {
                rank.insert(k, 0);
                texts << k;
            }
    std::sort(texts.begin(), texts.end(), collator);
    for (int i = 0; i < texts.size(); ++i)
        rank[texts.at(i)] = i;
    // Each line's ranks once, then the lines in their order.
    std::vector<std::pair<std::array<int, 3>, qsizetype>> order;
    order.reserve(size_t(out.rows.size()));
    for (qsizetype i = 0; i < out.rows.size(); ++i) {
        const QStringList &k = out.rows.at(i).keys;
        // The pair compares its three ranks in turn, so lines sort by k0, then k1, then k2. The
        // original index is carried along to pick the line.
        order.push_back({{rank.value(k[0]), rank.value(k[1]), rank.value(k[2])}, i});
    }
    std::sort(order.begin(), order.end());
    QList<TStatsRow> sorted;
    sorted.reserve(out.rows.size());
    for (const auto &o : order)
        sorted.append(std::move(out.rows[o.second]));
    out.rows = std::move(sorted);
    for (TStatsRow &r : out.rows) {
        // Each line is rounded before it enters the total, so the total is the sum of the values
        // shown. It is rounded again afterwards to remove floating-point noise from the additions.
        roundSums(r.sums);
        out.total.add(r.sums);
    }
    roundSums(out.total);
    return out;
}

void addProject(const TStatsConditions &c, QString *where, QVariantMap *params)
{
    // A project given as spaces only is no condition. Otherwise the trimmed text is compared.
    if (c.cmc.trimmed().isEmpty())
        return;
    *where += QStringLiteral(" and cmc= :cmc");
    // Both daily queries call this with the same map, so the same value is inserted twice under
    // "cmc".
    params->insert(QStringLiteral("cmc"), c.cmc.trimmed());
}

} // namespace

// Plain addition with no rounding. runReport rounds after merging.
void TStatsSums::add(const TStatsSums &o)
{
    zs += o.zs;
    cost += o.cost;
    bcss += o.bcss;
    for (int i = 0; i < 3; ++i) {
        cjdl[i] += o.cjdl[i];
        je[i] += o.je[i];
    }
    yebd += o.yebd;
}

// Checks both dates and both months whatever the report kind, and names the first field that
// fails, in the order from, to, month from, month to. Empty fields pass.
TStatsBadField badField(const TStatsConditions &c)
{
    QDate d;
    Month m;
    if (!readDay(c.rq0, &d))
        return TStatsBadField::From;
    if (!readDay(c.rq1, &d))
        return TStatsBadField::To;
    if (!readMonth(c.month0, &m))
        return TStatsBadField::MonthFrom;
    if (!readMonth(c.month1, &m))
        return TStatsBadField::MonthTo;
    return TStatsBadField::None;
}

TStatsResult dailyReport(db::Database &db, const TStatsConditions &c)
{
    QDate d0, d1;
    // Any unreadable bound stops the report before SQL is built. Valid empty bounds leave d0 or d1
    // invalid, meaning open.
    if (!readDay(c.rq0, &d0) || !readDay(c.rq1, &d1))
        throw TUserError(kBadDate);
    TSourceSql sql;
    // The history's sums hold the day as "yyyy-MM-dd"; a receipt its date-time.
    QString current = QStringLiteral(" where 1=1"), archived = current;
    // Receipts compare their date-time against a half-open range. A "to" of 2026-12-14 becomes rq
    // < 2026-12-15 00:00, which covers that whole day. The history compares its "yyyy-MM-dd" day
    // text inclusively.
    if (d0.isValid()) {
        current += QStringLiteral(" and rq>= :t0");
        archived += QStringLiteral(" and rq>= :d0");
        sql.params.insert(QStringLiteral("t0"), QDateTime(d0, QTime(0, 0)));
        sql.params.insert(QStringLiteral("d0"), datetext::dateText(d0));
    }
    if (d1.isValid()) {
        current += QStringLiteral(" and rq< :t1");
        archived += QStringLiteral(" and rq<= :d1");
        sql.params.insert(QStringLiteral("t1"), QDateTime(d1.addDays(1), QTime(0, 0)));
        sql.params.insert(QStringLiteral("d1"), datetext::dateText(d1));
    }
    addProject(c, &current, &sql.params);
    addProject(c, &archived, &sql.params);
    // The first ten characters of rq make the day key, so receipt groups line up with the
    // history's day texts when runReport merges them.
    sql.current = QStringLiteral("select substr(rq,1,10) as k0, skr as k1, tpr as k2, ") +
                  db::receiptSumColumns() + QStringLiteral(" from P_ORDERD") + current +
                  QStringLiteral(" group by substr(rq,1,10), skr, tpr");
    sql.archived = QStringLiteral("select rq as k0, skr as k1, tpr as k2, ") + storedSumColumns() +
                   QStringLiteral(" from tjrb") + archived +
                   QStringLiteral(" group by rq, skr, tpr");
    return runReport(db, TStatsKind::Daily, c, sql);
}

TStatsResult monthlyReport(db::Database &db, const TStatsConditions &c)
{
    Month m0, m1;
    if (!readMonth(c.month0, &m0) || !readMonth(c.month1, &m1))
        throw TUserError(kBadMonth);
    TSourceSql sql;
    // The year alone bounds the index range; the month within the first and last year.
    QString where = QStringLiteral(" where 1=1");
    // For a "from" of 2025-11 this reads nf >= "2025" and (nf > "2025" or yf >= "11"). That admits
    // 2025-11, 2025-12 and any later year. Years and months compare as text.
    if (!m0.nf.isEmpty()) {
        where += QStringLiteral(" and nf>= :y0 and (nf> :y0 or yf>= :m0)");
        sql.params.insert(QStringLiteral("y0"), m0.nf);
        sql.params.insert(QStringLiteral("m0"), m0.yf);
    }
    if (!m1.nf.isEmpty()) {
        where += QStringLiteral(" and nf<= :y1 and (nf< :y1 or yf<= :m1)");
        sql.params.insert(QStringLiteral("y1"), m1.nf);
        sql.params.insert(QStringLiteral("m1"), m1.yf);
    }
    addProject(c, &where, &sql.params);
    sql.current = QStringLiteral("select nf as k0, yf as k1, cmc as k2, ") +
                  db::receiptSumColumns() + QStringLiteral(" from P_ORDERD") + where +
                  QStringLiteral(" group by nf, yf, cmc");
    // Receipts and history use the same WHERE text and parameters, since both hold nf, yf and cmc.
    sql.archived = QStringLiteral("select nf as k0, yf as k1, cmc as k2, ") + storedSumColumns() +
                   QStringLiteral(" from tjyb") + where + QStringLiteral(" group by nf, yf, cmc");
    return runReport(db, TStatsKind::Monthly, c, sql);
}

namespace {
// The sums each report shows, in column order.
enum class Sum { Zs, Cost, Bcss, Kwh1, Kwh2, Kwh3, Je1, Je2, Je3, Yebd };
// Daily shows six sums and monthly ten, in a different order. Column positions come from these
// lists, not from the Sum enum.
const QList<Sum> &sumsOf(TStatsKind kind)
{
    static const QList<Sum> daily = {Sum::Zs,   Sum::Cost, Sum::Bcss,
                                     Sum::Kwh1, Sum::Kwh2, Sum::Kwh3};
    static const QList<Sum> monthly = {Sum::Zs,  Sum::Kwh1, Sum::Kwh2, Sum::Kwh3, Sum::Je1,
                                       Sum::Je2, Sum::Je3,  Sum::Cost, Sum::Bcss, Sum::Yebd};
    return kind == TStatsKind::Daily ? daily : monthly;
}
QString sumTitle(Sum s)
{
    switch (s) {
    case Sum::Zs:
        return QStringLiteral("张数");
    case Sum::Cost:
        return QStringLiteral("应收金额");
    case Sum::Bcss:
        return QStringLiteral("实收金额");
    case Sum::Kwh1:
        return QStringLiteral("一档电量");
    case Sum::Kwh2:
        return QStringLiteral("二档电量");
    case Sum::Kwh3:
        return QStringLiteral("三档电量");
    case Sum::Je1:
        return QStringLiteral("一档金额");
    case Sum::Je2:
        return QStringLiteral("二档金额");
    case Sum::Je3:
        return QStringLiteral("三档金额");
    case Sum::Yebd:
        return QStringLiteral("余额变动");
    }
    return {};
}
} // namespace

QStringList statsColumnTitles(TStatsKind kind)
{
    QStringList t = kind == TStatsKind::Daily
                        ? QStringList{QStringLiteral("日期"), QStringLiteral("收款人"),
                                      QStringLiteral("填票人")}
                        : QStringList{QStringLiteral("年份"), QStringLiteral("月份"),
                                      QStringLiteral("项目名称")};
    for (Sum s : sumsOf(kind))
        t << sumTitle(s);
    return t;
}

int statsSumColumnCount(TStatsKind kind)
{
    return int(sumsOf(kind).size());
}

double statsValue(TStatsKind kind, const TStatsSums &s, int sumColumn)
{
    // A column outside the kind's list falls back to Zs through QList::value's default.
    switch (sumsOf(kind).value(sumColumn, Sum::Zs)) {
    case Sum::Zs:
        return double(s.zs);
    case Sum::Cost:
        return s.cost;
    case Sum::Bcss:
        return s.bcss;
    case Sum::Kwh1:
        return s.cjdl[0];
    case Sum::Kwh2:
        return s.cjdl[1];
    case Sum::Kwh3:
        return s.cjdl[2];
    case Sum::Je1:
        return s.je[0];
    case Sum::Je2:
        return s.je[1];
    case Sum::Je3:
        return s.je[2];
    case Sum::Yebd:
        return s.yebd;
    }
    return 0;
}

bool statsIsMoney(TStatsKind kind, int sumColumn)
{
    const Sum s = sumsOf(kind).value(sumColumn, Sum::Zs);
    // Only the count and the three kWh tiers are not money.
    return s != Sum::Zs && s != Sum::Kwh1 && s != Sum::Kwh2 && s != Sum::Kwh3;
}

QString statsTitle(TStatsKind kind)
{
    return kind == TStatsKind::Daily ? QStringLiteral("收款日报") : QStringLiteral("月度汇总");
}

QString statsIncludedText(const TStatsConditions &c, const TStatsResult &r)
{
    // A count is shown only for a source that was included. An excluded source says "未包括" even
    // though its count is 0.
    const QString current = c.current ? QStringLiteral("当前单据 %1 张").arg(r.currentCount)
                                      : QStringLiteral("当前单据未包括");
    const QString archived = c.archived ? QStringLiteral("历史单据 %1 张").arg(r.archivedCount)
                                        : QStringLiteral("历史单据未包括");
    return QStringLiteral("包括：") + current + QStringLiteral("，") + archived;
}

namespace {
// The bounds of a report's range as read ("2026-12-01", "2026-12"); empty when open.
void boundTexts(TStatsKind kind, const TStatsConditions &c, QString *from, QString *to)
{
    // An empty or unreadable bound leaves its text empty, so it reads as open.
    if (kind == TStatsKind::Daily) {
        QDate d;
        if (readDay(c.rq0, &d) && d.isValid())
            *from = datetext::dateText(d);
        if (readDay(c.rq1, &d) && d.isValid())
            *to = datetext::dateText(d);
    } else {
        Month m;
        if (readMonth(c.month0, &m) && !m.nf.isEmpty())
            *from = m.nf + u'-' + m.yf;
        if (readMonth(c.month1, &m) && !m.nf.isEmpty())
            *to = m.nf + u'-' + m.yf;
    }
}
} // namespace

QString statsExportName(TStatsKind kind, const TStatsConditions &c)
{
    QString from, to;
    boundTexts(kind, c, &from, &to);
    return rangedExportName(statsTitle(kind), from, to);
}

QString statsConditionText(TStatsKind kind, const TStatsConditions &c)
{
    QString from, to;
    boundTexts(kind, c, &from, &to);
    // Only one open side gives, e.g., "2026-12-01 至 " or " 至 2026-12-14". Both open gives "全部".
    QString text = from.isEmpty() && to.isEmpty() ? QStringLiteral("全部")
                                                  : from + QStringLiteral(" 至 ") + to;
    text += QStringLiteral("，项目：") +
            (c.cmc.trimmed().isEmpty() ? QStringLiteral("全部") : c.cmc.trimmed());
    return text;
}

TStatsSeries receivedPerDay(const TStatsResult &daily)
{
    TStatsSeries out;
    out.values.resize(1);
    for (const TStatsRow &r : daily.rows) {
        // Rows come ordered by day first: equal days are neighbours.
        if (out.categories.isEmpty() || out.categories.last() != r.keys[0]) {
            out.categories << r.keys[0];
            out.values[0] << 0.0;
        }
        out.values[0].last() = round4(out.values[0].last() + r.sums.bcss);
    }
    return out;
}

TStatsSeries tiersPerMonth(const TStatsResult &monthly, bool amounts)
{
    TStatsSeries out;
    out.values.resize(3);
    for (const TStatsRow &r : monthly.rows) {
        // The year and month keys form the category, e.g. "2026" and "03" give "2026-03". The rows
        // are already ordered by year then month.
        const QString month = r.keys[0] + u'-' + r.keys[1];
        if (out.categories.isEmpty() || out.categories.last() != month) {
            out.categories << month;
            // Each new month appends a zero to all three tier series, so every series stays as
            // long as the categories.
            for (QList<double> &v : out.values)
                v << 0.0;
        }
        for (int i = 0; i < 3; ++i)
            out.values[i].last() =
                round4(out.values[i].last() + (amounts ? r.sums.je[i] : r.sums.cjdl[i]));
    }
    return out;
}
