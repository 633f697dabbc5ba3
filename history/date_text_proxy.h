#pragma once

#include <QIdentityProxyModel>
#include <QList>

// Shows the stored date-times of the given columns as the program writes dates ("2024-03-05",
// with " H:mm:ss" only when there is a time of day); everything else passes unchanged. The
// grid and its export read the same display text.
class TDateTextProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TDateTextProxy(QList<int> dateColumns, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool isDateColumn(int column) const { return m_dateColumns.contains(column); }

private:
    QList<int> m_dateColumns;
};
