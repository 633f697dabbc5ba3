/*
 * The tests drive the modal preview from a zero-delay timer, because showReportPreview does not
 * return until its dialog closes. The timer callback runs inside the dialog's event loop: it finds
 * the visible QPrintPreviewDialog among the top-level widgets, triggers its action named
 * "exportPdfAction" and rejects the dialog so the call returns. FakeUi is given, in queue order,
 * the file names that successive exports receive, and it records the messages they show. The
 * written PDF is then read back with the poppler tools pdftotext and pdfinfo, which must be on the
 * path.
 */
#include "print/report_renderer.h"
#include "print/widgets/report_preview.h"
#include "support/fake_ui.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The preview window: modal, titled, and its "导出PDF" writes what the preview shows.
class TestReportPreview : public QObject {
    Q_OBJECT

private:
    // Returns the first visible print preview dialog among the top-level widgets, or null when
    // none is open; the callers then do nothing, and the checks that follow showReportPreview
    // fail.
    static QPrintPreviewDialog *openPreview()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QPrintPreviewDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    // Waits up to a minute for the tool; if it is missing or fails, the output is empty and the
    // contains checks fail instead of crashing.
    static QString pdfInfo(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The band is as high as the page, so one row gives one 241 × 93 mm page, with the single
    // field 10 mm in from the corner of the band.
    static TReportTemplate receiptTemplate()
    {
        TReportTemplate t;
        t.pageSize = QSizeF(241, 93);
        t.margins = QMarginsF(10, 0, 10, 0);
        t.bandHeight = 93;
        TReportItem it;
        it.kind = TReportItem::Kind::Field;
        it.text = QStringLiteral("户名：[bhmc]");
        it.x = 10;
        it.y = 10;
        it.w = 100;
        it.h = 10;
        t.items << it;
        return t;
    }

private slots:
    // Runs once before the first test, so both tests render with the report fonts installed.
    void initTestCase() { installReportFonts(); }

    // The preview shows the report and returns when closed; the export writes the same pages
    // (paper of the template) into the chosen file.
    void exportWritesWhatThePreviewShows()
    {
        QTemporaryDir dir;
        FakeUi ui;
        const QString pdf = dir.filePath(QStringLiteral("收据.pdf"));
        ui.fileNames.enqueue(pdf);
        int renders = 0;
        const auto draw = reportRenderFunction(
            receiptTemplate(), {{{QStringLiteral("bhmc"), QStringLiteral("张国华")}}});
        // Counts the draws: the preview draws at least once and the export once more, hence
        // renders >= 2 below.
        const auto render = [&](QPagedPaintDevice &d) {
            ++renders;
            draw(d);
        };
        QString title;
        bool exported = false;
        // QVERIFY and QCOMPARE inside the lambda return only from the lambda, so title and
        // exported carry the results out to checks that stop the test.
        QTimer::singleShot(0, [&] {
            QPrintPreviewDialog *d = openPreview();
            if (!d)
                return;
            title = d->windowTitle();
            QVERIFY(d->isModal());
            auto *action = d->findChild<QAction *>(QStringLiteral("exportPdfAction"));
            if (action) {
                QCOMPARE(action->text(), QStringLiteral("导出PDF"));
                action->trigger();
                exported = true;
            }
            // Closing the dialog ends showReportPreview; without it the test would wait forever.
            d->reject();
        });
        showReportPreview(nullptr, QStringLiteral("打印预览"), render);

        QCOMPARE(title, QStringLiteral("打印预览"));
        QVERIFY(exported);
        QVERIFY2(renders >= 2, qPrintable(QString::number(renders))); // preview and export
        QVERIFY(QFile::exists(pdf));
        QVERIFY(pdfText(pdf).contains(QStringLiteral("户名：张国华")));
        // 241 × 93 mm in whole points.
        QVERIFY2(pdfInfo(pdf).contains(QStringLiteral("683 x 264 pts")), qPrintable(pdfInfo(pdf)));
        // It says where the file went.
        QCOMPARE(ui.messages,
                 QStringList{QStringLiteral("已导出PDF文件：") + QDir::toNativeSeparators(pdf)});
    }

    // An export the operator cancels writes nothing; one into a folder that cannot take the
    // file tells the operator instead of failing silently.
    void exportCancelledOrImpossible()
    {
        QTemporaryDir dir;
        FakeUi ui;
        const QString impossible = dir.filePath(QStringLiteral("no/such/folder/a.pdf"));
        // The first trigger gets an empty name, as if cancelled, and must neither write nor report
        // anything; the second gets a path in a missing folder and must produce exactly one
        // message naming it.
        ui.fileNames.enqueue(QString()); // cancelled
        ui.fileNames.enqueue(impossible);
        QTimer::singleShot(0, [&] {
            if (QPrintPreviewDialog *d = openPreview()) {
                if (auto *action = d->findChild<QAction *>(QStringLiteral("exportPdfAction"))) {
                    action->trigger();
                    action->trigger();
                }
                d->reject();
            }
        });
        showReportPreview(nullptr, QStringLiteral("打印预览"),
                          reportRenderFunction(receiptTemplate(), {TReportRow()}));
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.messages.first().contains(impossible), qPrintable(ui.messages.first()));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
};

// QTEST_MAIN rather than the guiless form, because the preview is a widget dialog that needs a
// QApplication.
QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
