#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class TGlobal;
class TReportTemplate;

// Which printer a paint device prints on. Logic does not link the print support, so the
// widgets that own printers install the answer; empty for files, previews without a printer,
// or when nothing is installed.
void setPrinterNameOf(std::function<QString(const QPagedPaintDevice &)> nameOf);
QString printerNameOf(const QPagedPaintDevice &device);

// The feed offset of the device's printer from the settings (TGlobal's process-wide object when
// settings is null), looked up when a page is drawn, so a printer chosen in the preview gets its
// own offset. Nothing for a device without a printer name.
std::function<QPointF(const QPagedPaintDevice &)>
printerOffsetOf(const TGlobal *settings = nullptr);

// The known points of the calibration page, millimetres from the paper's corner: 20 mm in from
// each corner and the middle of the paper.
QList<QPointF> calibrationCrosses(QSizeF paperMm);

// Draws the calibration page on the device's current page: a millimetre grid over the paper,
// numbered every 10 mm, crosses at calibrationCrosses() labelled with their position, and a
// heading naming the printer and offset. offsetMm moves all of it as it moves a receipt, so a
// page printed with the right offset has its crosses at their labelled positions. False when the
// device cannot be painted on.
bool renderCalibrationPage(QPagedPaintDevice &device, QPointF offsetMm, const QString &printer);

// Shows the calibration page on the paper of the template through the preview (modal), with
// the offset of whichever printer it goes to.
void previewCalibrationPage(const TReportTemplate &paper, const TGlobal *settings = nullptr);
