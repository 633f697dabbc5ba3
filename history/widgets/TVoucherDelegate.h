#pragma once

#include <QStyledItemDelegate>

// Draws an amount column in voucher style (one cell per digit) or, switched off, as plain
// text. The amount is the index's EditRole value.
class TVoucherDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TVoucherDelegate(QObject *parent = nullptr);

    bool voucher() const { return m_voucher; }
    void setVoucher(bool on);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    bool m_voucher = true;
};
