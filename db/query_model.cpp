#include "db/query_model.h"

#include "db/database.h"

#include <algorithm>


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
    resolveDisplay();
    endResetModel();
}

bool TQueryModel::readRows(const QString &sql, const QList<QVariantMap> &paramSets,
                           std::vector<QVariantList> *rows)
{
    db::Statement st(m_database(), sql);
    if (st.columnCount() != m_columns.size())
        return false;
    for (int i = 0; i < st.columnCount(); ++i)
        if (st.columnName(i) != m_columns.at(i))
            return false;
    for (const QVariantMap &params : paramSets) {
        st.reset();
        for (auto it = params.begin(); it != params.end(); ++it)
            st.bind(it.key(), it.value());
        while (st.next()) {
            QVariantList row;
            row.reserve(m_columns.size());
            for (int i = 0; i < m_columns.size(); ++i)
                row << st.value(i);
            rows->push_back(std::move(row));
        }
    }
    return true;
}

void TQueryModel::mergeRows(const QString &keyColumn, const QString &sql,
                            const QList<QVariantMap> &paramSets)
{
    const int key = columnIndex(keyColumn);
    std::vector<QVariantList> fresh;
    if (!m_active || key < 0 || !readRows(sql, paramSets, &fresh)) {
        reopen();
        return;
    }
    beginResetModel();
    std::vector<QVariantList> onTop;
    for (QVariantList &row : fresh) {
        const QVariant &k = row.at(key);
        // Keys are mostly row ids: compared as integers, a search of the whole list is cheap.
        const bool integral = k.typeId() == QMetaType::LongLong;
        const qlonglong id = k.toLongLong();
        auto shown = std::find_if(m_rows.begin(), m_rows.end(), [&](const QVariantList &r) {
            const QVariant &v = r.at(key);
            return integral ? v.typeId() == QMetaType::LongLong && v.toLongLong() == id : v == k;
        });
        if (shown == m_rows.end())
            onTop.push_back(std::move(row));
        else
            *shown = std::move(row);
    }
    m_rows.insert(m_rows.begin(), std::make_move_iterator(onTop.begin()),
                  std::make_move_iterator(onTop.end()));
    endResetModel();
}

void TQueryModel::prependRows(const QString &sql, const QList<QVariantMap> &paramSets)
{
    std::vector<QVariantList> fresh;
    if (!m_active || !readRows(sql, paramSets, &fresh)) {
        reopen();
        return;
    }
    if (fresh.empty())
        return;
    beginResetModel();
    m_rows.insert(m_rows.begin(), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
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
    if (parent.isValid())
        return 0;
    return m_display.isEmpty() ? int(m_columns.size()) : int(m_display.size());
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const int c = sourceColumn(index.column());
    if (c < 0)
        return {};
    const QVariant &v = m_rows[size_t(index.row())].at(c);
    if (role == Qt::DisplayRole)
        return v.typeId() == QMetaType::Double ? QVariant(db::valueText(v)) : v;
    if (role == Qt::EditRole)
        return v;
    return {};
}

QVariant TQueryModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, o, role);
    if (m_display.isEmpty())
        return role == Qt::DisplayRole ? QVariant(m_columns.at(section)) : QVariant();
    const TGridColumn &col = m_display.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return col.title;
    case WidthRole:
        return col.width;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

void TQueryModel::setDisplayColumns(const QList<TGridColumn> &columns)
{
    beginResetModel();
    m_display = columns;
    resolveDisplay();
    endResetModel();
}

void TQueryModel::resolveDisplay()
{
    m_displayIndex.clear();
    for (const TGridColumn &c : m_display)
        m_displayIndex << columnIndex(c.name);
}

int TQueryModel::sourceColumn(int shown) const
{
    if (m_display.isEmpty())
        return shown < m_columns.size() ? shown : -1;
    return shown < m_displayIndex.size() ? m_displayIndex.at(shown) : -1;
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
    return db::valueText(value(row, name));
}
