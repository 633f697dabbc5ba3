/*
 * Links printing to the per-printer feed offsets kept in the settings and draws a calibration page
 * for measuring them. Widgets install a resolver through setPrinterNameOf that names a device's
 * printer. printerOffsetOf returns a function that asks for that name when a page is drawn and
 * looks up the offset. renderCalibrationPage converts paper millimetres plus the offset to device
 * pixels as the renderer does. previewCalibrationPage applies the template's page layout first, so
 * the grid lands on the receipt's paper.
 */
#include "print/printer_offset.h"

#include "core/TGlobal.h"
#include "core/TUi.h"
#include "print/report_renderer.h"

#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace {

std::function<QString(const QPagedPaintDevice &)> &nameResolver()
{
    // A function-local static: one resolver for the process, empty until installed and replaced by
    // each setPrinterNameOf call.
    static std::function<QString(const QPagedPaintDevice &)> resolver;
    return resolver;
}

} // namespace

void setPrinterNameOf(std::function<QString(const QPagedPaintDevice &)> nameOf)
{
    nameResolver() = std::move(nameOf);
}

QString printerNameOf(const QPagedPaintDevice &device)
{
    // With no resolver installed the name is empty, so printerOffsetOf yields a zero offset.
    return nameResolver() ? nameResolver()(device) : QString();
}

std::function<QPointF(const QPagedPaintDevice &)> printerOffsetOf(const TGlobal *settings)
{
    return [settings](const QPagedPaintDevice &device) {
        // The settings are chosen on each call rather than when the function is built, so a
        // process-wide TGlobal created later is still found; with none, the offset is (0,0).
        const TGlobal *s = settings                 ? settings
                           : TGlobal::hasInstance() ? &TGlobal::instance()
                                                    : nullptr;
        const QString name = printerNameOf(device);
        if (!s || name.isEmpty())
            return QPointF();
        return s->printerOffset(name);
    };
}

QList<QPointF> calibrationCrosses(QSizeF paperMm)
{
    const double w = paperMm.width(), h = paperMm.height();
    // For A4 (210×297) this gives (20,20), (190,20), (20,277), (190,277) and (105,148.5).
    return {{20, 20}, {w - 20, 20}, {20, h - 20}, {w - 20, h - 20}, {w / 2, h / 2}};
}

bool renderCalibrationPage(QPagedPaintDevice &device, QPointF offsetMm, const QString &printer)
{
    const QPageLayout layout = device.pageLayout();
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    const double dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    const QPointF origin = layout.paintRectPixels(device.logicalDpiX()).topLeft();
    // Paper millimetres (moved by the offset) → device pixels, as the renderer converts them.
    const auto pt = [&](double xMm, double yMm) {
        // At 600 dpi with origin 0 and offset (1.5,-0.5), the point 20 mm, 20 mm maps to
        // 21.5·600/25.4 ≈ 507.9 and 19.5·600/25.4 ≈ 460.6 pixels.
        return QPointF((xMm + offsetMm.x()) * dpiX / 25.4 - origin.x(),
                       (yMm + offsetMm.y()) * dpiY / 25.4 - origin.y());
    };
    // Pen widths and the circle's size use the horizontal resolution on both axes.
    const auto len = [&](double mm) { return mm * dpiX / 25.4; };
    QPainter p;
    if (!p.begin(&device))
        return false;
    p.setRenderHint(QPainter::Antialiasing);

    const QColor fine(190, 190, 190), mid(120, 120, 120);
    // One line per whole millimetre up to the paper's width rounded down: black and 0.2 mm every
    // 10 mm, mid grey every 5 mm, light grey otherwise.
    for (int x = 0; x <= int(paper.width()); ++x) {
        p.setPen(QPen(x % 10 == 0  ? Qt::black
                      : x % 5 == 0 ? mid
                                   : fine,
                      len(x % 10 == 0 ? 0.2 : 0.08)));
        p.drawLine(pt(x, 0), pt(x, paper.height()));
    }
    for (int y = 0; y <= int(paper.height()); ++y) {
        p.setPen(QPen(y % 10 == 0  ? Qt::black
                      : y % 5 == 0 ? mid
                                   : fine,
                      len(y % 10 == 0 ? 0.2 : 0.08)));
        p.drawLine(pt(0, y), pt(paper.width(), y));
    }

    QFont small(QStringLiteral("宋体"));
    small.setPointSizeF(6);
    p.setFont(small);
    p.setPen(Qt::black);
    // Numbers every 10 mm, inside the paper so no printer margin hides them.
    for (int x = 10; x < int(paper.width()); x += 10)
        p.drawText(pt(x + 0.5, 3), QString::number(x));
    for (int y = 10; y < int(paper.height()); y += 10)
        p.drawText(pt(0.8, y - 0.5), QString::number(y));

    QFont label(QStringLiteral("宋体"));
    label.setPointSizeF(8);
    label.setBold(true);
    p.setFont(label);
    for (const QPointF &c : calibrationCrosses(paper)) {
        p.setPen(QPen(Qt::black, len(0.3)));
        p.drawLine(pt(c.x() - 6, c.y()), pt(c.x() + 6, c.y()));
        p.drawLine(pt(c.x(), c.y() - 6), pt(c.x(), c.y() + 6));
        // The square starts 2 mm left of and above the cross and is 4 mm wide, so the circle is
        // centred on it.
        p.drawEllipse(QRectF(pt(c.x() - 2, c.y() - 2), QSizeF(len(4), len(4))));
        p.drawText(pt(c.x() + 1.5, c.y() - 1.5), QStringLiteral("X=%1 Y=%2").arg(c.x()).arg(c.y()));
    }
    QFont head(QStringLiteral("宋体"));
    head.setPointSizeF(10);
    head.setBold(true);
    p.setFont(head);
    const QString who = printer.isEmpty() ? QStringLiteral("（未指定打印机）") : printer;
    p.drawText(pt(30, 10), QStringLiteral("打印机校准页 %1  偏移 X=%2 毫米 Y=%3 毫米")
                               .arg(who)
                               .arg(offsetMm.x())
                               .arg(offsetMm.y()));
    p.end();
    return true;
}

void previewCalibrationPage(const TReportTemplate &paper, const TGlobal *settings)
{
    // The renderer is used only for its page layout; it is copied into the preview function
    // together with the offset function.
    const TReportRenderer pageOf(paper);
    const auto offsetOf = printerOffsetOf(settings);
    TUi::get().printPreview(
        QStringLiteral("打印机校准页"), [pageOf, offsetOf](QPagedPaintDevice &device) {
            // The layout is applied on every call, before painting begins, so whichever device the
            // preview passes gets the template's paper size and full-page mode.
            pageOf.applyPageLayout(device);
            renderCalibrationPage(device, offsetOf(device), printerNameOf(device));
        });
}
