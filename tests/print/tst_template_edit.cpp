#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "print/print_command.h"
#include "print/printer_offset.h"
#include "print/report_renderer.h"
#include "print/template_background.h"
#include "print/template_document.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// Editing a template and printing it: what a save writes into the file, what the next print
// puts on paper, the printer's feed offset and the designer's background image.
class TestTemplateEdit : public QObject {
    Q_OBJECT

private:
    struct Word {
        QString text;
        double x, y; // points from the page's top-left corner
    };

    static constexpr double kPtPerMm = 72 / 25.4;

    static QList<Word> pdfWords(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression re(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                           "yMax=\"[0-9.]+\">([^<]*)</word>"));
        QList<Word> words;
        auto it = re.globalMatch(html);
        while (it.hasNext()) {
            const auto m = it.next();
            words << Word{m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()};
        }
        return words;
    }

    static Word wordOf(const QList<Word> &words, const QString &text)
    {
        for (const Word &w : words)
            if (w.text == text)
                return w;
        return {QString(), -1, -1};
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString copyTemplate(const QString &dir, const QString &file)
    {
        QDir(dir).mkpath(QStringLiteral("report"));
        const QString target = QDir(dir).filePath(QStringLiteral("report/") + file);
        QFile::copy(QFINDTESTDATA(QStringLiteral("../../report/") + file), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    static int indexOfText(const TTemplateDocument &doc, const QString &text)
    {
        for (qsizetype i = 0; i < doc.itemCount(); ++i)
            if (doc.item(i).text == text)
                return int(i);
        return -1;
    }

    // One program folder with a stored receipt staged for printing.
    struct Office {
        TestProgramDir dir;
        TDemoDM dm{dir.path()};
        TGlobal settings{QDir(dir.path()).filePath(QStringLiteral("heqi.ini"))};
        FakeUi ui;
        int prints = 0;
        Office()
        {
            dm.open();
            db::Statement st(dm.db(),
                             QStringLiteral("insert into tb_fhzb(sjxh, bhmc, bhh, cost, rq, jedx) "
                                            "values('00000042', '张国华', '0102030405', '1234.50', "
                                            "'2024-05-20', '壹仟贰佰叁拾肆元伍角')"));
            st.exec();
        }
        QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
        // Prints the staged row through the template file; returns the words of the PDF.
        QList<Word> print(const QString &templatePath)
        {
            ui.previewPdf = file(QStringLiteral("print%1.pdf").arg(++prints));
            previewStagedRows(dm, templatePath, &settings);
            return pdfWords(ui.previewPdf);
        }
    };

private slots:
    void initTestCase() { installReportFonts(); }
    void cleanup() { setPrinterNameOf({}); }

    void moveChangesOnlyThatItem_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPointF>("by");
        QTest::newRow("overlay, serial number")
            << QStringLiteral("st.rmf") << QStringLiteral("[sjxh]") << QPointF(2, -1.5);
        QTest::newRow("overlay, name")
            << QStringLiteral("st.rmf") << QStringLiteral("[bhmc]") << QPointF(-0.5, 5);
        QTest::newRow("table, capital amount")
            << QStringLiteral("stpt.rmf") << QStringLiteral("[jedx]") << QPointF(1, 1);
    }

    // Moving one item and saving rewrites exactly that item's two position lines; the file
    // reads back as the document; undo and save give the original bytes again.
    void moveChangesOnlyThatItem()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QPointF, by);
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), file);
        const QByteArray before = readFile(path);
        TTemplateDocument doc(path);
        const TReportTemplate original = doc.reportTemplate();
        const int i = indexOfText(doc, text);
        QVERIFY(i >= 0);
        doc.moveItems({i}, by);
        QVERIFY(doc.isModified());
        doc.save();
        QVERIFY(!doc.isModified());

        const QList<QByteArray> oldLines = before.split('\n');
        const QList<QByteArray> newLines = readFile(path).split('\n');
        QCOMPARE(newLines.size(), oldLines.size());
        QStringList changed;
        for (qsizetype n = 0; n < oldLines.size(); ++n)
            if (oldLines.at(n) != newLines.at(n))
                changed << QString::fromUtf8(newLines.at(n).trimmed());
        QCOMPARE(changed,
                 QStringList({QStringLiteral("\"x\": %1,").arg(original.items.at(i).x + by.x()),
                              QStringLiteral("\"y\": %1,").arg(original.items.at(i).y + by.y())}));

        TReportTemplate expected = original;
        expected.items[i].x += by.x();
        expected.items[i].y += by.y();
        QCOMPARE(TReportTemplate::load(path), expected);
        QCOMPARE(doc.reportTemplate(), expected);

        doc.undoStack()->undo();
        QCOMPARE(doc.reportTemplate(), original);
        doc.save();
        QCOMPARE(readFile(path), before);
    }

    // Every kind of edit reads back from the file as the designer holds it, untouched items keep
    // their text, and a second document opened on the file sees the same template.
    void savedFileLoadsUnchanged()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        const QByteArray before = readFile(path);
        TTemplateDocument doc(path);
        const int name = indexOfText(doc, QStringLiteral("[bhmc]"));
        const int serial = indexOfText(doc, QStringLiteral("[sjxh]"));
        TReportItem styled = doc.item(name);
        styled.font = TReportFont{QStringLiteral("黑体"), 14, true};
        styled.align = Qt::AlignRight | Qt::AlignTop;
        styled.wordWrap = true;
        styled.text = QStringLiteral("户名：[bhmc]");
        doc.changeItems({name}, {styled}, QStringLiteral("属性"));
        doc.resizeItems({serial}, QPointF(5, 0.5));
        TReportItem frame;
        frame.kind = TReportItem::Kind::Rect;
        frame.x = 3;
        frame.y = 4;
        frame.w = 50;
        frame.h = 20;
        frame.lineStyle = TReportItem::LineStyle::Dash;
        doc.addItem(frame, QStringLiteral("添加"));
        doc.duplicateItems({serial});
        doc.removeItems({indexOfText(doc, QStringLiteral("[addr]"))});
        doc.save();

        QCOMPARE(TReportTemplate::load(path), doc.reportTemplate());
        QCOMPARE(TTemplateDocument(path).reportTemplate(), doc.reportTemplate());
        // The receipt date field was not touched: its block is still in the file as it was.
        const qsizetype at = before.indexOf("\"[rq]\"");
        const QByteArray block = before.mid(before.lastIndexOf('{', at),
                                            before.indexOf('}', at) - before.lastIndexOf('{', at));
        QVERIFY(readFile(path).contains(block));

        // Undoing everything and saving returns the file to its first bytes.
        while (doc.undoStack()->canUndo())
            doc.undoStack()->undo();
        doc.save();
        QCOMPARE(readFile(path), before);
    }

    // Arrow-key steps on one selection are undone together; a mouse move stands alone.
    void arrowStepsUndoTogether()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        TTemplateDocument doc(path);
        const TReportItem first = doc.item(0);
        doc.moveItems({0}, QPointF(10, 0));
        for (int n = 0; n < 4; ++n)
            doc.moveItems({0}, QPointF(0.5, 0), true);
        QCOMPARE(doc.item(0).x, first.x + 12);
        doc.undoStack()->undo();
        QCOMPARE(doc.item(0).x, first.x + 10);
        doc.undoStack()->undo();
        QCOMPARE(doc.item(0), first);
        QVERIFY(!doc.isModified());
    }

    // A save applies from the next print on: the moved field lands where it was moved to, and
    // after undo and save back where it was.
    void nextPrintPutsItThere()
    {
        Office o;
        const QString path = copyTemplate(o.dir.path(), QStringLiteral("st.rmf"));
        const QList<Word> first = o.print(path);
        const Word was = wordOf(first, QStringLiteral("张国华"));
        QVERIFY(was.x > 0);

        TTemplateDocument doc(path);
        doc.moveItems({indexOfText(doc, QStringLiteral("[bhmc]"))}, QPointF(3, 2));
        doc.save();
        const QList<Word> second = o.print(path);
        const Word moved = wordOf(second, QStringLiteral("张国华"));
        QVERIFY(qAbs(moved.x - was.x - 3 * kPtPerMm) < 0.02);
        QVERIFY(qAbs(moved.y - was.y - 2 * kPtPerMm) < 0.02);
        // Its neighbour stays.
        QCOMPARE(wordOf(second, QStringLiteral("0102030405")).x,
                 wordOf(first, QStringLiteral("0102030405")).x);

        doc.undoStack()->undo();
        doc.save();
        const Word back = wordOf(o.print(path), QStringLiteral("张国华"));
        QCOMPARE(back.x, was.x);
        QCOMPARE(back.y, was.y);
    }

    void printerOffset_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("overlay, right and up") << QStringLiteral("st.rmf") << QPointF(2.5, -1.5);
        QTest::newRow("overlay, left and down") << QStringLiteral("st.rmf") << QPointF(-3, 4);
        QTest::newRow("table, small") << QStringLiteral("stpt.rmf") << QPointF(0.5, 0.3);
    }

    // The offset of the printer the print goes to moves every word by exactly that much; the
    // template file is not touched; another printer and a file print keep their places.
    void printerOffset()
    {
        QFETCH(QString, file);
        QFETCH(QPointF, offset);
        Office o;
        const QString path = copyTemplate(o.dir.path(), file);
        const QByteArray tpl = readFile(path);
        QString printer = QStringLiteral("柜台打印机");
        setPrinterNameOf([&printer](const QPagedPaintDevice &) { return printer; });
        const QList<Word> plain = o.print(path);
        QVERIFY(plain.size() >= 5);

        o.settings.setPrinterOffset(QStringLiteral("柜台打印机"), offset);
        QCOMPARE(TGlobal(o.settings.path()).printerOffset(QStringLiteral("柜台打印机")), offset);
        const QList<Word> shifted = o.print(path);
        QCOMPARE(shifted.size(), plain.size());
        for (qsizetype i = 0; i < plain.size(); ++i) {
            QCOMPARE(shifted.at(i).text, plain.at(i).text);
            QVERIFY2(qAbs(shifted.at(i).x - plain.at(i).x - offset.x() * kPtPerMm) < 0.02 &&
                         qAbs(shifted.at(i).y - plain.at(i).y - offset.y() * kPtPerMm) < 0.02,
                     qPrintable(plain.at(i).text));
        }
        QCOMPARE(readFile(path), tpl);

        printer = QStringLiteral("另一台打印机");
        const QList<Word> other = o.print(path);
        QCOMPARE(other.size(), plain.size());
        for (qsizetype i = 0; i < plain.size(); ++i)
            QVERIFY(qAbs(other.at(i).x - plain.at(i).x) < 0.001);
        printer.clear(); // a PDF file is no printer
        QCOMPARE(o.print(path).first().x, plain.first().x);
    }

    void offsetSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("plain entry") << QByteArray("[PrinterOffset]\r\nEpson LQ-630K=1.5,-2\r\n")
                                     << QStringLiteral("Epson LQ-630K") << QPointF(1.5, -2);
        QTest::newRow("printer not listed")
            << QByteArray("[PrinterOffset]\r\nA=1,1\r\n") << QStringLiteral("B") << QPointF();
        QTest::newRow("garbled value")
            << QByteArray("[PrinterOffset]\r\nA=1;x\r\n") << QStringLiteral("A") << QPointF();
        QTest::newRow("off the paper")
            << QByteArray("[PrinterOffset]\r\nA=500,0\r\n") << QStringLiteral("A") << QPointF();
    }

    // Offsets are read from the INI file under the printer's name; nonsense counts as none.
    void offsetSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, printer);
        QFETCH(QPointF, offset);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("heqi.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Judge]\r\nstrptdy=N\r\n" + ini);
        f.close();
        TGlobal settings(path);
        QCOMPARE(settings.printerOffset(printer), offset);
    }

    // A printer name with "=" in it is stored and found again; the other settings survive.
    void offsetKeepsOtherSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("heqi.ini"));
        TGlobal settings(path);
        settings.strptdy = QStringLiteral("N");
        settings.save();
        settings.setPrinterOffset(QStringLiteral("\\\\srv\\a=b"), QPointF(-0.5, 0.25));
        settings.setPrinterOffset(QStringLiteral("本机"), QPointF(1, 2));
        const TGlobal again(path);
        QCOMPARE(again.strptdy, QStringLiteral("N"));
        QCOMPARE(again.printerOffset(QStringLiteral("\\\\srv\\a=b")), QPointF(-0.5, 0.25));
        QCOMPARE(again.printerOffset(QStringLiteral("本机")), QPointF(1, 2));
    }

    // The background image of the designer is remembered beside the template and never
    // reaches paper: the printed PDF holds no image, the template file stays as it was.
    void backgroundNeverPrinted()
    {
        Office o;
        const QString path = copyTemplate(o.dir.path(), QStringLiteral("st.rmf"));
        const QByteArray tpl = readFile(path);
        const QString png = o.file(QStringLiteral("report/form.png"));
        QImage scan(400, 160, QImage::Format_RGB32);
        scan.fill(QColor(230, 200, 200));
        QVERIFY(scan.save(png));
        TTemplateBackground bg;
        bg.image = png;
        bg.offsetMm = QPointF(-1.5, 2);
        bg.save(path);
        QCOMPARE(TTemplateBackground::load(path), bg);
        QVERIFY(readFile(TTemplateBackground::settingsPath(path)).contains("\"form.png\""));

        o.print(path);
        QProcess p;
        p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), o.ui.previewPdf});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2); // the two header lines, no image
        QCOMPARE(readFile(path), tpl);

        TTemplateBackground none;
        none.save(path);
        QVERIFY(!QFile::exists(TTemplateBackground::settingsPath(path)));
        QCOMPARE(TTemplateBackground::load(path), TTemplateBackground());
    }

    // The calibration page names its crosses' positions and moves with the offset exactly like
    // a receipt.
    void calibrationPage()
    {
        QTemporaryDir dir;
        const TReportTemplate paper =
            TReportTemplate::load(QFINDTESTDATA(QStringLiteral("../../report/st.rmf")));
        const auto draw = [&](const QString &name, QPointF offset) {
            const QString pdf = dir.filePath(name);
            QPdfWriter writer(pdf);
            TReportRenderer(paper).applyPageLayout(writer);
            renderCalibrationPage(writer, offset, QStringLiteral("柜台打印机"));
            return pdfWords(pdf);
        };
        const QList<Word> plain = draw(QStringLiteral("a.pdf"), QPointF());
        const QList<Word> moved = draw(QStringLiteral("b.pdf"), QPointF(1.5, -2));
        const QSizeF size = paper.orientedPageSize();
        for (const QPointF &c : calibrationCrosses(size)) {
            const QString label = QStringLiteral("X=%1").arg(c.x());
            const Word a = wordOf(plain, label);
            const Word b = wordOf(moved, label);
            QVERIFY2(a.x > 0, qPrintable(label));
            // The label starts 1.5 mm right of its cross.
            QVERIFY(qAbs(a.x - (c.x() + 1.5) * kPtPerMm) < 0.6);
            QVERIFY(qAbs(b.x - a.x - 1.5 * kPtPerMm) < 0.02);
            QVERIFY(qAbs(b.y - a.y + 2 * kPtPerMm) < 0.02);
        }
        QVERIFY(!wordOf(plain, QStringLiteral("柜台打印机")).text.isEmpty());
    }
};

QTEST_MAIN(TestTemplateEdit)
#include "tst_template_edit.moc"
