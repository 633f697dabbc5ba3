#pragma once

#include <QString>

// The amount in Chinese financial capital numerals, as receipts print it beside the figures:
// "1234.56" gives "壹仟贰佰叁拾肆元伍角陆分", "0.5" gives "元伍角", "10" gives "壹拾元整", and the
// empty text gives "整".
//
// amountText is plain decimal text: digits, optionally one "." and at most two decimals (the
// general number format of an amount field). Besides that:
// - Integer parts of up to sixteen digits are worded, the units going on past 亿 as 拾亿, 佰亿,
//   仟亿, 万亿 … 仟万亿, with 亿 and 万 written for a zero at the 亿 or 万亿 position as for any
//   other amount (1000000000 gives 壹拾亿元整, 1000000000000 gives 壹万亿元整). Longer integer
//   parts give the empty text: a receipt never carries such an amount.
// - Leading zeros are skipped ("007" reads as "7"); an empty integer part reads as 0 (".5" gives
//   元伍角); decimals beyond the second are accepted only as zeros ("1.500" gives 壹元伍角).
// - A leading "-" writes 负 before the wording of a non-zero amount.
// - Any other text (letters, blanks, a second point, a lone ".", a non-zero third decimal) is not
//   an amount this function can state exactly and gives the empty text, so no wrong wording
//   reaches a receipt.
QString capitalAmount(const QString &amountText);
