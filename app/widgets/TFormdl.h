#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;
class TDemoDM;

// The login dialog: operator number and password, checked against the operator table.
// Accepted: logged in. Rejected ("退出", or closed by the window system): quit the program.
class TFormdl : public QDialog {
    Q_OBJECT
public:
    TFormdl(TDemoDM &dm, QWidget *parent = nullptr);

    // Opens the database and fills the operator list; false when the database cannot be
    // opened ("data error" is then shown by the caller, which ends the program).
    bool FormShow();
    // A first start (the database was created just now): the dialog comes up with the one
    // operator's number filled in and its hint naming that number and the initial password.
    void setFirstStart(bool first) { m_firstStart = first; }

    QComboBox *ComboBox1; // 员工/用户编号
    QLineEdit *Edit1;     // 密码
    QPushButton *BitBtn1; // 确定
    QPushButton *BitBtn2; // 退出
    QPushButton *BitBtn3; // 数据库设置
    QLabel *Label3;       // initial password hint

    void BitBtn1Click();
    void BitBtn2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDemoDM &m_dm;
    bool m_firstStart = false;
};
