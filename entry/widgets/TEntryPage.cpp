#include "entry/widgets/TEntryPage.h"

#include "entry/widgets/TOrvoExComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *redLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(bold ? QStringLiteral("color: red; font-weight: bold;")
                          : QStringLiteral("color: red;"));
    return l;
}

} // namespace

TEntryPage::TEntryPage(QWidget *parent) : QWidget(parent)
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("电力缴费发票收据"), this), "GroupBox1");
    QWidget *g = GroupBox1;
    const auto edit = [g](const char *name) { return named(new QLineEdit(g), name); };

    Edit1 = edit("Edit1");
    BitBtn1 = named(new QPushButton(QStringLiteral(">>>"), g), "BitBtn1");
    BitBtn1->setFixedWidth(36);
    BitBtn1->setVisible(false);
    Edit3 = edit("Edit3");
    Edit3->setReadOnly(true);
    Edit4 = edit("Edit4");
    cbyf = named(new QComboBox(g), "cbyf");
    cbyf->setEditable(true);
    cbyf->setInsertPolicy(QComboBox::NoInsert);
    for (int m = 1; m <= 12; ++m)
        cbyf->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    edit41 = named(new TOrvoExComboBox(g), "edit41");
    edit41->setSelectField(QStringLiteral("hmpy"));
    Edit20 = edit("Edit20");
    Edit8 = edit("Edit8");
    Edit24 = edit("Edit24");
    Edit34 = edit("Edit34");
    edit2 = named(new TOrvoExComboBox(g), "edit2");
    edit2->setSelectField(QStringLiteral("cmcpy"));
    ComboBox5 = named(new QComboBox(g), "ComboBox5");
    ComboBox5->setEditable(true);
    ComboBox5->addItem(QStringLiteral("kWh"));
    ComboBox5->setEditText(QStringLiteral("kWh"));
    Edit35 = edit("Edit35");
    Edit21 = edit("Edit21");
    Edit22 = edit("Edit22");
    Edit28 = edit("Edit28");
    Edit9 = edit("Edit9");
    Edit40 = edit("Edit40");
    Edit48 = edit("Edit48");
    Edit49 = edit("Edit49");
    Edit50 = edit("Edit50");
    Edit48->setText(QStringLiteral("基础用电"));
    Edit49->setText(QStringLiteral("第二档"));
    Edit50->setText(QStringLiteral("第三档"));
    for (QLineEdit *e : {Edit48, Edit49, Edit50}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    Edit52 = edit("Edit52");
    Edit32 = edit("Edit32");
    Edit59 = edit("Edit59");
    Edit53 = edit("Edit53");
    Edit54 = edit("Edit54");
    Edit55 = edit("Edit55");
    Edit56 = edit("Edit56");
    Edit57 = edit("Edit57");
    Edit58 = edit("Edit58");
    Edit33 = edit("Edit33");
    BitBtn2 = named(new QPushButton(QStringLiteral("计算电费"), g), "BitBtn2");
    Edit36 = edit("Edit36");
    Edit37 = edit("Edit37");
    Edit38 = edit("Edit38");

    cblb = named(new QComboBox(g), "cblb");
    cblb->setEditable(true);
    cblb->addItem(QStringLiteral("销售单"));
    cbfk = named(new QComboBox(g), "cbfk");
    cbfk->setEditable(true);
    cbfk->addItems({QStringLiteral("已付款"), QStringLiteral("未付款")});
    Edit27 = edit("Edit27");
    Edit27->setText(QStringLiteral("1"));
    Edit29 = edit("Edit29");
    Edit30 = edit("Edit30");
    Edit31 = edit("Edit31");
    for (QWidget *w : std::initializer_list<QWidget *>{cblb, cbfk, Edit27, Edit29, Edit30, Edit31})
        w->setVisible(false);

    // The receipt form, laid out like the paper receipt: header, customer, readings, tiers,
    // money.
    auto *grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const auto label = [g](const QString &t) { return new QLabel(t, g); };
    int r = 0;
    grid->addWidget(redLabel(QStringLiteral("提示：请先保存后，再打印"), g), r, 0, 1, 4);
    ++r;
    auto *date = new QHBoxLayout;
    date->setSpacing(0);
    date->addWidget(Edit1);
    date->addWidget(BitBtn1);
    grid->addWidget(label(QStringLiteral("日期")), r, 0);
    grid->addLayout(date, r, 1);
    grid->addWidget(label(QStringLiteral("NO.")), r, 2);
    grid->addWidget(Edit3, r, 3);
    grid->addWidget(label(QStringLiteral("电费年份")), r, 4);
    grid->addWidget(Edit4, r, 5);
    grid->addWidget(label(QStringLiteral("电费月份")), r, 6);
    grid->addWidget(cbyf, r, 7);
    ++r;
    grid->addWidget(
        redLabel(QStringLiteral("提示：输入户名或户名拼音后回车/也可输入户号回车(或直接回车)"), g), r,
        0, 1, 8);
    ++r;
    grid->addWidget(label(QStringLiteral("户名")), r, 0);
    grid->addWidget(edit41, r, 1);
    grid->addWidget(label(QStringLiteral("户号")), r, 2);
    grid->addWidget(Edit20, r, 3);
    grid->addWidget(label(QStringLiteral("其它")), r, 4);
    grid->addWidget(Edit8, r, 5, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("地址")), r, 0);
    grid->addWidget(Edit24, r, 1);
    grid->addWidget(label(QStringLiteral("开户行")), r, 2);
    grid->addWidget(Edit34, r, 3);
    grid->addWidget(label(QStringLiteral("银行帐号")), r, 4);
    grid->addWidget(Edit35, r, 5, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("项目名称")), r, 0);
    grid->addWidget(edit2, r, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("计量单位")), r, 4);
    grid->addWidget(ComboBox5, r, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("止码")), r, 0);
    grid->addWidget(Edit21, r, 1);
    grid->addWidget(label(QStringLiteral("起码")), r, 2);
    grid->addWidget(Edit22, r, 3);
    grid->addWidget(label(QStringLiteral("数量")), r, 4);
    grid->addWidget(Edit28, r, 5);
    grid->addWidget(redLabel(QStringLiteral("(输入数量\n自动分档)"), g), r, 6, 1, 2);
    ++r;
    grid->addWidget(label(QStringLiteral("抄表号段")), r, 0);
    grid->addWidget(Edit9, r, 1);
    grid->addWidget(label(QStringLiteral("抄表顺序号")), r, 2);
    grid->addWidget(Edit40, r, 3);
    ++r;
    const QStringList heads = {QStringLiteral("项目名称"), QStringLiteral("数量"),
                               QStringLiteral("单价"), QStringLiteral("金额")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *h = label(heads.at(c));
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, r, 1 + c * 2);
    }
    ++r;
    const QList<QList<QLineEdit *>> tiers = {{Edit48, Edit52, Edit32, Edit59},
                                             {Edit49, Edit53, Edit54, Edit55},
                                             {Edit50, Edit56, Edit57, Edit58}};
    for (const auto &line : tiers) {
        for (int c = 0; c < line.size(); ++c)
            grid->addWidget(line.at(c), r, 1 + c * 2);
        ++r;
    }
    grid->addWidget(label(QStringLiteral("合计金额")), r, 0);
    grid->addWidget(Edit33, r, 1);
    grid->addWidget(BitBtn2, r, 2);
    grid->addWidget(label(QStringLiteral("上次余额")), r, 4);
    grid->addWidget(Edit36, r, 5);
    ++r;
    grid->addWidget(redLabel(QStringLiteral("本次实收"), g, true), r, 0);
    grid->addWidget(Edit37, r, 1);
    grid->addWidget(label(QStringLiteral("本次余额")), r, 4);
    grid->addWidget(Edit38, r, 5);

    // Below the form: ticket writer, payee, and the command buttons.
    Edit39 = named(new QLineEdit(this), "Edit39");
    cbskr = named(new QComboBox(this), "cbskr");
    cbskr->setEditable(true);
    cbskr->setInsertPolicy(QComboBox::NoInsert);
    cbskr->setMinimumWidth(120);
    const auto button = [this](const QString &text, const char *name) {
        auto *b = named(new QPushButton(text, this), name);
        b->setFocusPolicy(Qt::NoFocus); // like the toolbar buttons: never take the field's focus
        return b;
    };
    SpeedButton1 = button(QStringLiteral("新增保存"), "SpeedButton1");
    SpeedButton5 = button(QStringLiteral("单据打印"), "SpeedButton5");
    SpeedButton10 = button(QStringLiteral("新增一张单据"), "SpeedButton10");
    SpeedButton3 = button(QStringLiteral("删除整张单据"), "SpeedButton3");
    SpeedButton4 = button(QStringLiteral("修改保存"), "SpeedButton4");
    SpeedButton4->setEnabled(false);
    SpeedButton20 = button(QStringLiteral("单据导出到历史表"), "SpeedButton20");

    auto *people = new QHBoxLayout;
    people->addWidget(new QLabel(QStringLiteral("填票人："), this));
    people->addWidget(Edit39);
    people->addSpacing(16);
    people->addWidget(new QLabel(QStringLiteral("收款人："), this));
    people->addWidget(cbskr);
    people->addStretch();

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b :
         {SpeedButton1, SpeedButton5, SpeedButton10, SpeedButton3, SpeedButton4, SpeedButton20})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *formColumn = new QVBoxLayout;
    formColumn->addWidget(GroupBox1);
    formColumn->addLayout(people);
    auto *upper = new QHBoxLayout;
    upper->addLayout(formColumn, 1);
    upper->addLayout(buttons);

    GroupBox2 = named(
        new QGroupBox(
            QStringLiteral("发票收据查询(双击下面列表中一行记录可以修改或重新打印单据)"), this),
        "GroupBox2");
    OrderDDbg = named(new QTableView(GroupBox2), "OrderDDbg");
    OrderDDbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    OrderDDbg->setSelectionMode(QAbstractItemView::SingleSelection);
    OrderDDbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OrderDDbg->verticalHeader()->setDefaultSectionSize(20);
    CheckBox2 = named(new QCheckBox(QStringLiteral("凭证样式金额栏"), GroupBox2), "CheckBox2");
    CheckBox3 = named(new QCheckBox(QStringLiteral("金额栏标题"), GroupBox2), "CheckBox3");
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(true);
    auto *checks = new QHBoxLayout;
    checks->addStretch();
    checks->addWidget(CheckBox2);
    checks->addWidget(CheckBox3);
    auto *listLayout = new QVBoxLayout(GroupBox2);
    listLayout->addLayout(checks);
    listLayout->addWidget(OrderDDbg);

    auto *top = new QVBoxLayout(this);
    top->addLayout(upper);
    top->addWidget(GroupBox2, 1);
}
