/*
 * The tests load template files through TReportTemplate::load with the staging columns as the
 * known placeholder names, and expect each refusal as a TReportTemplateError whose message names
 * both the file and the problem. The minimal helper builds a valid template, and each data row
 * breaks one value of it, so that every message can be matched. The save tests write with
 * TReportTemplate::save and read the file back, one of them on Linux under a per-process file-size
 * limit that makes the write fail as it would on a full disk. The last tests load the two receipt
 * files from the report folder and check their placeholders and their geometry.
 */
#include "print/print_staging.h"
#include "print/report_template.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

// Template files: what a broken file tells the operator, that an editor can save what it
// loaded, and that the two shipped receipts carry what a receipt must show.
class TestReportTemplate : public QObject {
    Q_OBJECT

private:
    // A valid template: A4 (210 × 297 mm) with 10 mm margins and three 90 mm bands, since 10 + 3 ×
    // 90 + 10 = 290 ≤ 297. The items and band are spliced in as raw bytes, so rows can pass
    // fragments that are not valid.
    static QByteArray minimal(const QByteArray &items = "[]",
                              const QByteArray &band = R"({"height": 90, "perPage": 3})")
    {
        // The rows below change this text with QByteArray::replace on exact substrings such as
        // "\"width\": 210"; if the spacing here changes, a replace silently matches nothing and
        // its row loads without error.
        return R"({"format": "heqi-receipt-template", "version": 1,
                   "page": {"width": 210, "height": 297,
                            "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
                   "band": )" +
               band + R"(, "items": )" + items + "}";
    }

private slots:
    void brokenFile_data()
    {
        // A null QByteArray writes no file at all, while QByteArray("") is not null and writes an
        // empty file, so the missing-file and empty-file rows differ.
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("problem");

        QTest::newRow("missing file") << QByteArray() << QStringLiteral("无法读取");
        QTest::newRow("empty file") << QByteArray("") << QStringLiteral("文件是空的");
        QTest::newRow("blank file") << QByteArray(" \r\n") << QStringLiteral("文件是空的");
        QTest::newRow("not JSON (a foreign report file)")
            << QByteArray("TRMReport\x01\x02binary") << QStringLiteral("不是有效的模板文件");
        // The first 80 bytes end in the middle of the JSON, so parsing fails.
        QTest::newRow("cut off in the middle")
            << minimal().left(80) << QStringLiteral("不是有效的模板文件");
        QTest::newRow("JSON of something else")
            << QByteArray(R"({"items": []})") << QStringLiteral("不是本程序的收据模板");
        QTest::newRow("newer version")
            << QByteArray(minimal()).replace("\"version\": 1", "\"version\": 2")
            << QStringLiteral("模板版本 2 比本程序新");
        QTest::newRow("no page")
            << QByteArray(R"({"format": "heqi-receipt-template", "band": {"height": 9},
                              "items": []})")
            << QStringLiteral("模板缺少“page”设置");
        QTest::newRow("page width zero")
            << QByteArray(minimal()).replace("\"width\": 210", "\"width\": 0")
            << QStringLiteral("页面设置的“width”应当大于 0");
        QTest::newRow("page width as text")
            << QByteArray(minimal()).replace("\"width\": 210", "\"width\": \"210\"")
            << QStringLiteral("页面设置的“width”应当是数值");
        QTest::newRow("negative margin")
            << QByteArray(minimal()).replace("\"left\": 10", "\"left\": -1")
            << QStringLiteral("页边距不能为负数");
        // The usable height is 297 − 10 − 10 = 277 mm, and 3 × 100 = 300 mm exceeds it, so the
        // message quotes 3, 100 and 277.
        QTest::newRow("bands overflow the page")
            << minimal("[]", R"({"height": 100, "perPage": 3})")
            << QStringLiteral("每页 3 张、每张高 100 毫米的收据超出了页面可用高度 277 毫米");
        QTest::newRow("bands per page not whole")
            << minimal("[]", R"({"height": 50, "perPage": 1.5})")
            << QStringLiteral("每页收据数“1.5”应当是正整数");
        QTest::newRow("items missing")
            << QByteArray(minimal()).replace("\"items\": []", "\"things\": []")
            << QStringLiteral("模板缺少项目列表“items”");
        // Items are counted from 1: the first, known item passes and the barcode is reported as
        // item 2.
        QTest::newRow("unknown item type")
            << minimal(R"([{"type": "text", "x": 0, "y": 0, "w": 5, "h": 5},
                           {"type": "barcode", "x": 0, "y": 0, "w": 5, "h": 5}])")
            << QStringLiteral("第 2 个项目的类型“barcode”未知");
        // Both w and h are missing, and w is the one reported.
        QTest::newRow("text without size")
            << minimal(R"([{"type": "field", "x": 0, "y": 0, "text": "[bhmc]"}])")
            << QStringLiteral("第 1 个项目的“w”应当是数值");
        // [bhmc] is a staging column and passes; only [huming] is named.
        QTest::newRow("unknown placeholder")
            << minimal(R"([{"type": "field", "x": 0, "y": 0, "w": 50, "h": 5,
                            "text": "户名：[bhmc] [huming]"}])")
            << QStringLiteral("第 1 个项目引用了不存在的字段 [huming]");
        QTest::newRow("unknown alignment")
            << minimal(R"([{"type": "text", "x": 0, "y": 0, "w": 50, "h": 5, "text": "a",
                            "align": "middle"}])")
            << QStringLiteral("第 1 个项目的对齐方式“middle”未知");
        QTest::newRow("font size zero")
            << minimal(R"([{"type": "text", "x": 0, "y": 0, "w": 50, "h": 5, "text": "a",
                            "font": {"size": 0}}])")
            << QStringLiteral("第 1 个项目的“size”应当大于 0");
        QTest::newRow("line without end")
            << minimal(R"([{"type": "line", "x": 0, "y": 0, "x2": 50}])")
            << QStringLiteral("第 1 个项目的“y2”应当是数值");

        // Sizes and positions no paper can have.
        const QString beyond = QStringLiteral("超出了纸张所能有的范围");
        // The expected text shows the values in the shortest %g form, so 1e6 appears as 1e+06 and
        // 1.7e308 as 1.7e+308, and font sizes are given in points rather than millimetres.
        QTest::newRow("band height 1e-300")
            << minimal("[]", R"({"height": 1e-300, "perPage": 1})")
            << QStringLiteral("收据区的“height”为 1e-300 毫米，") + beyond;
        QTest::newRow("page as wide as a double")
            << QByteArray(minimal()).replace("\"width\": 210", "\"width\": 1.7e308")
            << QStringLiteral("页面设置的“width”为 1.7e+308 毫米，") + beyond;
        QTest::newRow("margin of a kilometre")
            << QByteArray(minimal()).replace("\"left\": 10", "\"left\": 1e6")
            << QStringLiteral("页边距的“left”为 1e+06 毫米，") + beyond;
        QTest::newRow("item far off the paper")
            << minimal(R"([{"type": "text", "x": 0, "y": 0, "w": 5, "h": 5},
                           {"type": "text", "x": 1e300, "y": 0, "w": 5, "h": 5}])")
            << QStringLiteral("第 2 个项目的“x”为 1e+300 毫米，") + beyond;
        QTest::newRow("item thinner than ink")
            << minimal(R"([{"type": "rect", "x": 0, "y": 0, "w": 5, "h": 1e-300}])")
            << QStringLiteral("第 1 个项目的“h”为 1e-300 毫米，") + beyond;
        QTest::newRow("line ending far away")
            << minimal(R"([{"type": "line", "x": 0, "y": 0, "x2": 50, "y2": -1e20}])")
            << QStringLiteral("第 1 个项目的“y2”为 -1e+20 毫米，") + beyond;
        QTest::newRow("pen of no width")
            << minimal(R"([{"type": "line", "x": 0, "y": 0, "x2": 50, "y2": 0, "pen": 1e-300}])")
            << QStringLiteral("第 1 个项目的“pen”为 1e-300 毫米，") + beyond;
        QTest::newRow("font of 1e300 points")
            << minimal(R"([{"type": "text", "x": 0, "y": 0, "w": 50, "h": 5, "text": "a",
                            "font": {"size": 1e300}}])")
            << QStringLiteral("第 1 个项目的“size”为 1e+300 磅，") + beyond;
        // Inserts a default font before the items key, so only the template's default font is out
        // of range.
        QTest::newRow("default font of 1e-300 points")
            << QByteArray(minimal()).replace("\"items\"", "\"font\": {\"size\": 1e-300}, \"items\"")
            << QStringLiteral("默认字体的“size”为 1e-300 磅，") + beyond;
    }

    // Every broken file is refused with a message naming the file and what is wrong with it.
    void brokenFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stpt.rmf"));
        // Without content no file is written, so load meets a missing path.
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            // QFAIL is reached only if load returns instead of throwing.
            TReportTemplate::load(path, stagingColumns());
            QFAIL("a broken template was accepted");
        } catch (const TReportTemplateError &e) {
            // Both checks use contains, so the message may carry more text around the path and the
            // problem.
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
        }
    }

    // Placeholders are checked only against the columns the caller knows; [text] that is no
    // column name pattern stays literal.
    void placeholdersExpand()
    {
        const TReportRow row{{QStringLiteral("bhmc"), QStringLiteral("张三")},
                             {QStringLiteral("cost"), QStringLiteral("12.50")}};
        // [BHMC] matches its column whatever the case, [cost] gives its value, [注 1] stays as
        // written because it is no column-name pattern, and [zz], a pattern with no value in the
        // row, is replaced by nothing.
        QCOMPARE(TReportTemplate::expand(QStringLiteral("户名[BHMC]，¥[cost][注 1][zz]"), row),
                 QStringLiteral("户名张三，¥12.50[注 1]"));
        // Names come back in lower case and in order; [注 1] is not listed.
        QCOMPARE(TReportTemplate::placeholders(QStringLiteral("[Cost]/[注 1]/[je1]")),
                 (QStringList{QStringLiteral("cost"), QStringLiteral("je1")}));
    }

    // What an editor saves is what the next load gives back, property for property.
    void saveAndLoadKeepEverything()
    {
        TReportTemplate t;
        t.name = QStringLiteral("测试");
        // Fractional millimetres and non-default values throughout, so a property that is lost or
        // rounded on the round trip shows up as inequality.
        t.pageSize = QSizeF(241, 93.5);
        t.orientation = QPageLayout::Landscape;
        t.margins = QMarginsF(1.5, 2, 3, 4);
        t.bandHeight = 70.25;
        t.bandsPerPage = 3;
        t.defaultFont = {QStringLiteral("黑体"), 9.5, true};
        TReportItem text;
        text.kind = TReportItem::Kind::Field;
        text.x = 1.25;
        text.y = 2.5;
        text.w = 30;
        text.h = 6;
        text.text = QStringLiteral("金额：[cost]");
        text.font = TReportFont{QStringLiteral("宋体"), 14, false};
        text.align = Qt::AlignRight | Qt::AlignBottom;
        text.wordWrap = true;
        text.grow = 12.5;
        TReportItem line;
        line.kind = TReportItem::Kind::Line;
        // A negative item position is kept and accepted again by load.
        line.x = -5;
        line.y = 60;
        line.x2 = 230;
        line.y2 = 60;
        line.penWidth = 0.2;
        line.lineStyle = TReportItem::LineStyle::Dash;
        TReportItem rect;
        rect.kind = TReportItem::Kind::Rect;
        rect.w = 200;
        rect.h = 40;
        rect.penWidth = 0.5;
        // plain never has its kind set, so the round trip also covers an item of the default kind.
        TReportItem plain;
        plain.text = QStringLiteral("收款收据");
        plain.w = 50;
        plain.h = 8;
        plain.align = Qt::AlignHCenter | Qt::AlignTop;
        t.items = {text, line, rect, plain};

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.rmf"));
        t.save(path);
        const TReportTemplate back = TReportTemplate::load(path, stagingColumns());
        QCOMPARE(back.items.size(), t.items.size());
        // Comparing item by item first gives the index of the first item that differs before the
        // whole template is compared.
        for (int i = 0; i < t.items.size(); ++i)
            QVERIFY2(back.items.at(i) == t.items.at(i), qPrintable(QString::number(i)));
        QVERIFY(back == t);
    }

    void saveIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/st.rmf"));
        try {
            // save throws rather than creating the missing folders.
            TReportTemplate().save(path);
            QFAIL("saving into a missing folder succeeded");
        } catch (const TReportTemplateError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("无法保存")), qPrintable(e.message()));
        }
    }

    // A full disk while saving leaves the template that was there, and no temporary file.
    void saveOnFullDiskKeepsOldFile()
    {
#ifndef Q_OS_LINUX
        QSKIP("needs a per-process file size limit");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("st.rmf"));
        TReportTemplate old;
        old.name = QStringLiteral("旧");
        // The old template is saved normally first, and its bytes are kept to compare with after
        // the failed save.
        old.save(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        TReportTemplate changed = old;
        changed.name = QStringLiteral("新");
        QString message;
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        // RLIMIT_FSIZE caps any file this process writes at 64 bytes, so writing the changed
        // template fails partway.
        small.rlim_cur = 64; // the disk takes 64 more bytes
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            changed.save(path);
        } catch (const TReportTemplateError &e) {
            message = e.message();
        }
        // The limit and the handler are restored before any check, because a failing QVERIFY
        // returns from the function and would leave them in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY2(message.contains(QStringLiteral("无法保存")), qPrintable(message));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Only st.rmf is left: any temporary file the save used was removed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("st.rmf")});
#endif
    }

    void shippedTemplates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("table print") << QStringLiteral("stpt.rmf");
        QTest::newRow("overlay print") << QStringLiteral("st.rmf");
    }

    // Both receipts read only staging columns and show everything a receipt must carry.
    void shippedTemplates()
    {
        QFETCH(QString, file);
        // QFINDTESTDATA gives an empty string when the file is not found relative to the test,
        // which the next check turns into a failure.
        const QString path = QFINDTESTDATA(QStringLiteral("../../report/") + file);
        QVERIFY(!path.isEmpty());
        // load refuses any placeholder outside the staging columns, so once it returns, the
        // receipt reads only staging columns.
        const TReportTemplate t = TReportTemplate::load(path, stagingColumns());
        // Only field items are searched; each required column must appear in at least one of them.
        QSet<QString> used;
        for (const TReportItem &it : t.items)
            if (it.kind == TReportItem::Kind::Field)
                for (const QString &c : TReportTemplate::placeholders(it.text))
                    used.insert(c);
        const QStringList required = {
            QStringLiteral("sjxh"),  QStringLiteral("rq"),    QStringLiteral("bzsm1"),
            QStringLiteral("bhmc"),  QStringLiteral("bhh"),   QStringLiteral("sccjd"),
            QStringLiteral("bccjd"), QStringLiteral("cjdl1"), QStringLiteral("dj1"),
            QStringLiteral("je1"),   QStringLiteral("dw1"),   QStringLiteral("cjdl2"),
            QStringLiteral("dj2"),   QStringLiteral("je2"),   QStringLiteral("dw2"),
            QStringLiteral("cjdl3"), QStringLiteral("dj3"),   QStringLiteral("je3"),
            QStringLiteral("dw3"),   QStringLiteral("cost"),  QStringLiteral("jedx"),
            QStringLiteral("scye"),  QStringLiteral("bcss"),  QStringLiteral("bcye"),
            QStringLiteral("skr"),   QStringLiteral("tpr")};
        for (const QString &c : required)
            QVERIFY2(used.contains(c), qPrintable(c));
    }

    // Three receipts to an A4 sheet, everything at least 5 mm from every edge of the paper,
    // where most printers can print.
    void tablePrintStaysInsidePrintableArea()
    {
        const QString path = QFINDTESTDATA(QStringLiteral("../../report/stpt.rmf"));
        const TReportTemplate t = TReportTemplate::load(path, stagingColumns());
        QCOMPARE(t.bandsPerPage, 3);
        // The three bands and both margins must fit the paper height.
        QVERIFY(t.margins.top() + 3 * t.bandHeight + t.margins.bottom() <= t.pageSize.height());
        const double edge = 5;
        for (int band = 0; band < 3; ++band) {
            // The top of each band on paper: the top margin plus band × bandHeight.
            const double top = t.margins.top() + band * t.bandHeight;
            for (const TReportItem &it : t.items) {
                const bool line = it.kind == TReportItem::Kind::Line;
                // A line spans its two end points, any other item its box; both are moved by the
                // left margin and the band's top to get paper millimetres.
                const double x0 = t.margins.left() + std::min(it.x, line ? it.x2 : it.x);
                const double x1 = t.margins.left() + std::max(it.x2, it.x + it.w);
                const double y0 = top + std::min(it.y, line ? it.y2 : it.y);
                const double y1 = top + std::max(line ? it.y2 : it.y + it.h, it.y);
                const QString what = it.text + QStringLiteral(" in band %1").arg(band + 1);
                QVERIFY2(x0 >= edge && y0 >= edge, qPrintable(what));
                QVERIFY2(x1 <= t.pageSize.width() - edge && y1 <= t.pageSize.height() - edge,
                         qPrintable(what));
                // Each receipt stays within its own band.
                QVERIFY2(y1 <= top + t.bandHeight + 1e-9, qPrintable(what));
            }
        }
    }
};

// No widgets are used, so the guiless main suffices.
QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_report_template.moc"
