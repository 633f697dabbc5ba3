/*
 * Lets the clerk choose between the local database file and a server connection, test the choice,
 * and apply it. The constructor preselects the radio button from the settings. testConnection
 * checks the chosen side and colours lbResult green or red. okClick reruns that check, saves the
 * choice through TGlobal::saveDatabase, then closes the data module and points it at the new
 * choice. The password goes only to the data module, never to the settings.
 */
#include "app/widgets/TDatabaseDialog.h"

#include "core/TGlobal.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/db_config.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TDatabaseDialog::TDatabaseDialog(TGlobal &settings, TDemoDM &dm, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_dm(dm)
{
    setObjectName(QStringLiteral("DatabaseDialog"));
    setWindowTitle(QStringLiteral("数据库设置"));
    rbFile = new QRadioButton(
        QStringLiteral("本机数据库（程序文件夹中的 %1）").arg(db::databaseFileName()), this);
    rbServer = new QRadioButton(QStringLiteral("服务器（PostgreSQL，多台电脑共用）"), this);
    edServer = new QLineEdit(this);
    edServer->setObjectName(QStringLiteral("edServer"));
    edServer->setPlaceholderText(
        QStringLiteral("host=192.168.1.10 port=5432 dbname=heqi user=counter1 sslmode=require"));
    edServer->setMinimumWidth(420);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setPlaceholderText(QStringLiteral("只在本次运行中使用，不保存"));
    btTest = new QPushButton(QStringLiteral("测试连接"), this);
    btOk = new QPushButton(QStringLiteral("确定"), this);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    lbResult = new QLabel(this);
    lbResult->setWordWrap(true);
    lbResult->setMinimumHeight(48);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("服务器连接"), edServer);
    form->addRow(QStringLiteral("密码"), edPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btTest);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto *top = new QVBoxLayout(this);
    top->addWidget(rbFile);
    top->addWidget(rbServer);
    top->addLayout(form);
    top->addWidget(lbResult);
    top->addLayout(buttons);

    (settings.onServer() ? rbServer : rbFile)->setChecked(true);
    edServer->setText(dm.onServer() ? dm.server() : settings.databaseServer());
    // Run once so the fields match the initial choice; afterwards rbServer's toggled signal keeps
    // them in step, and it also fires when rbFile is picked because the two buttons are exclusive.
    updateEnabled();
    connect(rbServer, &QRadioButton::toggled, this, &TDatabaseDialog::updateEnabled);
    connect(btTest, &QPushButton::clicked, this, &TDatabaseDialog::testConnection);
    connect(btOk, &QPushButton::clicked, this, &TDatabaseDialog::okClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDatabaseDialog::updateEnabled()
{
    edServer->setEnabled(rbServer->isChecked());
    edPassword->setEnabled(rbServer->isChecked());
}

QString TDatabaseDialog::testConnection()
{
    QString problem;
    if (rbServer->isChecked()) {
        if (edServer->text().trimmed().isEmpty()) {
            problem = QStringLiteral("请填写服务器连接，例如 host=服务器地址 dbname=数据库名 "
                                     "user=用户名。");
        } else {
            // Shows the wait cursor only while checkServer runs.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            problem = TDemoDM::checkServer(edServer->text().trimmed(), edPassword->text());
            QApplication::restoreOverrideCursor();
        }
    } else if (!QFileInfo(db::databasePath(m_dm.programDir())).isFile()) {
        problem =
            QStringLiteral("找不到本机数据库文件 %1。").arg(db::databasePath(m_dm.programDir()));
    }
    lbResult->setStyleSheet(problem.isEmpty() ? QStringLiteral("color: green;")
                                              : QStringLiteral("color: red;"));
    lbResult->setText(problem.isEmpty() ? QStringLiteral("连接成功。") : problem);
    return problem;
}

void TDatabaseDialog::okClick()
{
    if (!testConnection().isEmpty())
        return;
    const bool server = rbServer->isChecked();
    try {
        // When the local file is chosen, the stored server text is written back unchanged, so
        // switching to the server later still finds it.
        m_settings.saveDatabase(server, server ? edServer->text() : m_settings.databaseServer());
    } catch (const TUserError &e) {
        TUi::get().message(e.message());
        return;
    }
    // The data module is closed and repointed only after a successful save; a failed save leaves
    // the dialog open and the data module untouched.
    m_dm.close();
    m_dm.setServer(server ? edServer->text() : QString(), server ? edPassword->text() : QString());
    accept();
}
