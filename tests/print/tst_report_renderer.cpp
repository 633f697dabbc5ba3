/*
 * The tests render TReportTemplate objects into PDF files through QPdfWriter or QPrinter and then
 * measure the files with poppler's command-line tools: pdftoppm turns a page into a grayscale PNG
 * at 254 dpi, so one pixel is a tenth of a millimetre, pdftotext gives a page's text and pdfinfo
 * its page count. Helpers convert millimetre positions to pixels and look for dark pixels (gray
 * below 128) along a row, down a column or inside a rectangle. Each PDF is written in its own
 * block, so the device is destroyed and the file finished before it is read back.
 */
#include "print/report_renderer.h"

#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The renderer measured on paper: PDFs are rasterised by poppler at 10 pixels per millimetre
// and the drawn pixels located.
class TestReportRenderer : public QObject {
    Q_OBJECT

private:
    // All PDFs and the raster PNG go here; a later test that uses the same file name overwrites
    // the earlier file.
    QTemporaryDir m_dir;

    // 254 dots per inch ÷ 25.4 mm per inch = 10 pixels per millimetre, the factor used for every
    // mm-to-pixel conversion below.
    static constexpr double kPxPerMm = 10; // pdftoppm at 254 dpi

    // A 100 × 120 mm page with 10 mm left and 5 mm top margins, so a band point (x, y) lands at (x
    // + 10, y + 5) mm on the paper for the first band.
    static TReportTemplate pageOf(double bandHeight, int perPage)
    {
        TReportTemplate t;
        t.pageSize = QSizeF(100, 120);
        t.margins = QMarginsF(10, 5, 0, 0);
        t.bandHeight = bandHeight;
        t.bandsPerPage = perPage;
        t.defaultFont = {QStringLiteral("宋体"), 12, false};
        return t;
    }

    // A half-millimetre pen makes each edge about 5 pixels wide at 254 dpi, so an edge shows as a
    // dark run whose centre is the rectangle's side.
    static TReportItem rect(double x, double y, double w, double h)
    {
        TReportItem it;
        it.kind = TReportItem::Kind::Rect;
        it.x = x;
        it.y = y;
        it.w = w;
        it.h = h;
        it.penWidth = 0.5;
        return it;
    }

    static TReportItem field(const QString &text, double x, double y, double w, double h)
    {
        TReportItem it;
        it.kind = TReportItem::Kind::Field;
        it.text = text;
        it.x = x;
        it.y = y;
        it.w = w;
        it.h = h;
        return it;
    }

    // Writes the given 1-based page to raster.png, replacing the previous raster. On a timeout or
    // a nonzero exit it returns a null image, which has no dark pixels, so the checks that follow
    // fail.
    QImage rasterise(const QString &pdf, int page = 1)
    {
        const QString base = m_dir.filePath(QStringLiteral("raster"));
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-gray"),
                 QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                 QString::number(page), pdf, base});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    }

    static QString pdfText(const QString &pdf, int page)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static int pdfPages(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(60000);
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        // -1 when pdfinfo failed or printed no "Pages:" line, which never equals an expected
        // count.
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // Coordinates outside the image count as light, so scans may run past the edge and a null
    // image reads as blank.
    static bool dark(const QImage &img, int x, int y)
    {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
               qGray(img.pixel(x, y)) < 128;
    }

    // Centre, in millimetres, of the first run of dark pixels along a row from x0.
    static double firstRunCentreX(const QImage &img, double yMm, double fromMm)
    {
        // The centre is the mean of the first and last dark pixel: a run from pixel 298 to 302
        // gives (298 + 302) / 2 / 10 = 30.0 mm. With no dark pixel, both loops stop at the image
        // width and the result lies just inside the right edge.
        const int y = qRound(yMm * kPxPerMm);
        int x = qRound(fromMm * kPxPerMm);
        while (x < img.width() && !dark(img, x, y))
            ++x;
        const int start = x;
        while (x < img.width() && dark(img, x, y))
            ++x;
        return (start + x - 1) / 2.0 / kPxPerMm;
    }

    // Same scan as firstRunCentreX, down the column at xMm, starting at fromMm.
    static double firstRunCentreY(const QImage &img, double xMm, double fromMm)
    {
        const int x = qRound(xMm * kPxPerMm);
        int y = qRound(fromMm * kPxPerMm);
        while (y < img.height() && !dark(img, x, y))
            ++y;
        const int start = y;
        while (y < img.height() && dark(img, x, y))
            ++y;
        return (start + y - 1) / 2.0 / kPxPerMm;
    }

    // Edges are rounded to whole pixels, with the right and bottom edges excluded: QRectF(10, 15,
    // 80, 10) covers pixels x 100..899 and y 150..249.
    static int darkPixels(const QImage &img, const QRectF &mm)
    {
        int n = 0;
        for (int y = qRound(mm.top() * kPxPerMm); y < qRound(mm.bottom() * kPxPerMm); ++y)
            for (int x = qRound(mm.left() * kPxPerMm); x < qRound(mm.right() * kPxPerMm); ++x)
                n += dark(img, x, y) ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        installReportFonts();
        QVERIFY(m_dir.isValid());
    }

    // The "margins" row lets the device keep a layout of its own instead of the one
    // applyPageLayout sets.
    void positionsInMillimetres_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("PDF writer at 72 dpi") << QStringLiteral("pdf72");
        QTest::newRow("PDF writer at 1200 dpi") << QStringLiteral("pdf1200");
        QTest::newRow("printer at high resolution") << QStringLiteral("printer");
        QTest::newRow("device keeping its own margins") << QStringLiteral("margins");
    }

    // A rectangle at (20, 30) mm in the band, under margins of 10 and 5 mm, lands at (30, 35)
    // mm on the paper whatever the device and its resolution.
    void positionsInMillimetres()
    {
        QFETCH(QString, device);
        TReportTemplate t = pageOf(100, 1);
        // Band box 50 × 40 mm at (20, 30), so on paper the left edge is at 30, the right at 80,
        // the top at 35 and the bottom at 75 mm.
        t.items << rect(20, 30, 50, 40);
        const TReportRenderer renderer(t);
        const QString pdf = m_dir.filePath(device + QStringLiteral(".pdf"));
        {
            std::unique_ptr<QPagedPaintDevice> d;
            if (device == QLatin1String("printer")) {
                auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(pdf);
                d = std::move(printer);
            } else {
                auto writer = std::make_unique<QPdfWriter>(pdf);
                writer->setResolution(device == QLatin1String("pdf72") ? 72 : 1200);
                d = std::move(writer);
            }
            if (device == QLatin1String("margins")) {
                // Drawing origin at the margins' corner, not the paper's.
                d->setPageLayout(QPageLayout(QPageSize(QSizeF(100, 120), QPageSize::Millimeter),
                                             QPageLayout::Portrait, QMarginsF(10, 5, 0, 0),
                                             QPageLayout::Millimeter));
            } else {
                renderer.applyPageLayout(*d);
            }
            // A single empty row draws one band, which holds the rectangle.
            QVERIFY(renderer.render(*d, {TReportRow()}));
        }
        // The block above has destroyed the device, which finishes the PDF before pdftoppm reads
        // it.
        const QImage img = rasterise(pdf);
        // PDF pages measure whole points: 100 mm comes out a tenth of a millimetre short.
        QVERIFY2(qAbs(img.width() - 1000) <= 2, qPrintable(QString::number(img.width())));
        QVERIFY2(qAbs(img.height() - 1200) <= 2, qPrintable(QString::number(img.height())));
        const double tolerance = 0.15; // mm: a pixel and a half at 254 dpi
        // The row at y = 55 mm lies between the top and bottom edges: scanning from x = 0 meets
        // the left edge at 30, and from x = 40, inside the box, the right edge at 80. The column
        // at x = 55 gives the top edge at 35 from y = 0 and the bottom edge at 75 from y = 50.
        QVERIFY2(qAbs(firstRunCentreX(img, 55, 0) - 30) < tolerance,
                 qPrintable(QString::number(firstRunCentreX(img, 55, 0))));
        QVERIFY2(qAbs(firstRunCentreX(img, 55, 40) - 80) < tolerance,
                 qPrintable(QString::number(firstRunCentreX(img, 55, 40))));
        QVERIFY2(qAbs(firstRunCentreY(img, 55, 0) - 35) < tolerance,
                 qPrintable(QString::number(firstRunCentreY(img, 55, 0))));
        QVERIFY2(qAbs(firstRunCentreY(img, 55, 50) - 75) < tolerance,
                 qPrintable(QString::number(firstRunCentreY(img, 55, 50))));
    }

    // One band per row in the given order; a full page goes on to the next one.
    void bandsFillPagesInOrder()
    {
        // Bands of 50 mm, two to a page: three rows take ceil(3 / 2) = 2 pages.
        TReportTemplate t = pageOf(50, 2);
        t.items << field(QStringLiteral("户名：[bhmc]"), 0, 10, 80, 10);
        const TReportRenderer renderer(t);
        const QList<TReportRow> rows = {{{QStringLiteral("bhmc"), QStringLiteral("甲一")}},
                                        {{QStringLiteral("bhmc"), QStringLiteral("乙二")}},
                                        {{QStringLiteral("bhmc"), QStringLiteral("丙三")}}};
        const QString pdf = m_dir.filePath(QStringLiteral("bands.pdf"));
        {
            QPdfWriter w(pdf);
            renderer.applyPageLayout(w);
            QCOMPARE(renderer.pageCount(w, rows.size()), 2);
            QVERIFY(renderer.render(w, rows));
        }
        QCOMPARE(pdfPages(pdf), 2);
        const QString first = pdfText(pdf, 1);
        QVERIFY2(first.indexOf(QStringLiteral("户名：甲一")) >= 0, qPrintable(first));
        // The order in pdftotext's output shows that the second row was drawn after the first.
        QVERIFY(first.indexOf(QStringLiteral("户名：乙二")) >
                first.indexOf(QStringLiteral("甲一")));
        QVERIFY(!first.contains(QStringLiteral("丙三")));
        QVERIFY(pdfText(pdf, 2).contains(QStringLiteral("户名：丙三")));

        // The second band starts one band height below the first.
        const QImage img = rasterise(pdf);
        // The field sits at y 10, 10 mm high, in a band whose top is 5 mm down, so the first row's
        // text is in 15..25 mm and the second row's one band lower, in 65..75 mm. The strip from
        // 26 to 64 mm between them must stay blank.
        QVERIFY(darkPixels(img, QRectF(10, 15, 80, 10)) > 0);
        QVERIFY(darkPixels(img, QRectF(10, 65, 80, 10)) > 0);
        QCOMPARE(darkPixels(img, QRectF(10, 26, 80, 38)), 0);
    }

    // A value longer than its box never runs over the items beside it.
    void longValueStaysInItsBox_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("single line") << false;
        QTest::newRow("word wrap") << true;
    }

    void longValueStaysInItsBox()
    {
        QFETCH(bool, wrap);
        TReportTemplate t = pageOf(100, 1);
        // A 30 × 8 mm box at (10, 20) in the band, which on paper is x 20..50 and y 25..33 mm.
        TReportItem it = field(QStringLiteral("[addr]"), 10, 20, 30, 8);
        it.wordWrap = wrap;
        t.items << it;
        const TReportRenderer renderer(t);
        const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
        {
            QPdfWriter w(pdf);
            renderer.applyPageLayout(w);
            QVERIFY(renderer.render(
                w, {{{QStringLiteral("addr"),
                      QStringLiteral(
                          "禾启镇人民路八十八号三栋二单元四零一室东侧车库旁边的小屋子")}}}));
        }
        const QImage img = rasterise(pdf);
        // Box on paper: x 20..50, y 25..33 mm.
        QVERIFY(darkPixels(img, QRectF(20, 25, 30, 8)) > 50);
        QCOMPARE(darkPixels(img, QRectF(50.2, 20, 49, 20)), 0);
        QCOMPARE(darkPixels(img, QRectF(0, 33.2, 100, 20)), 0);
        QCOMPARE(darkPixels(img, QRectF(0, 0, 100, 24.8)), 0);
    }

    // Nothing to print still gives a page (the preview shows an empty sheet, not an error).
    void noRowsGivesOneEmptyPage()
    {
        TReportTemplate t = pageOf(50, 2);
        t.items << field(QStringLiteral("[bhmc]"), 0, 0, 50, 10);
        const TReportRenderer renderer(t);
        const QString pdf = m_dir.filePath(QStringLiteral("empty.pdf"));
        {
            QPdfWriter w(pdf);
            // Zero rows still give one page, and render still reports success.
            QCOMPARE(renderer.pageCount(w, 0), 1);
            QVERIFY(renderer.render(w, {}));
        }
        QCOMPARE(pdfPages(pdf), 1);
    }

    // The preview's render function lays out a device once: a later change made in page
    // set-up survives the redraws.
    void pageSetupSurvivesRedraw()
    {
        TReportTemplate t = pageOf(50, 2);
        // The function keeps the template and the single row for every later call, as the
        // preview's redraws do.
        auto render = reportRenderFunction(t, {TReportRow()});
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("setup1.pdf")));
        render(printer);
        QCOMPARE(printer.pageLayout().fullRect(QPageLayout::Millimeter).size(), QSizeF(100, 120));
        // Changes the printer the way page set-up does, between two draws.
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("setup2.pdf")));
        render(printer);
        // If the render function applied the template's layout on every call, the page would be
        // back to 100 × 120 mm here instead of A5.
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
    }
};

// QTEST_MAIN rather than the guiless form, so an application object exists for painting text.
QTEST_MAIN(TestReportRenderer)
#include "tst_report_renderer.moc"
