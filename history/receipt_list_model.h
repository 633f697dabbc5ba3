#pragma once

#include "core/number_text.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

class TQueryModel;

// The current receipt list as its grid shows it: the visible columns of the list's data set,
// with their titles, widths and display formats, and the sum of the amounts for the footer.
// Rows are the data set's rows, in the same order (row r here is row r there); the model
// follows every change of the data set: a reopen as a reset, rows put on top or replaced in
// place as inserted and changed rows, and the sum follows by the amounts that came and went.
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
    double costTotal() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the formatted text; EditRole: the stored value; TextAlignmentRole.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

signals:
    // The data set was brought up to date in place (a save's rows), as a reopen would have.
    void refreshed();
    // Rows another counter changed were brought in; the grid's position stays.
    void followed();

private:
    void sourceReset();
    double costOf(int row) const;

    QPointer<TQueryModel> m_source;
    int m_sourceColumn[ColumnCount] = {}; // -1: the data set lacks the column
    // Each row's amount, in row order, and their exact sum; kept up to date by adding and
    // removing the amounts of rows that change, never summed again.
    std::vector<double> m_costs;
    numtext::TAmountSum m_total;
};
