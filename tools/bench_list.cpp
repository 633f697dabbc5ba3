// Times the current receipt list as the clerk meets it, in the main window, on the floor's
// generated office (20,000 customers, 200,000 archived receipts) with 10,000, 20,000 and
// 40,000 current receipts: Enter on the login password until the main window's first paint
// (the list, its footer and both lookup sources loaded), and reopening the list with its
// footer sum, grid shown and repainted. Beside each: the floor's reading of all current
// receipts (all columns) and of all customers, on the same file, in the same run, round by
// round; the ratio is the median of the rounds' ratios. Peak memory after each size. Not a
// test.
//
//   bench_list --floor FLOOR [--dir FOLDER] [--reps N] [--rounds R] [--sizes 10000,20000,40000]
//              [--server CONNECTION]   (the office moved to that server, emptied first)
#include "bench_office.h"

#include "db/query_model.h"
#include "history/receipt_list_model.h"
#include "history/widgets/TReceiptFooter.h"

using namespace bench;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options opt(app.arguments());
    TSilentUi ui;
    TUi::install(&ui);
    QList<double> reopenMedians, floorListMedians;
    try {
        for (int size : opt.sizes) {
            const QString office = floorOffice(opt.floor, opt.dir, size);
            const QString folder = programFolder(opt.dir, office, QStringLiteral("program-list"));
            if (!opt.server.isEmpty())
                moveToServer(folder, opt.server);
            Comparison start{"Enter on the password -> main window painted"};
            Comparison password{"  of which the password check (Argon2id; floor: none)"};
            const QString hash = db::hashPassword(QStringLiteral("1"));
            Comparison reopen{"reopen the list + footer, grid repainted"};
            Comparison customers{"customer lookup source, all customers"};
            QString footer;
            int rows = 0;
            qint64 peak = 0;
            Figure gauge;
            for (int round = 0; round < opt.rounds; ++round) {
                const QMap<QString, double> fl =
                    runFloor(opt.floor, office, "open,list,customers", opt.reps);
                gauge.addUs(fl.value("6 open+key+first statement"));
                const double floorList = fl.value("7 current list, all columns");
                const double floorCustomers = fl.value("7b all customers (lookup reopen)");
                // The start-up reads the list and all customers: beside it, the floor's two reads.
                Figure started;
                for (int i = 0; i < 3; ++i) {
                    Window w(folder, opt.server);
                    started.addUs(w.startMs * 1000.0);
                }
                start.round(started.median(), floorList + floorCustomers);
                // The part of it that is the password check (Argon2id), on its own.
                Figure check;
                for (int i = 0; i < 3; ++i) {
                    QElapsedTimer t;
                    t.start();
                    if (!db::verifyPassword(hash, QStringLiteral("1")))
                        throw std::runtime_error("password check failed");
                    check.add(t.nsecsElapsed());
                }
                password.round(check.median(), 0);

                Window w(folder, opt.server);
                if (round == 0)
                    out() << "\n"
                          << size << " current receipts: peak memory with the login "
                          << peakMemoryMiB() << " MiB, resident after start-up " << residentMiB()
                          << " MiB" << Qt::endl;
                resetPeakMemory();
                Figure list, lookupSource;
                for (int i = -3; i < opt.reps; ++i) {
                    QElapsedTimer t;
                    t.start();
                    w.list->reopen();
                    settle(); // the grid and the footer repaint
                    if (i >= 0)
                        list.add(t.nsecsElapsed());
                    t.restart();
                    w.dm->ADOQuery2->reopen();
                    if (i >= 0)
                        lookupSource.add(t.nsecsElapsed());
                }
                peak = std::max(peak, peakMemoryMiB());
                reopen.round(list.median(), floorList);
                customers.round(lookupSource.median(), floorCustomers);
                rows = w.list->model()->rowCount();
                footer = w.list->footer()->amountText();
            }
            out() << "\n== " << rows << " current receipts (footer " << footer << "); "
                  << opt.rounds << " rounds of " << opt.reps << " (floor, then program)"
                  << Qt::endl;
            start.print();
            password.print();
            reopen.print();
            customers.print();
            out() << "peak memory after the start-up (list and lookup reopens) " << peak
                  << " MiB; speed gauge: the floor's open (key derivation) "
                  << gauge.median() / 1000.0 << " ms (about 26 ms on an idle machine)" << Qt::endl;
            reopenMedians << reopen.program.median();
            floorListMedians << reopen.floor.median();
        }
        printGrowth("the list reopen", opt.sizes, reopenMedians, floorListMedians);
    } catch (const db::DbError &e) {
        out() << "database error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
