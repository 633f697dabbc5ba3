// Times the entry page's work as the clerk runs it, in the main window with the current list
// and its grid attached, on the floor's generated office (20,000 customers, 200,000 archived
// receipts) with 10,000, 20,000 and 40,000 current receipts: new-save ("新增保存" clicked,
// the list and footer updated and repainted), modify-save, the customer lookup for "zs" and
// the start-reading fill. Each figure stands beside the floor's (../shared/floor) on the same
// file, measured in the same run, round by round (floor, then program); the ratio is the
// median of the rounds' ratios. Not a test.
//
//   bench_save --floor FLOOR [--dir FOLDER] [--reps N] [--rounds R] [--sizes 10000,20000,40000]
#include "bench_office.h"

#include "core/number_text.h"
#include "db/query_model.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"

#include <QPushButton>
#include <QRandomGenerator>

using namespace bench;
using F = TEntryFields;

namespace {

struct Office {
    Window &w;
    QStringList accounts;     // every customer's account number
    QList<qint64> currentIds; // current receipts of the generated fee years (not 2028 on)

    explicit Office(Window &window) : w(window)
    {
        db::Statement c(w.db(), "select hh from hhb order by iid");
        while (c.next())
            accounts << c.text("hh");
        db::Statement r(w.db(), "select iid from p_orderd where nf<'2028' order by iid");
        while (r.next())
            currentIds << r.integer("iid");
    }
    TEntryFields &fields() { return *w.page->fields(); }
    TEntryForm &form() { return *w.page->form(); }
    QString account(quint32 random) const { return accounts.at(int(random % accounts.size())); }

    // The clerk's typing for a customer, fee period 2027-01 (free for every customer).
    void type(const QString &hh)
    {
        TEntryFields &f = fields();
        f.setText(F::Edit1, "2027-01-20");
        f.setText(F::Edit4, "2027");
        f.setText(F::cbyf, "01");
        f.setText(F::edit41,
                  w.db().scalar("select hm from hhb where hh= :h", {{"h", hh}}).toString());
        form().edit41Exit();
        f.setText(F::Edit20, hh);
        form().Edit20Enter();
        f.setText(F::edit2, "阳光小区");
        f.setText(F::Edit21, QString::number(f.text(F::Edit22).toDouble() + 123));
        f.setText(F::Edit37, "100");
    }
};

Figure newSave(Office &o, int reps)
{
    Figure f;
    QRandomGenerator rng(7);
    for (int i = -3; i < reps; ++i) {
        o.type(o.account(rng.generate()));
        const int before = o.w.dm->P_OrderDADS->rowCount();
        QElapsedTimer t;
        t.start();
        o.w.page->SpeedButton1->click();
        settle(); // the grid and footer repaint
        const qint64 ns = t.nsecsElapsed();
        if (o.w.dm->P_OrderDADS->rowCount() != before + 1)
            throw std::runtime_error("new-save stored nothing");
        if (i >= 0)
            f.add(ns);
        // Untimed: the office back to its size.
        o.w.db().exec("delete from p_orderd where nf='2027'");
        o.w.dm->P_OrderDADS->reopen();
        settle();
    }
    return f;
}

// A stored current receipt typed again with another end reading, then "修改保存".
Figure modifySave(Office &o, int reps)
{
    Figure f;
    QRandomGenerator rng(8);
    for (int i = -3; i < reps; ++i) {
        db::Statement pick(o.w.db(),
                           "select sjxh,bhh,bhmc,nf,yf,sccjd from p_orderd where iid= :iid");
        pick.bind("iid", o.currentIds.at(int(rng.bounded(o.currentIds.size()))));
        if (!pick.next())
            throw std::runtime_error("no receipt to modify");
        TEntryFields &x = o.fields();
        x.setText(F::Edit1, "2026-12-20");
        x.setText(F::Edit3, pick.text("sjxh"));
        x.setText(F::Edit4, pick.text("nf"));
        x.setText(F::cbyf, pick.text("yf"));
        x.setText(F::edit41, pick.text("bhmc"));
        x.setText(F::Edit20, pick.text("bhh"));
        x.setText(F::edit2, "阳光小区");
        x.setText(F::Edit22, pick.text("sccjd"));
        x.setText(F::Edit21, QString::number(pick.number("sccjd") + 100 + i % 50));
        x.setText(F::Edit37, "80");
        QElapsedTimer t;
        t.start();
        if (!o.form().SpeedButton4Click())
            throw std::runtime_error("modify-save rewrote nothing");
        settle();
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    return f;
}

Figure lookup(Office &o, int reps, int *rows)
{
    Figure f;
    for (int i = -3; i < reps; ++i) {
        o.form().edit41Enter();
        o.fields().setText(F::edit41, i % 2 ? "zs" : "ZS");
        QElapsedTimer t;
        t.start();
        o.form().edit41Lookup("hmpy");
        if (i >= 0)
            f.add(t.nsecsElapsed());
        *rows = o.w.dm->ADOQuery2->rowCount();
    }
    return f;
}

Figure startFill(Office &o, int reps)
{
    Figure f;
    QRandomGenerator rng(9);
    for (int i = -3; i < reps; ++i) {
        o.fields().setText(F::Edit4, "2026");
        o.fields().setText(F::cbyf, "12");
        o.fields().setText(F::edit41, "某");
        o.fields().setText(F::Edit22, QString());
        o.fields().setText(F::Edit20, o.account(rng.generate()));
        QElapsedTimer t;
        t.start();
        o.form().Edit20Enter();
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options opt(app.arguments());
    TSilentUi ui;
    TUi::install(&ui);
    try {
        QList<double> saveMedians;
        QList<double> floorSaveMedians;
        for (int size : opt.sizes) {
            const QString office = floorOffice(opt.floor, opt.dir, size);
            Window w(programFolder(opt.dir, office, QStringLiteral("program-save")));
            Office o(w);
            const qint64 loginPeak = peakMemoryMiB();
            resetPeakMemory();
            out() << "\n== " << w.dm->P_OrderDADS->rowCount() << " current receipts, "
                  << o.accounts.size() << " customers; " << opt.rounds << " rounds of " << opt.reps
                  << " (floor, then program)" << Qt::endl;
            Comparison save{"new-save as the button runs it (list + grid)"};
            Comparison modify{"modify-save (list + grid; floor: none)"};
            Comparison look{"customer lookup 'zs'"};
            Comparison fill{"start-reading fill"};
            int rows = 0;
            for (int round = 0; round < opt.rounds; ++round) {
                const QMap<QString, double> fl =
                    runFloor(opt.floor, office, "save,lookup,start", opt.reps);
                save.round(newSave(o, opt.reps).median(),
                           fl.value("1c as 1b, (pxxh,iid) from index on pxxh TOTAL"));
                modify.round(modifySave(o, opt.reps).median(), 0);
                look.round(lookup(o, opt.reps, &rows).median(),
                           fl.value("2 lookup ranges + LIKE..ESCAPE filter"));
                fill.round(startFill(o, opt.reps).median(),
                           fl.value("3 start-reading fill (both queries)"));
            }
            save.print();
            modify.print();
            look.print();
            out() << "  (" << rows << " customers found)" << Qt::endl;
            fill.print();
            out() << "peak memory: with the login " << loginPeak << " MiB, since the start-up "
                  << "(saves, lookups) " << peakMemoryMiB() << " MiB" << Qt::endl;
            saveMedians << save.program.median();
            floorSaveMedians << save.floor.median();
        }
        if (opt.sizes.size() > 1) {
            out() << "\ngrowth of new-save from " << opt.sizes.first() << " to " << opt.sizes.last()
                  << " current receipts: program "
                  << QString::number(saveMedians.last() / saveMedians.first(), 'f', 2)
                  << "x, floor "
                  << QString::number(floorSaveMedians.last() / floorSaveMedians.first(), 'f', 2)
                  << "x" << Qt::endl;
        }
    } catch (const db::DbError &e) {
        out() << "database error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
