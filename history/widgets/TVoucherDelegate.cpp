#include "history/widgets/TVoucherDelegate.h"

#include "history/voucher_layout.h"
#include "history/widgets/voucher_paint.h"

#include <QApplication>
#include <QPainter>

TVoucherDelegate::TVoucherDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TVoucherDelegate::setVoucher(bool on)
{
    m_voucher = on;
}

void TVoucherDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (!m_voucher) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear(); // background, selection and focus only; the digits are ours
    // The selection covers the whole cell, as it does in the other cells of the row (without
    // text the style would highlight only where the text would have been).
    opt.showDecorationSelected = true;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QVariant value = index.data(Qt::EditRole);
    const int cells = voucher::cellCount(option.rect.width());
    QStringList texts = value.isNull() ? QStringList(QList<QString>(cells))
                                       : voucher::cellTexts(value.toDouble(), cells);
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor colour = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    paintVoucherCells(*painter, option.rect, texts, colour);
}
