#include "history/voucher_layout.h"

#include "core/number_text.h"

namespace voucher {

int cellCount(int width)
{
    return width > 0 ? width / kCellWidth : 0;
}

QString placeName(int cell)
{
    if (cell == 0)
        return QStringLiteral("分");
    if (cell == 1)
        return QStringLiteral("角");
    if (cell == 2)
        return QStringLiteral("元");
    // From 元 upwards the places repeat in fours: 十 百 千 then 万 or 亿 by turns.
    const int n = cell - 2; // 1 = 十
    static const QString small[3] = {QStringLiteral("十"), QStringLiteral("百"),
                                     QStringLiteral("千")};
    if (n % 4 != 0)
        return small[n % 4 - 1];
    return (n / 4) % 2 == 1 ? QStringLiteral("万") : QStringLiteral("亿");
}

QColor lineLeftOf(int cell)
{
    if (cell == 1)
        return QColor(Qt::red);
    // Integer digits start at cell 2; every third one from there opens a new group.
    if (cell >= 4 && (cell - 2) % 3 == 2)
        return QColor(Qt::gray);
    return QColor(0xC0, 0xC0, 0xC0); // silver
}

QStringList cellTexts(double amount, int cells)
{
    QStringList out;
    if (cells <= 0)
        return out;
    QString text = numtext::fixed2(amount);
    const bool negative = text.startsWith(u'-');
    text.remove(u'-').remove(u'.');
    const int needed = int(text.size()) + (negative ? 1 : 0);
    if (needed > cells) {
        for (int i = 0; i < cells; ++i)
            out << QStringLiteral("#");
        return out;
    }
    for (int i = 0; i < cells; ++i) {
        if (i < text.size())
            out << QString(text.at(text.size() - 1 - i));
        else if (negative && i == text.size())
            out << QStringLiteral("-");
        else
            out << QString();
    }
    return out;
}

} // namespace voucher
