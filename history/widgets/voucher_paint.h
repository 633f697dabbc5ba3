#pragma once

#include <QColor>
#include <QStringList>

class QPainter;
class QRect;

// Draws voucher digit cells into rect, aligned to its right edge (texts[0] is the rightmost
// cell): each cell's left line in its colour, each text centred in its cell.
void paintVoucherCells(QPainter &painter, const QRect &rect, const QStringList &texts,
                       const QColor &textColour);

// The height of one of the two rows of digit-place headings.
constexpr int kVoucherPlaceRowHeight = 14;

// The digit-place headings (分 角 元 十 ...) for a column of rect's width over the same cell
// lines, in two rows (alternate places).
void paintVoucherPlaces(QPainter &painter, const QRect &rect, const QColor &textColour);
