#pragma once

#include "entry/entry_fields.h"

#include <QList>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class TDateFieldPicker;
class TDemoDM;
class TEntryForm;
class TGlobal;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QKeyEvent;
class TOrvoExComboBox;

// The page "单据录入打印": the receipt form, its buttons, the payee and ticket-writer fields
// and the current receipt list. Controls keep the names the rest of the program uses.
//
// The form's fields are views of the entry fields model (fields()): whatever is typed or set
// into a field goes into the model, and every change the model makes shows in its field.
// Code outside the page sets receipt fields through the model. bind() connects the page to
// the database and the settings; from then on form() runs the lookups, fillings and saves.
class TEntryPage : public QWidget {
    Q_OBJECT
public:
    explicit TEntryPage(QWidget *parent = nullptr);

    TEntryFields *fields() const { return m_fields; }
    TEntryForm *form() const { return m_form; } // null before bind()
    void bind(TGlobal &settings, TDemoDM &dm);

    // "新增一张单据": the form reset (also what the saves end with).
    void resetForm();
    // "修改保存" is enabled only while a receipt loaded from the list is in the form.
    void setModifyEnabled(bool enabled);
    // Forgets which lookup a drop-down selection serves (after printing, loading).
    void clearLookupMode();
    // The payee list read again, the remembered payee shown (start-up).
    void reloadPayees();
    // The widget that shows a field of the model.
    QWidget *fieldWidget(int field) const { return m_widgets.at(size_t(field)); }

    void SpeedButton1Click();  // 新增保存
    void SpeedButton4Click();  // 修改保存
    void SpeedButton10Click(); // 新增一张单据
    void BitBtn2Click();       // 计算电费

signals:
    // The receipt just stored or rewritten: what "单据打印" prints now.
    void printSerialChanged(const QString &serial);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    QGroupBox *GroupBox1;    // 电力缴费发票收据
    QLineEdit *Edit1;        // receipt date
    QPushButton *BitBtn1;    // >>> date picker
    QLineEdit *Edit3;        // NO.
    QLineEdit *Edit4;        // 电费年份
    QComboBox *cbyf;         // 电费月份
    TOrvoExComboBox *edit41; // 户名
    QLineEdit *Edit20;       // 户号
    QLineEdit *Edit8;        // other customer information
    QLineEdit *Edit24;       // 地址
    QLineEdit *Edit34;       // 开户行
    TOrvoExComboBox *edit2;  // 项目名称
    QComboBox *ComboBox5;    // 计量单位
    QLineEdit *Edit35;       // 银行帐号
    QLineEdit *Edit21;       // 止码
    QLineEdit *Edit22;       // 起码
    QLineEdit *Edit28;       // 数量
    QLineEdit *Edit9;        // 抄表号段
    QLineEdit *Edit40;       // 抄表顺序号
    QLineEdit *Edit48;       // line name 基础用电
    QLineEdit *Edit49;       // line name 第二档
    QLineEdit *Edit50;       // line name 第三档
    QLineEdit *Edit52;       // tier-1 quantity
    QLineEdit *Edit32;       // tier-1 price
    QLineEdit *Edit59;       // tier-1 amount
    QLineEdit *Edit53;       // tier-2 quantity
    QLineEdit *Edit54;       // tier-2 price
    QLineEdit *Edit55;       // tier-2 amount
    QLineEdit *Edit56;       // tier-3 quantity
    QLineEdit *Edit57;       // tier-3 price
    QLineEdit *Edit58;       // tier-3 amount
    QLineEdit *Edit33;       // 合计金额
    QPushButton *BitBtn2;    // 计算电费
    QLineEdit *Edit36;       // 上次余额
    QLineEdit *Edit37;       // 本次实收
    QLineEdit *Edit38;       // 本次余额
    QLineEdit *Edit39;       // 填票人：
    QComboBox *cbskr;        // 收款人：
    // Hidden fields that the saves store and the calculation uses.
    QComboBox *cblb;   // category, always 销售单
    QComboBox *cbfk;   // payment state
    QLineEdit *Edit27; // 倍率 (multiplier)
    QLineEdit *Edit29; // supplementary quantity
    QLineEdit *Edit30; // meter-change quantity
    QLineEdit *Edit31; // total quantity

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

private:
    void bindFields();
    void showField(const QString &field, const QString &text);
    void fieldEdited(int field, const QString &text);
    void setPayees(const QStringList &payees);
    void focusField(int field);
    bool fieldKeyPress(int field, QKeyEvent *event);
    static bool commandKey(const QKeyEvent *event);
    void enterWalk(int field);
    void focusIn(int field);
    void focusOut(int field);
    void setHighlight(QWidget *w, bool on);
    // Runs a handler the way the program runs every handler: an error ends it and is shown.
    void guarded(const std::function<void()> &handler);

    TEntryFields *m_fields;
    TEntryForm *m_form = nullptr;
    TDateFieldPicker *m_datePicker = nullptr;
    std::array<QWidget *, TEntryFields::FieldCount> m_widgets{};
    QList<int> m_filtered;       // the numeric character filter
    QList<int> m_highlighted;    // yellow while focused
    bool m_monthRefused = false; // 电费月份 was left with a wrong month; its message is due
};
