#include "history/receipt_list_model.h"

#include "core/date_text.h"
#include "core/number_text.h"
#include "db/query_model.h"

#include <cmath>

namespace {

enum class Kind { Integer, Text, Date, Number, Money };

struct ColumnSpec {
    const char *name;
    const char *title; // UTF-8
    int width;
    Kind kind;
};

const ColumnSpec kColumns[TReceiptListModel::ColumnCount] = {
    {"pxxh", "序号", 36, Kind::Integer}, {"sjxh", "收据序号", 88, Kind::Text},
    {"rq", "日期", 83, Kind::Date},      {"cmc", "项目名称", 124, Kind::Text},
    {"bhh", "户号", 89, Kind::Text},     {"bhmc", "户名", 93, Kind::Text},
    {"cjdl", "数量", 66, Kind::Number},  {"dj", "单价", 68, Kind::Number},
    {"cost", "金额", 151, Kind::Money},  {"yf", "月份", 40, Kind::Text},
};

bool isNumber(const QVariant &v)
{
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
    return v.typeId() == QMetaType::Double ? numtext::general(v.toDouble()) : v.toString();
}

} // namespace

TReceiptListModel::TReceiptListModel(TQueryModel *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
            &TReceiptListModel::beginResetModel);
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        sourceReset();
        endResetModel();
    });
    sourceReset();
}

QString TReceiptListModel::columnName(int column)
{
    return QLatin1String(kColumns[column].name);
}

int TReceiptListModel::columnWidth(int column)
{
    return kColumns[column].width;
}

void TReceiptListModel::sourceReset()
{
    for (int c = 0; c < ColumnCount; ++c)
        m_sourceColumn[c] = m_source ? m_source->columnIndex(columnName(c)) : -1;
    // Amounts are kept to four decimals; adding them as whole ten-thousandths keeps a long
    // list's sum free of binary drift, and a value no amount can hold is left out, like text.
    numtext::TAmountSum total;
    const int costColumn = m_sourceColumn[Cost];
    if (m_source && costColumn >= 0) {
        const int rows = m_source->rowCount();
        for (int r = 0; r < rows; ++r) {
            const QVariant v = m_source->value(r, columnName(Cost));
            if (isNumber(v))
                total.add(v.toDouble());
        }
    }
    m_costTotal = total.value();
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
    if (!index.isValid() || !m_source || index.row() >= m_source->rowCount())
        return {};
    const Kind kind = kColumns[index.column()].kind;
    if (role == Qt::TextAlignmentRole) {
        const bool right = kind == Kind::Integer || kind == Kind::Number || kind == Kind::Money;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int c = m_sourceColumn[index.column()];
    if (c < 0)
        return {};
    // By name: the data set may show other columns of its own.
    const QVariant v = m_source->value(index.row(), columnName(index.column()));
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
