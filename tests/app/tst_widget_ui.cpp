// The real prompts where the program relies on how Qt's dialogs behave.
#include "app/widgets/TWidgetUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestWidgetUi : public QObject {
    Q_OBJECT
private slots:
    void exportChooserDoesNotAskAboutReplacing();
};

// The export asks once, in its own words, before it replaces a file: the chooser it opens
// takes an existing file's name without a question of its own.
void TestWidgetUi::exportChooserDoesNotAskAboutReplacing()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("keep.xls"));
    QFile f(existing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();

    QStringList asked;
    bool chose = false;
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            asked << box->text();
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            QMetaObject::invokeMethod(yes ? static_cast<QObject *>(yes) : box,
                                      yes ? "click" : "accept", Qt::QueuedConnection);
        } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            // Queued: a box it opens must find this timer free to answer it.
            // Typed, as a clerk does: selectFile() leaves a focused name field alone.
            auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            chose = true;
            name->setText(existing);
            QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
        }
    });
    driver.start();
    QString filter;
    TWidgetUi ui;
    const QString chosen = ui.saveFileNameAndFilter(
        QStringLiteral("导出Excel"), dir.path(),
        QStringLiteral("Excel文件(*.xls);;Excel 2007文件(*.xlsx)"), &filter);
    driver.stop();
    QVERIFY(chose);
    QCOMPARE(asked, QStringList{});
    QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    QCOMPARE(filter, QStringLiteral("Excel文件(*.xls)"));
}

QTEST_MAIN(TestWidgetUi)
#include "tst_widget_ui.moc"
