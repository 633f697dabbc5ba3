/*
 * Paints a summary strip under a table view with cells that line up with the grid's columns. The
 * constructor repaints it whenever a header section is resized or moved, its geometry changes or
 * the grid scrolls sideways, and also when the grid or its viewport is resized or moved. cellRect
 * maps a logical column to footer coordinates from the header's section position plus the
 * viewport's offset. paintEvent walks the columns in visual order and draws the label and the
 * amount into their cells.
 */
#include "history/widgets/TReceiptFooter.h"

#include "core/number_text.h"
#include "history/voucher_layout.h"
#include "history/widgets/voucher_paint.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

TReceiptFooter::TReceiptFooter(QTableView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("OrderDDbgFooter"));
    // The strip is one grid row high plus two pixels for the top and bottom lines drawn at the end
    // of paintEvent.
    setFixedHeight(grid->verticalHeader()->defaultSectionSize() + 2);
    setAutoFillBackground(false);
    QHeaderView *header = grid->horizontalHeader();
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
}

void TReceiptFooter::setLabel(int column, const QString &text)
{
    m_labelColumn = column;
    m_label = text;
    update();
}

void TReceiptFooter::setAmount(int column, double amount)
{
    m_amountColumn = column;
    m_amount = amount;
    update();
}

void TReceiptFooter::setVoucher(bool on)
{
    m_voucher = on;
    update();
}

QString TReceiptFooter::amountText() const
{
    return numtext::fixed2(m_amount);
}

bool TReceiptFooter::eventFilter(QObject *watched, QEvent *event)
{
    // The grid moving or changing size inside its parent moves the columns under us.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        update();
    return QWidget::eventFilter(watched, event);
}

int TReceiptFooter::viewportOffset() const
{
    if (!m_grid || !window())
        return 0;
    const QWidget *top = window();
    // This is the horizontal distance between the viewport's origin and the footer's, both mapped
    // into the window, because the two have different parents: a viewport at x = 12 and a footer
    // at x = 10 give 2.
    return m_grid->viewport()->mapTo(top, QPoint(0, 0)).x() - mapTo(top, QPoint(0, 0)).x();
}

QRect TReceiptFooter::cellRect(int column) const
{
    if (!m_grid || column < 0)
        return {};
    const QHeaderView *header = m_grid->horizontalHeader();
    // A hidden column gets an empty rect, which paintEvent skips.
    if (header->isSectionHidden(column))
        return {};
    const int x = viewportOffset() + header->sectionViewportPosition(column);
    return QRect(x, 0, header->sectionSize(column), height());
}

void TReceiptFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background());
    if (!m_grid)
        return;
    const QHeaderView *header = m_grid->horizontalHeader();
    const int left = viewportOffset();
    // Cells beyond the grid's visible area (under its scroll bar) are not drawn.
    p.setClipRect(QRect(left, 0, m_grid->viewport()->width(), height()));
    const QColor gridColour = palette().color(QPalette::Mid);
    const QColor textColour = palette().color(QPalette::WindowText);
    // Walking visual positions and mapping each one to its logical column keeps moved columns
    // under their headers.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QRect cell = cellRect(column);
        if (!cell.isValid())
            continue;
        // The same one-pixel right line as the grid's own cells.
        const QRect inner(cell.x(), cell.y() + 1, cell.width() - 1, cell.height() - 2);
        p.setPen(gridColour);
        p.drawLine(inner.right() + 1, cell.top(), inner.right() + 1, cell.bottom());
        p.setPen(textColour);
        if (column == m_labelColumn) {
            p.drawText(inner.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, m_label);
        } else if (column == m_amountColumn) {
            // The voucher cell count follows the inner width: 90 pixels give 90 / 9 = 10 digit
            // cells.
            if (m_voucher)
                paintVoucherCells(p, inner,
                                  voucher::cellTexts(m_amount, voucher::cellCount(inner.width())),
                                  textColour);
            else
                p.drawText(inner.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                           amountText());
        }
    }
    // Clipping ends here so the top and bottom lines run the footer's full width, not just the
    // viewport's part.
    p.setClipping(false);
    p.setPen(gridColour);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}
