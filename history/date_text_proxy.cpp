/*
 * Rewrites display values of the listed columns as date text; other roles, other columns and null
 * values pass through unchanged.
 */
#include "history/date_text_proxy.h"

#include "core/date_text.h"

TDateTextProxy::TDateTextProxy(QList<int> dateColumns, QObject *parent)
    : QIdentityProxyModel(parent), m_dateColumns(std::move(dateColumns))
{
}

QVariant TDateTextProxy::data(const QModelIndex &index, int role) const
{
    QVariant v = QIdentityProxyModel::data(index, role);
    // Only the display role changes, so edit-role readers still get the stored date-time.
    if (role == Qt::DisplayRole && !v.isNull() && m_dateColumns.contains(index.column()))
        return dateTimeText(v);
    return v;
}
