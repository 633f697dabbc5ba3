// Times "导入客户" at full size: a sheet of 20,000 customers (10,000 of the office's own with a
// changed address, 10,000 new) previewed (file read, verdicts against the 20,000 stored
// customers, the preview dialog shown and painted) and stored (the confirmed rows in one
// transaction), as .xlsx and as a GBK .csv, on the floor's office (20,000 customers). The
// floor's figures of the same office, run right before and after, stand beside them.
// Not a test; prints the figures.
//   build/tools/bench_import --floor PATH/floor [--dir DATA] [--reps N]
#undef QT_NO_CAST_FROM_ASCII // a measuring tool: plain literals read better here
#include "bench_office.h"
#include "master/customer_import.h"
#include "master/widgets/TCustomerImportDialog.h"

#include <QPushButton>
#include <QStringEncoder>
#include <map>
#include <xlsxwriter.h>

using namespace bench;

namespace {

// Data rows besides the heading: half repeat stored customers and half are new, which the verdict
// checks in main expect exactly.
constexpr int kRows = 20000;

struct Sheet {
    QList<QStringList> rows;
};

// 10,000 stored customers with a new address and 10,000 new ones, headings first.
Sheet makeSheet(db::Database &db)
{
    Sheet s;
    s.rows << QStringList{"户号", "户名", "项目", "地址", "电话", "开户行", "银行账号"};
    // Repeats the first kRows/2 customers by iid with an address built from their account number,
    // so each should be judged an update.
    db::Statement st(db, "select hh, hm from hhb order by iid limit :n");
    st.bind("n", kRows / 2);
    while (st.next())
        s.rows << QStringList{
            st.text("hh"), st.text("hm"), "东村", "新地址" + st.text("hh"), "", "", ""};
    const QString family = "王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗";
    const QString given = "建国秀英敏伟芳娜静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂";
    // Adds new rows until the list holds kRows plus the heading; fewer stored customers would mean
    // more new rows. For example, i = 5 gives account 9000000005, phone 13800000005 and card
    // 622848000000000005, with name parts family[5], given[0] and given[1].
    for (int i = 0; s.rows.size() <= kRows; ++i)
        s.rows << QStringList{QString("9%1").arg(i, 9, 10, QChar(u'0')),
                              QString(family[i % family.size()]) + given[(i / 7) % given.size()] +
                                  given[(i / 3) % given.size()],
                              i % 2 ? "东村" : "西村",
                              QString("西街%1号").arg(i),
                              QString("138%1").arg(i, 8, 10, QChar(u'0')),
                              "农业银行",
                              QString("62284800%1").arg(i, 10, 10, QChar(u'0'))};
    return s;
}

void writeXlsx(const QString &path, const Sheet &s)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // Empty fields are not written, so they are absent cells in the .xlsx.
    for (int r = 0; r < s.rows.size(); ++r)
        for (int c = 0; c < s.rows[r].size(); ++c)
            if (!s.rows[r][c].isEmpty())
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                       s.rows[r][c].toUtf8().constData(), nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("xlsx not written");
}

void writeGbkCsv(const QString &path, const Sheet &s)
{
    // Fields are joined with commas, unquoted, and rows end in CRLF. This works only because no
    // generated value contains a comma or a quote.
    QString text;
    for (const QStringList &row : s.rows)
        text += row.join(u',') + "\r\n";
    QStringEncoder gbk("GBK");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(gbk(text)) < 0)
        throw std::runtime_error("csv not written");
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSilentUi ui;
    TUi::install(&ui);
    QString floor, dir = "bench-data";
    int reps = 5;
    const QStringList args = app.arguments();
    // Options are read as pairs. A flag in last place, with no value after it, is ignored, and so
    // are unknown arguments.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--floor")
            floor = args[++i];
        else if (args[i] == "--dir")
            dir = args[++i];
        else if (args[i] == "--reps")
            reps = args[++i].toInt();
    }
    if (floor.isEmpty()) {
        out() << "usage: bench_import --floor PATH/floor [--dir DATA] [--reps N]" << Qt::endl;
        return 1;
    }
    try {
        QDir().mkpath(dir);
        // The floor's office without the large archive: the import reads customers only.
        const QString office = QDir(dir).filePath("import-office.db");
        // The floor generates the office only once per data folder; later runs reuse the file.
        if (!QFile::exists(office)) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(floor, {"gen", office, "1000"});
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                throw std::runtime_error("floor gen failed");
        }
        const QString work = QDir(dir).filePath("import-work.db");
        const QString xlsx = QDir(dir).filePath("customers-20000.xlsx");
        const QString csv = QDir(dir).filePath("customers-20000.csv");
        {
            // The two sheets are rebuilt on every run from the office's current customers.
            db::Database d(office, db::databasePassword());
            const Sheet s = makeSheet(d);
            writeXlsx(xlsx, s);
            writeGbkCsv(csv, s);
        }
        out() << "sheet: " << kRows << " rows (" << QFileInfo(xlsx).size() / 1024 << " KiB .xlsx, "
              << QFileInfo(csv).size() / 1024 << " KiB .csv), office: 20,000 customers" << Qt::endl;

        // The floor is measured before and after the program's rounds, so a drift in machine speed
        // shows in the two columns.
        const auto floorRun = [&] { return runFloor(floor, office, "open,customers", 20); };
        const QMap<QString, double> before = floorRun();

        std::map<QString, Figure> fig;
        // Round 0 is run and checked like the others, but its times are not recorded.
        for (int round = 0; round < reps + 1; ++round) { // the first round warms up
            for (const QString &file : {xlsx, csv}) {
                const QString kind = QFileInfo(file).suffix();
                // Each import works on a fresh copy of the office, so earlier rounds' updates and
                // additions never change the verdicts.
                QFile::remove(work);
                QFile::copy(office, work);
                db::Database d(work, db::databasePassword());
                QElapsedTimer t;
                t.start();
                TCsvEncoding used = TCsvEncoding::Auto;
                TSheet sheet = readSheet(file, TCsvEncoding::Auto, &used);
                // read covers readSheet alone. preview keeps the same timer, so it includes the
                // read; store restarts the timer.
                const double read = msSince(t);
                auto dialog =
                    std::make_unique<TCustomerImportDialog>(d, file, std::move(sheet), used);
                dialog->show();
                settle();
                const double preview = msSince(t);
                if (dialog->import().count(TImportVerdict::New) != kRows / 2 ||
                    dialog->import().count(TImportVerdict::Update) != kRows / 2)
                    throw std::runtime_error("unexpected verdicts");
                t.restart();
                dialog->btnImport->click();
                const double store = msSince(t);
                if (dialog->stored().added != kRows / 2 || dialog->stored().updated != kRows / 2)
                    throw std::runtime_error("not all stored");
                // The dialog is destroyed here, and d at the end of this pass, before the next
                // pass removes and replaces the work file.
                dialog.reset();
                if (round == 0)
                    continue;
                // Times are added in microseconds under descriptive keys; the std::map prints them
                // in key order.
                fig["preview ." + kind + " (read " + kind + ")"].addUs(read * 1000);
                fig["preview ." + kind + " (read, verdicts, dialog painted)"].addUs(preview * 1000);
                fig["store ." + kind + " (20,000 rows, one transaction)"].addUs(store * 1000);
            }
        }
        const QMap<QString, double> after = floorRun();
        QFile::remove(work);

        out() << Qt::endl
              << "program, median of " << reps << " rounds (limit 2000 ms each):" << Qt::endl;
        for (const auto &[name, f] : fig)
            out() << "  " << name.leftJustified(58) << QString::number(f.median() / 1000, 'f', 1)
                  << " ms" << Qt::endl;
        out() << Qt::endl << "floor on the same office (before / after), median:" << Qt::endl;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            out() << "  " << it.key().leftJustified(58)
                  << QString::number(it.value() / 1000, 'f', 1) << " / "
                  << QString::number(after.value(it.key()) / 1000, 'f', 1) << " ms" << Qt::endl;
    } catch (const std::exception &e) {
        out() << "failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
