/*
 * Password-change dialog for the operator number given to setOperatorNumber. BitBtn1Click checks
 * that all three fields are filled, that the new password and its confirmation match, and that the
 * old password matches the stored one. Only then does it store the new password and accept. Any
 * failed check shows a message and leaves the dialog open with its text.
 */
#include "app/widgets/TFormmmxg.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "master/operator_store.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormmmxg::TFormmmxg(TDemoDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("Formmmxg"));
    setWindowTitle(QStringLiteral("登录密码修改"));
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // 确定 is the default button, so Enter in any field runs the change.
    BitBtn1->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原密码"), Edit1);
    form->addRow(QStringLiteral("新密码"), Edit2);
    form->addRow(QStringLiteral("确认密码"), Edit3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormmmxg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormmmxg::BitBtn1Click()
{
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty() || Edit3->text().isEmpty()) {
        TUi::get().message(QStringLiteral("密码录入不全！"));
        return;
    }
    if (Edit2->text() != Edit3->text()) {
        TUi::get().message(QStringLiteral("密码和确认密码不相同！"));
        return;
    }
    TOperatorStore store(m_dm.db());
    // The stored password is checked only after the local checks pass, so the database sees
    // complete, matching input only.
    if (!store.passwordMatches(m_number, Edit1->text())) {
        TUi::get().message(QStringLiteral("原密码输入不对！"));
        return;
    }
    // Edit3 equals Edit2 here, so either one holds the new password.
    store.setPassword(m_number, Edit3->text());
    TUi::get().message(QStringLiteral("登录密码修改成功！"));
    accept();
}
