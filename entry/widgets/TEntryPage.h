#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TOrvoExComboBox;

// The page "单据录入打印": the receipt form, its buttons, the payee and ticket-writer fields
// and the current receipt list. Controls keep the names the rest of the program uses.
class TEntryPage : public QWidget {
    Q_OBJECT
public:
    explicit TEntryPage(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;     // 电力缴费发票收据
    QLineEdit *Edit1;         // receipt date
    QPushButton *BitBtn1;     // >>> date picker
    QLineEdit *Edit3;         // NO.
    QLineEdit *Edit4;         // 电费年份
    QComboBox *cbyf;          // 电费月份
    TOrvoExComboBox *edit41;  // 户名
    QLineEdit *Edit20;        // 户号
    QLineEdit *Edit8;         // other customer information
    QLineEdit *Edit24;        // 地址
    QLineEdit *Edit34;        // 开户行
    TOrvoExComboBox *edit2;   // 项目名称
    QComboBox *ComboBox5;     // 计量单位
    QLineEdit *Edit35;        // 银行帐号
    QLineEdit *Edit21;        // 止码
    QLineEdit *Edit22;        // 起码
    QLineEdit *Edit28;        // 数量
    QLineEdit *Edit9;         // 抄表号段
    QLineEdit *Edit40;        // 抄表顺序号
    QLineEdit *Edit48;        // line name 基础用电
    QLineEdit *Edit49;        // line name 第二档
    QLineEdit *Edit50;        // line name 第三档
    QLineEdit *Edit52;        // tier-1 quantity
    QLineEdit *Edit32;        // tier-1 price
    QLineEdit *Edit59;        // tier-1 amount
    QLineEdit *Edit53;        // tier-2 quantity
    QLineEdit *Edit54;        // tier-2 price
    QLineEdit *Edit55;        // tier-2 amount
    QLineEdit *Edit56;        // tier-3 quantity
    QLineEdit *Edit57;        // tier-3 price
    QLineEdit *Edit58;        // tier-3 amount
    QLineEdit *Edit33;        // 合计金额
    QPushButton *BitBtn2;     // 计算电费
    QLineEdit *Edit36;        // 上次余额
    QLineEdit *Edit37;        // 本次实收
    QLineEdit *Edit38;        // 本次余额
    QLineEdit *Edit39;        // 填票人：
    QComboBox *cbskr;         // 收款人：
    // Hidden fields that the saves store and the calculation uses.
    QComboBox *cblb;          // category, always 销售单
    QComboBox *cbfk;          // payment state
    QLineEdit *Edit27;        // 倍率 (multiplier)
    QLineEdit *Edit29;        // supplementary quantity
    QLineEdit *Edit30;        // meter-change quantity
    QLineEdit *Edit31;        // total quantity

    QPushButton *SpeedButton1;  // 新增保存
    QPushButton *SpeedButton5;  // 单据打印
    QPushButton *SpeedButton10; // 新增一张单据
    QPushButton *SpeedButton3;  // 删除整张单据
    QPushButton *SpeedButton4;  // 修改保存
    QPushButton *SpeedButton20; // 单据导出到历史表

    QGroupBox *GroupBox2;  // 发票收据查询(...)
    QTableView *OrderDDbg; // current receipt list
    QCheckBox *CheckBox2;  // 凭证样式金额栏
    QCheckBox *CheckBox3;  // 金额栏标题
};
