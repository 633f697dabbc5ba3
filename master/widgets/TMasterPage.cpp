/*
 * Builds the master data page: five group boxes for customers, operators, print options, project
 * names and tier prices, each with its own fields, buttons and, for three of them, a grid. A save
 * or delete handler passes the field texts to a store class. On a refused check, refused() shows
 * the message and focuses the field the check names; on success, reopen() reloads the grid
 * concerned and selects or scrolls to the affected row, and a signal goes out. bind() must come
 * before any button is used, because most handlers dereference m_dm unchecked. One event filter on
 * the line edits moves focus on Enter and keeps non-numeric characters out of the tier fields.
 */
#include "master/widgets/TMasterPage.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/widgets/TDBGrid.h"
#include "master/customer_store.h"
#include "master/operator_store.h"
#include "master/project_store.h"
#include "master/tier_store.h"
#include "master/widgets/TCustomerImportDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// Sets the object name and returns the same pointer. refused() finds a field with findChild by
// TMasterCheck::field, so each object name must match the name the store checks use.
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

TDBGrid *grid(QWidget *parent, const char *name)
{
    return named(new TDBGrid(parent), name);
}

QPushButton *button(const QString &caption, QWidget *parent, const char *name)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(true); // Enter on the focused button presses it
    return b;
}

// The numeric character filter of the tier fields: digits, the decimal point and Backspace.
bool numericText(const QString &text)
{
    // An empty text passes. For example, "12.5" passes, and "1a" fails at the 'a'.
    for (const QChar c : text)
        if ((c < u'0' || c > u'9') && c != u'.' && c != u'\b')
            return false;
    return true;
}

// Each grid's full reload query, ordered by iid. An empty sql passed to reopen() means no reload.
const QString kCustomerSql = QStringLiteral("select * from hhb  order by iid ");
const QString kOperatorSql = QStringLiteral("select * from zgxxb  order by iid ");
const QString kProjectSql = QStringLiteral("select * from cmcb order by iid ");
const QString kIid = QStringLiteral("iid");
} // namespace

TMasterPage::TMasterPage(QWidget *parent) : QWidget(parent)
{
    // Creates a QLineEdit parented to the given group box and names it through named().
    const auto edit = [](QWidget *parent, const char *name) {
        return named(new QLineEdit(parent), name);
    };

    // ---- customers
    GroupBox3 = named(new QGroupBox(QStringLiteral("电表基础信息"), this), "GroupBox3");
    Edit6 = edit(GroupBox3, "Edit6");
    Edit7 = edit(GroupBox3, "Edit7");
    Edit5 = edit(GroupBox3, "Edit5");
    Edit42 = edit(GroupBox3, "Edit42");
    Edit43 = edit(GroupBox3, "Edit43");
    Edit44 = edit(GroupBox3, "Edit44");
    Edit45 = edit(GroupBox3, "Edit45");
    Edit46 = edit(GroupBox3, "Edit46");
    // The length limits come from the store classes' constants, so typing stops at the store's
    // width.
    Edit6->setMaxLength(TCustomerStore::kNameLength);
    Edit7->setMaxLength(TCustomerStore::kNumberLength);
    // This order is shared by clabels, the column list in DBGrid1CellClick, the Enter walk and the
    // TCustomer built in SpeedButton11Click; reordering one of them means reordering all of them.
    m_customerFields = {Edit6, Edit7, Edit5, Edit42, Edit43, Edit44, Edit45, Edit46};
    SpeedButton11 = button(QStringLiteral("保存"), GroupBox3, "SpeedButton11");
    SpeedButton12 = button(QStringLiteral("删除"), GroupBox3, "SpeedButton12");
    BitBtn3 = button(QStringLiteral("重填"), GroupBox3, "BitBtn3");
    btnImport = button(QStringLiteral("导入客户"), GroupBox3, "btnImport");
    btnImport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    btnImport->setToolTip(QStringLiteral("从 Excel 或 CSV 表格导入客户（%1）")
                              .arg(btnImport->shortcut().toString(QKeySequence::NativeText)));
    DBGrid1 = grid(GroupBox3, "DBGrid1");
    auto *cfields = new QGridLayout;
    const QStringList clabels = {QStringLiteral("户名"),       QStringLiteral("户号"),
                                 QStringLiteral("地址"),       QStringLiteral("开户银行"),
                                 QStringLiteral("银行账号"),   QStringLiteral("其它"),
                                 QStringLiteral("抄表段编号"), QStringLiteral("抄表顺序号")};
    for (int i = 0; i < m_customerFields.size(); ++i) {
        auto *label = new QLabel(clabels.at(i), GroupBox3);
        label->setBuddy(m_customerFields.at(i));
        // Four fields go on each row, with the label in an even column and its edit just to the
        // right. For example, i = 5 puts the label at row 1, column 2 and the edit at row 1,
        // column 3.
        cfields->addWidget(label, i / 4, 2 * (i % 4), Qt::AlignRight);
        cfields->addWidget(m_customerFields.at(i), i / 4, 2 * (i % 4) + 1);
    }
    auto *cbuttons = new QVBoxLayout;
    cbuttons->setSpacing(2);
    cbuttons->addWidget(SpeedButton11);
    cbuttons->addWidget(SpeedButton12);
    cbuttons->addWidget(BitBtn3);
    cbuttons->addWidget(btnImport);
    auto *ctop = new QHBoxLayout;
    ctop->addLayout(cfields, 1);
    ctop->addLayout(cbuttons);
    auto *customers = new QVBoxLayout(GroupBox3);
    customers->addLayout(ctop);
    customers->addWidget(DBGrid1);

    // ---- operators
    GroupBox4 = named(new QGroupBox(QStringLiteral("员工表/操作员表"), this), "GroupBox4");
    Edit10 = edit(GroupBox4, "Edit10");
    Edit11 = edit(GroupBox4, "Edit11");
    Edit12 = edit(GroupBox4, "Edit12");
    Edit13 = edit(GroupBox4, "Edit13");
    Edit10->setMaxLength(TOperatorStore::kNameLength);
    Edit12->setEchoMode(QLineEdit::Password);
    Edit13->setEchoMode(QLineEdit::Password);
    // In the Enter walk, Enter in the last field, Edit13, saves the operator instead of moving on.
    m_operatorFields = {Edit10, Edit11, Edit12, Edit13};
    SpeedButton17 = button(QStringLiteral("保存"), GroupBox4, "SpeedButton17");
    SpeedButton18 = button(QStringLiteral("删除"), GroupBox4, "SpeedButton18");
    SpeedButton25 = button(QStringLiteral("密码修改"), GroupBox4, "SpeedButton25");
    DBGrid4 = grid(GroupBox4, "DBGrid4");
    auto *ofields = new QFormLayout;
    ofields->addRow(QStringLiteral("员工姓名："), Edit10);
    ofields->addRow(QStringLiteral("员工编号："), Edit11);
    ofields->addRow(QStringLiteral("登录密码："), Edit12);
    ofields->addRow(QStringLiteral("确认密码："), Edit13);
    auto *obuttons = new QHBoxLayout;
    obuttons->addWidget(SpeedButton17);
    obuttons->addWidget(SpeedButton18);
    obuttons->addWidget(SpeedButton25);
    auto *ops = new QVBoxLayout(GroupBox4);
    ops->addLayout(ofields);
    ops->addLayout(obuttons);
    ops->addWidget(DBGrid4);

    // ---- print options
    GroupBox5 = named(new QGroupBox(QStringLiteral("收据标题设置"), this), "GroupBox5");
    cbdy = named(new QCheckBox(QStringLiteral("在单据录入时点新增保存按钮直接打印单据"), GroupBox5),
                 "cbdy");
    rrb1 = named(new QRadioButton(QStringLiteral("启用表格打印"), GroupBox5), "rrb1");
    rrb2 = named(new QRadioButton(QStringLiteral("启用套打打印"), GroupBox5), "rrb2");
    // One of the two radio buttons is checked from the start, so a print mode is always chosen.
    rrb1->setChecked(true);
    auto *opts = new QVBoxLayout(GroupBox5);
    opts->addWidget(cbdy);
    opts->addWidget(rrb1);
    opts->addWidget(rrb2);

    // ---- project names
    GroupBox6 = named(new QGroupBox(QStringLiteral("项目名称设置"), this), "GroupBox6");
    Edit47 = edit(GroupBox6, "Edit47");
    Edit47->setMaxLength(TProjectStore::kNameLength);
    BitBtn4 = button(QStringLiteral("保存"), GroupBox6, "BitBtn4");
    BitBtn5 = button(QStringLiteral("删除"), GroupBox6, "BitBtn5");
    DBGrid2 = grid(GroupBox6, "DBGrid2");
    auto *pfield = new QHBoxLayout;
    auto *plabel = new QLabel(QStringLiteral("项目名称"), GroupBox6);
    plabel->setBuddy(Edit47);
    pfield->addWidget(plabel);
    pfield->addWidget(Edit47, 1);
    auto *pbuttons = new QHBoxLayout;
    pbuttons->addWidget(BitBtn4);
    pbuttons->addWidget(BitBtn5);
    auto *projects = new QVBoxLayout(GroupBox6);
    projects->addLayout(pfield);
    projects->addLayout(pbuttons);
    projects->addWidget(DBGrid2);

    // ---- tier prices
    GroupBox7 = named(new QGroupBox(QStringLiteral("阶梯价设置"), this), "GroupBox7");
    Edit60 = edit(GroupBox7, "Edit60");
    Edit62 = edit(GroupBox7, "Edit62");
    Edit63 = edit(GroupBox7, "Edit63");
    Edit64 = edit(GroupBox7, "Edit64");
    Edit65 = edit(GroupBox7, "Edit65");
    Edit66 = edit(GroupBox7, "Edit66");
    Edit67 = edit(GroupBox7, "Edit67");
    Edit68 = edit(GroupBox7, "Edit68");
    Edit69 = edit(GroupBox7, "Edit69");
    // The fields come three per tier, as from, to and price. The grid layout's 3 * r indexing and
    // the nine texts BitBtn6Click passes to TTierStore::store both rely on this order.
    m_tierFields = {Edit60, Edit62, Edit63, Edit64, Edit65, Edit66, Edit67, Edit68, Edit69};
    for (QLineEdit *e : m_tierFields)
        e->setMaximumWidth(72);
    BitBtn6 = button(QStringLiteral("保存"), GroupBox7, "BitBtn6");
    TierHint = named(
        new QLabel(QStringLiteral("提示：保存后新的阶梯价立即用于之后录入的单据！"), GroupBox7),
        "TierHint");
    TierHint->setWordWrap(true);
    TierHint->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto *tiers = new QGridLayout;
    const QStringList rowLabels = {QStringLiteral("第一档范围从"), QStringLiteral("第二档范围从"),
                                   QStringLiteral("第三档范围从")};
    // Row r holds fields 3r, 3r + 1 and 3r + 2; for example, r = 1 holds Edit64, Edit65 and
    // Edit66. Only the 到 label of the third row is kept, as Label68, so that it can be hidden
    // together with Edit68.
    for (int r = 0; r < 3; ++r) {
        auto *to = new QLabel(QStringLiteral("到"), GroupBox7);
        tiers->addWidget(new QLabel(rowLabels.at(r), GroupBox7), r, 0);
        tiers->addWidget(m_tierFields.at(3 * r), r, 1);
        tiers->addWidget(to, r, 2);
        tiers->addWidget(m_tierFields.at(3 * r + 1), r, 3);
        tiers->addWidget(new QLabel(QStringLiteral("单价"), GroupBox7), r, 4);
        tiers->addWidget(m_tierFields.at(3 * r + 2), r, 5);
        if (r == 2)
            Label68 = named(to, "Label68");
    }
    // The third tier is open-ended.
    Edit68->hide();
    // Edit68 stays in m_tierFields while hidden, so the tier save still sends nine texts, and
    // enterWalk skips it through isHidden().
    Label68->hide();
    auto *tierBox = new QVBoxLayout(GroupBox7);
    tierBox->addLayout(tiers);
    tierBox->addWidget(BitBtn6, 0, Qt::AlignRight);
    tierBox->addWidget(TierHint);

    // Customers span all three columns of row 0. Operators and projects take columns 0 and 1 of
    // row 1, and column 2 stacks print options over tier prices, topped up with a stretch.
    auto *layout = new QGridLayout(this);
    layout->addWidget(GroupBox3, 0, 0, 1, 3);
    layout->addWidget(GroupBox4, 1, 0);
    layout->addWidget(GroupBox6, 1, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox5);
    right->addWidget(GroupBox7);
    right->addStretch();
    layout->addLayout(right, 1, 2);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    GroupBox6->setMinimumWidth(240); // both grid columns in view

    // Edit47 is not filtered, so Enter in the project field keeps its default handling.
    for (QLineEdit *e : m_customerFields + m_operatorFields + m_tierFields)
        e->installEventFilter(this);

    connect(SpeedButton11, &QPushButton::clicked, this, &TMasterPage::SpeedButton11Click);
    connect(SpeedButton12, &QPushButton::clicked, this, &TMasterPage::SpeedButton12Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TMasterPage::BitBtn3Click);
    connect(btnImport, &QPushButton::clicked, this, &TMasterPage::btnImportClick);
    // clicked and activated both load the row.
    connect(DBGrid1, &QAbstractItemView::clicked, this, &TMasterPage::DBGrid1CellClick);
    // Enter on a row loads it as a click does, for the keyboard.
    connect(DBGrid1, &QAbstractItemView::activated, this, &TMasterPage::DBGrid1CellClick);
    connect(SpeedButton17, &QPushButton::clicked, this, &TMasterPage::SpeedButton17Click);
    connect(SpeedButton18, &QPushButton::clicked, this, &TMasterPage::SpeedButton18Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TMasterPage::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TMasterPage::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TMasterPage::BitBtn6Click);
}

void TMasterPage::bind(TDemoDM &dm)
{
    // The pointer is only stored, not owned. dm must outlive this page.
    m_dm = &dm;
}

// ------------------------------------------------------------------ helpers

bool TMasterPage::refused(const TMasterCheck &check)
{
    // Returns true when the caller must stop. An empty field name, or a name that matches no line
    // edit, only shows the message.
    if (check.ok())
        return false;
    TUi::get().message(check.message);
    if (!check.field.isEmpty())
        if (auto *e = findChild<QLineEdit *>(check.field))
            e->setFocus();
    return true;
}

int TMasterPage::rowToDelete(TDBGrid *grid, const QString &what)
{
    // A grid whose model is not a TQueryModel, or whose data set is closed or empty, gives -1 with
    // no message. With several rows selected, the first entry of selectedRows() is used.
    const auto *q = qobject_cast<const TQueryModel *>(grid->model());
    if (!q || !q->isActive() || q->rowCount() == 0)
        return -1;
    const QModelIndexList rows =
        grid->selectionModel() ? grid->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) {
        TUi::get().message(QStringLiteral("请先在列表中选中要删除的%1！").arg(what));
        return -1;
    }
    return rows.first().row();
}

void TMasterPage::reopen(TDBGrid *grid, const QString &sql, const QString &column,
                         const QVariant &value, int nearRow)
{
    // The search runs from the last row upwards, so among several matching rows the one nearest
    // the end is selected. An empty key skips the search entirely.
    auto *q = qobject_cast<TQueryModel *>(grid->model());
    if (!q)
        return;
    if (!sql.isEmpty())
        q->open(sql);
    const QString key = value.toString();
    for (int r = q->rowCount() - 1; r >= 0 && !key.isEmpty(); --r)
        if (q->text(r, column).compare(key, Qt::CaseInsensitive) == 0) {
            grid->selectRow(r);
            grid->scrollTo(q->index(r, 0));
            return;
        }
    // The fallback is clamped to the last row. For example, deleting row 4 of five rows passes
    // nearRow 4, and after the reload the four rows scroll to row 3, with nothing selected.
    if (nearRow >= 0 && q->rowCount() > 0)
        grid->scrollTo(q->index(qMin(nearRow, q->rowCount() - 1), 0));
}

// ------------------------------------------------------------------ customers

void TMasterPage::SpeedButton11Click()
{
    // The field order matches m_customerFields; c.hh comes from Edit7 and c.hm from Edit6, as the
    // question text uses them.
    const TCustomer c{Edit6->text(),  Edit7->text(),  Edit5->text(),  Edit42->text(),
                      Edit43->text(), Edit44->text(), Edit45->text(), Edit46->text()};
    if (refused(TCustomerStore::check(c)))
        return;
    TCustomerStore store(m_dm->db());
    // An account number typed wrong would otherwise overwrite another customer's details.
    if (const std::optional<QString> stored = store.otherName(c)) {
        if (!TUi::get().question(
                QStringLiteral("户号为：%1的客户户名是“%2”。\n保存将把该客户的户名改为“%3”，"
                               "并用现在填写的地址、银行等资料替换原来的资料。\n"
                               "您确定要修改这个客户吗？")
                    .arg(c.hh, *stored, c.hm))) {
            Edit7->setFocus();
            Edit7->selectAll();
            return;
        }
    }
    const TCustomerStore::Saved saved = store.save(c);
    // Stored: this page shows it first, whatever the entry page's refresh meets afterwards.
    // A changed customer keeps its place: only its row is read again, not every customer.
    const bool merge = saved == TCustomerStore::Saved::Updated && m_dm->qsp->isActive();
    if (merge)
        m_dm->qsp->mergeRows(kIid, QStringLiteral("select * from hhb where hh= :hh"),
                             {{{QStringLiteral("hh"), c.hh}}});
    reopen(DBGrid1, merge ? QString() : kCustomerSql, QStringLiteral("hh"), c.hh);
    // The form is cleared only after a successful save, so a refused or declined save keeps the
    // typed text.
    BitBtn3Click();
    emit customersChanged();
}

void TMasterPage::btnImportClick()
{
    if (!m_dm)
        return;
    // The dialog opens in the documents folder. An empty path means the user cancelled.
    const QString path = TUi::get().openFileName(
        QStringLiteral("导入客户"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("客户表格 (*.xlsx *.xls *.csv);;Excel 工作簿 (*.xlsx *.xls);;"
                       "CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    // used receives the encoding readSheet detected, and the dialog is told it. A TUserError shows
    // its message and returns with nothing stored.
    TCsvEncoding used = TCsvEncoding::Auto;
    TSheet sheet;
    try {
        sheet = readSheet(path, TCsvEncoding::Auto, &used);
    } catch (const TUserError &e) {
        TUi::get().message(e.message());
        return;
    }
    TCustomerImportDialog dialog(m_dm->db(), path, std::move(sheet), used, window());
    // Only an accepted dialog reloads the grid, with no row to select, and reports the added and
    // updated counts from dialog.stored().
    if (dialog.exec() != QDialog::Accepted)
        return;
    reopen(DBGrid1, kCustomerSql, QString(), QVariant());
    emit customersChanged();
    TUi::get().message(QStringLiteral("导入完成：新增%1户，更新%2户。")
                           .arg(dialog.stored().added)
                           .arg(dialog.stored().updated));
}

void TMasterPage::SpeedButton12Click()
{
    const int row = rowToDelete(DBGrid1, QStringLiteral("客户"));
    if (row < 0)
        return;
    // Row numbers of DBGrid1 are read from qsp, so the grid must be showing qsp.
    const TQueryModel *q = m_dm->qsp;
    const qint64 iid = q->value(row, kIid).toLongLong();
    const QString hh = q->text(row, QStringLiteral("hh"));
    TCustomerStore store(m_dm->db());
    const auto refuse = [&hh](int n) {
        TUi::get().message(QStringLiteral("户号为：%1的客户已有%2张收据（含历史单据），不能删除！")
                               .arg(hh)
                               .arg(n));
    };
    // Receipts are counted before the question is asked; an empty hh counts as 0. remove() can
    // still return a receipt count, for example 3, which gives the same message and leaves the
    // grid unreloaded.
    if (const int n = hh.isEmpty() ? 0 : store.receiptCount(hh); n > 0)
        return refuse(n);
    if (!TUi::get().question(QStringLiteral("您确定要删除户名为：") +
                             q->text(row, QStringLiteral("hm")) + QStringLiteral("记录吗？")))
        return;
    if (const int n = store.remove(iid); n > 0)
        return refuse(n);
    // No value is passed for the deleted row, so only its former position is scrolled into view.
    reopen(DBGrid1, kCustomerSql, {}, {}, row);
    emit customersChanged();
}

void TMasterPage::BitBtn3Click()
{
    for (QLineEdit *e : m_customerFields)
        e->clear();
    Edit6->setFocus();
}

void TMasterPage::DBGrid1CellClick(const QModelIndex &index)
{
    // An unbound page, a closed data set, an invalid index or a row past the end loads nothing.
    // The column order matches m_customerFields.
    const TQueryModel *q = m_dm ? m_dm->qsp : nullptr;
    if (!q || !q->isActive() || !index.isValid() || index.row() >= q->rowCount())
        return;
    // All eight: a later "保存" writes all eight, so none may stay from another customer.
    const QStringList columns = {QStringLiteral("hm"),   QStringLiteral("hh"),
                                 QStringLiteral("addr"), QStringLiteral("khyh"),
                                 QStringLiteral("yhzh"), QStringLiteral("qt"),
                                 QStringLiteral("cbdh"), QStringLiteral("cpxsh")};
    for (int i = 0; i < columns.size(); ++i)
        m_customerFields.at(i)->setText(q->text(index.row(), columns.at(i)));
}

// ------------------------------------------------------------------ operators

void TMasterPage::SpeedButton17Click()
{
    // The number is kept so that reopen() can select the new row by its py column after the fields
    // are cleared. A refused add clears nothing.
    const QString number = Edit11->text();
    if (refused(
            TOperatorStore(m_dm->db()).add(Edit10->text(), number, Edit12->text(), Edit13->text())))
        return;
    reopen(DBGrid4, kOperatorSql, QStringLiteral("py"), number);
    for (QLineEdit *e : m_operatorFields)
        e->clear();
    Edit10->setFocus();
    emit operatorsChanged();
}

void TMasterPage::SpeedButton18Click()
{
    const int row = rowToDelete(DBGrid4, QStringLiteral("员工"));
    if (row < 0)
        return;
    // Row numbers of DBGrid4 are read from qzg. remove() is checked again because the last-login
    // rule can still stop it after the user has said Yes.
    const TQueryModel *q = m_dm->qzg;
    const qint64 iid = q->value(row, kIid).toLongLong();
    TOperatorStore store(m_dm->db());
    const auto refuse = [] {
        TUi::get().message(
            QStringLiteral("这是最后一个可以登录的员工，不能删除！删除后将无人能够登录。"));
    };
    // Refused before asking: a Yes that cannot be carried out would only mislead.
    if (store.isLastLogin(iid))
        return refuse();
    if (!TUi::get().question(QStringLiteral("您确定要删除员工姓名为：") +
                             q->text(row, QStringLiteral("zgxm")) + QStringLiteral("记录吗？")))
        return;
    if (store.remove(iid) == TOperatorStore::Removed::LastLogin)
        return refuse();
    reopen(DBGrid4, kOperatorSql, {}, {}, row);
    emit operatorsChanged();
}

// ------------------------------------------------------------------ project names

void TMasterPage::BitBtn4Click()
{
    if (refused(TProjectStore(m_dm->db()).add(Edit47->text())))
        return;
    // The new iid is read right after the insert and is used to select the new row.
    const qint64 iid = m_dm->db().lastInsertId();
    Edit47->clear();
    reopen(DBGrid2, kProjectSql, kIid, iid);
    emit projectsChanged();
}

void TMasterPage::BitBtn5Click()
{
    const int row = rowToDelete(DBGrid2, QStringLiteral("项目名称"));
    if (row < 0)
        return;
    const TQueryModel *q = m_dm->qxm;
    const qint64 iid = q->value(row, kIid).toLongLong();
    if (!TUi::get().question(QStringLiteral("您确定要删除项目名称为：") +
                             q->text(row, QStringLiteral("cmc")) + QStringLiteral("记录吗？")))
        return;
    TProjectStore(m_dm->db()).remove(iid);
    reopen(DBGrid2, kProjectSql, {}, {}, row);
    emit projectsChanged();
}

// ------------------------------------------------------------------ tier prices

void TMasterPage::BitBtn6Click()
{
    QStringList texts;
    // Empty fields get "0" written into the widget itself, the hidden Edit68 included, so the
    // stored values and what is shown agree.
    for (QLineEdit *e : m_tierFields) {
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
        texts << e->text();
    }
    if (refused(TTierStore(m_dm->db()).store(texts)))
        return;
    emit tiersStored(); // before the message: the next split must not wait for the click
    TUi::get().message(QStringLiteral("保存成功！"));
}

// ------------------------------------------------------------------ keys

void TMasterPage::enterWalk(QLineEdit *field)
{
    // In customer fields, Enter moves to the next field. In operator fields it moves on, and from
    // the last field it saves. In tier fields it moves to the next visible field, so Enter in
    // Edit67 goes to Edit69; after the last field it focuses BitBtn6, whose autoDefault lets the
    // next Enter press it.
    if (const int i = int(m_customerFields.indexOf(field)); i >= 0) {
        if (i + 1 < m_customerFields.size()) // Enter in 抄表顺序号 does nothing
            m_customerFields.at(i + 1)->setFocus();
    } else if (const int o = int(m_operatorFields.indexOf(field)); o >= 0) {
        if (o + 1 < m_operatorFields.size())
            m_operatorFields.at(o + 1)->setFocus();
        else
            SpeedButton17Click();
    } else if (const int t = int(m_tierFields.indexOf(field)); t >= 0) {
        for (int n = t + 1; n < m_tierFields.size(); ++n)
            if (!m_tierFields.at(n)->isHidden()) {
                m_tierFields.at(n)->setFocus();
                return;
            }
        BitBtn6->setFocus();
    }
}

bool TMasterPage::eventFilter(QObject *watched, QEvent *event)
{
    // Events for anything other than a line edit pass straight to the base class.
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field)
        return QWidget::eventFilter(watched, event);
    const bool numeric = m_tierFields.contains(field);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Return or Enter alone, or with Keypad or Shift, is taken over and consumed;
        // Ctrl+Enter and similar combinations pass through to the edit.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
            enterWalk(field);
            return true;
        }
        // The filter drops typed characters only: shortcuts and editing keys still work.
        if (numeric && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            !key->text().isEmpty() && key->text().at(0).isPrint() && !numericText(key->text()))
            return true;
    } else if (event->type() == QEvent::InputMethod && numeric) {
        // Committed input-method text is checked the same way as typed keys; an empty commit
        // passes.
        if (!numericText(static_cast<QInputMethodEvent *>(event)->commitString()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
