#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class TDBGrid;
class TDemoDM;
class TQueryModel;
struct TMasterCheck;

// The page "基础数据维护": customers, operators, print options, project names, tier prices.
// Its grids show the data sets of the data module; every change reopens the grid concerned,
// keeps the changed row in view and tells the main window through a signal, so that the entry
// page's lists follow at once.
class TMasterPage : public QWidget {
    Q_OBJECT
public:
    explicit TMasterPage(QWidget *parent = nullptr);
    void bind(TDemoDM &dm);

    QGroupBox *GroupBox3;       // 电表基础信息
    QLineEdit *Edit6;           // 户名
    QLineEdit *Edit7;           // 户号
    QLineEdit *Edit5;           // 地址
    QLineEdit *Edit42;          // 开户银行
    QLineEdit *Edit43;          // 银行账号
    QLineEdit *Edit44;          // 其它
    QLineEdit *Edit45;          // 抄表段编号
    QLineEdit *Edit46;          // 抄表顺序号
    QPushButton *SpeedButton11; // 保存
    QPushButton *SpeedButton12; // 删除
    QPushButton *BitBtn3;       // 重填
    QPushButton *btnImport;     // 导入客户 (Ctrl+I)
    TDBGrid *DBGrid1;           // customers
    QGroupBox *GroupBox4;       // 员工表/操作员表
    QLineEdit *Edit10;          // 员工姓名：
    QLineEdit *Edit11;          // 员工编号：
    QLineEdit *Edit12;          // 登录密码：
    QLineEdit *Edit13;          // 确认密码：
    QPushButton *SpeedButton17; // 保存
    QPushButton *SpeedButton18; // 删除
    TDBGrid *DBGrid4;           // operators
    QPushButton *SpeedButton25; // 密码修改
    QGroupBox *GroupBox5;       // 收据标题设置
    QCheckBox *cbdy;            // 在单据录入时点新增保存按钮直接打印单据
    QRadioButton *rrb1;         // 启用表格打印
    QRadioButton *rrb2;         // 启用套打打印
    QGroupBox *GroupBox6;       // 项目名称设置
    QLineEdit *Edit47;          // 项目名称
    QPushButton *BitBtn4;       // 保存
    QPushButton *BitBtn5;       // 删除
    TDBGrid *DBGrid2;           // project names
    QGroupBox *GroupBox7;       // 阶梯价设置
    QLineEdit *Edit60, *Edit62, *Edit63; // 第一档: from, to, price
    QLineEdit *Edit64, *Edit65, *Edit66; // 第二档
    QLineEdit *Edit67, *Edit68, *Edit69; // 第三档 (Edit68 hidden)
    QLabel *Label68;                     // 到 of 第三档 (hidden)
    QPushButton *BitBtn6;                // 保存
    QLabel *TierHint;                    // the red hint

    void SpeedButton11Click(); // customer 保存
    void SpeedButton12Click(); // customer 删除
    void BitBtn3Click();       // 重填
    void DBGrid1CellClick(const QModelIndex &index);
    void btnImportClick();     // 导入客户: a sheet previewed, stored once confirmed
    void SpeedButton17Click(); // operator 保存
    void SpeedButton18Click(); // operator 删除
    void BitBtn4Click();       // project 保存
    void BitBtn5Click();       // project 删除
    void BitBtn6Click();       // tier prices 保存

signals:
    void customersChanged();
    void operatorsChanged(); // the payee list may have changed
    void projectsChanged();
    void tiersStored(); // the calculation should use the stored tier values from now on

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool refused(const TMasterCheck &check);
    // The row selected in grid; -1 (after a message) when none is. Nothing, silently, for a
    // closed or empty data set.
    int rowToDelete(TDBGrid *grid, const QString &what);
    // Reopens the data set of grid with sql (unless empty: already current) and shows the first row
    // whose column equals value (ignoring case), selected; without one, the row at nearRow,
    // unselected.
    void reopen(TDBGrid *grid, const QString &sql, const QString &column, const QVariant &value,
                int nearRow = -1);
    void enterWalk(QLineEdit *field);

    TDemoDM *m_dm = nullptr;
    QList<QLineEdit *> m_customerFields, m_operatorFields, m_tierFields;
};
