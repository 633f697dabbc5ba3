#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

// The modal print preview of a report: zoom, page navigation, page set-up, print and
// "导出PDF". render draws the whole report onto the device it is given (the preview's printer,
// or a PDF file when exporting); it may be called several times. Returns when the preview is
// closed.
void showReportPreview(QWidget *parent, const QString &title,
                       const std::function<void(QPagedPaintDevice &)> &render);

// Tells the print logic which printer a QPrinter device is (for the printers' feed offsets).
// showReportPreview does it itself.
void installPrinterNames();
