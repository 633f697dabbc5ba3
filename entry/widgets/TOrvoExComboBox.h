#pragma once

#include "db/query_model.h"

#include <QComboBox>
#include <QList>

class QFrame;
class TDBGrid;

// An editable combo whose drop-down is a data grid in a borderless pop-up instead of a list.
// The grid shows DataSource with the Columns copied in at every drop-down; the pop-up sits
// under the combo, DataGridWidth by DataGridHeight. Double click or Enter in the grid selects
// its current row (rowSelected); then, as after any other character key in the grid and after
// a click elsewhere, the pop-up closes and closedUp asks the owner to move on. Arrow and page
// keys move the current row. The combo's own item list stays empty.
class TOrvoExComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString SelectField READ SelectField WRITE setSelectField)
    Q_PROPERTY(int DataGridWidth READ DataGridWidth WRITE setDataGridWidth)
    Q_PROPERTY(int DataGridHeight READ DataGridHeight WRITE setDataGridHeight)
public:
    explicit TOrvoExComboBox(QWidget *parent = nullptr);

    TQueryModel *DataSource() const { return m_source; }
    void setDataSource(TQueryModel *source);
    int DataGridWidth() const { return m_gridWidth; }
    void setDataGridWidth(int width);
    int DataGridHeight() const { return m_gridHeight; }
    void setDataGridHeight(int height);
    QList<TGridColumn> Columns() const { return m_columns; }
    void setColumns(const QList<TGridColumn> &columns) { m_columns = columns; }
    // The column that the owner's lookup matches besides the name columns.
    QString SelectField() const { return m_selectField; }
    void setSelectField(const QString &f) { m_selectField = f; }

    // The pop-up and its grid (tests and the owner look at them).
    QFrame *popup() const { return m_popup; }
    TDBGrid *grid() const { return m_grid; }
    bool isDroppedDown() const;

    // The drop-down: the button, Alt+Down, F4, or the owner's request.
    void showPopup() override;
    void hidePopup() override;

signals:
    // Right before the grid shows: the owner may refresh the data set.
    void aboutToDropDown();
    // Row `row` of the data set was chosen (double click or Enter).
    void rowSelected(int row);
    // The pop-up closed after a selection, another key or a click elsewhere.
    void closedUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select();
    void closeAndMoveOn();
    void moveOn();

    TQueryModel *m_source = nullptr;
    QList<TGridColumn> m_columns;
    QString m_selectField;
    int m_gridWidth = 500;
    int m_gridHeight = 200;
    QFrame *m_popup;
    TDBGrid *m_grid;
    bool m_closing = false; // hidden by us: the move-on is ours to report
};
