#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TDBGrid;
class TDemoDM;
class TDateFieldPicker;
class TDateTextProxy;
class TGlobal;
struct THistoryConditions;
struct THistoryTotals;

// The page "历史单据查询": query conditions, archived receipts, totals; delete, batch print
// and export of the result.
class THistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit THistoryPage(QWidget *parent = nullptr);
    ~THistoryPage() override;

    // Connects the page to the data module: the grid shows the history data set qlshz.
    // unitText gives the entry page's unit field, printed as the tier units of a batch.
    void bind(TGlobal &settings, TDemoDM &dm, std::function<QString()> unitText);

    THistoryConditions conditions() const;
    // The four panels of sb1: "收据总张数：", the count, "总金额：", the total.
    QString statusText(int panel) const;

    void SpeedButton21Click(); // 查询
    void SpeedButton23Click(); // 删除一张单据
    void SpeedButton37Click(); // 批量打印
    void SpeedButton29Click(); // 导出Excel

    QGroupBox *GroupBox8;       // 查询条件
    QLineEdit *Edit15;          // 户名
    QLineEdit *Edit16;          // 收据号
    QLineEdit *Edit23;          // 年份
    QComboBox *cbbyf;           // 月份
    QLineEdit *Edit17;          // 日期从
    QPushButton *BitBtn7;       // >>> of 日期从
    QLineEdit *Edit18;          // 到
    QPushButton *BitBtn8;       // >>> of 到
    QPushButton *SpeedButton21; // 查询
    QPushButton *SpeedButton23; // 删除一张单据
    QPushButton *SpeedButton37; // 批量打印
    QPushButton *SpeedButton29; // 导出Excel
    QGroupBox *GroupBox9;       // 单据信息
    TDBGrid *DBGrid5;           // query result
    QStatusBar *sb1;            // 收据总张数 / 总金额
    QLabel *sb1Panel[4];        // the panels of sb1

private:
    void showTotals(const THistoryTotals &totals);
    int currentRow() const;

    TGlobal *m_settings = nullptr;
    TDemoDM *m_dm = nullptr;
    std::function<QString()> m_unitText;
    TDateTextProxy *m_gridModel = nullptr;
    TDateFieldPicker *m_picker17 = nullptr;
    TDateFieldPicker *m_picker18 = nullptr;
    // The conditions of the rows shown: the export names its file after them.
    std::unique_ptr<THistoryConditions> m_shown;
};
