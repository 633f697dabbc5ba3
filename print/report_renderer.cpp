#include "print/report_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <memory>

void installReportFonts()
{
    // Templates name the faces of a Chinese Windows office; where those are missing the
    // installed Song face stands in (its glyphs also extract from PDFs as the right
    // characters, which the CJK sans faces do not always do).
    const QStringList song = {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                              QStringLiteral("WenQuanYi Micro Hei")};
    const QStringList hei = {QStringLiteral("WenQuanYi Micro Hei"),
                             QStringLiteral("AR PL UMing CN")};
    for (const char *name :
         {"宋体", "SimSun", "新宋体", "NSimSun", "仿宋", "FangSong", "楷体", "KaiTi"})
        QFont::insertSubstitutions(QString::fromUtf8(name), song);
    for (const char *name : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei"})
        QFont::insertSubstitutions(QString::fromUtf8(name), hei);
}

namespace {

// Millimetres on paper → device pixels, for one device and its current layout.
class MmScale {
public:
    explicit MmScale(const QPagedPaintDevice &device)
        : m_dpiX(device.logicalDpiX()), m_dpiY(device.logicalDpiY())
    {
        // The painter's origin is the corner of the paint rectangle: the paper's corner in
        // full-page mode, the margin's corner otherwise.
        m_origin = device.pageLayout().paintRectPixels(device.logicalDpiX()).topLeft();
    }
    double x(double mm) const { return mm * m_dpiX / 25.4 - m_origin.x(); }
    double y(double mm) const { return mm * m_dpiY / 25.4 - m_origin.y(); }
    double len(double mm) const { return mm * m_dpiX / 25.4; }
    QPointF point(double xMm, double yMm) const { return {x(xMm), y(yMm)}; }
    QRectF rect(double xMm, double yMm, double wMm, double hMm) const
    {
        return QRectF(point(xMm, yMm), QSizeF(wMm * m_dpiX / 25.4, hMm * m_dpiY / 25.4));
    }

private:
    double m_dpiX, m_dpiY;
    QPointF m_origin;
};

// The smallest size a text is shrunk to (points); below it a text is drawn at this size,
// running past its box rather than losing characters.
constexpr double kMinPointSize = 3;

// Lays text out in lines no wider than width (device pixels), breaking between words or, in a
// run without breaks (Chinese), anywhere. Returns the height of the lines.
double layOut(QTextLayout &layout, const QFont &font, const QPaintDevice &device, double width)
{
    // Metrics of the device the lines are drawn on (a printer's resolution, not the screen's).
    layout.setFont(QFont(font, &device));
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QFont sized(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

// Draws a text into its box so that every character is on the paper: on one line when it
// fits; otherwise wrapped within the box's width, using the room below the box the template
// allows (grow); set smaller only where neither is enough, to whichever of one shrunk line
// and shrunk wrapped lines keeps the text larger.
void drawBoxText(QPainter &p, const QPaintDevice &device, const QRectF &box, double growPx,
                 const QFont &font, Qt::Alignment align, const QString &text)
{
    const double full = font.pointSizeF();
    const double wide = QFontMetricsF(font, &device).horizontalAdvance(text);
    const bool oneLine = !text.contains(u'\n');
    if (oneLine && wide <= box.width()) {
        p.setFont(font);
        p.drawText(box, int(align) | Qt::TextSingleLine, text);
        return;
    }
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font, &device);
    layout.setTextOption(option);
    const double room = box.height() + growPx;
    double size = full;
    double height = layOut(layout, font, device, box.width());
    if (height > room) {
        // The largest size whose wrapped lines fit the room.
        double lo = kMinPointSize, hi = full;
        for (int i = 0; i < 14; ++i) {
            const double mid = (lo + hi) / 2;
            if (layOut(layout, sized(font, mid), device, box.width()) <= room)
                lo = mid;
            else
                hi = mid;
        }
        size = lo;
        const double lineSize = oneLine ? full * box.width() / wide : 0;
        if (lineSize > size && lineSize >= kMinPointSize &&
            QFontMetricsF(sized(font, lineSize), &device).height() <= room) {
            p.setFont(sized(font, lineSize));
            p.drawText(box, int(align) | Qt::TextSingleLine | Qt::TextDontClip, text);
            return;
        }
        height = layOut(layout, sized(font, size), device, box.width());
    }
    double top = box.top();
    if (height < box.height()) {
        if (align & Qt::AlignBottom)
            top = box.bottom() - height;
        else if (align & Qt::AlignVCenter)
            top = box.top() + (box.height() - height) / 2;
    }
    layout.draw(&p, QPointF(box.left(), top));
}

} // namespace

TReportRenderer::TReportRenderer(TReportTemplate tpl) : m_template(std::move(tpl)) {}

void TReportRenderer::applyPageLayout(QPagedPaintDevice &device) const
{
    QPageLayout layout(QPageSize(m_template.pageSize, QPageSize::Millimeter, m_template.name,
                                 QPageSize::FuzzyMatch),
                       m_template.orientation, m_template.margins, QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);
}

int TReportRenderer::bandsPerPage(const QPagedPaintDevice &device) const
{
    const QPageLayout layout = device.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    const double usable = paper.height() - m.top() - m.bottom();
    const int fit = int(std::floor((usable + 0.01) / m_template.bandHeight));
    return std::max(1, std::min(m_template.bandsPerPage, fit));
}

int TReportRenderer::pageCount(const QPagedPaintDevice &device, qsizetype rowCount) const
{
    if (rowCount <= 0)
        return 1;
    const int per = bandsPerPage(device);
    return int((rowCount + per - 1) / per);
}

bool TReportRenderer::render(QPagedPaintDevice &device, const QList<TReportRow> &rows,
                             QPointF offsetMm, const BandHook &afterBand) const
{
    const int per = bandsPerPage(device);
    const QMarginsF m = device.pageLayout().margins(QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&device))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0 && i % per == 0)
            device.newPage();
        const double top = m.top() + double(i % per) * m_template.bandHeight + offsetMm.y();
        drawBand(p, device, m.left() + offsetMm.x(), top, rows.at(i));
        if (afterBand && !afterBand(i + 1))
            break;
    }
    p.end();
    return true;
}

void TReportRenderer::drawBand(QPainter &p, const QPagedPaintDevice &device, double leftMm,
                               double topMm, const TReportRow &row) const
{
    const MmScale s(device);
    for (const TReportItem &it : m_template.items) {
        switch (it.kind) {
        case TReportItem::Kind::Line:
        case TReportItem::Kind::Rect: {
            QPen pen(Qt::black, s.len(it.penWidth));
            pen.setCapStyle(Qt::FlatCap);
            if (it.lineStyle == TReportItem::LineStyle::Dash)
                pen.setStyle(Qt::DashLine);
            else if (it.lineStyle == TReportItem::LineStyle::Dot)
                pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (it.kind == TReportItem::Kind::Line)
                p.drawLine(s.point(leftMm + it.x, topMm + it.y),
                           s.point(leftMm + it.x2, topMm + it.y2));
            else
                p.drawRect(s.rect(leftMm + it.x, topMm + it.y, it.w, it.h));
            break;
        }
        case TReportItem::Kind::Text:
        case TReportItem::Kind::Field: {
            const QString text = it.kind == TReportItem::Kind::Field
                                     ? TReportTemplate::expand(it.text, row)
                                     : it.text;
            if (text.isEmpty())
                break;
            const TReportFont tf = m_template.fontOf(it);
            QFont font(tf.family);
            font.setPointSizeF(tf.size);
            font.setBold(tf.bold);
            const QRectF box = s.rect(leftMm + it.x, topMm + it.y, it.w, it.h);
            p.setPen(Qt::black);
            drawBoxText(p, device, box, s.len(it.grow), font, it.align, text);
            break;
        }
        }
    }
}

std::function<void(QPagedPaintDevice &)>
reportRenderFunction(TReportTemplate tpl, QList<TReportRow> rows,
                     std::function<QPointF(const QPagedPaintDevice &)> offsetOf,
                     TReportRenderer::BandHook afterBand)
{
    auto renderer = std::make_shared<const TReportRenderer>(std::move(tpl));
    auto laidOut = std::make_shared<const QPagedPaintDevice *>(nullptr);
    return [renderer, laidOut, rows = std::move(rows), offsetOf = std::move(offsetOf),
            afterBand = std::move(afterBand)](QPagedPaintDevice &device) {
        if (*laidOut != &device) {
            renderer->applyPageLayout(device);
            *laidOut = &device;
        }
        renderer->render(device, rows, offsetOf ? offsetOf(device) : QPointF(), afterBand);
    };
}
