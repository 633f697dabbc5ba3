#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace db {
class Database;
}

// One column a grid shows: the data set's column, its title, its width in pixels.
struct TGridColumn {
    QString name;
    QString title;
    int width = 80;
};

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
    // Reads the rows that sql returns, once per parameter set, and merges them into the
    // snapshot by keyColumn: a shown row with the same key is replaced in place, any other is
    // put on top, in the order read. For a data set whose query would give just those rows
    // changed; saves a full re-read. Views see a reset, as after reopen(). A result with
    // other columns re-reads the whole query.
    void mergeRows(const QString &keyColumn, const QString &sql,
                   const QList<QVariantMap> &paramSets);
    // The same for rows known not to be shown yet (just inserted): put on top without
    // searching the snapshot for them.
    void prependRows(const QString &sql, const QList<QVariantMap> &paramSets);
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
    // Header role carrying a shown column's width in pixels (an int).
    static constexpr int WidthRole = Qt::UserRole + 1;
    // The columns a grid shows, in order, with titles and widths (header WidthRole);
    // without them every column of the query shows under its own name. value() and text()
    // still reach every column of the query.
    void setDisplayColumns(const QList<TGridColumn> &columns);
    // The query column behind a shown column (-1 when the query lacks it).
    int sourceColumn(int shown) const;

private:
    DatabaseGetter m_database;
    QString m_sql;
    QVariantMap m_params;
    bool m_active = false;
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    QList<TGridColumn> m_display;
    QList<int> m_displayIndex; // query column of each shown column, resolved per reopen
    void resolveDisplay();
    // Runs sql once per parameter set; false when its columns are not the snapshot's.
    bool readRows(const QString &sql, const QList<QVariantMap> &paramSets,
                  std::vector<QVariantList> *rows);
};
