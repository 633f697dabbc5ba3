#include "history/widgets/THistoryPage.h"

#include "db/widgets/TDBGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

THistoryPage::THistoryPage(QWidget *parent) : QWidget(parent)
{
    GroupBox8 = named(new QGroupBox(QStringLiteral("查询条件"), this), "GroupBox8");
    Edit23 = named(new QLineEdit(GroupBox8), "Edit23");
    cbbyf = named(new QComboBox(GroupBox8), "cbbyf");
    cbbyf->setEditable(true);
    cbbyf->addItem(QString());
    for (int m = 1; m <= 12; ++m)
        cbbyf->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    Edit17 = named(new QLineEdit(GroupBox8), "Edit17");
    Edit18 = named(new QLineEdit(GroupBox8), "Edit18");
    const auto button = [this](const QString &text, const char *name) {
        auto *b = named(new QPushButton(text, GroupBox8), name);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    SpeedButton21 = button(QStringLiteral("查询"), "SpeedButton21");
    SpeedButton23 = button(QStringLiteral("删除一张单据"), "SpeedButton23");
    SpeedButton37 = button(QStringLiteral("批量打印"), "SpeedButton37");
    SpeedButton29 = button(QStringLiteral("导出Excel"), "SpeedButton29");
    auto *cond = new QHBoxLayout(GroupBox8);
    cond->addWidget(new QLabel(QStringLiteral("年份"), GroupBox8));
    cond->addWidget(Edit23);
    cond->addWidget(new QLabel(QStringLiteral("月份"), GroupBox8));
    cond->addWidget(cbbyf);
    cond->addWidget(new QLabel(QStringLiteral("日期从"), GroupBox8));
    cond->addWidget(Edit17);
    cond->addWidget(new QLabel(QStringLiteral("到"), GroupBox8));
    cond->addWidget(Edit18);
    for (QPushButton *b : {SpeedButton21, SpeedButton23, SpeedButton37, SpeedButton29})
        cond->addWidget(b);
    cond->addStretch();

    GroupBox9 = named(new QGroupBox(QStringLiteral("单据信息"), this), "GroupBox9");
    DBGrid5 = named(new TDBGrid(GroupBox9), "DBGrid5");
    (new QVBoxLayout(GroupBox9))->addWidget(DBGrid5);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    Label1 = named(new QLabel(QStringLiteral("收据总张数："), StatusBar1), "Label1");
    Label2 = named(new QLabel(QStringLiteral("总金额："), StatusBar1), "Label2");
    StatusBar1->addWidget(Label1, 1);
    StatusBar1->addWidget(Label2, 1);

    auto *top = new QVBoxLayout(this);
    top->addWidget(GroupBox8);
    top->addWidget(GroupBox9, 1);
    top->addWidget(StatusBar1);
}
