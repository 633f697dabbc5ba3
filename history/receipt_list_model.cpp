/*
 * Shows a TQueryModel's rows as a fixed ten-column table and keeps a running sum of the cost
 * column. At every reset, sourceReset maps each grid column to a source column by name and
 * recomputes the amounts. The constructor forwards each of the source's reset, insert, remove and
 * change signals as this model's own. Inside each begin/end pair it updates m_costs and m_total,
 * so the sum matches the rows present. rowsRefreshed and rowsFollowed are passed on as refreshed
 * and followed.
 */
#include "history/receipt_list_model.h"

#include "core/date_text.h"
#include "core/number_text.h"
#include "db/database.h"
#include "db/query_model.h"

namespace {

// Chooses a column's display format and its alignment.
enum class Kind { Integer, Text, Date, Number, Money };

struct ColumnSpec {
    const char *name;
    const char *title; // UTF-8
    int width;
    Kind kind;
};

// Entry i describes grid column i of the Column enum, so this order must follow the enum.
const ColumnSpec kColumns[TReceiptListModel::ColumnCount] = {
    {"pxxh", "序号", 36, Kind::Integer}, {"sjxh", "收据序号", 88, Kind::Text},
    {"rq", "日期", 83, Kind::Date},      {"cmc", "项目名称", 124, Kind::Text},
    {"bhh", "户号", 89, Kind::Text},     {"bhmc", "户名", 93, Kind::Text},
    {"cjdl", "数量", 66, Kind::Number},  {"dj", "单价", 68, Kind::Number},
    {"cost", "金额", 151, Kind::Money},  {"yf", "月份", 40, Kind::Text},
};

bool isNumber(const QVariant &v)
{
    // Only these three types count as numbers; a number stored as text is shown as its own text.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return true;
    default:
        return false;
    }
}

QString display(const QVariant &v, Kind kind)
{
    // A NULL shows as empty text whatever the kind.
    if (v.isNull())
        return QString();
    switch (kind) {
    case Kind::Date:
        return dateTimeText(v);
    case Kind::Integer:
    case Kind::Number:
        return isNumber(v) ? numtext::general(v.toDouble()) : v.toString();
    case Kind::Money:
        return isNumber(v) ? numtext::fixed2(v.toDouble()) : v.toString();
    case Kind::Text:
        break;
    }
    return db::valueText(v);
}

} // namespace

TReceiptListModel::TReceiptListModel(TQueryModel *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    // On a reset, sourceReset runs between begin and end, while views hold no indexes, to rebuild
    // the column map and the sum.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
            &TReceiptListModel::beginResetModel);
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        sourceReset();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // The amounts are read after the source has the rows and are inserted at first, so
                // m_costs stays indexed like the rows. Example: with five rows, two inserted at 0
                // give first 0 and last 1; the old amounts move to 6 and 7... that is, to
                // positions 2 to 6.
                std::vector<double> added;
                for (int r = first; r <= last; ++r) {
                    added.push_back(costOf(r));
                    m_total.add(added.back());
                }
                m_costs.insert(m_costs.begin() + first, added.begin(), added.end());
                endInsertRows();
            });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                beginRemoveRows({}, first, last);
                // Subtracts the stored amounts while the rows still exist, before the vector loses
                // them.
                for (int r = first; r <= last; ++r)
                    m_total.subtract(m_costs[size_t(r)]);
                m_costs.erase(m_costs.begin() + first, m_costs.begin() + last + 1);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom) {
                for (int r = top.row(); r <= bottom.row(); ++r) {
                    // Swaps each row's old amount for its new one. Example: a cost going from 5 to
                    // 7 subtracts 5 and adds 7, raising the total by 2.
                    const double now = costOf(r);
                    m_total.subtract(m_costs[size_t(r)]);
                    m_total.add(now);
                    m_costs[size_t(r)] = now;
                }
                // Every grid column of the range is reported, since source columns do not map one
                // to one onto grid columns.
                emit dataChanged(index(top.row(), 0), index(bottom.row(), ColumnCount - 1));
            });
    connect(source, &TQueryModel::rowsRefreshed, this, &TReceiptListModel::refreshed);
    connect(source, &TQueryModel::rowsFollowed, this, &TReceiptListModel::followed);
    sourceReset();
}

QString TReceiptListModel::columnName(int column)
{
    // The column is not range-checked; callers pass 0 to ColumnCount - 1.
    return QLatin1String(kColumns[column].name);
}

int TReceiptListModel::columnWidth(int column)
{
    return kColumns[column].width;
}

double TReceiptListModel::costTotal() const
{
    return m_total.value();
}

double TReceiptListModel::costOf(int row) const
{
    // A text in the amount column, or a value no amount can hold, adds nothing.
    bool ok = false;
    // A destroyed source clears the QPointer, which gives 0.
    const double v = m_source ? m_source->number(row, m_sourceColumn[Cost], &ok) : 0;
    return ok && numtext::inAmountRange(v) ? v : 0;
}

void TReceiptListModel::sourceReset()
{
    // Columns are matched by name at each reset, since a reopen may bring them in another order.
    for (int c = 0; c < ColumnCount; ++c)
        m_sourceColumn[c] = m_source ? m_source->columnIndex(columnName(c)) : -1;
    const int rows = m_source ? m_source->rowCount() : 0;
    m_costs.assign(size_t(rows), 0);
    m_total = {};
    // Without a cost column every amount stays 0 and the total stays empty.
    if (m_sourceColumn[Cost] < 0)
        return;
    for (int r = 0; r < rows; ++r) {
        m_costs[size_t(r)] = costOf(r);
        m_total.add(m_costs[size_t(r)]);
    }
}

int TReceiptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int TReceiptListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TReceiptListModel::data(const QModelIndex &index, int role) const
{
    // Guards against a row beyond the source's current count.
    if (!index.isValid() || !m_source || index.row() >= m_source->rowCount())
        return {};
    const Kind kind = kColumns[index.column()].kind;
    if (role == Qt::TextAlignmentRole) {
        // Numeric kinds are right-aligned and text and dates left-aligned, all centred vertically.
        const bool right = kind == Kind::Integer || kind == Kind::Number || kind == Kind::Money;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int c = m_sourceColumn[index.column()];
    // A column the data set lacks gives an empty cell in every role except alignment.
    if (c < 0)
        return {};
    const QVariant v = m_source->value(index.row(), c);
    // EditRole gives the stored value, which the export reads to write number cells.
    return role == Qt::EditRole ? v : QVariant(display(v, kind));
}

QVariant TReceiptListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kColumns[section].title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}
