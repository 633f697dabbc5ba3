/*
 * Holds a query's result in flat buffers and shows it as a Qt table model. Every cell is a
 * fixed-size Cell stored row after row in m_cells, text bytes sit in m_text and are found by
 * offset and size, and m_rowAt maps each shown row to its physical row in m_cells. reopen reruns
 * the stored query and replaces everything. mergeRows, prependRows, followRows and setIntegers
 * patch the buffers in place from a few freshly read rows, appending cells and repointing m_rowAt.
 * The first three fall back to reopen when the model is closed or the fresh columns differ.
 */
#include "db/query_model.h"

#include "db/database.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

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

// Appends one row of width cells to the batch; text is copied into the batch's own text buffer, so
// a cell's offset is relative to that batch until adopted. Numbers and nulls carry size and offset
// 0.
void TQueryModel::readRow(const db::Statement &st, int width, Batch *into)
{
    for (int i = 0; i < width; ++i) {
        Cell c;
        c.offset = 0;
        c.size = 0;
        c.type = st.columnType(i);
        switch (c.type) {
        case db::kIntegerValue:
            c.i = st.columnInteger(i);
            break;
        case db::kFloatValue:
            c.d = st.columnDouble(i);
            break;
        case db::kNullValue:
            break;
        default: {
            const std::string_view t = st.columnText(i);
            c.size = quint32(t.size());
            c.offset = into->text.size();
            into->text.append(t.data(), c.size);
        }
        }
        into->cells.push_back(c);
    }
    ++into->rows;
}

void TQueryModel::reopen()
{
    const std::shared_ptr<db::Statement> prepared = m_database().prepared(m_sql);
    db::Statement &st = *prepared;
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        st.bind(it.key(), it.value());
    QStringList columns;
    const int width = st.columnCount();
    for (int i = 0; i < width; ++i)
        columns << st.columnName(i);
    // All rows are read into a local batch before beginResetModel, so the view keeps the old data
    // while the query runs, and a throw while reading leaves the model unchanged.
    Batch batch;
    // A reopen mostly reads what the last one read: size the buffers alike.
    batch.cells.reserve(m_width == width ? m_rowAt.size() * size_t(width) + 64 : 256);
    // With the same width of 6 and 1000 rows last time, the cells above reserve 6064; a changed
    // width starts from 256 cells and 4096 bytes.
    batch.text.reserve(m_width == width ? m_text.size() + 1024 : 4096);
    while (st.next())
        readRow(st, width, &batch);
    st.reset();
    beginResetModel();
    m_columns = std::move(columns);
    m_width = width;
    m_cells = std::move(batch.cells);
    m_text = std::move(batch.text);
    m_rowAt.resize(size_t(batch.rows));
    for (int r = 0; r < batch.rows; ++r)
        m_rowAt[size_t(r)] = quint32(r);
    m_active = true;
    resolveDisplay();
    endResetModel();
}

// Runs sql once per parameter set and appends every result row to rows. It returns false, reading
// nothing, when the result's columns differ in count or name (case-sensitive, in order) from the
// shown ones, which callers take as a sign to reopen; an empty paramSets reads nothing and returns
// true.
bool TQueryModel::readRows(const QString &sql, const QList<QVariantMap> &paramSets, Batch *rows)
{
    db::Database &database = m_database();
    const std::shared_ptr<db::Statement> st = database.prepared(sql);
    if (st->columnCount() != m_width)
        return false;
    for (int i = 0; i < m_width; ++i)
        if (st->columnName(i) != m_columns.at(i))
            return false;
    for (const QVariantMap &params : paramSets) {
        st->reset();
        for (auto it = params.begin(); it != params.end(); ++it)
            st->bind(it.key(), it.value());
        while (st->next())
            readRow(*st, m_width, rows);
    }
    st->reset();
    return true;
}

// Copies fresh row row to the end of m_cells and returns its physical index, m_cells' size in rows
// before the copy: with width 5 and 50 cells, the row lands at 10. Text offsets are raised by
// m_text's current size, so the batch's text must be appended to m_text exactly once, after all
// adopts from that batch.
quint32 TQueryModel::adopt(Batch &batch, int row, int *physical)
{
    // The row's cells go to the end of the buffers, its text bytes after the shown ones.
    const quint64 shift = m_text.size();
    const size_t from = size_t(row) * size_t(m_width);
    const auto at = quint32(m_cells.size() / size_t(std::max(m_width, 1)));
    for (int c = 0; c < m_width; ++c) {
        Cell cell = batch.cells[from + size_t(c)];
        if (cell.type == db::kTextValue)
            cell.offset += shift;
        m_cells.push_back(cell);
    }
    *physical = int(at);
    return at;
}

// Linear search for the first shown row whose key cell has the same type and value; text is
// compared byte for byte, the key's bytes read from keyText at key.offset. Null keys never match,
// and -1 means none.
int TQueryModel::findRow(int keyColumn, const Cell &key, const std::string &keyText) const
{
    const int rows = int(m_rowAt.size());
    for (int r = 0; r < rows; ++r) {
        const Cell &c = cell(r, keyColumn);
        if (c.type != key.type)
            continue;
        switch (c.type) {
        case db::kIntegerValue:
            if (c.i == key.i)
                return r;
            break;
        case db::kFloatValue:
            if (c.d == key.d)
                return r;
            break;
        case db::kTextValue:
            if (c.size == key.size &&
                std::memcmp(m_text.data() + c.offset, keyText.data() + key.offset, c.size) == 0)
                return r;
            break;
        default:
            break;
        }
    }
    return -1;
}

// Rereads rows through sql and the paramSets: a fresh row whose key is already shown replaces that
// row in place, any other is inserted above all shown rows.
void TQueryModel::mergeRows(const QString &keyColumn, const QString &sql,
                            const QList<QVariantMap> &paramSets)
{
    const int key = columnIndex(keyColumn);
    Batch fresh;
    // A closed model, a missing key column or a column mismatch in the fresh rows turns the merge
    // into a full reopen.
    if (!m_active || key < 0 || !readRows(sql, paramSets, &fresh)) {
        reopen();
        return;
    }
    // Keys are mostly row ids: with more than a few to find, one pass builds an index.
    QHash<qint64, int> byId;
    // For up to 8 fresh rows the linear findRow is used; beyond that a hash from integer keys to
    // shown rows is built once. Non-integer keys still go through findRow.
    const bool indexed = fresh.rows > 8;
    if (indexed)
        for (int r = 0; r < int(m_rowAt.size()); ++r)
            if (cell(r, key).type == db::kIntegerValue)
                byId.insert(cell(r, key).i, r);
    std::vector<int> onTop;
    int first = -1, last = -1;
    for (int f = 0; f < fresh.rows; ++f) {
        const Cell &k = fresh.cells[size_t(f) * size_t(m_width) + size_t(key)];
        const int shown = indexed && k.type == db::kIntegerValue ? byId.value(k.i, -1)
                                                                 : findRow(key, k, fresh.text);
        if (shown < 0) {
            onTop.push_back(f);
            continue;
        }
        // Replaced in place: the shown row now points at the fresh cells.
        int physical = 0;
        adopt(fresh, f, &physical);
        m_rowAt[size_t(shown)] = quint32(physical);
        // first and last span every replaced row, so the unchanged rows between them are reported
        // changed too.
        first = first < 0 ? shown : std::min(first, shown);
        last = std::max(last, shown);
    }
    // When new rows go on top, insertOnTop appends the batch text; otherwise it is appended here,
    // so either way it happens once.
    if (!onTop.empty()) {
        insertOnTop(fresh, onTop);
        if (first >= 0) {
            // Rows inserted on top push the replaced rows down: rows 3 and 7 replaced with 2 new
            // rows give a change range of 5 to 9.
            first += int(onTop.size());
            last += int(onTop.size());
        }
    } else {
        m_text += fresh.text;
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    // Emitted after every merge that did not reopen, whether or not any row changed.
    emit rowsRefreshed();
}

// Puts every row the query returns above the shown rows, in the order read, without checking
// whether its key is already shown.
void TQueryModel::prependRows(const QString &sql, const QList<QVariantMap> &paramSets)
{
    Batch fresh;
    if (!m_active || !readRows(sql, paramSets, &fresh)) {
        reopen();
        return;
    }
    if (fresh.rows > 0) {
        std::vector<int> all(size_t(fresh.rows));
        std::iota(all.begin(), all.end(), 0);
        insertOnTop(fresh, all);
    }
    emit rowsRefreshed();
}

void TQueryModel::insertOnTop(Batch &fresh, const std::vector<int> &freshRows)
{
    beginInsertRows({}, 0, int(freshRows.size()) - 1);
    std::vector<quint32> top;
    top.reserve(freshRows.size());
    for (int f : freshRows) {
        int physical = 0;
        adopt(fresh, f, &physical);
        top.push_back(quint32(physical));
    }
    m_rowAt.insert(m_rowAt.begin(), top.begin(), top.end());
    m_text += fresh.text; // where adopt() pointed the cells: after the text shown so far
    endInsertRows();
}

// Follows writes by key: rows with keys in removed leave the view; keys in written are reread one
// by one with sql, which must take a parameter named like keyColumn. Each result replaces its
// shown row or is inserted by key order. Only integer keys are followed.
void TQueryModel::followRows(const QString &keyColumn, const QString &sql,
                            const QList<qint64> &written, const QList<qint64> &removed)
{
    const int key = columnIndex(keyColumn);
    if (!m_active)
        return;
    if (key < 0) {
        reopen();
        return;
    }
    QList<qint64> reading;
    for (qint64 k : written)
        if (!removed.contains(k) && !reading.contains(k))
            reading << k;
    Batch fresh;
    if (!reading.isEmpty()) {
        QList<QVariantMap> params;
        for (qint64 k : std::as_const(reading))
            params.append({{keyColumn, k}});
        if (!readRows(sql, params, &fresh)) {
            reopen();
            return;
        }
    }
    const auto keyAt = [&](int row) -> std::optional<qint64> {
        const Cell &c = cell(row, key);
        if (c.type == db::kIntegerValue)
            return c.i;
        return std::nullopt;
    };
    const auto shownRow = [&](qint64 k) {
        for (int r = 0; r < int(m_rowAt.size()); ++r)
            if (keyAt(r) == k)
                return r;
        return -1;
    };

    // Removed rows leave, from the bottom up so the rows still to go keep their places.
    QList<int> leaving;
    for (qint64 k : removed)
        if (const int r = shownRow(k); r >= 0)
            leaving << r;
    // Removing rows 2 and 5 takes 5 first; taking 2 first would move the row meant to go from 5 to
    // 4.
    std::sort(leaving.begin(), leaving.end(), std::greater<>());
    for (int r : std::as_const(leaving)) {
        beginRemoveRows({}, r, r);
        m_rowAt.erase(m_rowAt.begin() + r);
        endRemoveRows();
    }

    // The fresh rows' cells join the buffers first; their text goes after the text shown so
    // far, where adopt() pointed it.
    std::vector<std::pair<qint64, quint32>> arrived; // key, physical row
    for (int f = 0; f < fresh.rows; ++f) {
        const Cell &k = fresh.cells[size_t(f) * size_t(m_width) + size_t(key)];
        if (k.type != db::kIntegerValue)
            continue;
        int physical = 0;
        adopt(fresh, f, &physical);
        arrived.emplace_back(k.i, quint32(physical));
    }
    m_text += fresh.text;
    for (const auto &[k, physical] : arrived) {
        const int shown = shownRow(k);
        if (shown >= 0) {
            m_rowAt[size_t(shown)] = physical;
            emit dataChanged(index(shown, 0), index(shown, columnCount() - 1));
            continue;
        }
        // Above the first shown row with a lower key (the order is highest first).
        int at = 0;
        // Rows without an integer key count as key 0. With shown keys 9, 7, 4 a new key 5 stops at
        // 2, between 7 and 4.
        while (at < int(m_rowAt.size()) && keyAt(at).value_or(0) > k)
            ++at;
        beginInsertRows({}, at, at);
        m_rowAt.insert(m_rowAt.begin() + at, physical);
        endInsertRows();
    }
    emit rowsFollowed();
}

// Writes integers straight into the shown cells of column, matched by integer key; a key listed
// twice takes its last value, a key not shown is ignored, and nothing is reread.
void TQueryModel::setIntegers(const QString &keyColumn, const QString &column,
                              const QList<QPair<qint64, qint64>> &keyValues)
{
    const int key = columnIndex(keyColumn);
    const int target = columnIndex(column);
    if (!m_active || key < 0 || target < 0)
        return;
    QHash<qint64, qint64> wanted;
    for (const auto &kv : keyValues)
        wanted.insert(kv.first, kv.second);
    int first = -1, last = -1;
    if (!wanted.isEmpty()) {
        for (int r = 0; r < int(m_rowAt.size()); ++r) {
            const Cell &k = cell(r, key);
            if (k.type != db::kIntegerValue)
                continue;
            const auto it = wanted.constFind(k.i);
            if (it == wanted.constEnd())
                continue;
            Cell &c = m_cells[size_t(m_rowAt[size_t(r)]) * size_t(m_width) + size_t(target)];
            c.type = db::kIntegerValue;
            c.i = it.value();
            c.size = 0;
            first = first < 0 ? r : first;
            last = r;
        }
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    emit rowsRefreshed();
}

// Clears the rows but keeps the sql, parameters and columns; with m_active false, mergeRows and
// prependRows reopen the query while followRows and setIntegers do nothing.
void TQueryModel::close()
{
    beginResetModel();
    m_cells.clear();
    m_rowAt.clear();
    m_text.clear();
    m_active = false;
    endResetModel();
}

int TQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rowAt.size());
}

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_display.isEmpty() ? int(m_columns.size()) : int(m_display.size());
}

QString TQueryModel::cellText(const Cell &c, const std::string &text) const
{
    switch (c.type) {
    case db::kIntegerValue:
        return QString::number(c.i);
    case db::kFloatValue:
        return db::valueText(QVariant(c.d));
    case db::kTextValue:
        return QString::fromUtf8(text.data() + c.offset, qsizetype(c.size));
    default:
        return QString();
    }
}

QVariant TQueryModel::cellValue(const Cell &c) const
{
    switch (c.type) {
    case db::kIntegerValue:
        return QVariant(qlonglong(c.i));
    case db::kFloatValue:
        return QVariant(c.d);
    case db::kTextValue:
        return QVariant(QString::fromUtf8(m_text.data() + c.offset, qsizetype(c.size)));
    default:
        return QVariant();
    }
}

// Only display and edit roles carry data. Floats are shown through db::valueText but come back as
// plain doubles for editing; a display column the query lacks gives an empty value.
QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int c = sourceColumn(index.column());
    if (c < 0)
        return {};
    const Cell &v = cell(index.row(), c);
    if (role == Qt::DisplayRole && v.type == db::kFloatValue)
        return QVariant(db::valueText(QVariant(v.d)));
    return cellValue(v);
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

// Maps a shown column to a query column: itself when no display list is set, else through the
// resolved indexes; -1 when out of range or not found.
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
    return value(row, c);
}

QString TQueryModel::text(int row, const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw db::DbError(QStringLiteral("Field '%1' not found").arg(name));
    return text(row, c);
}

QVariant TQueryModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_width)
        return {};
    return cellValue(cell(row, column));
}

QString TQueryModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_width)
        return {};
    return cellText(cell(row, column), m_text);
}

TQueryModel::RawValue TQueryModel::raw(int row, int column) const
{
    RawValue v;
    rawRow(row, &column, 1, &v);
    return v;
}

// out must hold count entries; an out-of-range row yields all nulls, as does any column index
// outside the query's width.
void TQueryModel::rawRow(int row, const int *columns, int count, RawValue *out) const
{
    if (row < 0 || row >= rowCount()) {
        std::fill(out, out + count, RawValue{db::kNullValue, {}});
        return;
    }
    const Cell *cells = &m_cells[size_t(m_rowAt[size_t(row)]) * size_t(m_width)];
    for (int i = 0; i < count; ++i)
        out[i] = columns[i] < 0 || columns[i] >= m_width ? RawValue{db::kNullValue, {}}
                                                         : rawValue(cells[columns[i]]);
}

// The returned views point into m_text or into the cell itself, so they hold only until the
// buffers change, for instance until the next merge appends text.
TQueryModel::RawValue TQueryModel::rawValue(const Cell &c) const
{
    switch (c.type) {
    case db::kTextValue:
        return {c.type, std::string_view(m_text.data() + c.offset, c.size)};
    case db::kIntegerValue:
    case db::kFloatValue:
        return {c.type, std::string_view(reinterpret_cast<const char *>(&c.i), sizeof c.i)};
    default:
        return {db::kNullValue, {}};
    }
}

// Integers are converted to double; text, null or an out-of-range cell give 0 with ok false, so a
// text "12" yields 0.
double TQueryModel::number(int row, int column, bool *ok) const
{
    if (ok)
        *ok = false;
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_width)
        return 0;
    const Cell &c = cell(row, column);
    if (c.type == db::kIntegerValue || c.type == db::kFloatValue) {
        if (ok)
            *ok = true;
        return c.type == db::kIntegerValue ? double(c.i) : c.d;
    }
    return 0;
}
