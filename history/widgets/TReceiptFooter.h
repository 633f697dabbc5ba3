#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QTableView;

// The footer row under a grid: one cell per grid column, kept under its column when columns
// are resized or moved and when the grid scrolls sideways. It shows a label in one column and
// an amount in another, the amount in voucher style or as "0.00".
class TReceiptFooter : public QWidget {
    Q_OBJECT
public:
    TReceiptFooter(QTableView *grid, QWidget *parent = nullptr);

    void setLabel(int column, const QString &text);
    void setAmount(int column, double amount);
    void setVoucher(bool on);
    bool voucher() const { return m_voucher; }
    double amount() const { return m_amount; }
    QString amountText() const; // the amount as the plain footer shows it

    // Where a grid column's footer cell is, in this widget's coordinates.
    QRect cellRect(int column) const;

    static QColor background() { return QColor(202, 225, 202); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int viewportOffset() const;

    QPointer<QTableView> m_grid;
    int m_labelColumn = -1;
    QString m_label;
    int m_amountColumn = -1;
    double m_amount = 0;
    bool m_voucher = true;
};
