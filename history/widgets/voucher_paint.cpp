#include "history/widgets/voucher_paint.h"

#include "history/voucher_layout.h"

#include <QFontMetrics>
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
    const int cells = voucher::cellCount(rect.width());
    paintVoucherCells(painter, rect, QStringList(cells, QString()), textColour); // lines alone
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // A legible character is wider than a nine-pixel cell: neighbouring places alternate
    // between two rows, so each name has two cells' room and sits over its own cell (the cell
    // lines, the red one between 元 and 角 above all, stay visible beside it).
    QFont f = painter.font();
    f.setPixelSize(kVoucherPlaceRowHeight - 2);
    painter.setFont(f);
    const QFontMetrics fm(f);
    const int right = rect.x() + rect.width();
    const int rowHeight = rect.height() / 2;
    for (int i = 0; i < cells; ++i) {
        const QString name = voucher::placeName(i);
        const int centre = right - i * voucher::kCellWidth - voucher::kCellWidth / 2;
        const int top = rect.top() + (i % 2 == 0 ? 0 : rowHeight);
        const int w = fm.horizontalAdvance(name) + 2;
        const QRect box(centre - w / 2, top, w, rowHeight);
        painter.setPen(textColour);
        painter.drawText(box, Qt::AlignCenter, name);
    }
    painter.restore();
}
