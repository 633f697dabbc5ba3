#pragma once

#include "stats/report_query.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TChartView;
class TDateFieldPicker;
class TDemoDM;
class TStatsModel;

// The page "统计报表": 收款日报 (per day, payee and ticket writer) and 月度汇总 (per fee month
// and project) of the current and the archived receipts, each a table beside its chart;
// print (preview, PDF) and export of the report shown.
class TStatsPage : public QWidget {
    Q_OBJECT
public:
    explicit TStatsPage(QWidget *parent = nullptr);

    void bind(TDemoDM &dm);
    // Fills the conditions with the defaults (this month's days, this year's months) and the
    // project list; called when the page is shown.
    void prepare(const QDate &today);

    TStatsConditions conditions() const;
    TStatsModel *model(TStatsKind kind) const;

    void btnQueryClick();  // 统计
    void btnPrintClick();  // 打印
    void btnExportClick(); // 导出Excel

    QGroupBox *gbConditions; // 统计条件
    QLineEdit *edRq0;        // 收款日报 日期从
    QPushButton *btnRq0;     // >>> of 日期从
    QLineEdit *edRq1;        // 到
    QPushButton *btnRq1;     // >>> of 到
    QLineEdit *edMonth0;     // 月度汇总 月份从
    QLineEdit *edMonth1;     // 到
    QComboBox *cbProject;    // 项目名称
    QCheckBox *chkCurrent;   // 当前单据
    QCheckBox *chkArchived;  // 历史单据
    QPushButton *btnQuery;   // 统计
    QPushButton *btnPrint;   // 打印
    QPushButton *btnExport;  // 导出Excel
    QTabWidget *tabReports;  // 收款日报 / 月度汇总
    QTableView *gridDaily;   // 收款日报
    TChartView *chartDaily;  // 每日实收金额
    QTableView *gridMonthly; // 月度汇总
    TChartView *chartMonthly;
    QRadioButton *rbKwh;    // 按电量
    QRadioButton *rbAmount; // 按金额
    QLabel *lblIncluded;    // which receipts the reports include

private:
    void showMonthlyChart();
    TStatsKind shownKind() const;

    TDemoDM *m_dm = nullptr;
    TStatsModel *m_daily;
    TStatsModel *m_monthly;
    TStatsConditions m_shown; // the conditions of the reports shown
    bool m_hasResult = false;
    TDateFieldPicker *m_picker0 = nullptr;
    TDateFieldPicker *m_picker1 = nullptr;
};
