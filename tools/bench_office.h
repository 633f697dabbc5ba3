// Shared by the benchmarks bench_save and bench_list: the office they measure (made by the
// floor's own generator, so the program and the floor work on the same file), the main window
// as the clerk starts it (login by keyboard, the list and the lookups attached), the floor's
// run beside the program's in the same session, and the figures.
#pragma once

#undef QT_NO_CAST_FROM_ASCII // a measuring tool: plain literals read better here
#include "app/widgets/TFormdl.h"
#include "app/widgets/TOrderForm.h"
#include "core/TGlobal.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/move_books.h"
#include "db/password_hash.h"
#include "db/schema_upgrade.h"
#include "entry/receipt_store.h"
#include "entry/widgets/TEntryPage.h"
#include "history/widgets/TReceiptList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

namespace bench {

inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Nothing measured may ask or tell anything: a message is a failed run.
class TSilentUi : public TUi {
public:
    void message(const QString &text) override { fail(text); }
    bool question(const QString &) override { return true; } // delete, archive: yes
    void error(const QString &text) override { fail(text); }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folder(const QString &, const QString &) override { return {}; }
    void openDocument(const QUrl &) override {}
    void printPreview(const QString &, const std::function<void(QPagedPaintDevice &)> &) override {}

private:
    static void fail(const QString &text)
    {
        out() << "unexpected message: " << text << Qt::endl;
        std::exit(2);
    }
};

// Samples in microseconds.
struct Figure {
    std::vector<double> us;
    void add(qint64 ns) { us.push_back(double(ns) / 1000.0); }
    void addUs(double v) { us.push_back(v); }
    double median() const
    {
        if (us.empty())
            return 0;
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
};

// Starts the peak over again (Linux: the resident set's high-water mark), so a peak can be
// taken without the login's (the password hash alone takes 32 MiB for a moment).
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A size line of /proc/self/status in MiB (Linux only; elsewhere the figure is missing).
inline qint64 statusMiB(const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

inline qint64 residentMiB()
{
    return statusMiB("VmRSS");
}

inline qint64 peakMemoryMiB()
{
    return statusMiB("VmHWM");
}

// ---------------------------------------------------------------- the floor

// Runs `floor bench DB --only ONLY --reps N` and returns each line's median (us) by the
// line's name, e.g. "7 current list, all columns".
inline QMap<QString, double> runFloor(const QString &floor, const QString &dbFile,
                                      const QString &only, int reps)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(floor, {"bench", dbFile, "--only", only, "--reps", QString::number(reps)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error("the floor did not run: " + floor.toStdString());
    QMap<QString, double> medians;
    static const QRegularExpression line(
        QStringLiteral("^(.*?)\\s+n=\\d+\\s+min\\s+\\d+\\s+median\\s+(\\d+)"));
    for (const QByteArray &l : p.readAllStandardOutput().split('\n')) {
        const auto m = line.match(QString::fromUtf8(l));
        if (m.hasMatch())
            medians.insert(m.captured(1).trimmed(), m.captured(2).toDouble());
    }
    return medians;
}

// ---------------------------------------------------------------- the office

// The floor's office (20,000 customers, 10,000 current and 200,000 archived receipts, made by
// `floor gen`) grown to `current` current receipts: copies of the first ones for the fee years
// 2028 on (never a duplicate of anything the measurements save), numbered on. Kept in `dir`
// between runs as floor-<current>.db, in the floor's form (the floor is run on it as it is).
inline QString floorOffice(const QString &floor, const QString &dir, int current)
{
    const QString base = QDir(dir).filePath(QStringLiteral("floor-10000.db"));
    if (!QFile::exists(base)) {
        out() << "generating the floor's office ..." << Qt::endl;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(floor, {"gen", base, "200000"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            throw std::runtime_error("floor gen failed");
    }
    if (current <= 10000)
        return base;
    const QString grown = QDir(dir).filePath(QStringLiteral("floor-%1.db").arg(current));
    if (QFile::exists(grown))
        return grown;
    QFile::copy(base, grown + ".part");
    {
        db::Database d(grown + ".part", db::databasePassword());
        db::Transaction t(d);
        const QString columns = receiptColumns().join(u',');
        for (int copy = 1; copy * 10000 < current; ++copy) {
            const qint64 top = d.scalar("select max(iid) from P_ORDERD").toLongLong();
            const qint64 pxxh = d.scalar("select max(pxxh) from P_ORDERD").toLongLong();
            const int n = std::min(10000, current - copy * 10000);
            d.exec("insert into P_ORDERD(" + columns + ") select " + columns +
                       " from P_ORDERD where nf<'2028' order by iid limit :n",
                   {{"n", n}});
            // The first receipts carry 1..n in iid order: the copies continue the sequence.
            d.exec("update P_ORDERD set nf= :nf, pxxh=pxxh+ :p, sjxh='X'||iid where iid> :top",
                   {{"nf", QString::number(2027 + copy)}, {"p", pxxh}, {"top", top}});
        }
        t.commit();
    }
    QFile::rename(grown + ".part", grown);
    return grown;
}

// A program folder holding a copy of the office as the program uses it: its schema's index on
// the sequence numbers, the one-time step of an older database done here rather than inside a
// timed login, and the first operator's password stored as the program stores it. The set-up's
// memory is handed back afterwards, so peaks and the resident set are the program's own.
inline QString programFolder(const QString &dir, const QString &office, const QString &name)
{
    const QString folder = QDir(dir).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile::copy(office, db::databasePath(folder));
    {
        db::Database d(db::databasePath(folder), db::databasePassword());
        d.execScript("CREATE INDEX IF NOT EXISTS ix_orderd_pxxh ON P_ORDERD(pxxh, iid)");
        db::upgradeSchema(d);
        d.exec("update zgxxb set mm= :mm where py='001'", {{"mm", db::hashPassword("1")}});
    }
    malloc_trim(0);
    resetPeakMemory();
    return folder;
}

// The program folder's books moved onto the server (its database emptied first: the schema
// public and what is in it), as heqi_createdb --from moves an office.
inline void moveToServer(const QString &folder, const QString &server)
{
    out() << "moving the office to the server ..." << Qt::endl;
    auto s = db::Database::connectServer(server);
    s->execScript("drop schema if exists public cascade; create schema public; "
                  "create extension citext");
    db::Database file(db::databasePath(folder), db::databasePassword());
    db::moveBooksToServer(file, *s);
    s->execScript("vacuum analyze");
}

// ---------------------------------------------------------------- the main window

// Paints seen on a widget.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The program as the clerk starts it: the main window, operator 001 logging in by typing the
// password and Enter; startMs is the time from that Enter to the main window's first paint.
struct Window {
    std::unique_ptr<TGlobal> settings;
    std::unique_ptr<TDemoDM> dm;
    std::unique_ptr<TOrderForm> form;
    TEntryPage *page = nullptr;
    TReceiptList *list = nullptr;
    double startMs = 0;

    // server: the office's books on that server instead of the folder's file.
    explicit Window(const QString &folder, const QString &server = {})
    {
        settings = std::make_unique<TGlobal>(QDir(folder).filePath("heqi_receipt.ini"));
        settings->strsjlx = QStringLiteral("销售单");
        settings->str_skr = QStringLiteral("王收款");
        dm = std::make_unique<TDemoDM>(folder);
        if (!server.isEmpty())
            dm->setServer(server);
        form = std::make_unique<TOrderForm>(*settings, *dm);
        form->resize(969, 717);
        PaintWatch watch;
        form->installEventFilter(&watch);
        QElapsedTimer t;
        QTimer::singleShot(0, form.get(), [&] {
            auto *login = form->findChild<TFormdl *>(QStringLiteral("Formdl"));
            login->ComboBox1->setEditText(QStringLiteral("001"));
            login->Edit1->setText(QStringLiteral("1"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            t.start();
            QCoreApplication::sendEvent(login->Edit1, &enter);
        });
        if (!form->FormShow())
            throw std::runtime_error("login failed");
        form->show();
        for (int i = 0; i < 1000 && !watch.painted; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        startMs = double(t.nsecsElapsed()) / 1e6;
        form->removeEventFilter(&watch);
        settle();
        page = form->findChild<TEntryPage *>(QStringLiteral("TabSheet1"));
        list = page->findChild<TReceiptList *>();
        if (!page || !list)
            throw std::runtime_error("no entry page or list");
    }
    db::Database &db() { return dm->db(); }
};

// "name  program  floor  ratio" lines, the ratio the median of the per-round ratios.
struct Comparison {
    explicit Comparison(const QString &title) : name(title) {}
    QString name;
    Figure program, floor, ratio;
    void round(double programUs, double floorUs)
    {
        program.addUs(programUs);
        floor.addUs(floorUs);
        if (floorUs > 0)
            ratio.addUs(programUs / floorUs);
    }
    void print() const
    {
        const auto ms = [](double us) {
            return QStringLiteral("%1 ms").arg(us / 1000.0, 8, 'f', 2);
        };
        out() << name.leftJustified(50) << ms(program.median()) << "  floor "
              << (floor.median() > 0 ? ms(floor.median()) : QStringLiteral("       —"))
              << "  ratio "
              << (ratio.us.empty() ? QStringLiteral("—")
                                   : QStringLiteral("%1x").arg(ratio.median(), 0, 'f', 2))
              << "  (" << program.us.size() << " rounds)" << Qt::endl;
    }
};

// Command line: --floor FILE (the floor program, required), --dir FOLDER (keeps the generated
// offices; default ./bench-data), --reps N per round, --rounds R, --sizes 10000,20000,40000.
// How a figure grew from the first size to the last, beside the floor's.
inline void printGrowth(const char *what, const QList<int> &sizes, const QList<double> &program,
                        const QList<double> &floor)
{
    if (sizes.size() < 2)
        return;
    const auto ratio = [](const QList<double> &m) {
        return QString::number(m.last() / m.first(), 'f', 2);
    };
    out() << "\ngrowth of " << what << " from " << sizes.first() << " to " << sizes.last()
          << " current receipts: program " << ratio(program) << "x, floor " << ratio(floor) << "x"
          << Qt::endl;
}

struct Options {
    QString floor, dir = QStringLiteral("bench-data");
    QString server; // --server CONNECTION: the books moved to this (emptied) server database
    int reps = 20, rounds = 3;
    QList<int> sizes = {10000, 20000, 40000};
    explicit Options(const QStringList &args)
    {
        for (int i = 1; i + 1 < args.size(); ++i) {
            const QString a = args[i];
            if (a == "--floor")
                floor = args[++i];
            else if (a == "--dir")
                dir = args[++i];
            else if (a == "--server")
                server = args[++i];
            else if (a == "--reps")
                reps = args[++i].toInt();
            else if (a == "--rounds")
                rounds = args[++i].toInt();
            else if (a == "--sizes") {
                sizes.clear();
                for (const QString &s : args[++i].split(u','))
                    sizes << s.toInt();
            }
        }
        if (floor.isEmpty()) {
            out() << "usage: " << args.value(0)
                  << " --floor FLOOR [--dir FOLDER] [--reps N] [--rounds R] [--sizes A,B,C]\n"
                     "FLOOR: the floor program (../shared/floor, built by its README)"
                  << Qt::endl;
            std::exit(2);
        }
        floor = QFileInfo(floor).absoluteFilePath();
        QDir().mkpath(dir);
    }
};

} // namespace bench
