// Times the entry page's work as the clerk runs it, in the main window with the current list
// and its grid attached, on the floor's generated office (20,000 customers, 200,000 archived
// receipts) with 10,000, 20,000 and 40,000 current receipts: new-save ("新增保存" clicked,
// the list and footer updated and repainted), modify-save, the customer lookup for "zs" and
// the start-reading fill. Each figure stands beside the floor's (../shared/floor) on the same
// file, measured in the same run, round by round (floor, then program); the ratio is the
// median of the rounds' ratios. Not a test.
//
//   bench_save --floor FLOOR [--dir FOLDER] [--reps N] [--rounds R] [--sizes 10000,20000,40000]
//              [--server CONNECTION]
// With --server the program works on the same office moved to that server's database (which
// it empties first); the floor stays the file's.
#include "bench_office.h"

#include "core/number_text.h"
#include "db/query_model.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <sqlite3.h>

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

// The click until its handler returns, and until the grid and footer have repainted. The
// receipts are saved one after another, as the clerk does, each for another customer; the
// office is brought back to its size after the round.
Figure newSave(Office &o, int reps, Figure *painted)
{
    Figure f;
    QRandomGenerator rng(7);
    QSet<QString> typed;
    for (int i = -3; i < reps; ++i) {
        QString hh;
        do
            hh = o.account(rng.generate());
        while (typed.contains(hh));
        typed.insert(hh);
        o.type(hh);
        const int before = o.w.dm->P_OrderDADS->rowCount();
        QElapsedTimer t;
        t.start();
        o.w.page->SpeedButton1->click();
        const qint64 ns = t.nsecsElapsed();
        settle(); // the grid, the footer and the form's fields repaint
        const qint64 shown = t.nsecsElapsed();
        if (o.w.dm->P_OrderDADS->rowCount() != before + 1)
            throw std::runtime_error("new-save stored nothing");
        if (i >= 0) {
            f.add(ns);
            painted->add(shown);
        }
    }
    // Untimed: the office back to its size.
    o.w.db().exec("delete from p_orderd where nf='2027'");
    o.w.dm->P_OrderDADS->reopen();
    settle();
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

// A statement on the raw connection, prepared once.
class Raw {
public:
    Raw(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Raw() { sqlite3_finalize(m_st); }
    Raw &text(int i, const QByteArray &v)
    {
        sqlite3_bind_text(m_st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Raw &num(int i, double v)
    {
        sqlite3_bind_double(m_st, i, v);
        return *this;
    }
    Raw &integer(int i, qint64 v)
    {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    // Steps through every row, reading each column as its storage class; returns the rows.
    int run(const std::function<void(sqlite3_stmt *)> &row = {})
    {
        int n = 0;
        int rc;
        while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
            ++n;
            const int cols = sqlite3_column_count(m_st);
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(m_st, c)) {
                case SQLITE_INTEGER:
                    m_sink += sqlite3_column_int64(m_st, c);
                    break;
                case SQLITE_FLOAT:
                    m_sink += qint64(sqlite3_column_double(m_st, c));
                    break;
                case SQLITE_TEXT:
                    m_sink += sqlite3_column_bytes(m_st, c);
                    break;
                default:
                    break;
                }
            }
            if (row)
                row(m_st);
        }
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(m_st);
        return n;
    }
    sqlite3_stmt *handle() const { return m_st; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    qint64 m_sink = 0;
};

void rawExec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The statements of a new-save, straight on the connection, saved one after another as
// newSave() does: the numbering of the new receipt after the one before (the marks and the
// check of the last numbered receipt), not a read of every receipt.
Figure rawNewSave(Office &o, int reps)
{
    sqlite3 *h = o.w.db().handle();
    Raw dupCurrent(h,
                   "select count(*) as expr1001 from p_orderd where nf= ?1 and yf= ?2 and bhh= ?3");
    Raw dupHistory(
        h, "select count(*) as expr1001 from P_ORDERDBAK where nf= ?1 and yf= ?2 and bhh= ?3");
    Raw customer(h, "select count(*) as expr1001 from hhb where hh= ?1");
    Raw customerUpdate(h, "update hhb set dd= ?1,addr= ?2,khyh= ?3,yhzh= ?4,qt= ?5 where hh= ?6");
    Raw used(h, "select count(*) as expr1001 from bciidb where sjxh= ?1 and lbmc= ?2");
    QByteArray insertSql =
        "insert into p_orderd(" + receiptColumns().join(u',').toLatin1() + ") values(";
    for (int i = 1; i <= receiptColumns().size(); ++i)
        insertSql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
    insertSql += ')';
    Raw insert(h, insertSql.constData());
    Raw markUsed(h, "insert into bciidb(sjxh,lbmc) values(?1,?2)");
    Raw counter(h, "update sjxhb set sjxh= ?1 where lbmc= ?2");
    Raw maxSerial(h, "select max(sjxh) as expr1001 from sjxhb where lbmc= ?1");
    Raw dataVersion(h, "PRAGMA data_version");
    Raw before(h, "select max(iid) from p_orderd where iid< ?1");
    Raw renumber(h, "update p_orderd set pxxh= ?1 where iid= ?2 and "
                    "(typeof(pxxh)<>'integer' or pxxh<> ?1)");
    qint64 rows = o.w.db().scalar(QStringLiteral("select count(*) from p_orderd")).toLongLong();
    const QByteArray sale = QStringLiteral("销售单").toUtf8();

    Figure f;
    QRandomGenerator rng(7);
    QSet<QByteArray> typed;
    qint64 serial = o.w.db().scalar(QStringLiteral("select sjxh from sjxhb")).toLongLong();
    for (int i = -3; i < reps; ++i) {
        QByteArray hh;
        do
            hh = o.account(rng.generate()).toUtf8();
        while (typed.contains(hh));
        typed.insert(hh);
        const QByteArray no = numtext::serialText(++serial).toUtf8();
        QElapsedTimer t;
        t.start();
        rawExec(h, "BEGIN IMMEDIATE");
        dataVersion.run();
        dupCurrent.text(1, "2027").text(2, "01").text(3, hh).run();
        dupHistory.text(1, "2027").text(2, "01").text(3, hh).run();
        customer.text(1, hh).run();
        customerUpdate.num(1, 1234)
            .text(2, "幸福路1号")
            .text(3, "农业银行")
            .text(4, "6228")
            .text(5, "")
            .text(6, hh)
            .run();
        used.text(1, no).text(2, sale).run();
        for (int c = 0; c < receiptColumns().size(); ++c) {
            const QString col = receiptColumns().at(c);
            if (col == QLatin1String("sjxh"))
                insert.text(c + 1, no);
            else if (col == QLatin1String("bhh"))
                insert.text(c + 1, hh);
            else if (col == QLatin1String("nf"))
                insert.text(c + 1, "2027");
            else if (col == QLatin1String("yf"))
                insert.text(c + 1, "01");
            else if (col == QLatin1String("lbmc"))
                insert.text(c + 1, sale);
            else if (col == QLatin1String("pxxh"))
                insert.integer(c + 1, 1);
            else if (col == QLatin1String("rq") || col == QLatin1String("dysj"))
                insert.text(c + 1, "2027-01-20 00:00:00");
            else
                insert.num(c + 1, 1.5);
        }
        insert.run();
        const qint64 iid = sqlite3_last_insert_rowid(h);
        markUsed.text(1, no).text(2, sale).run();
        counter.integer(1, serial).text(2, sale).run();
        maxSerial.text(1, sale).run();
        before.integer(1, iid).run();
        renumber.integer(1, ++rows).integer(2, iid).run();
        rawExec(h, "COMMIT");
        dataVersion.run();
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    o.w.db().exec("delete from p_orderd where nf='2027'");
    o.w.dm->P_OrderDADS->reopen();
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
            const QString folder = programFolder(opt.dir, office, QStringLiteral("program-save"));
            if (!opt.server.isEmpty())
                moveToServer(folder, opt.server);
            Window w(folder, opt.server);
            Office o(w);
            const qint64 loginPeak = peakMemoryMiB();
            resetPeakMemory();
            out() << "\n== " << w.dm->P_OrderDADS->rowCount() << " current receipts, "
                  << o.accounts.size() << " customers; " << opt.rounds << " rounds of " << opt.reps
                  << " (floor, then program)" << Qt::endl;
            Comparison save{"new-save as the button runs it (list model + grid)"};
            Comparison savePainted{"  the same until the window has repainted"};
            Comparison saveRaw{"  its statements alone, on the program's connection"};
            Comparison modify{"modify-save (list + grid; floor: none)"};
            Comparison look{"customer lookup 'zs'"};
            Comparison fill{"start-reading fill"};
            int rows = 0;
            Figure gauge;
            for (int round = 0; round < opt.rounds; ++round) {
                const QMap<QString, double> fl =
                    runFloor(opt.floor, office, "open,save,lookup,start", opt.reps);
                gauge.addUs(fl.value("6 open+key+first statement"));
                Figure painted;
                const double floorSave = fl.value("1c as 1b, (pxxh,iid) from index on pxxh TOTAL");
                save.round(newSave(o, opt.reps, &painted).median(), floorSave);
                savePainted.round(painted.median(), floorSave);
                if (opt.server.isEmpty()) // its statements run on SQLite's handle
                    saveRaw.round(rawNewSave(o, opt.reps).median(), floorSave);
                modify.round(modifySave(o, opt.reps).median(), 0);
                look.round(lookup(o, opt.reps, &rows).median(),
                           fl.value("2 lookup ranges + LIKE..ESCAPE filter"));
                fill.round(startFill(o, opt.reps).median(),
                           fl.value("3 start-reading fill (both queries)"));
            }
            save.print();
            savePainted.print();
            if (opt.server.isEmpty())
                saveRaw.print();
            modify.print();
            look.print();
            out() << "  (" << rows << " customers found)" << Qt::endl;
            fill.print();
            out() << "speed gauge: the floor's open (key derivation) " << gauge.median() / 1000.0
                  << " ms (about 26 ms on an idle machine)" << Qt::endl;
            out() << "peak memory: with the login " << loginPeak << " MiB, since the start-up "
                  << "(saves, lookups) " << peakMemoryMiB() << " MiB" << Qt::endl;
            saveMedians << save.program.median();
            floorSaveMedians << save.floor.median();
        }
        printGrowth("new-save", opt.sizes, saveMedians, floorSaveMedians);
    } catch (const db::DbError &e) {
        out() << "database error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
