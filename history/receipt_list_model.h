#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TQueryModel;

// The current receipt list as its grid shows it: the visible columns of the list's data set,
// with their titles, widths and display formats, and the sum of the amounts for the footer.
// Rows are the data set's rows, in the same order (row r here is row r there); the model
// follows every reopen of the data set.
class TReceiptListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Pxxh, Sjxh, Rq, Cmc, Bhh, Bhmc, Cjdl, Dj, Cost, Yf, ColumnCount };

    explicit TReceiptListModel(TQueryModel *source, QObject *parent = nullptr);

    TQueryModel *source() const { return m_source; }
    // The data set column shown in a grid column, and the grid column's width in pixels.
    static QString columnName(int column);
    static int columnWidth(int column);

    // The sum of cost over all rows, exact to the stored four decimals.
    double costTotal() const { return m_costTotal; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the formatted text; EditRole: the stored value; TextAlignmentRole.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    void sourceReset();

    QPointer<TQueryModel> m_source;
    int m_sourceColumn[ColumnCount] = {}; // -1: the data set lacks the column
    double m_costTotal = 0;
};
