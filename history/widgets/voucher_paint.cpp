#include "history/widgets/voucher_paint.h"

#include "history/voucher_layout.h"

#include <QPainter>

void paintVoucherCells(QPainter &painter, const QRect &rect, const QStringList &texts,
                       const QColor &textColour)
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const int right = rect.x() + rect.width(); // the column's own right grid line follows
    for (int i = 0; i < texts.size(); ++i) {
        const int left = right - (i + 1) * voucher::kCellWidth;
        painter.setPen(voucher::lineLeftOf(i));
        painter.drawLine(left, rect.top(), left, rect.bottom());
        if (texts.at(i).isEmpty())
            continue;
        painter.setPen(textColour);
        painter.drawText(QRect(left + 1, rect.top(), voucher::kCellWidth - 1, rect.height()),
                         Qt::AlignCenter, texts.at(i));
    }
    painter.restore();
}

void paintVoucherPlaces(QPainter &painter, const QRect &rect, const QColor &textColour)
{
    QStringList names;
    const int cells = voucher::cellCount(rect.width());
    for (int i = 0; i < cells; ++i)
        names << voucher::placeName(i);
    painter.save();
    // The headings are one character per nine pixels: a small face keeps them inside.
    QFont f = painter.font();
    f.setPixelSize(9);
    painter.setFont(f);
    paintVoucherCells(painter, rect, names, textColour);
    painter.restore();
}
