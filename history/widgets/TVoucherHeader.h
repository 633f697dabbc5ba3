#pragma once

#include <QHeaderView>

// The column header of a grid with a voucher-style amount column: with the voucher style and
// its headings on, that column's header shows its title over the digit-place headings, and
// the header grows to two lines.
class TVoucherHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TVoucherHeader(QWidget *parent = nullptr);

    void setVoucherSection(int logicalIndex);
    void setVoucher(bool on);
    void setHeadings(bool on);
    bool voucher() const { return m_voucher; }
    bool headings() const { return m_headings; }
    // The digit-place headings are showing.
    bool twoLines() const { return m_voucher && m_headings; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    void relayout();

    int m_section = -1;
    bool m_voucher = true;
    bool m_headings = true;
};
