// Times the entry page's database work through the program's own code, on a generated office of
// 20,000 customers, 10,000 current and 200,000 archived receipts: new-save, modify-save, the
// customer lookup for a two-letter initial and the start-reading fill. Beside each figure: the
// same SQL statements run directly on the same connection (prepared once, one transaction),
// the floor of that work. Then the new-save again with twice the current receipts. Not a test.
//
//   bench_save [--dir FOLDER] [--reps N]
//
// FOLDER keeps the generated database between runs (default: a temporary folder).
#undef QT_NO_CAST_FROM_ASCII // a measuring tool: plain literals read better here
#include "core/TGlobal.h"
#include "core/TUi.h"
#include "core/number_text.h"
#include "core/pinyin.h"
#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/query_model.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"
#include "entry/entry_lookup.h"
#include "entry/receipt_store.h"
#include "master/tier_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <vector>

using F = TEntryFields;

namespace {

QTextStream out(stdout);

// Nothing here may ask or tell anything: a message is a failed run.
class TSilentUi : public TUi {
public:
    void message(const QString &text) override { fail(text); }
    bool question(const QString &text) override { return fail(text), false; }
    void error(const QString &text) override { fail(text); }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folder(const QString &, const QString &) override { return {}; }
    void openDocument(const QUrl &) override {}
    void printPreview(const QString &, const std::function<void(QPagedPaintDevice &)> &) override {}

private:
    static void fail(const QString &text)
    {
        out << "unexpected message: " << text << Qt::endl;
        std::exit(2);
    }
};

struct Figure {
    std::vector<double> us;
    void add(qint64 ns) { us.push_back(ns / 1000.0); }
    double at(double q) const
    {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, size_t(q * double(s.size())))];
    }
    double median() const { return at(0.5); }
};

void report(const QString &name, const Figure &f, const QString &note = {})
{
    const auto us = [](double v) { return QStringLiteral("%1").arg(v, 8, 'f', 0); };
    out << name.leftJustified(44) << " n=" << f.us.size() << "  min" << us(f.at(0)) << "  median"
        << us(f.median()) << "  p90" << us(f.at(0.9)) << "  max" << us(f.at(1.0)) << " us  " << note
        << Qt::endl;
}

qint64 peakMemoryKiB()
{
    // Linux only; elsewhere the figure is simply missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// ---------------------------------------------------------------- the generated office

const QStringList kSurnames =
    QString::fromUtf8(
        "张 王 李 刘 陈 杨 赵 黄 周 吴 徐 孙 胡 朱 高 林 何 郭 马 罗 梁 宋 郑 谢 韩 唐 冯 于 董 萧")
        .split(u' ');
const QString kGiven = QString::fromUtf8(
    "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红娥玲芬燕彬鹏辉斌建国志文山水松柏"
    "三四思森盛顺爽淑书舒双生胜诗石世仕");

struct Receipt {
    int customer;
    int year, month;
};

// Customers i = 0..n-1: account number 3201000000 + i.
QString accountOf(int i)
{
    return QString::number(3201000000LL + i);
}

void generate(const QString &programDir, int customers, int current, int archived)
{
    const QString path = db::databasePath(programDir);
    db::createDatabase(path, db::databasePassword(), db::initialOperatorPassword());
    db::Database d(path, db::databasePassword());
    QRandomGenerator rng(20261213);
    db::Transaction t(d);

    std::vector<QString> names(static_cast<size_t>(customers));
    {
        db::Statement ins(
            d, QStringLiteral("insert into hhb(hh,hm,hmpy,cmc,cmcpy,dd,addr,khyh,yhzh,qt,cbdh,"
                              "cpxsh) values(:hh,:hm,:hmpy,:cmc,:cmcpy,:dd,:addr,'农业银行',"
                              ":yhzh,'',:cbdh,:cpxsh)"));
        for (int i = 0; i < customers; ++i) {
            QString name = kSurnames.at(int(rng.bounded(kSurnames.size())));
            const int given = 1 + int(rng.bounded(2));
            for (int g = 0; g < given; ++g)
                name += kGiven.at(int(rng.bounded(kGiven.size())));
            names[size_t(i)] = name;
            const QString project = QStringLiteral("第%1小区").arg(i % 20 + 1);
            ins.reset();
            ins.bind(QStringLiteral("hh"), accountOf(i))
                .bind(QStringLiteral("hm"), name)
                .bind(QStringLiteral("hmpy"), PinyinInitials(name))
                .bind(QStringLiteral("cmc"), project)
                .bind(QStringLiteral("cmcpy"), PinyinInitials(project))
                .bind(QStringLiteral("dd"), double(rng.bounded(5000)))
                .bind(QStringLiteral("addr"), QStringLiteral("幸福路%1号").arg(i))
                .bind(QStringLiteral("yhzh"),
                      QStringLiteral("6228%1").arg(i, 12, 10, QLatin1Char('0')))
                .bind(QStringLiteral("cbdh"), QStringLiteral("%1段").arg(i % 50))
                .bind(QStringLiteral("cpxsh"), QString::number(i % 300));
            ins.exec();
        }
        db::Statement project(d, QStringLiteral("insert into cmcb(cmc,cmcpy) values(:c,:p)"));
        for (int p = 1; p <= 20; ++p) {
            const QString c = QStringLiteral("第%1小区").arg(p);
            project.reset();
            project.bind(QStringLiteral("c"), c).bind(QStringLiteral("p"), PinyinInitials(c));
            project.exec();
        }
        d.exec(
            QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values('李会计','002','','收款人')"));
    }

    // Receipts month by month from January 2020, a random set of customers in each month, so
    // no customer has two receipts of one month; the last months stay current.
    const int perMonth = 2500;
    const int total = archived + current;
    std::vector<int> order(static_cast<size_t>(customers));
    for (int i = 0; i < customers; ++i)
        order[size_t(i)] = i;
    const QStringList columns = receiptColumns();
    QStringList params;
    for (const QString &c : columns)
        params << u':' + c;
    const QString values = columns.join(u',') + QStringLiteral(",iid) values(") +
                           params.join(u',') + QStringLiteral(",:iid)");
    db::Statement insCurrent(d, QStringLiteral("insert into P_ORDERD(") + values);
    db::Statement insArchived(d, QStringLiteral("insert into P_ORDERDBAK(") + values);
    db::Statement used(d, QStringLiteral("insert into bciidb(sjxh,lbmc) values(:s,'销售单')"));
    int n = 0;
    for (int m = 0; n < total; ++m) {
        const int year = 2020 + m / 12, month = m % 12 + 1;
        std::shuffle(order.begin(), order.end(), std::default_random_engine(rng.generate()));
        for (int k = 0; k < perMonth && n < total; ++k, ++n) {
            const int c = order[size_t(k)];
            const double q = double(rng.bounded(600));
            const double je1 = numtext::r2(q * 0.52);
            const bool isCurrent = n >= archived;
            db::Statement &ins = isCurrent ? insCurrent : insArchived;
            ins.reset();
            const QString serial = numtext::serialText(n + 1);
            const QString nf = QString::number(year);
            const QString yf = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
            TReceiptRow r;
            for (const char *f : {"BILLID", "ITEMNO", "GOODSID", "QTY", "PRICE", "TAXRATE", "DISC",
                                  "EXEQTY", "STOPED", "CANCELED"})
                r.insert(QString::fromLatin1(f), 1);
            r.insert(QStringLiteral("rq"), QStringLiteral("%1-%2-%3 00:00:00")
                                               .arg(nf, yf)
                                               .arg(1 + rng.bounded(28), 2, 10, QLatin1Char('0')));
            r.insert(QStringLiteral("sjxh"), serial);
            r.insert(QStringLiteral("skr"), QStringLiteral("李会计"));
            r.insert(QStringLiteral("cost"), je1);
            r.insert(QStringLiteral("pxxh"), isCurrent ? n - archived + 1 : 1);
            r.insert(QStringLiteral("lbmc"), QStringLiteral("销售单"));
            r.insert(QStringLiteral("fkzt"), QStringLiteral("已付款"));
            r.insert(QStringLiteral("cmc"), QStringLiteral("第%1小区").arg(c % 20 + 1));
            r.insert(QStringLiteral("nf"), nf);
            r.insert(QStringLiteral("yf"), yf);
            r.insert(QStringLiteral("bzsm1"),
                     nf + QStringLiteral("年") + yf + QStringLiteral("月电费"));
            r.insert(QStringLiteral("bhmc"), names[size_t(c)]);
            r.insert(QStringLiteral("bhh"), accountOf(c));
            r.insert(QStringLiteral("sccjd"), 1000.0);
            r.insert(QStringLiteral("bccjd"), 1000.0 + q);
            r.insert(QStringLiteral("cjdl"), q);
            r.insert(QStringLiteral("dj"), 0.52);
            r.insert(QStringLiteral("scye"), 0.0);
            r.insert(QStringLiteral("bcye"), 0.0);
            r.insert(QStringLiteral("bcss"), je1);
            r.insert(QStringLiteral("dysj"), QStringLiteral("%1-%2-15 10:00:00").arg(nf, yf));
            r.insert(QStringLiteral("cjdl1"), q);
            r.insert(QStringLiteral("dj1"), 0.52);
            r.insert(QStringLiteral("je1"), je1);
            for (const QString &c2 : columns)
                ins.bind(c2, r.value(c2));
            ins.bind(QStringLiteral("iid"), n + 1);
            ins.exec();
            used.reset();
            used.bind(QStringLiteral("s"), serial);
            used.exec();
        }
    }
    d.exec(QStringLiteral("update sjxhb set sjxh= :n where lbmc='销售单'"), {{"n", total}});
    t.commit();
}

// ---------------------------------------------------------------- raw statements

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

// ---------------------------------------------------------------- the measurements

struct Office {
    QString dir;
    std::unique_ptr<TGlobal> settings;
    std::unique_ptr<TDemoDM> dm;
    std::unique_ptr<TEntryFields> fields;
    std::unique_ptr<TEntryForm> form;

    QStringList accounts;     // every customer's account number, in table order
    QList<qint64> currentIds; // the current receipts at the start

    explicit Office(const QString &programDir) : dir(programDir)
    {
        settings = std::make_unique<TGlobal>(QDir(dir).filePath(QStringLiteral("bench.ini")));
        settings->strsjlx = QStringLiteral("销售单");
        settings->str_skr = QStringLiteral("李会计");
        dm = std::make_unique<TDemoDM>(dir);
        dm->open();
        fields = std::make_unique<TEntryFields>();
        form = std::make_unique<TEntryForm>(*fields, *dm, *settings);
        // The start-up of the entry page, as the main window runs it.
        fields->setTiers(TTierStore(dm->db()).load());
        dm->ADOQuery2->open(QStringLiteral("select * from hhb"));
        dm->ADOQuery1->open(QStringLiteral("select distinct cmc from cmcb"));
        for (F::Field f : {F::Edit27, F::Edit29, F::Edit30})
            fields->setText(f, f == F::Edit27 ? QStringLiteral("1") : QStringLiteral("0"));
        dm->P_OrderDADS->open(currentListSql());
        form->reloadPayees();
        form->SpeedButton10Click();
        // Any office will do (the floor's generated one too): customers and receipts are
        // taken from what the database holds.
        db::Statement c(db(), QStringLiteral("select hh from hhb order by iid"));
        while (c.next())
            accounts << c.text(QStringLiteral("hh"));
        db::Statement r(db(), QStringLiteral("select iid from p_orderd order by iid"));
        while (r.next())
            currentIds << r.integer(QStringLiteral("iid"));
    }
    QString account(quint32 random) const { return accounts.at(int(random % accounts.size())); }
    db::Database &db() { return dm->db(); }

    // The clerk's typing for a customer, fee period 2027-01 (free for every customer).
    void type(const QString &hh)
    {
        fields->setText(F::Edit1, QStringLiteral("2027-01-20"));
        fields->setText(F::Edit4, QStringLiteral("2027"));
        fields->setText(F::cbyf, QStringLiteral("01"));
        fields->setText(
            F::edit41,
            db().scalar(QStringLiteral("select hm from hhb where hh= :h"), {{"h", hh}}).toString());
        form->edit41Exit();
        fields->setText(F::Edit20, hh);
        form->Edit20Enter();
        fields->setText(F::edit2, QStringLiteral("第1小区"));
        fields->setText(F::Edit21, QString::number(fields->text(F::Edit22).toDouble() + 123));
        fields->setText(F::Edit37, QStringLiteral("100"));
    }
};

// New-saves through the program, each receipt removed again (untimed) so the office stays
// the same size.
Figure programNewSave(Office &o, int reps)
{
    Figure f;
    QRandomGenerator rng(7);
    for (int i = -3; i < reps; ++i) {
        o.type(o.account(rng.generate()));
        QElapsedTimer t;
        t.start();
        if (!o.form->SpeedButton1Click())
            throw std::runtime_error("new-save stored nothing");
        const qint64 ns = t.nsecsElapsed();
        if (i >= 0)
            f.add(ns);
        o.db().exec(QStringLiteral("delete from p_orderd where nf='2027'"));
        o.dm->P_OrderDADS->reopen();
    }
    return f;
}

// A stored current receipt typed again with another end reading, then "修改保存".
Figure programModifySave(Office &o, int reps)
{
    Figure f;
    QRandomGenerator rng(8);
    for (int i = -3; i < reps; ++i) {
        db::Statement pick(o.db(), QStringLiteral("select sjxh,bhh,bhmc,nf,yf,sccjd from p_orderd "
                                                  "where iid= :iid"));
        pick.bind(QStringLiteral("iid"), o.currentIds.at(int(rng.bounded(o.currentIds.size()))));
        if (!pick.next())
            throw std::runtime_error("no receipt to modify");
        TEntryFields &x = *o.fields;
        x.setText(F::Edit1, QStringLiteral("2026-12-20"));
        x.setText(F::Edit3, pick.text(QStringLiteral("sjxh")));
        x.setText(F::Edit4, pick.text(QStringLiteral("nf")));
        x.setText(F::cbyf, pick.text(QStringLiteral("yf")));
        x.setText(F::edit41, pick.text(QStringLiteral("bhmc")));
        x.setText(F::Edit20, pick.text(QStringLiteral("bhh")));
        x.setText(F::edit2, QStringLiteral("第1小区"));
        x.setText(F::Edit22, pick.text(QStringLiteral("sccjd")));
        x.setText(F::Edit21, QString::number(pick.number(QStringLiteral("sccjd")) + 100 + i % 50));
        x.setText(F::Edit37, QStringLiteral("80"));
        QElapsedTimer t;
        t.start();
        if (!o.form->SpeedButton4Click())
            throw std::runtime_error("modify-save rewrote nothing");
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    return f;
}

Figure programLookup(Office &o, int reps, int *rows)
{
    Figure f;
    for (int i = -3; i < reps; ++i) {
        o.form->edit41Enter();
        o.fields->setText(F::edit41, i % 2 ? QStringLiteral("zs") : QStringLiteral("ZS"));
        QElapsedTimer t;
        t.start();
        o.form->edit41Lookup(QStringLiteral("hmpy"));
        if (i >= 0)
            f.add(t.nsecsElapsed());
        *rows = o.dm->ADOQuery2->rowCount();
    }
    return f;
}

Figure programStartFill(Office &o, int reps)
{
    Figure f;
    QRandomGenerator rng(9);
    for (int i = -3; i < reps; ++i) {
        o.fields->setText(F::Edit4, QStringLiteral("2026"));
        o.fields->setText(F::cbyf, QStringLiteral("12"));
        o.fields->setText(F::edit41, QStringLiteral("某"));
        o.fields->setText(F::Edit22, QString());
        o.fields->setText(F::Edit20, o.account(rng.generate()));
        QElapsedTimer t;
        t.start();
        o.form->Edit20Enter();
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    return f;
}

// The statements of a new-save (and of the renumbering that follows it), straight on the
// connection.
Figure rawNewSave(Office &o, int reps)
{
    sqlite3 *h = o.db().handle();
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
    Raw readSequence(h, "select pxxh,iid from p_orderd");
    Raw renumber(h, "update p_orderd set pxxh= ?1 where iid= ?2");
    const QByteArray sale = QStringLiteral("销售单").toUtf8();

    Figure f;
    QRandomGenerator rng(7);
    qint64 serial = o.db().scalar(QStringLiteral("select sjxh from sjxhb")).toLongLong();
    for (int i = -3; i < reps; ++i) {
        const QByteArray hh = o.account(rng.generate()).toUtf8();
        const QByteArray no = numtext::serialText(++serial).toUtf8();
        QElapsedTimer t;
        t.start();
        rawExec(h, "BEGIN IMMEDIATE");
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
        // Only rows whose number changes are written.
        std::vector<std::pair<qint64, qint64>> rows;
        readSequence.run([&rows](sqlite3_stmt *s) {
            rows.emplace_back(sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 0));
        });
        std::sort(rows.begin(), rows.end());
        qint64 position = 0;
        for (const auto &[id, pxxh] : rows)
            if (++position != pxxh)
                renumber.integer(1, position).integer(2, id).run();
        rawExec(h, "COMMIT");
        if (i >= 0)
            f.add(t.nsecsElapsed());
        o.db().exec(QStringLiteral("delete from p_orderd where iid= :i"), {{"i", iid}});
    }
    return f;
}

Figure rawModifySave(Office &o, int reps)
{
    sqlite3 *h = o.db().handle();
    Raw exists(h, "select count(*) as expr1001 from p_orderd where nf= ?1 and yf= ?2 and bhh= ?3");
    Raw customer(h, "select count(*) as expr1001 from hhb where hh= ?1");
    Raw customerUpdate(h, "update hhb set dd= ?1 where hh= ?2");
    Raw used(h, "select count(*) as expr1001 from bciidb where sjxh= ?1 and lbmc= ?2");
    Raw rewrite(h, "update P_ORDERD set cost= ?1,bccjd= ?2,cjdl= ?3,cjdl1= ?4,je1= ?5,bcye= ?6,"
                   "dysj= ?7,zg=' ',kj=' ' where sjxh= ?8 and lbmc= ?9");
    Raw maxSerial(h, "select max(sjxh) as expr1001 from sjxhb where lbmc= ?1");
    Raw readSequence(h, "select pxxh,iid from p_orderd");
    const QByteArray sale = QStringLiteral("销售单").toUtf8();
    Figure f;
    QRandomGenerator rng(8);
    for (int i = -3; i < reps; ++i) {
        db::Statement pick(o.db(),
                           QStringLiteral("select sjxh,bhh,nf,yf from p_orderd where iid= :iid"));
        pick.bind(QStringLiteral("iid"), o.currentIds.at(int(rng.bounded(o.currentIds.size()))));
        pick.next();
        const QByteArray no = pick.text(QStringLiteral("sjxh")).toUtf8();
        const QByteArray hh = pick.text(QStringLiteral("bhh")).toUtf8();
        const QByteArray nf = pick.text(QStringLiteral("nf")).toUtf8();
        const QByteArray yf = pick.text(QStringLiteral("yf")).toUtf8();
        QElapsedTimer t;
        t.start();
        rawExec(h, "BEGIN IMMEDIATE");
        exists.text(1, nf).text(2, yf).text(3, hh).run();
        customer.text(1, hh).run();
        customerUpdate.num(1, 1300).text(2, hh).run();
        used.text(1, no).text(2, sale).run();
        rewrite.num(1, 52)
            .num(2, 1300)
            .num(3, 100)
            .num(4, 100)
            .num(5, 52)
            .num(6, 28)
            .text(7, "2026-12-20 10:00:00")
            .text(8, no)
            .text(9, sale)
            .run();
        maxSerial.text(1, sale).run();
        std::vector<std::pair<qint64, qint64>> rows;
        readSequence.run([&rows](sqlite3_stmt *s) {
            rows.emplace_back(sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 0));
        });
        std::sort(rows.begin(), rows.end());
        rawExec(h, "COMMIT");
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    return f;
}

Figure rawLookup(Office &o, int reps)
{
    const TBoundSql q = entrylookup::customerLookup(QStringLiteral("zs"), QStringLiteral("hmpy"));
    QByteArray sql = q.sql.toUtf8();
    sql.replace(":t", "?1").replace(":lo", "?2").replace(":hi", "?3");
    Raw lookup(o.db().handle(), sql.constData());
    Figure f;
    for (int i = -3; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        rawExec(o.db().handle(), "BEGIN");
        lookup.text(1, q.params.value("t").toString().toUtf8())
            .text(2, q.params.value("lo").toString().toUtf8())
            .text(3, q.params.value("hi").toString().toUtf8())
            .run();
        rawExec(o.db().handle(), "COMMIT");
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    return f;
}

Figure rawStartFill(Office &o, int reps)
{
    sqlite3 *h = o.db().handle();
    Raw current(h, "select nf,yf,bccjd,bcye from p_orderd where bhh= ?1 and nf<= ?2 and yf< ?3 "
                   "order by iid desc limit 1");
    Raw history(h, "select nf,yf,bccjd,bcye from p_orderdbak where bhh= ?1 and nf<= ?2 and "
                   "yf< ?3 order by iid desc limit 1");
    Raw customer(h, "select dd from hhb where hh= ?1 order by iid limit 1");
    Figure f;
    QRandomGenerator rng(9);
    for (int i = -3; i < reps; ++i) {
        const QByteArray hh = o.account(rng.generate()).toUtf8();
        QElapsedTimer t;
        t.start();
        rawExec(h, "BEGIN");
        const int a = current.text(1, hh).text(2, "2026").text(3, "12").run();
        const int b = history.text(1, hh).text(2, "2026").text(3, "12").run();
        if (a + b == 0)
            customer.text(1, hh).run();
        rawExec(h, "COMMIT");
        if (i >= 0)
            f.add(t.nsecsElapsed());
    }
    return f;
}

// Adds `extra` current receipts for fee months of 2028 (free for everyone).
void growCurrent(Office &o, int extra)
{
    db::Database &d = o.db();
    db::Transaction t(d);
    const qint64 from = d.scalar(QStringLiteral("select max(iid) from p_orderd")).toLongLong();
    const qint64 pxxh = d.scalar(QStringLiteral("select max(pxxh) from p_orderd")).toLongLong();
    const QString columns = receiptColumns().join(u',');
    d.exec("insert into p_orderd(" + columns + ") select " + columns +
               " from p_orderd where iid> :lo and iid<= :hi",
           {{"lo", from - extra}, {"hi", from}});
    // The copies become receipts of 2028, numbered on.
    d.exec(QStringLiteral("update p_orderd set nf='2028', pxxh=pxxh+ :p, "
                          "sjxh='X'||iid where iid> :hi"),
           {{"p", pxxh}, {"hi", from}});
    t.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir;
    int reps = 60;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--reps") && i + 1 < args.size())
            reps = args[++i].toInt();
    }
    QTemporaryDir temp;
    if (dir.isEmpty())
        dir = temp.path();
    QDir().mkpath(dir);
    TSilentUi ui;
    TUi::install(&ui);

    try {
        if (!QFile::exists(db::databasePath(dir))) {
            QElapsedTimer t;
            t.start();
            generate(dir, 20000, 10000, 200000);
            out << "generated " << dir << " in " << t.elapsed() / 1000 << " s" << Qt::endl;
        }
        // Work on a copy, so the generated office stays as it was.
        const QString work = QDir(dir).filePath(QStringLiteral("work"));
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        QFile::copy(db::databasePath(dir), db::databasePath(work));

        {
            // A database made elsewhere (the floor's) gets the index the program's schema has.
            db::Database d(db::databasePath(work), db::databasePassword());
            d.execScript(
                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_orderd_pxxh ON P_ORDERD(pxxh, iid)"));
        }
        Office o(work);
        out << "current receipts " << o.dm->P_OrderDADS->rowCount() << ", customers "
            << o.db().scalar(QStringLiteral("select count(*) from hhb")).toLongLong()
            << ", archived "
            << o.db().scalar(QStringLiteral("select count(*) from p_orderdbak")).toLongLong()
            << "; " << sqlite3_libversion() << Qt::endl;

        int rows = 0;
        const Figure newSave = programNewSave(o, reps);
        const Figure newSaveRaw = rawNewSave(o, reps);
        const Figure modify = programModifySave(o, reps);
        const Figure modifyRaw = rawModifySave(o, reps);
        const Figure lookup = programLookup(o, reps, &rows);
        const Figure lookupRaw = rawLookup(o, reps);
        const Figure fill = programStartFill(o, reps);
        const Figure fillRaw = rawStartFill(o, reps);

        // What a save would cost if it read the grids again in full.
        Figure listReopen, customersReopen;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer t;
            t.start();
            o.dm->P_OrderDADS->reopen();
            listReopen.add(t.nsecsElapsed());
            t.restart();
            o.dm->ADOQuery2->open(QStringLiteral("select * from hhb"));
            customersReopen.add(t.nsecsElapsed());
        }

        const auto ratio = [](const Figure &a, const Figure &b) {
            return QStringLiteral("(%1x the raw statements)")
                .arg(a.median() / b.median(), 0, 'f', 2);
        };
        report(QStringLiteral("new-save (program)"), newSave, ratio(newSave, newSaveRaw));
        report(QStringLiteral("new-save statements, raw"), newSaveRaw);
        report(QStringLiteral("modify-save (program)"), modify, ratio(modify, modifyRaw));
        report(QStringLiteral("modify-save statements, raw"), modifyRaw);
        report(QStringLiteral("customer lookup 'zs' (program)"), lookup,
               QString::number(rows) + QStringLiteral(" rows ") + ratio(lookup, lookupRaw));
        report(QStringLiteral("customer lookup 'zs', raw"), lookupRaw);
        report(QStringLiteral("start-reading fill (program)"), fill, ratio(fill, fillRaw));
        report(QStringLiteral("start-reading fill, raw"), fillRaw);
        report(QStringLiteral("[avoided] current list read in full"), listReopen);
        report(QStringLiteral("[deferred] all customers read in full"), customersReopen);

        out << "peak memory with 10,000 current receipts " << peakMemoryKiB() / 1024 << " MiB"
            << Qt::endl;
        // Twice the current receipts: the save should cost at most twice as much.
        growCurrent(o, 10000);
        o.dm->P_OrderDADS->reopen();
        const Figure newSave2 = programNewSave(o, reps);
        const Figure newSaveRaw2 = rawNewSave(o, reps);
        report(QStringLiteral("new-save (program), 20,000 current"), newSave2,
               QStringLiteral("(%1x the figure at 10,000) ")
                       .arg(newSave2.median() / newSave.median(), 0, 'f', 2) +
                   ratio(newSave2, newSaveRaw2));
        report(QStringLiteral("new-save statements, raw, 20,000 current"), newSaveRaw2);
        out << "peak memory after 20,000 current receipts " << peakMemoryKiB() / 1024 << " MiB"
            << Qt::endl;
        QDir(work).removeRecursively();
    } catch (const db::DbError &e) {
        out << "database error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        out << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
