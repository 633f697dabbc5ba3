#pragma once

#include "print/report_template.h"

#include <QList>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// Maps the template font names of Chinese office documents (宋体 and friends) to the faces
// installed here. The program entry and the tests call it once before anything is drawn.
void installReportFonts();

// Draws rows onto a paged device (printer or PDF): one band per row in the given order,
// bandsPerPage bands on a page, then a new page. Positions are taken in millimetres from the
// paper's corner and converted with the device's resolution, so the output measures the same on
// any device.
class TReportRenderer {
public:
    explicit TReportRenderer(TReportTemplate tpl);

    const TReportTemplate &reportTemplate() const { return m_template; }

    // Gives the device the template's paper, orientation and margins (full-page mode, so the
    // paper's corner is the drawing origin and nothing is shifted by printer margins).
    void applyPageLayout(QPagedPaintDevice &device) const;
    // How many bands the device's current page holds (the template's count, fewer when the
    // page set-up chose smaller paper, at least one).
    int bandsPerPage(const QPagedPaintDevice &device) const;
    int pageCount(const QPagedPaintDevice &device, qsizetype rowCount) const;

    // Called after each drawn row with the number drawn so far; false stops the drawing.
    using BandHook = std::function<bool(qsizetype drawn)>;
    // Draws every row, using the device's current page layout. No row gives one empty page.
    // offsetMm moves everything drawn (the printer's feed offset); the template stays as it is.
    // False when the device cannot be painted on (the painter did not start).
    bool render(QPagedPaintDevice &device, const QList<TReportRow> &rows, QPointF offsetMm = {},
                const BandHook &afterBand = {}) const;

private:
    void drawBand(QPainter &p, const QPagedPaintDevice &device, double leftMm, double topMm,
                  const TReportRow &row) const;

    TReportTemplate m_template;
};

// A render function for the preview: the template's page layout is applied the first time a
// device is seen, so that what the operator changes in page set-up (paper, margins, printer)
// holds on every later redraw of the same device. offsetOf gives the feed offset of the device's
// printer at the moment of drawing (none when not given).
std::function<void(QPagedPaintDevice &)>
reportRenderFunction(TReportTemplate tpl, QList<TReportRow> rows,
                     std::function<QPointF(const QPagedPaintDevice &)> offsetOf = {},
                     TReportRenderer::BandHook afterBand = {});
