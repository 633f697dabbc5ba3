#pragma once

#include "stats/report_query.h"

#include <QAbstractTableModel>

// A report as a table: its lines, then the total line "合计". Qt::DisplayRole gives the texts
// shown (amounts with two decimals, counts and kWh in the general format), Qt::EditRole the
// numbers of the sum columns (keys as text), so an export writes them as numbers.
class TStatsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TStatsModel(TStatsKind kind, QObject *parent = nullptr);

    void setResult(const TStatsResult &result);
    const TStatsResult &result() const { return m_result; }
    TStatsKind kind() const { return m_result.kind; }
    // Whether column holds a sum (a number), not a key.
    static bool isSumColumn(int column) { return column >= 3; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TStatsResult m_result;
};
