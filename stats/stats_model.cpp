/*
 * Presents a TStatsResult as a table. It has one row per result line plus a final bold total line,
 * three key columns, then the sum columns of the report's kind. setResult replaces everything
 * through a model reset. The display role gives formatted text and the edit role gives the raw
 * number of a sum cell.
 */
#include "stats/stats_model.h"

#include "core/number_text.h"

#include <QFont>

TStatsModel::TStatsModel(TStatsKind kind, QObject *parent) : QAbstractTableModel(parent)
{
    // The kind is set at construction, so the column count and headers are right before any result
    // arrives.
    m_result.kind = kind;
}

void TStatsModel::setResult(const TStatsResult &result)
{
    beginResetModel();
    m_result = result;
    endResetModel();
}

int TStatsModel::rowCount(const QModelIndex &parent) const
{
    // The total line follows the lines, also when there is none (all zero).
    return parent.isValid() ? 0 : int(m_result.rows.size()) + 1;
}

int TStatsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3 + statsSumColumnCount(m_result.kind);
}

QVariant TStatsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The row just past the last line is the total line.
    const bool total = index.row() == m_result.rows.size();
    const int c = index.column();
    if (role == Qt::FontRole && total) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::TextAlignmentRole)
        return int((isSumColumn(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const TStatsSums &s = total ? m_result.total : m_result.rows.at(index.row()).sums;
    if (!isSumColumn(c)) {
        // In the total line, the first key cell reads "合计" and the other two stay empty.
        if (total)
            return c == 0 ? QStringLiteral("合计") : QString();
        return m_result.rows.at(index.row()).keys.at(c);
    }
    // Model columns 3 onward map to sum columns 0 onward, e.g. column 3 is the report's first sum.
    const double v = statsValue(m_result.kind, s, c - 3);
    if (role == Qt::EditRole)
        return v;
    // Money gets fixed two-decimal text; counts and kWh get the general number text.
    return statsIsMoney(m_result.kind, c - 3) ? numtext::fixed2(v) : numtext::general(v);
}

QVariant TStatsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return statsColumnTitles(m_result.kind).value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
