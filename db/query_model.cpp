#include "db/query_model.h"

#include "db/database.h"

TQueryModel::TQueryModel(DatabaseGetter database, QObject *parent)
    : QAbstractTableModel(parent), m_database(std::move(database))
{
}

void TQueryModel::open(const QString &sql, const QVariantMap &params)
{
    m_sql = sql;
    m_params = params;
    reopen();
}

void TQueryModel::reopen()
{
    db::Statement st(m_database(), m_sql);
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        st.bind(it.key(), it.value());
    QStringList columns;
    for (int i = 0; i < st.columnCount(); ++i)
        columns << st.columnName(i);
    std::vector<QVariantList> rows;
    const int n = int(columns.size());
    while (st.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << st.value(i);
        rows.push_back(std::move(row));
    }
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_active = true;
    endResetModel();
}

void TQueryModel::close()
{
    beginResetModel();
    m_rows.clear();
    m_active = false;
    endResetModel();
}

int TQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const QVariant &v = m_rows[size_t(index.row())].at(index.column());
    if (role == Qt::DisplayRole) {
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v;
    }
    if (role == Qt::EditRole)
        return v;
    return {};
}

QVariant TQueryModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || o != Qt::Horizontal || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, o, role);
    const QString &name = m_columns.at(section);
    return m_captions.value(name.toLower(), name);
}

int TQueryModel::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (QString::compare(m_columns.at(i), name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TQueryModel::value(int row, const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw db::DbError(QStringLiteral("Field '%1' not found").arg(name));
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    return m_rows[size_t(row)].at(c);
}

QString TQueryModel::text(int row, const QString &name) const
{
    const QVariant v = value(row, name);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

void TQueryModel::setCaption(const QString &column, const QString &caption)
{
    m_captions.insert(column.toLower(), caption);
}
