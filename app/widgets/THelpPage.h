#pragma once

#include <QWidget>

class QPushButton;

// The page "在线帮助": support information, help document, template editing, backup.
class THelpPage : public QWidget {
    Q_OBJECT
public:
    explicit THelpPage(QWidget *parent = nullptr);

    QPushButton *SpeedButton27; // 在线帮助
    QPushButton *SpeedButton28; // 打开帮助文档
    QPushButton *SpeedButton35; // 修改单据模版
    QPushButton *SpeedButton36; // 数据备份
};

// The technical-support information dialog: product, version, where data and settings live.
void showSupportDialog(QWidget *parent, const QString &programDir, const QString &iniPath);
