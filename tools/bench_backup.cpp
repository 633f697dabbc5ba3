// Times a backup and a restore of a full-size office (10,000 current receipts, 200,000
// archived) with the receipt list's data set shown in a grid, and runs single operations for
// crash drills: bench_backup DIR fill | backup FOLDER | restore FILE. Not a test.
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "util/backup_engine.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Together these give 210,000 rows, written by fill in one transaction.
constexpr int kCurrent = 10000;
constexpr int kArchived = 200000;

// n receipts with every column filled, numbered after the rows already there.
void fill(db::Database &db, const QString &table, int n, int monthBase)
{
    // The recursive CTE yields i from 1 to n. For i=1 and base 30 the date is 2002-08-02, since
    // (1+30)/12%30 is 2 and 31%12+1 is 8, and the serial is 00300001. Base 0 gives serials
    // 00000001 to 00200000, so the two calls never repeat a serial.
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < :n) "
                "INSERT INTO P_ORDERD(BILLID,ITEMNO,GOODSID,QTY,PRICE,TAXRATE,DISC,EXEQTY,STOPED,"
                "CANCELED,rq,jkdw,sjxh,sppy,Bzsm,zg,kj,skr,cost,pxxh,lbmc,fkzt,cmc,nf,yf,bzsm1,"
                "bhmc,bhh,sccjd,bccjd,bl,cjdl,bdl,hbdl,dj,hjdl,tpr,scye,bcye,bcss,cbdh,cpxsh,dysj,"
                "addr,khyh,yhzh,qt,dw,dw1,cjdl1,dj1,je1,dw2,cjdl2,dj2,je2,dw3,cjdl3,dj3,je3) "
                "SELECT 1,1,1,1,1,1,1,1,1,1,"
                "printf('%04d-%02d-%02d 00:00:00', 2000 + (i + :base) / 12 % 30, "
                "(i + :base) % 12 + 1, i % 28 + 1),"
                "'1', printf('%08d', i + :base * 10000), '    ', '    ', '  ', '  ', '张三',"
                "round((i % 600) * 0.52 + (i % 7) * 0.01, 2), i, '销售单', '已付款',"
                "'乡村居民生活用电', printf('%04d', 2000 + (i + :base) / 12 % 30),"
                "printf('%02d', (i + :base) % 12 + 1), '2015年09月电费',"
                "'王' || char(19968 + i % 2000) || char(20000 + i % 997),"
                "printf('%010d', i % 20000), 1000, 1000 + i % 600, 1, i % 600, 0, 0, 0.52, 0,"
                "'李四', '10', '5', '100', '3', '17', '2024-03-05 10:11:12',"
                "'东街' || i || '号', '农业银行', '6228480000000000', '', 'kWh', 'kWh',"
                "i % 600, 0.52, round((i % 600) * 0.52, 2), 'kWh', 0, 0.05, 0, 'kWh', 0, 0.3, 0 "
                "FROM n"),
            {{QStringLiteral("n"), n}, {QStringLiteral("base"), monthBase}});
    // Rows always go into P_ORDERD first; for another table they are copied across with select *
    // and P_ORDERD is emptied. That copy needs both tables to have the same column layout.
    if (table != QLatin1String("P_ORDERD")) {
        db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" select * from P_ORDERD"));
        db.exec(QStringLiteral("delete from P_ORDERD"));
    }
}

void makeOffice(const QString &dir)
{
    const QString file = db::databasePath(dir);
    db::createDatabase(file, db::databasePassword(), db::initialOperatorPassword());
    db::Database db(file, db::databasePassword());
    db::Transaction t(db);
    // The archive is filled first, because fill empties P_ORDERD after copying into another table.
    fill(db, QStringLiteral("P_ORDERDBAK"), kArchived, 0);
    fill(db, QStringLiteral("P_ORDERD"), kCurrent, 30);
    t.commit();
}

void say(const QString &text)
{
    QTextStream(stdout) << text << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        // Two or more arguments select a single operation on DIR; with fewer arguments the program
        // runs the timed benchmark in a temporary folder.
        if (args.size() >= 2) {
            const QString dir = args.at(0);
            const QString op = args.at(1);
            if (op == QLatin1String("fill")) {
                makeOffice(dir);
                return 0;
            }
            TDemoDM dm(dir);
            dm.open();
            if (op == QLatin1String("backup") && args.size() == 3) {
                // prepareFolder is given the program folder as well as the target before the copy
                // writes the backup file.
                backup::prepareFolder(args.at(2), dir);
                backup::copyDatabase(dm.db(), backup::backupFile(args.at(2)),
                                     [](int done, int total) {
                                         QTextStream(stdout) << done << '/' << total << Qt::endl;
                                     });
                say(QStringLiteral("backup done"));
                return 0;
            }
            if (op == QLatin1String("restore") && args.size() == 3) {
                // restoreDatabase returns a text, which is printed before the done line.
                say(backup::restoreDatabase(dm, args.at(2), QDateTime::currentDateTime()));
                say(QStringLiteral("restore done"));
                return 0;
            }
            say(QStringLiteral(
                "usage: bench_backup [DIR fill | DIR backup FOLDER | DIR restore FILE]"));
            return 2;
        }
        QTemporaryDir tmp;
        makeOffice(tmp.path());
        TDemoDM dm(tmp.path());
        dm.open();
        QTableView grid;
        // The data set is shown in a grid, so the restore timings include reloading the rows on
        // screen.
        dm.P_OrderDADS->open(QStringLiteral("SELECT * FROM P_OrderD order by iid desc"));
        grid.setModel(dm.P_OrderDADS);
        grid.resize(900, 400);
        grid.show();
        say(QStringLiteral("database: %1 MiB")
                .arg(QFileInfo(db::databasePath(tmp.path())).size() / 1048576.0, 0, 'f', 1));
        const QString folder = backup::defaultFolder(tmp.path());
        backup::prepareFolder(folder, tmp.path());
        // All three runs write to the same backup file, so the second and third replace an
        // existing file.
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            int steps = 0;
            // The progress callback counts its calls and handles pending non-input events, so the
            // grid can repaint during the copy.
            backup::copyDatabase(dm.db(), backup::backupFile(folder), [&](int, int) {
                ++steps;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
            say(QStringLiteral("backup (copy, verify, rename): %1 ms, %2 progress steps")
                    .arg(t.elapsed())
                    .arg(steps));
        }
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer t;
            t.start();
            backup::restoreDatabase(dm, backup::backupFile(folder),
                                    QDateTime::currentDateTime().addSecs(i));
            // Events run before the clock is read, so the grid reload is inside the timing.
            QCoreApplication::processEvents();
            say(QStringLiteral("restore (check, copy, keep current, swap, reopen, grid reload): "
                               "%1 ms, %2 rows shown")
                    .arg(t.elapsed())
                    .arg(dm.P_OrderDADS->rowCount()));
        }
    } catch (const TUserError &e) {
        // A TUserError from any operation is printed and the program returns 1; bad arguments
        // return 2 instead.
        say(QStringLiteral("error: ") + e.message());
        return 1;
    }
    return 0;
}
