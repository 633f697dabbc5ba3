#pragma once

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDemoDM;

// The dialog "数据备份与恢复": backs the database up into the default folder or a chosen one,
// and restores it from a backup file. Created for each use.
class TFormxtbf : public QDialog {
    Q_OBJECT
public:
    explicit TFormxtbf(TDemoDM &dm, QWidget *parent = nullptr);

    QRadioButton *RadioButton1; // 备份到系统默认路径
    QRadioButton *RadioButton2; // 备份到指定路径
    QLineEdit *Edit1;           // 路径:
    QPushButton *BitBtn4;       // ...
    QPushButton *BitBtn1;       // 备份
    QPushButton *BitBtn2;       // 恢复
    QPushButton *BitBtn3;       // 关闭
    QProgressBar *ProgressBar1; // copy progress

    void RadioButton1Click();
    void RadioButton2Click();
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn2Click();

    // True once a restore replaced the database: the caller reloads what it shows.
    bool restored() const { return m_restored; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    QString folder() const;
    void setBusy(bool busy);
    void progress(int done, int total);
    void tell(const QString &text, bool information);

    TDemoDM &m_dm;
    bool m_busy = false;
    bool m_restored = false;
};

// The automatic backup at exit into the default folder, with a progress window when it takes
// a while; a failure is shown and the program still ends.
void runExitBackup(TDemoDM &dm);
