#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDemoDM;
class TGlobal;

// "数据库设置": where the books are, the file beside the program (本机数据库) or an office's
// server (服务器, a libpq connection text without a password, and the password for this run
// only). 测试连接 says what is wrong in Chinese; 确定 checks the same, then writes the choice
// into the settings and points the data module at it (the password is never written).
class TDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    TDatabaseDialog(TGlobal &settings, TDemoDM &dm, QWidget *parent = nullptr);

    QRadioButton *rbFile;   // 本机数据库
    QRadioButton *rbServer; // 服务器
    QLineEdit *edServer;    // connection text
    QLineEdit *edPassword;  // 密码
    QPushButton *btTest;    // 测试连接
    QPushButton *btOk;      // 确定
    QPushButton *btCancel;  // 取消
    QLabel *lbResult;       // what the last test found

    // Checks the chosen database; shows and returns what is wrong (empty: usable).
    QString testConnection();
    void okClick();

private:
    void updateEnabled();

    TGlobal &m_settings;
    TDemoDM &m_dm;
};
