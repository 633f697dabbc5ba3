#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGrid;

// The page "基础数据维护": customers, operators, print options, project names, tier prices.
class TMasterPage : public QWidget {
    Q_OBJECT
public:
    explicit TMasterPage(QWidget *parent = nullptr);

    QGroupBox *GroupBox3;       // 电表基础信息
    TDBGrid *DBGrid1;        // customers
    QGroupBox *GroupBox4;       // 员工表/操作员表
    TDBGrid *DBGrid4;        // operators
    QPushButton *SpeedButton25; // 密码修改
    QGroupBox *GroupBox5;       // 收据标题设置
    QCheckBox *cbdy;            // 在单据录入时点新增保存按钮直接打印单据
    QRadioButton *rrb1;         // 启用表格打印
    QRadioButton *rrb2;         // 启用套打打印
    QGroupBox *GroupBox6;       // 项目名称设置
    TDBGrid *DBGrid2;        // project names
    QGroupBox *GroupBox7;       // 阶梯价设置
    QLineEdit *Edit60, *Edit62, *Edit63; // 第一档: start, end, price
    QLineEdit *Edit64, *Edit65, *Edit66; // 第二档
    QLineEdit *Edit67, *Edit68, *Edit69; // 第三档
};
