/*
 * Builds the help tab's four large buttons in a two-by-two grid; their clicks are connected by the
 * page's owner. showSupportDialog is a modal dialog that lists the title and version, and the data
 * folder, database, settings file and template folder, all derived from programDir and iniPath.
 */
#include "app/widgets/THelpPage.h"

#include "core/TUi.h"
#include "db/db_config.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

THelpPage::THelpPage(QWidget *parent) : QWidget(parent)
{
    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(160, 48);
        return b;
    };
    SpeedButton27 = button(QStringLiteral("在线帮助"), "SpeedButton27");
    SpeedButton28 = button(QStringLiteral("打开帮助文档"), "SpeedButton28");
    SpeedButton35 = button(QStringLiteral("修改单据模版"), "SpeedButton35");
    SpeedButton36 = button(QStringLiteral("数据备份"), "SpeedButton36");
    auto *grid = new QGridLayout(this);
    grid->addWidget(SpeedButton27, 0, 0);
    grid->addWidget(SpeedButton28, 0, 1);
    grid->addWidget(SpeedButton35, 1, 0);
    grid->addWidget(SpeedButton36, 1, 1);
    // The stretch in the empty third row and column keeps the buttons packed in the top-left
    // corner instead of spreading over the page.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
}

void showSupportDialog(QWidget *parent, const QString &programDir, const QString &iniPath)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("TSupportDialog"));
    dlg.setWindowTitle(QStringLiteral("技术支持"));
    auto *text = new QLabel(&dlg);
    text->setTextFormat(Qt::RichText);
    // The text can be selected with the mouse so paths can be copied; with only this flag, links
    // in it are not clickable.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long paths and paragraphs wrap inside a dialog that fits any screen.
    text->setWordWrap(true);
    text->setMinimumWidth(620);
    // Placeholders are filled by number, not by where they appear: %6, near the start, receives
    // programDir, %3 the database path, %4 the settings file and %5 the report folder.
    text->setText(
        QStringLiteral(
            "<h3>%1</h3>"
            "<p>版本 %2</p>"
            "<p>本机的全部数据都在这个数据文件夹：%6<br>"
            "数据库文件：%3<br>设置文件：%4<br>单据模版：%5</p>"
            "<p><b>数据放在哪里：</b>程序文件夹中有数据库文件 vyqDemo.mdb 时（例如用 run.sh "
            "启动的 program 文件夹），全部数据都放在程序旁边；从安装包安装的程序把数据放在"
            "每个用户自己的数据文件夹（主目录下的 .local/share/heqi-receipt），"
            "电脑上的每个用户各有一套账。卸载或升级程序都不会删除数据文件夹。</p>"
            "<p><b>备份：</b>请定期在本页点“数据备份”，选择U盘或其它磁盘上的文件夹，"
            "数据库会复制为该文件夹中的 vyqDemo.mdb。<br>"
            "<b>恢复：</b>在本页点“数据备份”，在“数据备份与恢复”窗口点“恢复”，"
            "选择备份文件并确认；恢复前的数据库会先另存在数据文件夹中。</p>"
            "<p>使用中遇到问题，请先阅读“打开帮助文档”中的操作说明。</p>")
            .arg(applicationTitle(), QStringLiteral(HQ_VERSION),
                 QDir::toNativeSeparators(db::databasePath(programDir)),
                 QDir::toNativeSeparators(iniPath),
                 QDir::toNativeSeparators(QDir(programDir).filePath(QStringLiteral("report"))),
                 QDir::toNativeSeparators(programDir)));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // exec blocks until OK is pressed; the dialog lives on the stack, and its child widgets are
    // destroyed with it on return.
    dlg.exec();
}
