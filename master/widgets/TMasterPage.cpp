#include "master/widgets/TMasterPage.h"

#include "db/widgets/TDBGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

TDBGrid *grid(QWidget *parent, const char *name)
{
    return named(new TDBGrid(parent), name);
}
} // namespace

TMasterPage::TMasterPage(QWidget *parent) : QWidget(parent)
{
    GroupBox3 = named(new QGroupBox(QStringLiteral("电表基础信息"), this), "GroupBox3");
    DBGrid1 = grid(GroupBox3, "DBGrid1");
    (new QVBoxLayout(GroupBox3))->addWidget(DBGrid1);

    GroupBox4 = named(new QGroupBox(QStringLiteral("员工表/操作员表"), this), "GroupBox4");
    DBGrid4 = grid(GroupBox4, "DBGrid4");
    SpeedButton25 = named(new QPushButton(QStringLiteral("密码修改"), GroupBox4), "SpeedButton25");
    SpeedButton25->setFocusPolicy(Qt::NoFocus);
    auto *ops = new QVBoxLayout(GroupBox4);
    ops->addWidget(DBGrid4);
    ops->addWidget(SpeedButton25, 0, Qt::AlignLeft);

    GroupBox5 = named(new QGroupBox(QStringLiteral("收据标题设置"), this), "GroupBox5");
    cbdy = named(new QCheckBox(QStringLiteral("在单据录入时点新增保存按钮直接打印单据"), GroupBox5),
                 "cbdy");
    rrb1 = named(new QRadioButton(QStringLiteral("启用表格打印"), GroupBox5), "rrb1");
    rrb2 = named(new QRadioButton(QStringLiteral("启用套打打印"), GroupBox5), "rrb2");
    rrb1->setChecked(true);
    auto *opts = new QVBoxLayout(GroupBox5);
    opts->addWidget(cbdy);
    opts->addWidget(rrb1);
    opts->addWidget(rrb2);
    opts->addStretch();

    GroupBox6 = named(new QGroupBox(QStringLiteral("项目名称设置"), this), "GroupBox6");
    DBGrid2 = grid(GroupBox6, "DBGrid2");
    (new QVBoxLayout(GroupBox6))->addWidget(DBGrid2);

    GroupBox7 = named(new QGroupBox(QStringLiteral("阶梯价设置"), this), "GroupBox7");
    auto *tiers = new QGridLayout(GroupBox7);
    const auto edit = [this](const char *name) { return named(new QLineEdit(GroupBox7), name); };
    Edit60 = edit("Edit60");
    Edit62 = edit("Edit62");
    Edit63 = edit("Edit63");
    Edit64 = edit("Edit64");
    Edit65 = edit("Edit65");
    Edit66 = edit("Edit66");
    Edit67 = edit("Edit67");
    Edit68 = edit("Edit68");
    Edit69 = edit("Edit69");
    const QStringList heads = {QStringLiteral("起始"), QStringLiteral("截止"),
                               QStringLiteral("单价")};
    for (int c = 0; c < heads.size(); ++c)
        tiers->addWidget(new QLabel(heads.at(c), GroupBox7), 0, c + 1, Qt::AlignCenter);
    const QStringList names = {QStringLiteral("第一档"), QStringLiteral("第二档"),
                               QStringLiteral("第三档")};
    const QList<QList<QLineEdit *>> rows = {
        {Edit60, Edit62, Edit63}, {Edit64, Edit65, Edit66}, {Edit67, Edit68, Edit69}};
    for (int r = 0; r < rows.size(); ++r) {
        tiers->addWidget(new QLabel(names.at(r), GroupBox7), r + 1, 0);
        for (int c = 0; c < 3; ++c)
            tiers->addWidget(rows.at(r).at(c), r + 1, c + 1);
    }

    auto *layout = new QGridLayout(this);
    layout->addWidget(GroupBox3, 0, 0, 1, 3);
    layout->addWidget(GroupBox4, 1, 0);
    layout->addWidget(GroupBox6, 1, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox5);
    right->addWidget(GroupBox7);
    layout->addLayout(right, 1, 2);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(1, 2);
}
