#pragma once

// An office whose receipts are typed as the entry page stores them (two payees, two ticket
// writers, two projects, days and fee months), some moved to the history; and the sums a
// report must show, computed here from the stored rows, independently of the program's SQL.

#include "history/entry_fixture.h"
#include "history/receipt_list_store.h"
#include "stats/report_query.h"

#include <QMap>
#include <cmath>

namespace fixture {

struct StatsReceipt {
    const char *account;
    const char *day;   // receipt date
    const char *month; // fee month
    const char *project;
    const char *payee;
    const char *writer;
    const char *start, *end, *previous, *received;
};

// Types one receipt into the office's form and stores it with "新增保存".
inline void typeReceipt(Office &office, const StatsReceipt &r)
{
    using F = TEntryFields;
    TEntryFields &f = office.fields;
    f.setText(F::Edit1, QString::fromUtf8(r.day));
    f.setText(F::Edit4, QStringLiteral("2024"));
    f.setText(F::cbyf, QString::fromUtf8(r.month));
    f.setText(F::edit2, QString::fromUtf8(r.project));
    f.setText(F::edit41, QStringLiteral("户") + QString::fromUtf8(r.account));
    f.setText(F::Edit20, QString::fromUtf8(r.account));
    f.setText(F::Edit39, QString::fromUtf8(r.writer));
    f.setText(F::Edit22, QString::fromUtf8(r.start));
    f.setText(F::Edit21, QString::fromUtf8(r.end));
    f.setText(F::Edit36, QString::fromUtf8(r.previous));
    f.setText(F::Edit37, QString::fromUtf8(r.received));
    f.setText(F::cbskr, QString::fromUtf8(r.payee));
    QVERIFY2(office.form.SpeedButton1Click(), r.account);
}

// Archived first (moved with "单据导出到历史表"'s store operation), then the current ones.
inline void typeStatsOffice(Office &office)
{
    const StatsReceipt archived[] = {
        {"A01", "2024-03-05", "03", "乡村居民生活用电", "张三", "李四", "0", "150", "0", "80"},
        {"A02", "2024-03-05", "03", "乡村居民生活用电", "王收款", "李四", "100", "420", "5.5",
         "120"},
        {"A03", "2024-03-04", "02", "城镇居民", "张三", "赵填", "30", "650", "-3", "200"},
        {"A04", "2024-03-05", "02", "城镇居民", "张三", "李四", "0", "88.5", "0", "40.25"},
    };
    for (const StatsReceipt &r : archived)
        typeReceipt(office, r);
    TReceiptListStore(office.dm.db()).archiveAll();
    const StatsReceipt current[] = {
        {"B01", "2024-03-05", "03", "乡村居民生活用电", "王收款", "李四", "10", "260", "1", "150"},
        {"B02", "2024-03-05", "03", "城镇居民", "张三", "李四", "0", "505", "0", "300"},
        {"B03", "2024-03-06", "03", "城镇居民", "王收款", "赵填", "40", "90", "2.5", "20"},
    };
    for (const StatsReceipt &r : current)
        typeReceipt(office, r);
}

inline double round4(double v)
{
    const double r = std::round(v * 10000) / 10000;
    return r == 0 ? 0 : r;
}

// The sums of the stored receipts of both tables that pass the conditions, grouped by the
// report's keys, read row by row.
inline QMap<QStringList, TStatsSums> storedSums(db::Database &db, TStatsKind kind,
                                                const TStatsConditions &c)
{
    QMap<QStringList, TStatsSums> out;
    const auto readTable = [&](const QString &table) {
        db::Statement st(db, QStringLiteral("select * from ") + table);
        while (st.next()) {
            const QString day = st.text(QStringLiteral("rq")).left(10);
            const QString month =
                st.text(QStringLiteral("nf")) + u'-' + st.text(QStringLiteral("yf"));
            if (!c.cmc.isEmpty() && st.text(QStringLiteral("cmc")) != c.cmc)
                continue;
            if (kind == TStatsKind::Daily) {
                if ((!c.rq0.isEmpty() && day < c.rq0) || (!c.rq1.isEmpty() && day > c.rq1))
                    continue;
            } else if ((!c.month0.isEmpty() && month < c.month0) ||
                       (!c.month1.isEmpty() && month > c.month1)) {
                continue;
            }
            const QStringList key =
                kind == TStatsKind::Daily
                    ? QStringList{day, st.text(QStringLiteral("skr")),
                                  st.text(QStringLiteral("tpr"))}
                    : QStringList{st.text(QStringLiteral("nf")), st.text(QStringLiteral("yf")),
                                  st.text(QStringLiteral("cmc"))};
            TStatsSums &s = out[key];
            s.zs += 1;
            s.cost += st.number(QStringLiteral("cost"));
            s.bcss += st.number(QStringLiteral("bcss"));
            for (int i = 0; i < 3; ++i) {
                s.cjdl[i] += st.number(QStringLiteral("cjdl%1").arg(i + 1));
                s.je[i] += st.number(QStringLiteral("je%1").arg(i + 1));
            }
            s.yebd += st.number(QStringLiteral("bcye")) - st.number(QStringLiteral("scye"));
        }
    };
    if (c.current)
        readTable(QStringLiteral("P_ORDERD"));
    if (c.archived)
        readTable(QStringLiteral("P_ORDERDBAK"));
    return out;
}

// The texts a sum compares by: every figure at the four decimals the amounts are kept to.
inline QStringList sumTexts(const TStatsSums &s)
{
    QStringList t{QString::number(s.zs), QString::number(round4(s.cost)),
                  QString::number(round4(s.bcss))};
    for (int i = 0; i < 3; ++i)
        t << QString::number(round4(s.cjdl[i])) << QString::number(round4(s.je[i]));
    t << QString::number(round4(s.yebd));
    return t;
}

} // namespace fixture
