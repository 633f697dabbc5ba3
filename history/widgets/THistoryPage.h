#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TDBGrid;

// The page "历史单据查询": query conditions, archived receipts, totals.
class THistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit THistoryPage(QWidget *parent = nullptr);

    QGroupBox *GroupBox8;       // 查询条件
    QLineEdit *Edit23;          // 年份
    QComboBox *cbbyf;           // 月份
    QLineEdit *Edit17;          // 日期从
    QLineEdit *Edit18;          // 到
    QPushButton *SpeedButton21; // 查询
    QPushButton *SpeedButton23; // 删除一张单据
    QPushButton *SpeedButton37; // 批量打印
    QPushButton *SpeedButton29; // 导出Excel
    QGroupBox *GroupBox9;       // 单据信息
    TDBGrid *DBGrid5;        // query result
    QStatusBar *StatusBar1;     // 收据总张数 / 总金额
    QLabel *Label1;             // 收据总张数：
    QLabel *Label2;             // 总金额：
};
