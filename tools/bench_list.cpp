// Times the current receipt list at full size: reopening the list with its footer sum over
// 10,000 current receipts (data set and model alone, then with the grid attached), and
// archiving those 10,000 receipts into a history of 200,000. Not a test; prints the figures.
#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "history/receipt_list_model.h"
#include "history/receipt_list_store.h"
#include "history/widgets/TReceiptFooter.h"
#include "history/widgets/TReceiptList.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

constexpr int kCurrent = 10000;
constexpr int kArchived = 200000;

// n receipts with every column filled, numbered after the rows already there.
void fill(db::Database &db, const QString &table, int n, int monthBase)
{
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
    if (table != QLatin1String("P_ORDERD")) {
        db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" select * from P_ORDERD"));
        db.exec(QStringLiteral("delete from P_ORDERD"));
    }
}

struct Figures {
    QList<double> ms;
    QString line(const QString &name) const
    {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return QStringLiteral("%1: n=%2 min %3 ms, median %4 ms, max %5 ms")
            .arg(name)
            .arg(s.size())
            .arg(s.first(), 0, 'f', 1)
            .arg(s.at(s.size() / 2), 0, 'f', 1)
            .arg(s.last(), 0, 'f', 1);
    }
};

Figures measure(int warmups, int reps, const std::function<void()> &prepare,
                const std::function<void()> &run)
{
    Figures f;
    for (int i = 0; i < warmups + reps; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        run();
        const double ms = t.nsecsElapsed() / 1e6;
        if (i >= warmups)
            f.ms << ms;
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int reps = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    {
        QElapsedTimer t;
        t.start();
        db::createDatabase(pristine, db::databasePassword(), db::initialOperatorPassword());
        db::Database db(pristine, db::databasePassword());
        db::Transaction tx(db);
        fill(db, QStringLiteral("P_ORDERDBAK"), kArchived, 0);
        fill(db, QStringLiteral("P_ORDERD"), kCurrent, 30);
        tx.commit();
        out << "data: " << db.scalar(QStringLiteral("select count(*) from P_ORDERD")).toInt()
            << " current, " << db.scalar(QStringLiteral("select count(*) from P_ORDERDBAK")).toInt()
            << " archived receipts, made in " << t.elapsed() << " ms, file "
            << QFile(pristine).size() / (1024 * 1024) << " MiB\n";
        out.flush();
    }
    const QString programDir = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(programDir);
    const QString work = db::databasePath(programDir);
    QFile::copy(pristine, work);

    {
        TDemoDM dm(programDir);
        dm.open();
        TReceiptListModel model(dm.P_OrderDADS);
        const Figures list =
            measure(3, reps, {}, [&] { dm.P_OrderDADS->open(TReceiptListStore::listSql()); });
        out << list.line(QStringLiteral("reopen list + footer sum, data set and model")) << ", "
            << model.rowCount() << " rows, sum " << QString::number(model.costTotal(), 'f', 2)
            << "\n";
        const Figures sum = measure(3, reps, {}, [&] { TReceiptListModel again(dm.P_OrderDADS); });
        out << sum.line(QStringLiteral("footer sum alone")) << "\n";

        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *grid = new QTableView(&page);
        grid->setObjectName(QStringLiteral("OrderDDbg"));
        layout->addWidget(grid);
        TReceiptList *attached = TReceiptList::attach(
            dm, &page, {nullptr, [] {}, [] {}, [](bool) {}, [](const QString &) {}});
        page.resize(960, 400);
        page.show();
        QCoreApplication::processEvents();
        const Figures shown = measure(3, reps, {}, [&] {
            attached->reopen();
            QCoreApplication::processEvents(); // the grid and footer repaint
        });
        out << shown.line(QStringLiteral("reopen list + footer, grid shown")) << ", footer "
            << attached->footer()->amountText() << "\n";
        out.flush();
    }

    std::unique_ptr<db::Database> db;
    int moved = 0;
    const Figures archive = measure(
        1, std::max(3, reps / 4),
        [&] {
            db.reset();
            QFile::remove(work);
            QFile::copy(pristine, work);
            db = std::make_unique<db::Database>(work, db::databasePassword());
        },
        [&] { moved = TReceiptListStore(*db).archiveAll(); });
    out << archive.line(QStringLiteral("archive 10,000 into 200,000")) << ", moved " << moved
        << ", now " << db->scalar(QStringLiteral("select count(*) from P_ORDERD")).toInt()
        << " current and " << db->scalar(QStringLiteral("select count(*) from P_ORDERDBAK")).toInt()
        << " archived\n";
    return 0;
}
