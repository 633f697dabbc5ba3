#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDemoDM;

// Changes the password of one operator (the one selected in the operator grid), given his
// old password. The fields keep their text between showings.
class TFormmmxg : public QDialog {
    Q_OBJECT
public:
    TFormmmxg(TDemoDM &dm, QWidget *parent = nullptr);

    // The operator number whose password the next "确定" changes.
    void setOperatorNumber(const QString &number) { m_number = number; }

    QLineEdit *Edit1;     // 原密码
    QLineEdit *Edit2;     // 新密码
    QLineEdit *Edit3;     // 确认密码
    QPushButton *BitBtn1; // 确定
    QPushButton *BitBtn2; // 返回

    void BitBtn1Click();

private:
    TDemoDM &m_dm;
    QString m_number;
};
