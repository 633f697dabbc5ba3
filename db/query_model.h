#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace db {
class Database;
}

// A grid's data set: the rows of its query, held as a snapshot. reopen() runs the query
// again; in between the rows stay, so a grid keeps showing them while the connection is
// closed (backup). Columns are found by name ignoring case.
class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using DatabaseGetter = std::function<db::Database &()>;
    TQueryModel(DatabaseGetter database, QObject *parent = nullptr);

    // Sets the SQL text and parameters and runs it (close, new text, open).
    void open(const QString &sql, const QVariantMap &params = {});
    void reopen();
    void close(); // empties the snapshot
    bool isActive() const { return m_active; }
    QString sql() const { return m_sql; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    int columnIndex(const QString &name) const;
    QVariant value(int row, const QString &name) const;
    QString text(int row, const QString &name) const;
    QStringList columnNames() const { return m_columns; }
    // Optional captions shown in the header instead of the column names.
    void setCaption(const QString &column, const QString &caption);

private:
    DatabaseGetter m_database;
    QString m_sql;
    QVariantMap m_params;
    bool m_active = false;
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    QHash<QString, QString> m_captions;
};
