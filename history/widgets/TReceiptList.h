#pragma once

#include <QObject>
#include <QList>
#include <QPointer>
#include <functional>

class QCheckBox;
class QModelIndex;
class QPushButton;
class QTableView;
class QWidget;
class TDemoDM;
class TEntryFields;
class TReceiptFooter;
class TReceiptListModel;
class TVoucherDelegate;
class TVoucherHeader;

// What the current receipt list needs from the entry page it sits on.
struct TReceiptListHost {
    std::function<TEntryFields &()> entryFields;         // the entry form's model
    std::function<void()> clearLookupModes;              // both drop-down lookup flags off
    std::function<void()> resetForm;                     // "新增一张单据"
    std::function<void(bool)> setModifyEnabled;          // "修改保存"
    std::function<void(const QString &)> setPrintSerial; // the receipt "单据打印" prints
};

// The current receipt list under the entry form: the grid OrderDDbg over the data set
// P_OrderDADS with its columns, footer and voucher-style amount column, the display switches
// CheckBox2/CheckBox3, row click and double click, "删除整张单据" and "单据导出到历史表".
// It takes over the grid's model, header and footer; the widgets stay the entry page's.
class TReceiptList : public QObject {
    Q_OBJECT
public:
    TReceiptList(TDemoDM &dm, QTableView *OrderDDbg, QCheckBox *CheckBox2, QCheckBox *CheckBox3,
                 QPushButton *SpeedButton3, QPushButton *SpeedButton20, TReceiptListHost host,
                 QObject *parent = nullptr);

    // The same, for a page that holds the controls under their names (OrderDDbg, CheckBox2,
    // CheckBox3, SpeedButton3, SpeedButton20). Null when the page has no grid OrderDDbg.
    static TReceiptList *attach(TDemoDM &dm, QWidget *page, TReceiptListHost host,
                                QObject *parent = nullptr);

    // Runs the list query again (close, open); the grid and footer follow.
    void reopen();

    TReceiptListModel *model() const { return m_model; }
    TReceiptFooter *footer() const { return m_footer; }
    TVoucherHeader *header() const { return m_header; }
    // The row the delete acts on: the grid's current row, else the first; -1 when empty.
    int currentRow() const;

    void OrderDDbgCellClick(const QModelIndex &index);
    void OrderDDbgDblClick(const QModelIndex &index);
    void SpeedButton3Click();  // 删除整张单据
    void SpeedButton20Click(); // 单据导出到历史表
    void CheckBox2Click();     // 凭证样式金额栏
    void CheckBox3Click();     // 金额栏标题

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Brings in what other counters changed: the rows named, or (all) the whole list, read
    // again with the grid's current receipt kept current.
    void follow(const QList<qint64> &written, const QList<qint64> &removed);
    void followAll();

private:
    void listReset();
    QString rowText(int row, const QString &column) const;

    TDemoDM &m_dm;
    QPointer<QTableView> m_grid;
    QPointer<QCheckBox> m_voucherBox;
    QPointer<QCheckBox> m_headingsBox;
    TReceiptListHost m_host;
    TReceiptListModel *m_model = nullptr;
    TVoucherHeader *m_header = nullptr;
    TVoucherDelegate *m_delegate = nullptr;
    TReceiptFooter *m_footer = nullptr;
};
