/*
 * Login dialog. FormShow opens the database and fills the editable number box from the operator
 * store. Enter moves from the number to the password, then to the login check. BitBtn1Click
 * accepts only when TOperatorStore confirms the password for the number, and BitBtn2Click rejects.
 * BitBtn3 is created here but not connected here.
 */
#include "app/widgets/TFormdl.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/db_config.h"
#include "master/operator_store.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormdl::TFormdl(TDemoDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("Formdl"));
    setWindowTitle(QStringLiteral("用户登陆"));
    QFont f = font(); // the interface face, a little larger
    f.setPixelSize(14);
    setFont(f);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The box is editable so an unlisted number can be typed; NoInsert keeps typed text out of the
    // list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(180);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("数据库设置"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    // Enter is handled per field; no button may swallow it as the dialog default.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    Label3 = new QLabel(QStringLiteral("提示：所有员工的初始登录密码均为%1，登录后请及时修改密码。")
                            .arg(db::initialOperatorPassword()),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    Label3->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("员工/用户编号"), ComboBox1);
    form->addRow(QStringLiteral("密码"), Edit1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    top->addWidget(Label3);

    ComboBox1->installEventFilter(this);
    Edit1->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormdl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormdl::BitBtn2Click);
}

bool TFormdl::FormShow()
{
    try {
        m_dm.open();
    } catch (const db::DbError &) {
        return false;
    }
    ComboBox1->clear();
    ComboBox1->setEditText(QString());
    ComboBox1->addItems(TOperatorStore(m_dm.db()).numbers());
    // Cleared again after addItems, because adding items to an empty combo box selects the first
    // one and would prefill its number.
    ComboBox1->setEditText(QString());
    // On a first start the new database holds one operator. That number is selected, the hint
    // names it with the initial password, and focus goes straight to the password.
    if (m_firstStart && ComboBox1->count() == 1) {
        ComboBox1->setCurrentIndex(0);
        Label3->setText(QStringLiteral("提示：这是第一次使用，新建的数据库中有一名主管，编号为%1，"
                                       "初始登录密码为%2，登录后请及时修改密码。")
                            .arg(ComboBox1->itemText(0), db::initialOperatorPassword()));
        Edit1->setFocus();
    }
    adjustSize();
    // Centred after adjustSize so the final size is used; with no primary screen the position is
    // left unchanged.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return true;
}

bool TFormdl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Enter cases are consumed, so no default button reacts; other keys and widgets go on
        // to QDialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ComboBox1) {
                Edit1->setFocus();
                return true;
            }
            if (watched == Edit1) {
                BitBtn1Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormdl::BitBtn1Click()
{
    const QString number = ComboBox1->currentText();
    if (number.isEmpty()) {
        TUi::get().message(QStringLiteral("用户编号不能为空"));
        ComboBox1->setFocus();
        return;
    }
    // A wrong number and a wrong password give the same message, and the password field keeps its
    // text.
    if (!TOperatorStore(m_dm.db()).passwordMatches(number, Edit1->text())) {
        TUi::get().message(QStringLiteral("用户编号或密码不对！"));
        return;
    }
    accept();
}

void TFormdl::BitBtn2Click()
{
    reject();
}
