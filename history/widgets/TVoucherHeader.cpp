#include "history/widgets/TVoucherHeader.h"

#include "history/widgets/voucher_paint.h"

#include <QPainter>
#include <QStyleOptionHeader>

TVoucherHeader::TVoucherHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

void TVoucherHeader::setVoucherSection(int logicalIndex)
{
    m_section = logicalIndex;
    viewport()->update();
}

void TVoucherHeader::setVoucher(bool on)
{
    if (m_voucher == on)
        return;
    m_voucher = on;
    relayout();
}

void TVoucherHeader::setHeadings(bool on)
{
    if (m_headings == on)
        return;
    m_headings = on;
    relayout();
}

void TVoucherHeader::relayout()
{
    updateGeometry();
    // The table sizes its header area from sizeHint() when told the geometry changed.
    emit geometriesChanged();
    viewport()->update();
}

QSize TVoucherHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (twoLines())
        s.setHeight(s.height() + 2 * kVoucherPlaceRowHeight);
    return s;
}

void TVoucherHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != m_section || !twoLines()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The title on top, the two rows of digit places below it.
    const int places = 2 * kVoucherPlaceRowHeight;
    const int title = rect.height() - places;
    const QRect top(rect.x(), rect.y(), rect.width(), title);
    const QRect bottom(rect.x(), rect.y() + title, rect.width(), places);
    painter->save();
    QHeaderView::paintSection(painter, top, logicalIndex);
    painter->restore();

    QStyleOptionHeader opt;
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = bottom;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // One pixel in from the right, where the grid's own column line is drawn.
    paintVoucherPlaces(*painter, bottom.adjusted(0, 1, -1, -1),
                       palette().color(QPalette::ButtonText));
}
