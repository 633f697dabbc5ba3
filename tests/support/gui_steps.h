#pragma once

// Steps shared by the tests that drive the real main window by keyboard.
#include "app/widgets/TFormdl.h"
#include "app/widgets/TOrderForm.h"
#include "db/db_config.h"
#include "support/typing.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Logs in as the first operator as soon as the login dialog is up.
inline void answerLogin()
{
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFormdl *>(QApplication::activeModalWidget());
        if (!dlg) {
            answerLogin();
            return;
        }
        dlg->ComboBox1->setEditText(QStringLiteral("001"));
        dlg->Edit1->setText(db::initialOperatorPassword());
        dlg->BitBtn1->click();
    });
}

// Logs in and shows the main window; true once it has the keyboard.
inline bool showLoggedIn(TOrderForm &form)
{
    answerLogin();
    if (!form.FormShow())
        return false;
    form.show();
    return QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; });
}
