#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Database;
class Statement;
} // namespace db

// One column a grid shows: the data set's column, its title, its width in pixels.
struct TGridColumn {
    QString name;
    QString title;
    int width = 80;
};

// A grid's data set: the rows of its query, held as a snapshot. reopen() runs the query
// again; in between the rows stay, so a grid keeps showing them while the connection is
// closed (backup). Columns are found by name ignoring case, or by index in hot paths.
//
// Values are kept as SQLite hands them over (integer, real, UTF-8 text, NULL), compactly;
// QVariants and QStrings are made only when a value is asked for, so a grid of thousands of
// rows costs little to read and to keep.
class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using DatabaseGetter = std::function<db::Database &()>;
    TQueryModel(DatabaseGetter database, QObject *parent = nullptr);

    // Sets the SQL text and parameters and runs it (close, new text, open).
    void open(const QString &sql, const QVariantMap &params = {});
    void reopen();
    // Reads the rows that sql returns, once per parameter set, and merges them into the
    // snapshot by keyColumn: a shown row with the same key is replaced in place
    // (dataChanged), any other is put on top, in the order read (rowsInserted). For a data
    // set whose query would give just those rows changed; saves a full re-read. A result with
    // other columns re-reads the whole query (a reset). Ends with rowsRefreshed().
    void mergeRows(const QString &keyColumn, const QString &sql,
                   const QList<QVariantMap> &paramSets);
    // The same for rows known not to be shown yet (just inserted): put on top without
    // searching the snapshot for them.
    void prependRows(const QString &sql, const QList<QVariantMap> &paramSets);
    // Sets one column of the shown rows whose keyColumn holds the given integer keys, to
    // values just written to the database (e.g. renumbered sequence numbers), without reading
    // them back. Rows not shown are ignored. Ends with rowsRefreshed().
    void setIntegers(const QString &keyColumn, const QString &column,
                     const QList<QPair<qint64, qint64>> &keyValues);
    // Follows changes another connection made, for a data set ordered by an integer
    // keyColumn, highest first: the rows whose keys were written are read by sql (one run per
    // key, bound to the parameter named as keyColumn) and replaced where shown or inserted
    // where the order puts them; rows whose keys were removed leave. Shown rows keep their
    // persistent indexes (a grid's current row and selection stay on their receipts).
    // Ends with rowsFollowed(); a result with other columns re-reads the whole query.
    void followRows(const QString &keyColumn, const QString &sql, const QList<qint64> &written,
                    const QList<qint64> &removed);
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
    // By query column index (columnIndex()): no name lookup, for hot paths.
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    // A value as held, for readers that key on values without making strings: its SQLite
    // type and its bytes (a text's UTF-8, an integer's or real's 8 bytes, nothing for NULL).
    struct RawValue {
        int type;
        std::string_view bytes;
    };
    RawValue raw(int row, int column) const;
    // The same for count columns of one row at once (a column of -1 gives NULL).
    void rawRow(int row, const int *columns, int count, RawValue *out) const;
    // The value as a number: integer and real as they are, NULL 0; ok (when given) false for
    // a text or NULL.
    double number(int row, int column, bool *ok = nullptr) const;
    QStringList columnNames() const { return m_columns; }
    // Header role carrying a shown column's width in pixels (an int).
    static constexpr int WidthRole = Qt::UserRole + 1;
    // The columns a grid shows, in order, with titles and widths (header WidthRole);
    // without them every column of the query shows under its own name. value() and text()
    // still reach every column of the query.
    void setDisplayColumns(const QList<TGridColumn> &columns);
    // The query column behind a shown column (-1 when the query lacks it).
    int sourceColumn(int shown) const;

signals:
    // The snapshot was brought up to date in place (mergeRows, prependRows, setIntegers), as a
    // reopen would have done it, without a reset.
    void rowsRefreshed();
    // Rows changed elsewhere were brought in (followRows); the grid's position stays.
    void rowsFollowed();

private:
    // One value as the engine gave it: integer, real, NULL, or text (UTF-8 bytes in m_text).
    struct Cell {
        union {
            qint64 i;
            double d;
            quint64 offset;
        };
        quint32 size;
        quint8 type; // a db::ValueType
    };
    // Rows read into the buffers, not yet part of the snapshot.
    struct Batch {
        std::vector<Cell> cells;
        std::string text;
        int rows = 0;
    };

    DatabaseGetter m_database;
    QString m_sql;
    QVariantMap m_params;
    bool m_active = false;
    QStringList m_columns;
    int m_width = 0;              // columns per row
    std::vector<Cell> m_cells;    // every row's cells, m_width per row
    std::vector<quint32> m_rowAt; // shown row → its first cell / m_width
    std::string m_text;           // text cells' bytes
    QList<TGridColumn> m_display;
    QList<int> m_displayIndex; // query column of each shown column, resolved per reopen
    void resolveDisplay();
    const Cell &cell(int row, int column) const
    {
        return m_cells[size_t(m_rowAt[size_t(row)]) * size_t(m_width) + size_t(column)];
    }
    QString cellText(const Cell &c, const std::string &text) const;
    QVariant cellValue(const Cell &c) const;
    RawValue rawValue(const Cell &c) const;
    static void readRow(const db::Statement &st, int width, Batch *into);
    // Appends batch rows to the buffers; returns the first new physical row.
    quint32 adopt(Batch &batch, int row, int *physical);
    // Puts rows of a batch on top of the shown rows (the batch's text goes with them).
    void insertOnTop(Batch &fresh, const std::vector<int> &freshRows);
    // Runs sql once per parameter set; false when its columns are not the snapshot's.
    bool readRows(const QString &sql, const QList<QVariantMap> &paramSets, Batch *rows);
    int findRow(int keyColumn, const Cell &key, const std::string &keyText) const;
};
