#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The amount column drawn as on a paper voucher: one cell per digit, nine pixels wide, the
// cells counted from the right (cell 0 = 分, 1 = 角, 2 = 元, 3 = 十, ...).
namespace voucher {

constexpr int kCellWidth = 9;

// How many digit cells fit into a column of that width.
int cellCount(int width);

// The digit-place heading of a cell: 分 角 元 十 百 千 万 十 百 千 亿 十 百 千 万 ...
QString placeName(int cell);

// The colour of the line on the left edge of a cell: red between 元 and 角, grey between
// groups of thousands (left of 百, of 十万, of 亿, ...), silver between the other digits.
QColor lineLeftOf(int cell);

// What each cell shows for an amount (index 0 = the rightmost cell): its "0.00" digits,
// right-aligned, with "-" in the cell before a negative amount's first digit; cells to the
// left stay empty. An amount that does not fit shows "#" in every cell, never cut digits.
QStringList cellTexts(double amount, int cells);

} // namespace voucher
