/*
 * Runs the receipt print command against a fresh program folder and database for each test, then
 * checks three results: the staged tb_fhzb rows, the prompts the fake UI collected, and the text
 * that pdftotext extracts from the preview PDF. Each test builds an Office, stores receipts in
 * P_ORDERD through insert(receipt(...)), and either copies the shipped stpt.rmf and st.rmf
 * templates or writes its own. It then sets settings.strptdy and calls printReceipt, or stages
 * rows and calls previewStagedRows itself. The global engine rows make every test run once per
 * row. The PDF checks need the pdftotext and pdfinfo programs on the path.
 */
#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "print/print_command.h"
#include "print/print_staging.h"
#include "print/report_renderer.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The print command from a stored receipt to the PDF a preview would print: the staging row,
// the refusals, the template of the print mode and the printed text.
class TestPrintCommand : public QObject {
    Q_OBJECT

private:
    // A receipt as a new-save stores it; tests override single columns.
    static QVariantMap receipt(const QVariantMap &overrides = {})
    {
        // The defaults are consistent with one another, so the shipped-template tests can expect
        // fixed figures: cjdl 2374 is bccjd 3624 minus sccjd 1250, je1 1234.48 is 2374 × 0.52, and
        // cost 1234.5 is the amount printed as 1234.50.
        QVariantMap r{
            {QStringLiteral("BILLID"), 1},
            {QStringLiteral("rq"), QStringLiteral("2024-05-20 00:00:00")},
            {QStringLiteral("jkdw"), QStringLiteral("1")},
            {QStringLiteral("sjxh"), QStringLiteral("00000042")},
            {QStringLiteral("skr"), QStringLiteral("李丽")},
            {QStringLiteral("cost"), 1234.5},
            {QStringLiteral("pxxh"), 1},
            {QStringLiteral("lbmc"), QStringLiteral("销售单")},
            {QStringLiteral("fkzt"), QStringLiteral("已付款")},
            {QStringLiteral("cmc"), QStringLiteral("禾启花园小区")},
            {QStringLiteral("nf"), QStringLiteral("2024")},
            {QStringLiteral("yf"), QStringLiteral("05")},
            {QStringLiteral("bzsm1"), QStringLiteral("2024年05月电费")},
            {QStringLiteral("bhmc"), QStringLiteral("张国华")},
            {QStringLiteral("bhh"), QStringLiteral("0102030405")},
            {QStringLiteral("sccjd"), 1250.0},
            {QStringLiteral("bccjd"), 3624.0},
            {QStringLiteral("bl"), 1.0},
            {QStringLiteral("cjdl"), 2374.0},
            {QStringLiteral("bdl"), 0.0},
            {QStringLiteral("hbdl"), 0.0},
            {QStringLiteral("dj"), 0.52},
            {QStringLiteral("hjdl"), 0.0},
            {QStringLiteral("tpr"), QStringLiteral("王明")},
            {QStringLiteral("scye"), 20.5},
            {QStringLiteral("bcye"), 36.0},
            {QStringLiteral("bcss"), 1250.0},
            {QStringLiteral("cbdh"), QStringLiteral("03")},
            {QStringLiteral("cpxsh"), QStringLiteral("0125")},
            {QStringLiteral("dysj"), QStringLiteral("2024-05-20 14:32:07")},
            {QStringLiteral("addr"), QStringLiteral("禾启镇人民路88号")},
            {QStringLiteral("khyh"), QStringLiteral("")},
            {QStringLiteral("yhzh"), QStringLiteral("")},
            {QStringLiteral("qt"), QStringLiteral("")},
            {QStringLiteral("dw"), QStringLiteral("kWh")},
            {QStringLiteral("dw1"), QStringLiteral("kWh")},
            {QStringLiteral("cjdl1"), 2374.0},
            {QStringLiteral("dj1"), 0.52},
            {QStringLiteral("je1"), 1234.48},
            {QStringLiteral("dw2"), QStringLiteral("kWh")},
            {QStringLiteral("cjdl2"), 0.0},
            {QStringLiteral("dj2"), 0.0},
            {QStringLiteral("je2"), 0.0},
            {QStringLiteral("dw3"), QStringLiteral("kWh")},
            {QStringLiteral("cjdl3"), 0.0},
            {QStringLiteral("dj3"), 0.0},
            {QStringLiteral("je3"), 0.0},
        };
        // QVariantMap::insert overwrites an existing key and adds a missing one, so each test
        // changes only the columns it names and keeps every other default.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }

    // Builds one parameterised insert from the map's keys, so the column list and the :name
    // placeholders come out in the same (sorted) order. For example, {cost, sjxh} gives "insert
    // into P_ORDERD(cost,sjxh) values(:cost,:sjxh)". The table defaults to P_ORDERD;
    // noStoredReceipt passes P_ORDERDBAK.
    static void insert(db::Database &db, const QVariantMap &values,
                       const QString &table = QStringLiteral("P_ORDERD"))
    {
        const QStringList cols = values.keys();
        QStringList params;
        for (const QString &c : cols)
            params << u':' + c;
        db::Statement st(db, QStringLiteral("insert into %1(%2) values(%3)")
                                 .arg(table, cols.join(u','), params.join(u',')));
        // Each value is bound under its own column name, so a QVariant() override is handed to the
        // statement as is; the missing-values rows rely on this.
        for (const QString &c : cols)
            st.bind(c, values.value(c));
        st.exec();
    }

    // Counts the rows in tb_fhzb, the staging table that printReceipt fills before it previews.
    static int stagedCount(db::Database &db)
    {
        return db.scalar(QStringLiteral("select count(*) from tb_fhzb")).toInt();
    }

    // Some rows left behind by an earlier print.
    static void stageLeftovers(db::Database &db)
    {
        // Adds three rows with bhmc 旧行 and sjxh 00000090, 00000091 and 00000092. Callers then
        // expect exactly one row after a print, or none after a refusal, which shows that the
        // command empties the table first.
        for (int i = 0; i < 3; ++i)
            db.exec(QStringLiteral("insert into tb_fhzb(bhmc, sjxh) values('旧行', '0000009%1')")
                        .arg(i));
    }

    static void copyShippedTemplates(const QString &programDir)
    {
        // QFINDTESTDATA resolves the templates relative to the test sources, two folders up in
        // report/. A failing QVERIFY here records the failure and returns from this helper only,
        // so the calling test carries on.
        QDir(programDir).mkpath(QStringLiteral("report"));
        for (const QString &file : {QStringLiteral("stpt.rmf"), QStringLiteral("st.rmf")})
            QVERIFY(QFile::copy(QFINDTESTDATA(QStringLiteral("../../report/") + file),
                                QDir(programDir).filePath(QStringLiteral("report/") + file)));
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        // The parent folder is created first, so report/stpt.rmf can be written even when no
        // template was copied there.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // Truncate makes a rewrite replace the old content entirely instead of leaving its tail
        // behind.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        // -layout keeps words that were printed side by side on one text line, and "-" sends the
        // text to standard output. The call waits up to 60 s; if the tool is missing, the result
        // is empty and every contains() check fails.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The text in the order it was drawn: the lines of one wrapped box stay together.
    static QString pdfRawText(const QString &pdf)
    {
        QProcess p;
        // -raw keeps content-stream order, so the lines of one wrapped box stay next to each other
        // instead of being merged into the page's layout columns.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The smallest height (points) of the PDF's words that are pieces of text: how small the
    // text was set.
    static double smallestWordHeight(const QString &pdf, const QString &text)
    {
        QProcess p;
        // -bbox lists every word with its box. The pattern captures yMin, yMax and the word, and
        // the word's height is yMax − yMin.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">"
            "([^<]+)</word>"));
        // With no matching word the result stays 1e9, which the caller's upper bound of 100
        // rejects, so a vanished text cannot pass as a large one.
        double smallest = 1e9;
        for (auto it = word.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            // Only words of two or more characters that occur inside the searched text count, so a
            // single digit or character shared with some other field cannot lower the minimum.
            if (m.captured(3).size() >= 2 && text.contains(m.captured(3)))
                smallest = std::min(smallest, m.captured(2).toDouble() - m.captured(1).toDouble());
        }
        return smallest;
    }

    static int pdfPages(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(60000);
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(p.readAllStandardOutput()));
        // Returns -1 when pdfinfo printed no "Pages:" line, so a comparison with an expected page
        // count fails rather than matching by accident.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // One test's program folder, database, settings and prompts.
    struct Office {
        // Members are constructed in declaration order: dir first, then dm on dir.path(), then the
        // settings file heqi.ini inside that folder. Moving dir below dm or settings would hand
        // them a path from an unconstructed object.
        TestProgramDir dir{currentEngine()};
        TDemoDM dm{dir.path()};
        TGlobal settings{QDir(dir.path()).filePath(QStringLiteral("heqi.ini"))};
        FakeUi ui;
        Office()
        {
            // configure runs before open, and the tests read the preview back from ui.previewPdf
            // after printing.
            dir.configure(dm);
            dm.open();
            ui.previewPdf = QDir(dir.path()).filePath(QStringLiteral("preview.pdf"));
        }
        db::Database &db() { return dm.db(); }
    };

private slots:
    // Global data rows make Qt Test run every test function once for each row that engineRows
    // adds.
    void initTestCase_data() { engineRows(); }
    void initTestCase() { installReportFonts(); }
    void init() { HQ_ENGINE_INIT(); }

    // The one column list and the staging table agree, name for name and in order.
    void columnsMatchTheStagingTable()
    {
        Office o;
        db::Statement st(o.db(), QStringLiteral("select * from tb_fhzb"));
        QStringList names;
        for (int i = 0; i < st.columnCount(); ++i)
            names << st.columnName(i);
        // On the server engine the table ends with an extra hq_row column. It is checked and
        // removed with takeLast, so only the shared columns are compared.
        if (o.db().engine() == db::Engine::Server) // and the order of insertion
            QCOMPARE(names.takeLast(), QStringLiteral("hq_row"));
        // The size is checked before the full list so that a change in the number of columns shows
        // up as its own failure.
        QCOMPARE(stagingColumns().size(), 46);
        QCOMPARE(names, stagingColumns());
    }

    // Each row gives the columns to override in the stored receipt, the unit passed to
    // printReceipt, and the exact staged text expected per column. Staged columns that a row does
    // not name are not checked.
    void stagedRow_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QVariantMap>("expected");

        const QString kwh = QStringLiteral("kWh");
        // 1234.5 is staged with two decimals, and the amount in capitals is written out to 伍角.
        QTest::newRow("amount with two decimals and in capitals")
            << QVariantMap{{QStringLiteral("cost"), 1234.5}} << kwh
            << QVariantMap{{QStringLiteral("cost"), QStringLiteral("1234.50")},
                           {QStringLiteral("jedx"), QStringLiteral("壹仟贰佰叁拾肆元伍角")}};
        // 12.345 rounds to 12.35, and the capitals spell 叁角伍分 from those printed figures, not from
        // the stored third decimal.
        QTest::newRow("hand-typed third decimal: capitals of the printed figures")
            << QVariantMap{{QStringLiteral("cost"), 12.345}} << kwh
            << QVariantMap{{QStringLiteral("cost"), QStringLiteral("12.35")},
                           {QStringLiteral("jedx"), QStringLiteral("壹拾贰元叁角伍分")}};
        // A third decimal of 4 rounds down, 7.0049 to 7.00, so the capitals are the whole amount
        // 柒元整.
        QTest::newRow("fourth decimal rounds down")
            << QVariantMap{{QStringLiteral("cost"), 7.0049}} << kwh
            << QVariantMap{{QStringLiteral("cost"), QStringLiteral("7.00")},
                           {QStringLiteral("jedx"), QStringLiteral("柒元整")}};
        QTest::newRow("whole amount")
            << QVariantMap{{QStringLiteral("cost"), 6000.0}} << kwh
            << QVariantMap{{QStringLiteral("cost"), QStringLiteral("6000.00")},
                           {QStringLiteral("jedx"), QStringLiteral("陆仟元整")}};
        // Zero, negative zero and null tier values all become empty text, while dw2 and dw3 still
        // carry the unit.
        QTest::newRow("tiers that do not apply print nothing")
            << QVariantMap{{QStringLiteral("cjdl2"), 0.0}, {QStringLiteral("dj2"), 0.0},
                           {QStringLiteral("je2"), 0.0},   {QStringLiteral("cjdl3"), QVariant()},
                           {QStringLiteral("dj3"), 0.0},   {QStringLiteral("je3"), -0.0}}
            << kwh
            << QVariantMap{
                   {QStringLiteral("cjdl2"), QString()}, {QStringLiteral("dj2"), QString()},
                   {QStringLiteral("je2"), QString()},   {QStringLiteral("cjdl3"), QString()},
                   {QStringLiteral("dj3"), QString()},   {QStringLiteral("je3"), QString()},
                   {QStringLiteral("dw2"), kwh},         {QStringLiteral("dw3"), kwh}};
        // Tier values use the number's own shortest text: 318.0 becomes "318" and 6.9 stays "6.9",
        // unlike the two-decimal columns.
        QTest::newRow("tier values as their own text")
            << QVariantMap{{QStringLiteral("cjdl1"), 318.0}, {QStringLiteral("dj1"), 0.52},
                           {QStringLiteral("je1"), 165.36},  {QStringLiteral("cjdl2"), 138.0},
                           {QStringLiteral("dj2"), 0.05},    {QStringLiteral("je2"), 6.9}}
            << kwh << QVariantMap{{QStringLiteral("cjdl1"), QStringLiteral("318")},
                                  {QStringLiteral("dj1"), QStringLiteral("0.52")},
                                  {QStringLiteral("je1"), QStringLiteral("165.36")},
                                  {QStringLiteral("cjdl2"), QStringLiteral("138")},
                                  {QStringLiteral("dj2"), QStringLiteral("0.05")},
                                  {QStringLiteral("je2"), QStringLiteral("6.9")}};
        // hjdl is not taken from the receipt: the stored 999 is replaced by cjdl, so both columns
        // read 318.5.
        QTest::newRow("total quantity is the read quantity")
            << QVariantMap{{QStringLiteral("cjdl"), 318.5}, {QStringLiteral("hjdl"), 999.0}} << kwh
            << QVariantMap{{QStringLiteral("cjdl"), QStringLiteral("318.5")},
                           {QStringLiteral("hjdl"), QStringLiteral("318.5")}};
        // dw keeps the receipt's 度, while dw1, dw2 and dw3 take the unit argument 千瓦时.
        QTest::newRow("tier units follow the entry page, dw the receipt")
            << QVariantMap{{QStringLiteral("dw"), QStringLiteral("度")},
                           {QStringLiteral("dw1"), QStringLiteral("度")},
                           {QStringLiteral("dw2"), QStringLiteral("度")},
                           {QStringLiteral("dw3"), QStringLiteral("度")}}
            << QStringLiteral("千瓦时")
            << QVariantMap{{QStringLiteral("dw"), QStringLiteral("度")},
                           {QStringLiteral("dw1"), QStringLiteral("千瓦时")},
                           {QStringLiteral("dw2"), QStringLiteral("千瓦时")},
                           {QStringLiteral("dw3"), QStringLiteral("千瓦时")}};
        // Two decimals here: 1568.456 becomes 1568.46, -3.5 becomes -3.50, and 0.001 becomes 0.00.
        QTest::newRow("readings and balances with two decimals")
            << QVariantMap{{QStringLiteral("sccjd"), 1250.0},
                           {QStringLiteral("bccjd"), 1568.456},
                           {QStringLiteral("scye"), -3.5},
                           {QStringLiteral("bcss"), 0.0},
                           {QStringLiteral("bcye"), 0.001}}
            << kwh
            << QVariantMap{{QStringLiteral("sccjd"), QStringLiteral("1250.00")},
                           {QStringLiteral("bccjd"), QStringLiteral("1568.46")},
                           {QStringLiteral("scye"), QStringLiteral("-3.50")},
                           {QStringLiteral("bcss"), QStringLiteral("0.00")},
                           {QStringLiteral("bcye"), QStringLiteral("0.00")}};
        // Two decimals round half away from zero on the amount as people read it.
        QTest::newRow("two decimals round half up")
            << QVariantMap{{QStringLiteral("scye"), 2.675},
                           {QStringLiteral("bcye"), -0.125},
                           {QStringLiteral("bcss"), 1.005}}
            << kwh
            << QVariantMap{{QStringLiteral("scye"), QStringLiteral("2.68")},
                           {QStringLiteral("bcye"), QStringLiteral("-0.13")},
                           {QStringLiteral("bcss"), QStringLiteral("1.01")}};
        // General format drops a zero fraction: bl 1.0 becomes "1", pxxh 12 stays "12", and hbdl
        // 2.5 stays "2.5".
        QTest::newRow("other numbers in the general format")
            << QVariantMap{{QStringLiteral("bl"), 1.0},
                           {QStringLiteral("pxxh"), 12},
                           {QStringLiteral("bdl"), 0.0},
                           {QStringLiteral("hbdl"), 2.5},
                           {QStringLiteral("dj"), 0.52}}
            << kwh
            << QVariantMap{{QStringLiteral("bl"), QStringLiteral("1")},
                           {QStringLiteral("pxxh"), QStringLiteral("12")},
                           {QStringLiteral("bdl"), QStringLiteral("0")},
                           {QStringLiteral("hbdl"), QStringLiteral("2.5")},
                           {QStringLiteral("dj"), QStringLiteral("0.52")}};
        // rq loses its midnight time, and dysj drops the hour's leading zero: 09:05:07 becomes
        // 9:05:07.
        QTest::newRow("date without time, date-time with time")
            << QVariantMap{{QStringLiteral("rq"), QStringLiteral("2024-05-20 00:00:00")},
                           {QStringLiteral("dysj"), QStringLiteral("2024-05-20 09:05:07")}}
            << kwh
            << QVariantMap{{QStringLiteral("rq"), QStringLiteral("2024-05-20")},
                           {QStringLiteral("dysj"), QStringLiteral("2024-05-20 9:05:07")}};
        // Text columns are staged untouched: leading zeros and the surrounding spaces of addr
        // survive, and lbmc, fkzt and bzsm1 keep their defaults.
        QTest::newRow("texts as stored")
            << QVariantMap{{QStringLiteral("sjxh"), QStringLiteral("00000042")},
                           {QStringLiteral("nf"), QStringLiteral("2024")},
                           {QStringLiteral("yf"), QStringLiteral("05")},
                           {QStringLiteral("cpxsh"), QStringLiteral("0012")},
                           {QStringLiteral("addr"), QStringLiteral("  人民路 8 号 ")}}
            << kwh
            << QVariantMap{{QStringLiteral("sjxh"), QStringLiteral("00000042")},
                           {QStringLiteral("nf"), QStringLiteral("2024")},
                           {QStringLiteral("yf"), QStringLiteral("05")},
                           {QStringLiteral("cpxsh"), QStringLiteral("0012")},
                           {QStringLiteral("addr"), QStringLiteral("  人民路 8 号 ")},
                           {QStringLiteral("lbmc"), QStringLiteral("销售单")},
                           {QStringLiteral("fkzt"), QStringLiteral("已付款")},
                           {QStringLiteral("bzsm1"), QStringLiteral("2024年05月电费")}};
        // Null text and general-format columns stage as empty text, but a null scye, a two-decimal
        // column, stages as 0.00.
        QTest::newRow("missing values")
            << QVariantMap{{QStringLiteral("addr"), QVariant()},
                           {QStringLiteral("scye"), QVariant()},
                           {QStringLiteral("bl"), QVariant()},
                           {QStringLiteral("dysj"), QVariant()}}
            << kwh
            << QVariantMap{{QStringLiteral("addr"), QString()},
                           {QStringLiteral("scye"), QStringLiteral("0.00")},
                           {QStringLiteral("bl"), QString()},
                           {QStringLiteral("dysj"), QString()}};
    }

    // The stored receipt becomes exactly one staging row, formatted column by column.
    void stagedRow()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, unit);
        QFETCH(QVariantMap, expected);
        Office o;
        copyShippedTemplates(o.dir.path());
        // Leftovers are staged before the print, so a count of exactly one afterwards shows that
        // they were removed, not added to.
        stageLeftovers(o.db());
        insert(o.db(), receipt(stored));

        QCOMPARE(printReceipt(o.dm, o.settings, QStringLiteral("00000042"), unit),
                 TPrintResult::Printed);
        QCOMPARE(o.ui.messages, QStringList());
        QCOMPARE(o.ui.previews, 1);
        QCOMPARE(stagedCount(o.db()), 1);
        db::Statement st(o.db(), QStringLiteral("select * from tb_fhzb"));
        QVERIFY(st.next());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // Every checked column must come back as a string value, not a number, and its text
            // must match the expected entry.
            QCOMPARE(st.value(it.key()).typeId(), QMetaType::QString);
            QCOMPARE(st.text(it.key()), it.value().toString());
        }
    }

    // Printing again replaces the staged row; the receipt itself is only read.
    void printingTwiceLeavesOneRow()
    {
        Office o;
        copyShippedTemplates(o.dir.path());
        insert(o.db(), receipt());
        // With a single receipt, max() of each column is that row's value, so concatenating bhmc,
        // cost and bhh with || gives a fingerprint that must not change across the two prints.
        const QString before = o.db()
                                   .scalar(QStringLiteral("select max(bhmc)||max(cost)||max(bhh) "
                                                          "from P_ORDERD"))
                                   .toString();
        for (int i = 0; i < 2; ++i)
            QCOMPARE(
                printReceipt(o.dm, o.settings, QStringLiteral("00000042"), QStringLiteral("kWh")),
                TPrintResult::Printed);
        QCOMPARE(stagedCount(o.db()), 1);
        QCOMPARE(o.ui.previews, 2);
        QCOMPARE(o.db()
                     .scalar(QStringLiteral("select max(bhmc)||max(cost)||max(bhh) from P_ORDERD"))
                     .toString(),
                 before);
    }

    // Receipts of two categories under one number: the one stored first is printed.
    void sharedSerialPrintsTheFirstStored()
    {
        Office o;
        copyShippedTemplates(o.dir.path());
        // The later one's category sorts first: the number's index alone would pick it.
        insert(o.db(), receipt({{QStringLiteral("bhmc"), QStringLiteral("先存的")}}));
        // Same sjxh 00000042 but a different lbmc, stored second.
        insert(o.db(), receipt({{QStringLiteral("lbmc"), QStringLiteral("普通收据")},
                                {QStringLiteral("bhmc"), QStringLiteral("后存的")}}));
        QCOMPARE(printReceipt(o.dm, o.settings, QStringLiteral("00000042"), QStringLiteral("kWh")),
                 TPrintResult::Printed);
        QCOMPARE(stagedCount(o.db()), 1);
        // The staged bhmc shows which of the two receipts was chosen.
        QCOMPARE(o.db().scalar(QStringLiteral("select bhmc from tb_fhzb")).toString(),
                 QStringLiteral("先存的"));
    }

    void noStoredReceipt_data()
    {
        QTest::addColumn<QString>("serial");
        // An empty serial and a serial that exists only in P_ORDERDBAK both have to be refused.
        QTest::newRow("nothing saved or clicked yet") << QString();
        QTest::newRow("receipt archived since") << QStringLiteral("00000077");
    }

    // Without a stored receipt the operator is told so and the staging table is left empty.
    void noStoredReceipt()
    {
        QFETCH(QString, serial);
        Office o;
        copyShippedTemplates(o.dir.path());
        // The live table holds only 00000042 and the archive holds 00000077, so neither data row
        // names a serial found in P_ORDERD.
        insert(o.db(), receipt());
        insert(o.db(), receipt({{QStringLiteral("sjxh"), QStringLiteral("00000077")}}),
               QStringLiteral("P_ORDERDBAK"));
        // Leftovers show that even a refusal leaves tb_fhzb empty.
        stageLeftovers(o.db());
        QCOMPARE(printReceipt(o.dm, o.settings, serial, QStringLiteral("kWh")),
                 TPrintResult::NoReceipt);
        QCOMPARE(o.ui.messages,
                 QStringList{QStringLiteral("请先保存数据后(或点击下面网格的一条记录)，再打印！")});
        QCOMPARE(stagedCount(o.db()), 0);
        QCOMPARE(o.ui.previews, 0);
    }

    // A missing template is reported; the staged row stays for the designer.
    void missingTemplate()
    {
        Office o;
        insert(o.db(), receipt());
        // "N" selects the overlay template st.rmf, which is not written here.
        o.settings.strptdy = QStringLiteral("N");
        // Only the table template is there; the overlay one is asked for.
        writeFile(QDir(o.dir.path()).filePath(QStringLiteral("report/stpt.rmf")), "{}");
        QCOMPARE(printReceipt(o.dm, o.settings, QStringLiteral("00000042"), QStringLiteral("kWh")),
                 TPrintResult::NoTemplate);
        QCOMPARE(o.ui.messages, QStringList{QStringLiteral("报表模板没有找到！")});
        // The row is staged before the template is looked up, so it remains after the refusal.
        QCOMPARE(stagedCount(o.db()), 1);
        QCOMPARE(o.ui.previews, 0);
    }

    // A broken template ends the command with an error naming the file; nothing is lost.
    void brokenTemplate()
    {
        Office o;
        insert(o.db(), receipt());
        const QString path = QDir(o.dir.path()).filePath(QStringLiteral("report/stpt.rmf"));
        writeFile(path, "TRMReport binary stuff");
        // printReceipt must throw TReportTemplateError whose message contains the full file path;
        // reaching QFAIL means it returned instead.
        try {
            printReceipt(o.dm, o.settings, QStringLiteral("00000042"), QStringLiteral("kWh"));
            QFAIL("a broken template printed");
        } catch (const TReportTemplateError &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        // The error stops the command before any preview, yet the staged row and the stored
        // receipt both remain.
        QCOMPARE(o.ui.previews, 0);
        QCOMPARE(stagedCount(o.db()), 1);
        QCOMPARE(o.db().scalar(QStringLiteral("select count(*) from P_ORDERD")).toInt(), 1);
    }

    void templateOfPrintMode_data()
    {
        QTest::addColumn<QString>("strptdy");
        QTest::addColumn<QString>("layout");
        // Only the exact upper-case "N" maps to the overlay; every other value, including an empty
        // one, maps to the table.
        QTest::newRow("N: overlay") << QStringLiteral("N") << QStringLiteral("套打模板");
        QTest::newRow("Y: table") << QStringLiteral("Y") << QStringLiteral("表格模板");
        QTest::newRow("hand-edited X: table") << QStringLiteral("X") << QStringLiteral("表格模板");
        QTest::newRow("lower-case n: table") << QStringLiteral("n") << QStringLiteral("表格模板");
        QTest::newRow("empty: table") << QString() << QStringLiteral("表格模板");
    }

    // Only exactly "N" selects the overlay; the file is read from the program's report folder.
    void templateOfPrintMode()
    {
        QFETCH(QString, strptdy);
        QFETCH(QString, layout);
        Office o;
        insert(o.db(), receipt());
        // A minimal template with a static text carrying a %1 marker and a field bound to [bhmc].
        // The marker shows in the PDF which file was loaded, and 张国华 shows the receipt was merged
        // into it.
        const QByteArray marked =
            R"({"format": "heqi-receipt-template", "page": {"width": 100, "height": 50},
                "band": {"height": 50}, "items": [
                {"type": "text", "x": 5, "y": 5, "w": 60, "h": 10, "text": "%1"},
                {"type": "field", "x": 5, "y": 20, "w": 60, "h": 10, "text": "[bhmc]"}]})";
        // stpt.rmf is marked 表格模板 and st.rmf is marked 套打模板, matching the layout column of the
        // data rows.
        writeFile(QDir(o.dir.path()).filePath(QStringLiteral("report/stpt.rmf")),
                  QString::fromUtf8(marked).arg(QStringLiteral("表格模板")).toUtf8());
        writeFile(QDir(o.dir.path()).filePath(QStringLiteral("report/st.rmf")),
                  QString::fromUtf8(marked).arg(QStringLiteral("套打模板")).toUtf8());
        o.settings.strptdy = strptdy;
        QCOMPARE(printReceipt(o.dm, o.settings, QStringLiteral("00000042"), QStringLiteral("kWh")),
                 TPrintResult::Printed);
        const QString text = pdfText(o.ui.previewPdf);
        QVERIFY2(text.contains(layout), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("张国华")), qPrintable(text));
    }

    void shippedReceiptOnPaper_data()
    {
        QTest::addColumn<QString>("strptdy");
        QTest::addColumn<QStringList>("printed");
        // Both modes must print these figures from the default receipt: 2374 in general format,
        // 1234.48 for je1, 1234.50 for cost with its capitals, and the balances 20.50 and 36.00.
        const QStringList values = {QStringLiteral("00000042"),
                                    QStringLiteral("张国华"),
                                    QStringLiteral("0102030405"),
                                    QStringLiteral("禾启花园小区"),
                                    QStringLiteral("2024-05-20"),
                                    QStringLiteral("2024年05月电费"),
                                    QStringLiteral("1250.00"),
                                    QStringLiteral("3624.00"),
                                    QStringLiteral("2374"),
                                    QStringLiteral("0.52"),
                                    QStringLiteral("1234.48"),
                                    QStringLiteral("1234.50"),
                                    QStringLiteral("壹仟贰佰叁拾肆元伍角"),
                                    QStringLiteral("20.50"),
                                    QStringLiteral("36.00"),
                                    QStringLiteral("李丽"),
                                    QStringLiteral("王明")};
        // The table template also draws its own title and captions, so those texts are added to
        // the list for this row only.
        QTest::newRow("table print")
            << QStringLiteral("Y")
            << values + QStringList{QStringLiteral("电费收款收据"),
                                    QStringLiteral("合计金额（大写）"), QStringLiteral("基础用电"),
                                    QStringLiteral("收款人")};
        QTest::newRow("overlay print") << QStringLiteral("N") << values;
    }

    // The shipped templates put the receipt's Chinese texts and figures on the page.
    void shippedReceiptOnPaper()
    {
        QFETCH(QString, strptdy);
        QFETCH(QStringList, printed);
        Office o;
        copyShippedTemplates(o.dir.path());
        insert(o.db(), receipt());
        o.settings.strptdy = strptdy;
        QCOMPARE(printReceipt(o.dm, o.settings, QStringLiteral("00000042"), QStringLiteral("kWh")),
                 TPrintResult::Printed);
        const QString text = pdfText(o.ui.previewPdf);
        // Each expected text is checked separately, and a failure prints both the missing text and
        // the whole extracted page.
        for (const QString &t : printed)
            QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + text));
        // The overlay prints onto a form: no title or captions of its own.
        if (strptdy == QLatin1String("N"))
            QVERIFY(!text.contains(QStringLiteral("收款人")));
        // One receipt must fit on a single page in both modes.
        QCOMPARE(pdfPages(o.ui.previewPdf), 1);
    }

    void longTextsPrintWhole_data()
    {
        QTest::addColumn<QString>("strptdy");
        QTest::newRow("table print") << QStringLiteral("Y");
        QTest::newRow("overlay print") << QStringLiteral("N");
    }

    // A text longer than its box wraps (and shrinks only as far as it must): every character
    // reaches the paper.
    void longTextsPrintWhole()
    {
        QFETCH(QString, strptdy);
        const QString address = QStringLiteral("禾启市高新技术产业开发区幸福大道东段"
                                               "一百二十八号幸福家园东苑区3栋2单元401室");
        // The length check guards the long address that the wrapping check below is built around.
        QCOMPARE(address.size(), 40);
        const QString name = QStringLiteral("禾启市第一人民医院后勤服务中心职工宿舍");
        Office o;
        copyShippedTemplates(o.dir.path());
        // cost 12.345 also checks the rounded amount and its capitals on a page whose boxes wrap.
        insert(o.db(), receipt({{QStringLiteral("addr"), address},
                                {QStringLiteral("bhmc"), name},
                                {QStringLiteral("cost"), 12.345}}));
        o.settings.strptdy = strptdy;
        QCOMPARE(printReceipt(o.dm, o.settings, QStringLiteral("00000042"), QStringLiteral("kWh")),
                 TPrintResult::Printed);
        QString text = pdfRawText(o.ui.previewPdf);
        // All whitespace is removed, so the line breaks inside a wrapped box do not split the
        // searched texts.
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &t :
             {address, name, QStringLiteral("12.35"), QStringLiteral("壹拾贰元叁角伍分")})
            QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + text));
        // Wrapped, the address stays readable (a single shrunk line would be about 2.5 pt).
        const double height = smallestWordHeight(o.ui.previewPdf, address);
        // The lower bound rejects text shrunk to one line, and the upper bound rejects the 1e9
        // that means no word of the address was found.
        QVERIFY2(height >= 4.5 && height < 100, qPrintable(QString::number(height)));
    }

    void secondRowGivesSecondReceipt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        // The table template fits three receipts on one sheet, so two rows give one page; the
        // overlay gives one form, and so one page, per row.
        QTest::newRow("table print, three to a sheet") << QStringLiteral("stpt.rmf") << 1;
        QTest::newRow("overlay print, one form each") << QStringLiteral("st.rmf") << 2;
    }

    // Two staged rows (as a batch stages them) print as two receipts, in staging order.
    void secondRowGivesSecondReceipt()
    {
        QFETCH(QString, file);
        QFETCH(int, pages);
        Office o;
        copyShippedTemplates(o.dir.path());
        insert(o.db(), receipt({{QStringLiteral("bhmc"), QStringLiteral("第一户")}}));
        insert(o.db(), receipt({{QStringLiteral("bhmc"), QStringLiteral("第二户")},
                                {QStringLiteral("sjxh"), QStringLiteral("00000043")},
                                {QStringLiteral("cost"), 88.0}}));
        {
            // Stages both receipts in iid order inside one transaction, as a batch does:
            // clearStaging first, then one writer.add per source row with the kWh unit, then
            // commit, which the preview relies on to see the rows.
            db::Transaction t(o.db());
            clearStaging(o.db());
            TStagingWriter writer(o.db());
            db::Statement rows(o.db(), QStringLiteral("select * from P_ORDERD order by iid"));
            while (rows.next())
                writer.add(sourceRow(rows), QStringLiteral("kWh"));
            t.commit();
        }
        // The template path is passed directly, so strptdy is not consulted here.
        previewStagedRows(o.dm, QDir(o.dir.path()).filePath(QStringLiteral("report/") + file));
        QCOMPARE(o.ui.previews, 1);
        QCOMPARE(pdfPages(o.ui.previewPdf), pages);
        const QString text = pdfText(o.ui.previewPdf);
        QVERIFY2(text.indexOf(QStringLiteral("第一户")) >= 0, qPrintable(text));
        // The second household must appear after the first, which shows that staging order is kept
        // in the PDF.
        QVERIFY2(text.indexOf(QStringLiteral("第二户")) > text.indexOf(QStringLiteral("第一户")),
                 qPrintable(text));
        // Only the second receipt has cost 88.0, so 捌拾捌元整 and 88.00 show that its own figures were
        // printed and not a copy of the first.
        QVERIFY(text.contains(QStringLiteral("捌拾捌元整")));
        QVERIFY(text.contains(QStringLiteral("88.00")));
        // After the preview, o.dm.qkdst must report both staged rows.
        QCOMPARE(o.dm.qkdst->rowCount(), 2);
    }
};

// QTEST_MAIN supplies main(); the .moc include is required because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPrintCommand)
#include "tst_print_command.moc"
