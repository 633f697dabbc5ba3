/*
 * Builds the statistics page and runs its reports. The page has a condition box on top, then one
 * tab for the daily report and one for the monthly report, each a grid beside a chart, and below
 * them a line naming the receipts included. bind supplies the data module, and prepare fills in
 * default dates and the project list. btnQueryClick checks the conditions, runs both reports into
 * the two TStatsModel tables and redraws both charts. Print and export act on the tab shown, using
 * the conditions of the last query rather than what the fields hold now; if no query has been
 * made, they run one first.
 */
#include "stats/widgets/TStatsPage.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "history/grid_export.h"
#include "stats/stats_model.h"
#include "stats/stats_print.h"
#include "stats/widgets/TChartView.h"
#include "util/widgets/TDateFieldPicker.h"
#include "util/widgets/TEnterClicks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Builds a read-only grid that selects whole rows, with compact rows and no row numbers; the grid
// does not take ownership of the model, which stays a child of the page.
QTableView *newGrid(QWidget *parent, QAbstractItemModel *model, const char *name)
{
    auto *grid = named(new QTableView(parent), name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(72);
    // Widths fitted to the first lines and the total: a report of years has thousands.
    grid->horizontalHeader()->setResizeContentsPrecision(200);
    return grid;
}
} // namespace

TStatsPage::TStatsPage(QWidget *parent) : QWidget(parent)
{
    gbConditions = named(new QGroupBox(QStringLiteral("统计条件"), this), "gbConditions");
    edRq0 = named(new QLineEdit(gbConditions), "edRq0");
    btnRq0 = named(new QPushButton(QStringLiteral(">>>"), gbConditions), "btnRq0");
    edRq1 = named(new QLineEdit(gbConditions), "edRq1");
    btnRq1 = named(new QPushButton(QStringLiteral(">>>"), gbConditions), "btnRq1");
    for (QPushButton *b : {btnRq0, btnRq1})
        b->setFixedWidth(36);
    edMonth0 = named(new QLineEdit(gbConditions), "edMonth0");
    edMonth1 = named(new QLineEdit(gbConditions), "edMonth1");
    for (QLineEdit *e : {edMonth0, edMonth1}) {
        e->setPlaceholderText(QStringLiteral("年-月"));
        e->setMaximumWidth(90);
    }
    cbProject = named(new QComboBox(gbConditions), "cbProject");
    // Editable so that a name not in the list can be typed; NoInsert keeps typed names out of the
    // list, which prepare rebuilds from the database.
    cbProject->setEditable(true);
    cbProject->setInsertPolicy(QComboBox::NoInsert);
    cbProject->setMinimumWidth(120);
    chkCurrent = named(new QCheckBox(QStringLiteral("当前单据"), gbConditions), "chkCurrent");
    chkArchived = named(new QCheckBox(QStringLiteral("历史单据"), gbConditions), "chkArchived");
    // Both sources are included by default.
    chkCurrent->setChecked(true);
    chkArchived->setChecked(true);
    // The buttons take no focus, so clicking one or pressing its shortcut leaves the caret in the
    // field being edited; the tooltip shows the shortcut in the platform's own text.
    const auto button = [this](const QString &text, const char *name, const QKeySequence &key) {
        auto *b = named(new QPushButton(text, gbConditions), name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setShortcut(key);
        b->setToolTip(key.toString(QKeySequence::NativeText));
        return b;
    };
    btnQuery = button(QStringLiteral("统计"), "btnQuery", QKeySequence(Qt::Key_F5));
    btnPrint = button(QStringLiteral("打印"), "btnPrint", QKeySequence(Qt::CTRL | Qt::Key_P));
    btnExport =
        button(QStringLiteral("导出Excel"), "btnExport", QKeySequence(Qt::CTRL | Qt::Key_E));

    auto *cond = new QGridLayout(gbConditions);
    const auto label = [this](const char *text) {
        return new QLabel(QString::fromUtf8(text), gbConditions);
    };
    cond->addWidget(label("收款日报  日期从"), 0, 0);
    auto *from = new QHBoxLayout;
    from->addWidget(edRq0);
    from->addWidget(btnRq0);
    cond->addLayout(from, 0, 1);
    cond->addWidget(label("到"), 0, 2);
    auto *to = new QHBoxLayout;
    to->addWidget(edRq1);
    to->addWidget(btnRq1);
    cond->addLayout(to, 0, 3);
    cond->addWidget(label("月度汇总  月份从"), 0, 4);
    cond->addWidget(edMonth0, 0, 5);
    cond->addWidget(label("到"), 0, 6);
    cond->addWidget(edMonth1, 0, 7);
    cond->addWidget(label("项目名称"), 1, 0);
    cond->addWidget(cbProject, 1, 1);
    auto *sources = new QHBoxLayout;
    sources->addWidget(label("包括"));
    sources->addWidget(chkCurrent);
    sources->addWidget(chkArchived);
    cond->addLayout(sources, 1, 3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnQuery, btnPrint, btnExport})
        buttons->addWidget(b);
    // The buttons span columns 4 to 7 under the month fields; column 8 takes the spare width so
    // the conditions stay at the left.
    cond->addLayout(buttons, 1, 4, 1, 4);
    cond->setColumnStretch(8, 1);
    // Tab walks the conditions as they read, left to right, then the second line.
    setTabOrder(edRq0, edRq1);
    setTabOrder(edRq1, edMonth0);
    setTabOrder(edMonth0, edMonth1);
    setTabOrder(edMonth1, cbProject);
    setTabOrder(cbProject, chkCurrent);
    setTabOrder(chkCurrent, chkArchived);

    // Both models are children of the page and keep their kind even before any result; model()
    // chooses between them.
    m_daily = new TStatsModel(TStatsKind::Daily, this);
    m_monthly = new TStatsModel(TStatsKind::Monthly, this);
    tabReports = named(new QTabWidget(this), "tabReports");

    auto *daily = new QSplitter(Qt::Horizontal, tabReports);
    gridDaily = newGrid(daily, m_daily, "gridDaily");
    chartDaily = named(new TChartView(daily), "chartDaily");
    // Stretch factors share later resizes 5:4; setSizes sets the same ratio at the start, since
    // the splitter scales these numbers to its width.
    daily->setStretchFactor(0, 5);
    daily->setStretchFactor(1, 4);
    daily->setSizes({5000, 4000}); // shares of the width
    tabReports->addTab(daily, QStringLiteral("收款日报"));

    auto *monthlyPage = new QWidget(tabReports);
    auto *monthly = new QSplitter(Qt::Horizontal, monthlyPage);
    gridMonthly = newGrid(monthly, m_monthly, "gridMonthly");
    auto *chartSide = new QWidget(monthly);
    rbKwh = named(new QRadioButton(QStringLiteral("按电量"), chartSide), "rbKwh");
    rbAmount = named(new QRadioButton(QStringLiteral("按金额"), chartSide), "rbAmount");
    rbKwh->setChecked(true);
    chartMonthly = named(new TChartView(chartSide), "chartMonthly");
    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(rbKwh);
    switchRow->addWidget(rbAmount);
    switchRow->addStretch(1);
    auto *side = new QVBoxLayout(chartSide);
    side->setContentsMargins(0, 0, 0, 0);
    side->addLayout(switchRow);
    side->addWidget(chartMonthly, 1);
    monthly->setStretchFactor(0, 5);
    monthly->setStretchFactor(1, 4);
    monthly->setSizes({5000, 4000});
    (new QVBoxLayout(monthlyPage))->addWidget(monthly);
    tabReports->addTab(monthlyPage, QStringLiteral("月度汇总"));

    lblIncluded = named(new QLabel(this), "lblIncluded");

    auto *top = new QVBoxLayout(this);
    top->addWidget(gbConditions);
    top->addWidget(tabReports, 1);
    top->addWidget(lblIncluded);

    // Both charts show their titles before the first query.
    chartDaily->clear(QStringLiteral("每日实收金额"));
    chartMonthly->clear(QStringLiteral("每月分档电量"));

    m_picker0 = new TDateFieldPicker(edRq0, btnRq0, edRq1, this);
    m_picker1 = new TDateFieldPicker(edRq1, btnRq1, nullptr, this);
    // Enter in a condition field makes the reports, so they need no mouse.
    new TEnterClicks(btnQuery, {edRq0, edRq1, edMonth0, edMonth1, cbProject->lineEdit(), chkCurrent,
                                chkArchived});

    connect(btnQuery, &QPushButton::clicked, this, &TStatsPage::btnQueryClick);
    connect(btnPrint, &QPushButton::clicked, this, &TStatsPage::btnPrintClick);
    connect(btnExport, &QPushButton::clicked, this, &TStatsPage::btnExportClick);
    // Only rbKwh's signal is connected: the two buttons share one parent and are auto-exclusive,
    // so a switch either way toggles rbKwh and redraws the monthly chart from the stored result
    // without a new query.
    connect(rbKwh, &QRadioButton::toggled, this, [this] { showMonthlyChart(); });
}

void TStatsPage::bind(TDemoDM &dm)
{
    m_dm = &dm;
}

void TStatsPage::prepare(const QDate &today)
{
    // Defaults are filled in only when both fields of a pair are empty, so values the user typed
    // survive the page being shown again; the days run from the first of today's month to today,
    // and the months from January of this year to the current month.
    if (edRq0->text().isEmpty() && edRq1->text().isEmpty()) {
        edRq0->setText(
            QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd")));
        edRq1->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (edMonth0->text().isEmpty() && edMonth1->text().isEmpty()) {
        edMonth0->setText(QStringLiteral("%1-01").arg(today.year()));
        edMonth1->setText(today.toString(QStringLiteral("yyyy-MM")));
    }
    // Without a data module only the dates are filled in; the project list needs the database.
    if (!m_dm)
        return;
    // The projects as the master data has them; a typed name stays.
    const QString typed = cbProject->currentText();
    // clear() also empties the edit text, so the typed name is saved before and put back after;
    // the empty first item lets the list offer no project at all.
    cbProject->clear();
    cbProject->addItem(QString());
    db::Statement st(m_dm->db(),
                     QStringLiteral("select cmc from cmcb order by cmc collate pinyin"));
    while (st.next())
        cbProject->addItem(st.text(QStringLiteral("cmc")));
    cbProject->setEditText(typed);
}

TStatsConditions TStatsPage::conditions() const
{
    TStatsConditions c;
    c.rq0 = edRq0->text();
    c.rq1 = edRq1->text();
    c.month0 = edMonth0->text();
    c.month1 = edMonth1->text();
    // For an editable combo this is the typed text; it is empty when no project is chosen.
    c.cmc = cbProject->currentText();
    c.current = chkCurrent->isChecked();
    c.archived = chkArchived->isChecked();
    return c;
}

TStatsModel *TStatsPage::model(TStatsKind kind) const
{
    return kind == TStatsKind::Daily ? m_daily : m_monthly;
}

void TStatsPage::btnQueryClick()
{
    // Without a data module nothing runs and m_hasResult stays false, which print and export
    // check.
    if (!m_dm)
        return;
    const TStatsConditions c = conditions();
    // The field that cannot be read gets the focus, ready to be typed again.
    const TStatsBadField bad = badField(c);
    if (bad != TStatsBadField::None) {
        const bool month = bad == TStatsBadField::MonthFrom || bad == TStatsBadField::MonthTo;
        TUi::get().message(month ? QStringLiteral("月份格式不对！")
                                 : QStringLiteral("日期格式不对！"));
        // Each bad field maps to its line edit; any value other than From, To or MonthFrom lands
        // on edMonth1.
        QLineEdit *field = bad == TStatsBadField::From        ? edRq0
                           : bad == TStatsBadField::To        ? edRq1
                           : bad == TStatsBadField::MonthFrom ? edMonth0
                                                              : edMonth1;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return;
    }
    db::Database &db = m_dm->db();
    // Both reports are run from the same conditions on every query, whichever tab is shown, so
    // switching tabs needs no new query.
    const TStatsResult daily = dailyReport(db, c);
    const TStatsResult monthly = monthlyReport(db, c);
    m_daily->setResult(daily);
    m_monthly->setResult(monthly);
    // Columns are fitted after the models change; the precision set in newGrid limits how many
    // rows are measured.
    gridDaily->resizeColumnsToContents();
    gridMonthly->resizeColumnsToContents();
    // Stored only after a query passes the checks, so print and export later use the conditions
    // the tables came from, even if the fields have been edited since.
    m_shown = c;
    m_hasResult = true;
    const TStatsSeries line = receivedPerDay(daily);
    // With no days the chart is cleared; otherwise the first value list is drawn, one value per
    // day.
    if (line.categories.isEmpty())
        chartDaily->clear(QStringLiteral("每日实收金额"));
    else
        chartDaily->showDayLine(QStringLiteral("每日实收金额"), line.categories, line.values[0],
                                QStringLiteral("实收金额"));
    showMonthlyChart();
    lblIncluded->setText(QStringLiteral("收款日报") + statsIncludedText(c, daily) +
                         QStringLiteral("；月度汇总") + statsIncludedText(c, monthly));
}

void TStatsPage::showMonthlyChart()
{
    const bool amounts = rbAmount->isChecked();
    const QString title = amounts ? QStringLiteral("每月分档金额") : QStringLiteral("每月分档电量");
    // Built from m_monthly's last result, so switching between kWh and amounts needs no database
    // access.
    const TStatsSeries bars = tiersPerMonth(m_monthly->result(), amounts);
    if (bars.categories.isEmpty()) {
        chartMonthly->clear(title);
        return;
    }
    // Three tier names are passed; showStackedBars pairs them with the value lists by position and
    // drops any beyond the shorter.
    chartMonthly->showStackedBars(
        title, bars.categories,
        {QStringLiteral("第一档"), QStringLiteral("第二档"), QStringLiteral("第三档")}, bars.values,
        amounts ? QStringLiteral("金额（元）") : QStringLiteral("电量"));
}

TStatsKind TStatsPage::shownKind() const
{
    // Relies on the tab order set up in the constructor: index 0 is 收款日报, and any other index is
    // the monthly page.
    return tabReports->currentIndex() == 0 ? TStatsKind::Daily : TStatsKind::Monthly;
}

void TStatsPage::btnPrintClick()
{
    // With no result yet, a query runs first; if it stops at a bad field or a missing data module,
    // m_hasResult stays false and nothing is printed.
    if (!m_hasResult)
        btnQueryClick();
    if (!m_hasResult)
        return;
    // m_dm is set here, because m_hasResult becomes true only in a query that had a data module.
    printStats(m_dm->programDir(), m_shown, model(shownKind())->result());
}

void TStatsPage::btnExportClick()
{
    if (!m_hasResult)
        btnQueryClick();
    if (!m_hasResult)
        return;
    const TStatsKind kind = shownKind();
    const TStatsModel *m = model(kind);
    // Widths are taken from the grid on screen, so the export keeps the widths the user sees; the
    // last field marks the sum columns, index 3 and beyond.
    QTableView *grid = kind == TStatsKind::Daily ? gridDaily : gridMonthly;
    QList<TExportColumn> columns;
    for (int c = 0; c < m->columnCount(); ++c)
        columns.append({c, m->headerData(c, Qt::Horizontal).toString(), grid->columnWidth(c), false,
                        TStatsModel::isSumColumn(c)});
    ExportGridToExcel(*m, columns, nullptr, statsExportName(kind, m_shown));
}
