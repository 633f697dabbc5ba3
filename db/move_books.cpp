/*
 * Copies an office's books from a SQLite database file into an empty PostgreSQL database inside
 * one server transaction. After the version and emptiness checks it runs the server schema script.
 * It then streams every row of each kTables entry through one insert built from the file's own
 * column list. It then moves the server's id sequences past the file's highest ids, rebuilds the
 * receipt sums and compares them, the row counts and the amount sums with the file, and commits
 * only when all agree.
 */
#include "db/move_books.h"

#include "db/database.h"
#include "db/receipt_sums.h"
#include "db/schema_sql.h"
#include "db/schema_upgrade.h"

#include <QStringList>
#include <cmath>

namespace db {

namespace {

// The tables in the order of the schema, and the amount column whose sum is checked.
struct Table {
    const char *name;
    const char *amount; // nullptr: the row count only
};
// The same list drives both the copy and the final checks, so a table added here is moved and
// compared alike; an entry with a null amount is compared by row count alone.
const Table kTables[] = {
    {"P_ORDERD", "cost"}, {"P_ORDERDBAK", "cost"}, {"P_ORDERD_del", "cost"}, {"tb_fhzb", nullptr},
    {"hhb", "dd"},        {"zgxxb", nullptr},      {"cmcb", nullptr},        {"csszb", "dj"},
    {"sjxhb", "sjxh"},    {"bciidb", nullptr},
};

// A case-insensitive prefix match, so P_ORDERD, P_ORDERDBAK and P_ORDERD_del all qualify:
// "p_orderdbak" with column "RQ" gives true, while "hhb" with "rq" gives false.
bool isDateColumn(const QString &table, const QString &column)
{
    return table.startsWith(QLatin1String("P_ORDERD"), Qt::CaseInsensitive) &&
           (column.compare(QLatin1String("rq"), Qt::CaseInsensitive) == 0 ||
            column.compare(QLatin1String("dysj"), Qt::CaseInsensitive) == 0);
}

QStringList columnsOf(Database &file, const QString &table)
{
    QStringList out;
    // With limit 0 the query returns no rows, but the prepared statement still reports the table's
    // column names in the file's order.
    Statement st(file, QStringLiteral("select * from %1 limit 0").arg(table));
    for (int i = 0; i < st.columnCount(); ++i)
        out << st.columnName(i);
    return out;
}

struct Check {
    qint64 rows = 0;
    double sum = 0;
};

Check checkOf(Database &d, const Table &t)
{
    Check c;
    const QString table = QString::fromLatin1(t.name);
    c.rows = d.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    if (t.amount)
        c.sum =
            d.scalar(
                 QStringLiteral("select sum(%1) from %2").arg(QString::fromLatin1(t.amount), table))
                .toDouble();
    return c;
}

} // namespace

void moveBooksToServer(Database &file, Database &server,
                       const std::function<void(const QString &, qint64)> &progress)
{
    if (schemaVersion(file) > kSchemaVersion)
        throw DbError(QStringLiteral("这个数据库文件由更新版本的程序建立，请用那个版本迁移。"));
    Transaction t(server);
    // Checked inside the transaction and before the schema script runs, so the script always
    // starts from a database without tables.
    if (server.tableCount() != 0)
        throw DbError(QStringLiteral("服务器上的这个数据库已经有数据表，不能把账目迁移到其中。"
                                     "请使用一个新建的空数据库。"));
    server.execScript(QString::fromUtf8(kServerSchemaSql));
    server.setSchemaVersion(kSchemaVersion);
    for (const Table &tb : kTables) {
        const QString table = QString::fromLatin1(tb.name);
        const QStringList columns = columnsOf(file, table);
        QStringList params;
        for (int i = 0; i < columns.size(); ++i)
            params << QStringLiteral(":c%1").arg(i);
        // The column list comes from the file, so every file column must exist on the server;
        // "overriding system value" makes identity columns keep the file's ids instead of drawing
        // new ones.
        Statement insert(server, QStringLiteral("insert into %1(%2) overriding system value "
                                                "values(%3)")
                                     .arg(table, columns.join(u','), params.join(u',')));
        // Ordering by rowid fixes the row order, so the number in an error is the row's 1-based
        // position in that order: a failure on the third row read reports 3.
        Statement read(file, QStringLiteral("select * from %1 order by rowid").arg(table));
        qint64 moved = 0;
        while (read.next()) {
            insert.reset();
            for (int i = 0; i < columns.size(); ++i) {
                QVariant v = read.value(i);
                // The file may hold an empty text where a date was never set; the server's
                // date column holds no text: it becomes no date (both show as empty).
                if (isDateColumn(table, columns[i]) && v.typeId() == QMetaType::QString &&
                    v.toString().trimmed().isEmpty())
                    v = QVariant();
                // Parameter cN carries column N, matching the order in which the insert names the
                // columns.
                insert.bind(QStringLiteral("c%1").arg(i), v);
            }
            try {
                insert.exec();
            } catch (const DbError &e) {
                // The new error keeps the original code, SQLite text and SQL state, adding only
                // the table and the row to the message.
                throw DbError(QStringLiteral("迁移数据表 %1 的第 %2 行失败：%3")
                                  .arg(table)
                                  .arg(moved + 1)
                                  .arg(e.message()),
                              e.code(), e.sqliteText(), e.sqlState());
            }
            ++moved;
        }
        if (progress)
            progress(table, moved);
    }
    // The server's counters go on where the file's stood (it never reuses an id either).
    for (const char *table : {"P_ORDERD", "hhb", "zgxxb", "cmcb"}) {
        const QString name = QString::fromLatin1(table);
        // The larger of the file's sequence and its highest iid: with a sequence of 120 and
        // max(iid) 118, last is 120 and the server's next id becomes 121.
        const qint64 last =
            std::max(file.scalar(QStringLiteral("select seq from sqlite_sequence where name= :t"),
                                 {{QStringLiteral("t"), name}})
                         .toLongLong(),
                     file.scalar(QStringLiteral("select max(iid) from %1").arg(name)).toLongLong());
        // The table name is lower-cased because PostgreSQL folds unquoted names to lower case;
        // with is_called false the next value the sequence hands out is exactly n.
        server.scalar(QStringLiteral("select setval(pg_get_serial_sequence('%1', 'iid'), :n, "
                                     "false)")
                          .arg(name.toLower()),
                      {{QStringLiteral("n"), last + 1}});
    }
    // The history's sums are the server's own, made from the moved history: a file of an
    // earlier version has none yet.
    rebuildReceiptSums(server);
    const double summed =
        server.scalar(QStringLiteral("select coalesce(sum(cost), 0) from tjyb")).toDouble();
    const double archived =
        server.scalar(QStringLiteral("select coalesce(sum(cost), 0) from P_ORDERDBAK")).toDouble();
    if (std::abs(summed - archived) > 0.005)
        throw DbError(QStringLiteral("迁移后核对不符：历史单据的汇总与历史单据不一致。"
                                     "服务器上没有保存任何数据。"));
    // The allowed difference grows with the row count, 0.005 per row and at least 0.005, so a
    // table of 1000 rows may differ by 5.00 in total.
    for (const Table &tb : kTables) {
        const Check a = checkOf(file, tb);
        const Check b = checkOf(server, tb);
        // Sums compare to the cent: the server's amounts keep four decimals.
        if (a.rows != b.rows || std::abs(a.sum - b.sum) > 0.005 * std::max(1.0, double(a.rows)))
            throw DbError(
                QStringLiteral("迁移后核对不符：数据表 %1 在文件中有 %2 行（合计 %3），"
                               "在服务器上有 %4 行（合计 %5）。服务器上没有保存任何数据。")
                    .arg(QString::fromLatin1(tb.name))
                    .arg(a.rows)
                    .arg(a.sum, 0, 'f', 2)
                    .arg(b.rows)
                    .arg(b.sum, 0, 'f', 2));
    }
    // Reached only when every check above passed; any throw earlier leaves the transaction
    // uncommitted.
    t.commit();
}

} // namespace db
