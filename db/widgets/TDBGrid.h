#pragma once

#include <QTableView>

// A read-only data grid: whole-row selection, and the column widths its data set asks for
// (TQueryModel::WidthRole of its display columns), applied again after every reopen.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;

private:
    void applyColumnWidths();
};
