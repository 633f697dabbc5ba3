#pragma once

#include "core/tariff.h"

#include <QWidget>

class QTabWidget;
class TDemoDM;
class TEntryPage;
class TFormdl;
class TFormmmxg;
class TGlobal;
class THelpPage;
class THelpWindow;
class THistoryPage;
class TMasterPage;
class TStatsPage;

// The main window: five pages on one tab control. It logs the operator in, loads what the
// pages need and keeps the state shared between them (tier values, current print serial; the
// lookup-mode flags live with the entry page's form).
class TOrderForm : public QWidget {
    Q_OBJECT
public:
    TOrderForm(TGlobal &settings, TDemoDM &dm, QWidget *parent = nullptr);

    // Logs in and loads the window. False when the program must end: the operator quit at
    // the login dialog, or the database could not be opened ("data error" was shown).
    bool FormShow();

    QTabWidget *PageControl1;
    TEntryPage *TabSheet1;   // 单据录入打印
    TMasterPage *TabSheet2;  // 基础数据维护
    THistoryPage *TabSheet3; // 历史单据查询
    TStatsPage *TabSheet5;   // 统计报表
    THelpPage *TabSheet4;    // 在线帮助
    TFormdl *Formdl;         // login
    TFormmmxg *Formmmxg;     // password change

    const TTierValues &tiers() const { return m_tiers; }
    // Where the help document that came with the program is; the office folder until set
    // (a program folder holds both).
    void setShippedFolder(const QString &folder) { m_shippedFolder = folder; }

    void PageControl1Change(int index);
    // 单据打印: prints the receipt of the current print serial; false when it printed nothing
    // (no such receipt, no template), which also ends a new-save that called it.
    bool SpeedButton5Click();
    void SpeedButton25Click(); // 密码修改
    void SpeedButton27Click(); // 在线帮助
    void SpeedButton28Click(); // 打开帮助文档
    void SpeedButton36Click(); // 数据备份
    void FormClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // "数据库设置"; true when a database was chosen (the data module points at it, closed).
    bool chooseDatabase(QWidget *parent);

    void loadWindow();
    void loadTiers();
    // The payees read again; the one the clerk chose stays chosen.
    void reloadPayees();
    void showMasterPage();
    void reloadAfterRestore();

    TGlobal &m_settings;
    TDemoDM &m_dm;
    TTierValues m_tiers;
    QString m_printSerial;               // receipt printed by "单据打印"
    THelpWindow *m_helpWindow = nullptr; // the manual, made at its first opening
    QString m_shippedFolder;
};
