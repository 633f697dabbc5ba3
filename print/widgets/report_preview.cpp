#include "print/widgets/report_preview.h"

#include "core/TUi.h"
#include "print/printer_offset.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

namespace {

// Writes the report into a PDF file through the preview's own printer, so the file gets the
// paper and margins the preview shows (including what page set-up changed).
void exportPdf(QPrinter &printer, const QString &fileName,
               const std::function<void(QPagedPaintDevice &)> &render)
{
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString printerName = printer.printerName();
    const QString outputFile = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    render(printer);
    printer.setOutputFileName(outputFile);
    printer.setOutputFormat(format);
    if (format == QPrinter::NativeFormat)
        printer.setPrinterName(printerName);
}

// The PDF a preview titled "打印预览 - 收据_00000058" suggests: 收据_00000058.pdf in the
// documents folder. Characters no file name may hold become "_".
QString suggestedPdf(const QString &title)
{
    const qsizetype dash = title.indexOf(QStringLiteral(" - "));
    QString name = dash >= 0 ? title.mid(dash + 3) : title;
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(bad, QStringLiteral("_"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

} // namespace

void installPrinterNames()
{
    setPrinterNameOf([](const QPagedPaintDevice &device) {
        if (device.devType() != QInternal::Printer)
            return QString();
        const auto &printer = static_cast<const QPrinter &>(device);
        // A PDF written from the preview is a file, not the paper of a printer.
        return printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    });
}

void showReportPreview(QWidget *parent, const QString &title,
                       const std::function<void(QPagedPaintDevice &)> &render)
{
    installPrinterNames();
    QPrinter printer(QPrinter::HighResolution);
    printer.setCollateCopies(false);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&render](QPrinter *p) {
            render(*p);
            // A printer or print file that could not be opened: say so rather
            // than let the operator hand out a receipt that never came out.
            if (p->printerState() == QPrinter::Error)
                TUi::get().message(QStringLiteral("打印没有完成：打印机或输出文件出错。"));
        });

    if (auto *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QStringLiteral("导出PDF"));
        pdf->setObjectName(QStringLiteral("exportPdfAction"));
        pdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        pdf->setToolTip(QStringLiteral("导出PDF（%1）")
                            .arg(pdf->shortcut().toString(QKeySequence::NativeText)));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&printer, &render, title]() {
            const QString fileName = TUi::get().saveFileName(
                QStringLiteral("导出PDF"), suggestedPdf(title), QStringLiteral("PDF 文件 (*.pdf)"));
            if (fileName.isEmpty())
                return;
            const QString target = QFileInfo(fileName).suffix().isEmpty()
                                       ? fileName + QStringLiteral(".pdf")
                                       : fileName;
            // The PDF engine fails silently on a file it cannot create: try it first.
            QFile probe(target);
            if (!probe.open(QIODevice::WriteOnly)) {
                TUi::get().message(
                    QStringLiteral("无法写入文件“%1”：%2").arg(target, probe.errorString()));
                return;
            }
            probe.close();
            exportPdf(printer, target, render);
            TUi::get().message(
                QStringLiteral("已导出PDF文件：%1").arg(QDir::toNativeSeparators(target)));
        });
    }
    // Opens at the paper's full width: a receipt is wide and short, so readable at once.
    if (auto *fitWidth = dialog.findChild<QAction *>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    else if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
        view->fitToWidth();
    // Room for a whole receipt at a readable zoom, within the screen.
    QSize size(1000, 760);
    if (const QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    dialog.resize(size);
    dialog.exec();
}
