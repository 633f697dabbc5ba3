/*
 * Builds the history query page and drives it. The constructor creates the condition fields,
 * buttons, result grid and a four-panel status bar, and bind attaches the grid to the data set
 * qlshz through a proxy that is told where the rq columns are. The four button handlers hand the
 * work to THistoryQuery, batchPrint and ExportGridToExcel, then reposition the grid's current row.
 * The handlers use m_dm and m_settings, which only bind sets, so bind has to run before any button
 * is clicked. m_shown keeps the conditions of the last successful query for the export file name.
 */
#include "history/widgets/THistoryPage.h"

#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "db/widgets/TDBGrid.h"
#include "history/date_text_proxy.h"
#include "history/history_query.h"
#include "history/widgets/grid_export_widget.h"
#include "print/batch_print.h"
#include "util/widgets/TDateFieldPicker.h"
#include "util/widgets/TEnterClicks.h"
#include "util/widgets/TProgressDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Sets the object name and hands the widget back, so each member can be created, named and
// assigned in one expression.
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

THistoryPage::THistoryPage(QWidget *parent) : QWidget(parent)
{
    GroupBox8 = named(new QGroupBox(QStringLiteral("查询条件"), this), "GroupBox8");
    Edit15 = named(new QLineEdit(GroupBox8), "Edit15");
    Edit16 = named(new QLineEdit(GroupBox8), "Edit16");
    Edit23 = named(new QLineEdit(GroupBox8), "Edit23");
    cbbyf = named(new QComboBox(GroupBox8), "cbbyf");
    cbbyf->setEditable(true);
    cbbyf->setInsertPolicy(QComboBox::NoInsert);
    // Month items are two-digit texts: m = 3 gives "03".
    for (int m = 1; m <= 12; ++m)
        cbbyf->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    // The month is left blank so none is preset; the editable combo would otherwise show its first
    // item "01".
    cbbyf->setEditText(QString());
    Edit17 = named(new QLineEdit(GroupBox8), "Edit17");
    Edit18 = named(new QLineEdit(GroupBox8), "Edit18");
    BitBtn7 = named(new QPushButton(QStringLiteral(">>>"), GroupBox8), "BitBtn7");
    BitBtn8 = named(new QPushButton(QStringLiteral(">>>"), GroupBox8), "BitBtn8");
    for (QPushButton *b : {BitBtn7, BitBtn8})
        b->setFixedWidth(36);
    // The query-bar buttons take no focus, so clicking one leaves the focus in the condition field
    // being typed.
    const auto button = [this](const QString &text, const char *name) {
        auto *b = named(new QPushButton(text, GroupBox8), name);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    SpeedButton21 = button(QStringLiteral("查询"), "SpeedButton21");
    SpeedButton23 = button(QStringLiteral("删除一张单据"), "SpeedButton23");
    SpeedButton37 = button(QStringLiteral("批量打印"), "SpeedButton37");
    SpeedButton29 = button(QStringLiteral("导出Excel"), "SpeedButton29");

    auto *cond = new QGridLayout(GroupBox8);
    const auto label = [this](const char *text) {
        return new QLabel(QString::fromUtf8(text), GroupBox8);
    };
    cond->addWidget(label("户名"), 0, 0);
    cond->addWidget(Edit15, 0, 1);
    cond->addWidget(label("收据号"), 0, 2);
    cond->addWidget(Edit16, 0, 3);
    cond->addWidget(label("年份"), 0, 4);
    cond->addWidget(Edit23, 0, 5);
    cond->addWidget(label("月份"), 0, 6);
    cond->addWidget(cbbyf, 0, 7);
    cond->addWidget(label("日期从"), 1, 0);
    auto *from = new QHBoxLayout;
    from->addWidget(Edit17);
    from->addWidget(BitBtn7);
    cond->addLayout(from, 1, 1);
    cond->addWidget(label("到"), 1, 2);
    auto *to = new QHBoxLayout;
    to->addWidget(Edit18);
    to->addWidget(BitBtn8);
    cond->addLayout(to, 1, 3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {SpeedButton21, SpeedButton23, SpeedButton37, SpeedButton29})
        buttons->addWidget(b);
    cond->addLayout(buttons, 1, 4, 1, 4);
    cond->setColumnStretch(8, 1);
    setTabOrder(Edit15, Edit16);
    setTabOrder(Edit16, Edit23);
    setTabOrder(Edit23, cbbyf);
    setTabOrder(cbbyf, Edit17);
    setTabOrder(Edit17, Edit18);

    GroupBox9 = named(new QGroupBox(QStringLiteral("单据信息"), this), "GroupBox9");
    DBGrid5 = named(new TDBGrid(GroupBox9), "DBGrid5");
    (new QVBoxLayout(GroupBox9))->addWidget(DBGrid5);

    sb1 = named(new QStatusBar(this), "sb1");
    sb1->setSizeGripEnabled(false);
    // Panels 0 and 2 keep these captions; panels 1 and 3 start empty and get the count and total
    // from showTotals.
    const char *initial[4] = {"收据总张数：", "", "总金额：", ""};
    for (int i = 0; i < 4; ++i) {
        sb1Panel[i] = new QLabel(QString::fromUtf8(initial[i]), sb1);
        sb1Panel[i]->setObjectName(QStringLiteral("sb1Panel%1").arg(i));
        sb1Panel[i]->setFixedWidth(140);
        sb1->addWidget(sb1Panel[i]);
    }

    auto *top = new QVBoxLayout(this);
    top->addWidget(GroupBox8);
    top->addWidget(GroupBox9, 1);
    top->addWidget(sb1);

    m_picker17 = new TDateFieldPicker(Edit17, BitBtn7, Edit18, this);
    m_picker18 = new TDateFieldPicker(Edit18, BitBtn8, nullptr, this);
    // Enter in a condition field runs the query, so a search needs no mouse.
    new TEnterClicks(SpeedButton21, {Edit15, Edit16, Edit23, cbbyf->lineEdit(), Edit17, Edit18});

    connect(SpeedButton21, &QPushButton::clicked, this, &THistoryPage::SpeedButton21Click);
    connect(SpeedButton23, &QPushButton::clicked, this, &THistoryPage::SpeedButton23Click);
    connect(SpeedButton37, &QPushButton::clicked, this, &THistoryPage::SpeedButton37Click);
    connect(SpeedButton29, &QPushButton::clicked, this, &THistoryPage::SpeedButton29Click);
}

THistoryPage::~THistoryPage() = default;

void THistoryPage::bind(TGlobal &settings, TDemoDM &dm, std::function<QString()> unitText)
{
    m_settings = &settings;
    m_dm = &dm;
    m_unitText = std::move(unitText);
    const QList<TGridColumn> columns = THistoryQuery::gridColumns();
    dm.qlshz->setDisplayColumns(columns);
    // The positions of every rq column in the display column list are collected and handed to the
    // proxy that sits between qlshz and the grid.
    QList<int> dates;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == QLatin1String("rq"))
            dates << i;
    m_gridModel = new TDateTextProxy(dates, this);
    m_gridModel->setSourceModel(dm.qlshz);
    DBGrid5->setModel(m_gridModel);
}

THistoryConditions THistoryPage::conditions() const
{
    return {Edit15->text(), Edit16->text(), Edit17->text(),
            Edit18->text(), Edit23->text(), cbbyf->currentText()};
}

QString THistoryPage::statusText(int panel) const
{
    return sb1Panel[panel]->text();
}

void THistoryPage::showTotals(const THistoryTotals &totals)
{
    sb1Panel[1]->setText(totals.countText());
    sb1Panel[3]->setText(totals.totalText());
}

int THistoryPage::currentRow() const
{
    const QModelIndex i = DBGrid5->currentIndex();
    // Without a current index the grid falls back to row 0 when qlshz has rows, and to -1 when it
    // is empty or the page is not bound yet.
    if (i.isValid())
        return i.row();
    // A data set always stands on a row while it has one: the first.
    return m_dm && m_dm->qlshz->rowCount() > 0 ? 0 : -1;
}

void THistoryPage::SpeedButton21Click()
{
    const THistoryConditions c = conditions();
    THistoryTotals totals;
    // Only a successful run replaces m_shown, shows the new totals and selects the first result
    // row.
    if (THistoryQuery(*m_dm).run(c, &totals)) {
        m_shown = std::make_unique<THistoryConditions>(c);
        showTotals(totals);
        DBGrid5->selectRow(0);
        return;
    }
    // The date that could not be read gets the focus, ready to be typed again.
    const THistoryBadDate bad = badDate(c);
    // badDate tells which of the two date fields could not be read; a failure of any other kind
    // moves no focus.
    if (bad != THistoryBadDate::None) {
        QLineEdit *field = bad == THistoryBadDate::From ? Edit17 : Edit18;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

void THistoryPage::SpeedButton23Click()
{
    const int row = currentRow();
    // After a delete the same row position is selected, clamped to the new last row: deleting row
    // 5 of 6 leaves 5 rows and selects row min(5, 4) = 4.
    if (THistoryQuery(*m_dm).deleteRow(row) && m_dm->qlshz->rowCount() > 0)
        DBGrid5->selectRow(std::min(row, m_dm->qlshz->rowCount() - 1));
}

void THistoryPage::SpeedButton37Click()
{
    TProgressDialog progress(this);
    const TBatchResult r =
        batchPrint(*m_dm, *m_settings, m_unitText ? m_unitText() : QString(), &progress);
    // The first row is selected again after a print or a missing template; other outcomes leave
    // the grid as it is.
    if ((r == TBatchResult::Printed || r == TBatchResult::NoTemplate) &&
        m_dm->qlshz->rowCount() > 0)
        DBGrid5->selectRow(0);
}

void THistoryPage::SpeedButton29Click()
{
    // Export needs an open data set with at least one row.
    if (!m_dm->qlshz->isActive() || m_dm->qlshz->rowCount() == 0)
        return;
    TProgressDialog progress(this);
    // The file is named after the conditions of the rows on screen, or after default-constructed
    // conditions when no query has succeeded yet.
    ExportGridToExcel(DBGrid5, &progress,
                      historyExportName(m_shown ? *m_shown : THistoryConditions{}));
}
