// The backup dialog and its folder picker: initial state, the path field's keys, the
// messages of a backup, restoring through the dialog, and the picker's refusals.
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/db_config.h"
#include "support/fake_ui.h"
#include "support/test_db.h"
#include "util/backup_engine.h"
#include "util/widgets/TFormxtbf.h"
#include "util/widgets/Tqdljfm.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Inserts one P_ORDERD row with only the serial bound as :s and two fixed text columns, which
// gives the tests a row they can count in a backup or after a restore.
void addReceipt(db::Database &d, const QString &serial)
{
    d.exec(QStringLiteral("insert into P_ORDERD(sjxh,lbmc,bhmc) values(:s,'销售单','客户')"),
           {{QStringLiteral("s"), serial}});
}

// The dialog's path field holds paths with the platform's separators, so every expected path is
// converted here before it is compared with Edit1's text.
QString native(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

} // namespace

// Each case builds a fresh TestProgramDir from m_template rather than using the template itself,
// so no case sees a folder that another case has changed.
class TestBackupDialog : public QObject {
    Q_OBJECT
    TestProgramDir m_template;

private slots:
    void initialStateAndRadioButtons();
    void pathKeys_data();
    void pathKeys();
    void backupIntoDefaultFolder();
    void refusedFolders_data();
    void refusedFolders();
    void restoreThroughDialog();
    void pickerTakesOnlyUsableFolders_data();
    void pickerTakesOnlyUsableFolders();
    void pickerMakesNewFolder();
};

void TestBackupDialog::initialStateAndRadioButtons()
{
    // FakeUi records each message box in ui.messages and ui.titles and hands out the replies
    // queued in openNames, answers and inputs. It is made before the dialog in every case.
    FakeUi ui;
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    TFormxtbf dlg(dm);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("数据备份与恢复"));
    // The initial state has the default radio button checked, so the path field and BitBtn4 stay
    // disabled while Edit1 shows the default backup folder.
    QVERIFY(dlg.RadioButton1->isChecked());
    QVERIFY(!dlg.RadioButton2->isChecked());
    QVERIFY(!dlg.Edit1->isEnabled());
    QVERIFY(!dlg.BitBtn4->isEnabled());
    QCOMPARE(dlg.Edit1->text(), native(backup::defaultFolder(dir.path())));
    QVERIFY(dlg.BitBtn1->isEnabled());
    QVERIFY(dlg.BitBtn3->isEnabled());

    // The focus check at the next step only means something once the window is active, so the test
    // waits before clicking RadioButton2.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.RadioButton2->click();
    QVERIFY(dlg.Edit1->isEnabled());
    QVERIFY(dlg.BitBtn4->isEnabled());
    QCOMPARE(QApplication::focusWidget(), dlg.Edit1);
    // A path typed while the custom choice is on must not survive switching back: RadioButton1
    // puts the default folder text back and disables the field again.
    dlg.Edit1->setText(QStringLiteral("/media/usb"));
    dlg.RadioButton1->click();
    QCOMPARE(dlg.Edit1->text(), native(backup::defaultFolder(dir.path())));
    QVERIFY(!dlg.Edit1->isEnabled());
    QVERIFY(!dlg.BitBtn4->isEnabled());
}

void TestBackupDialog::pathKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    // Each row sends one key event to Edit1 while it holds "ab" with the cursor at the end. Rows
    // whose expected text stays "ab" are keys the field must drop; the last two rows keep "ab" for
    // other reasons, which pathKeys then checks.
    QTest::addColumn<QString>(
        "expected"); // Edit1 after the key, starting from "ab|" (cursor at end)
    QTest::newRow("digit") << int(Qt::Key_7) << "7" << 0 << "ab7";
    QTest::newRow("upper letter") << int(Qt::Key_Z) << "Z" << 0 << "abZ";
    QTest::newRow("colon dropped") << int(Qt::Key_Colon) << ":" << 0 << "ab";
    QTest::newRow("backslash dropped") << int(Qt::Key_Backslash) << "\\" << 0 << "ab";
    QTest::newRow("slash dropped") << int(Qt::Key_Slash) << "/" << 0 << "ab";
    QTest::newRow("space dropped") << int(Qt::Key_Space) << " " << 0 << "ab";
    QTest::newRow("dot dropped") << int(Qt::Key_Period) << "." << 0 << "ab";
    // No key constant exists for the character, so it travels only in the event text with
    // Key_unknown, and the row expects the field to drop it.
    QTest::newRow("hanzi dropped") << int(Qt::Key_unknown) << "备" << 0 << "ab";
    QTest::newRow("backspace edits") << int(Qt::Key_Backspace) << "\b" << 0 << "a";
    // Left changes no text but moves the cursor between a and b. pathKeys then types 1 to show
    // where the cursor is.
    QTest::newRow("left then digit") << int(Qt::Key_Left) << "" << 0 << "ab"; // cursor moves
    // Ctrl+A selects the text without changing it. pathKeys then checks the selection and that a
    // typed q replaces it.
    QTest::newRow("select all shortcut then type")
        << int(Qt::Key_A) << "\x01" << int(Qt::ControlModifier) << "ab";
}

void TestBackupDialog::pathKeys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    FakeUi ui;
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    TFormxtbf dlg(dm);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The field only takes input once RadioButton2 has enabled it. setText then leaves the cursor
    // at the end, which gives the "ab|" the data rows assume.
    dlg.RadioButton2->click();
    dlg.Edit1->setText(QStringLiteral("ab"));
    // The text is passed explicitly, so characters such as the hanzi, which have no key code,
    // still reach the field.
    QTest::sendKeyEvent(QTest::Click, dlg.Edit1, Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));
    QCOMPARE(dlg.Edit1->text(), expected);
    // Only this row needs a second key: after Left the cursor sits after "a", so typing 1 must
    // give "a1b".
    if (QLatin1String(QTest::currentDataTag()) == QLatin1String("left then digit")) {
        QTest::keyClick(dlg.Edit1, Qt::Key_1);
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("a1b"));
    }
    // Only the Ctrl+A row carries modifiers, so this branch checks the selection made by the
    // shortcut.
    if (modifiers == Qt::ControlModifier) {
        QCOMPARE(dlg.Edit1->selectedText(), QStringLiteral("ab"));
        QTest::keyClick(dlg.Edit1, Qt::Key_Q);
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("q")); // replaced the selection
    }
    // Tab still leaves the field.
    QTest::keyClick(dlg.Edit1, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != dlg.Edit1);
}

void TestBackupDialog::backupIntoDefaultFolder()
{
    FakeUi ui;
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    // The receipt is added and P_OrderDADS opened before any backup, so the model holds one row. A
    // reload caused by the backup would then show as a modelReset.
    addReceipt(dm.db(), QStringLiteral("00000001"));
    dm.P_OrderDADS->open(QStringLiteral("select * from P_ORDERD"));
    const QString folder = backup::defaultFolder(dir.path());
    // The default folder must not exist yet, so the first pass also shows that the backup creates
    // it.
    QVERIFY(!QFileInfo::exists(folder));
    // The second pass backs up into a folder that already holds the file. The folder must still
    // end with exactly one file.
    for (int i = 0; i < 2; ++i) {
        TFormxtbf dlg(dm);
        dlg.show();
        // The spy is made before the click, so it counts only resets that happen during this
        // pass's backup.
        QSignalSpy rows(dm.P_OrderDADS, &QAbstractItemModel::modelReset);
        dlg.BitBtn1->click();
        // ui lives across both passes, so last() reads the message of the current pass.
        QCOMPARE(ui.messages.last(), QStringLiteral("数据备份完毕"));
        QCOMPARE(ui.titles.last(), QStringLiteral("提示"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(rows.count(), 0); // the grid kept its rows: no reconnect, no reload
        QCOMPARE(dm.P_OrderDADS->rowCount(), 1);
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("vyqDemo.mdb")});
    // The copy opens with the database password and holds the one receipt, which shows it is a
    // usable database and not just a file of the same name.
    db::Database copy(backup::backupFile(folder), db::databasePassword());
    QCOMPARE(copy.scalar(QStringLiteral("select count(*) from P_ORDERD")).toInt(), 1);
}

void TestBackupDialog::refusedFolders_data()
{
    // "P" stands for the program folder: refusedFolders swaps it in with mid(1), so
    // "P/no/such/folder" becomes dir.path() + "/no/such/folder".
    QTest::addColumn<QString>("folder"); // "P" is the program folder
    QTest::addColumn<QString>("message");
    QTest::newRow("program folder") << "P"
                                    << "备份路径不对，不能备份！";
    QTest::newRow("not creatable") << "P/no/such/folder"
                                   << "路径不存在，不能备份！";
    QTest::newRow("copy fails") << "P/blocked"
                                << "数据备份出错，请确定退出了所有应用程序！";
}

void TestBackupDialog::refusedFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    FakeUi ui;
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    const QString path = dir.path() + folder.mid(1);
    // A non-empty folder takes the backup file's name, so the backup gets past the folder checks
    // but cannot write the file.
    if (folder.endsWith(QLatin1String("blocked"))) // a folder where the backup file should go
        QDir().mkpath(path + QStringLiteral("/vyqDemo.mdb/x"));
    // The database bytes are read before the attempt, so the test can prove afterwards that a
    // refused backup left the database unchanged.
    const QByteArray before = [&] {
        QFile f(dir.dbPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TFormxtbf dlg(dm);
    dlg.show();
    dlg.RadioButton2->click();
    dlg.Edit1->setText(native(path));
    dlg.BitBtn1->click();
    // Exactly one message is expected: a refusal must not be followed by another box.
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages.first().startsWith(message), qPrintable(ui.messages.first()));
    QCOMPARE(ui.titles.first(), QStringLiteral("提示"));
    QVERIFY(dlg.isVisible()); // the dialog stays open
    QVERIFY(!dlg.ProgressBar1->isVisible());
    QVERIFY(dlg.BitBtn1->isEnabled());
    QFile f(dir.dbPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // The program folder must still hold only the database file, so a refused backup leaves no
    // file behind there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("vyqDemo.mdb")});
    QVERIFY(dm.isOpen());
}

void TestBackupDialog::restoreThroughDialog()
{
    FakeUi ui;
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    addReceipt(dm.db(), QStringLiteral("00000001"));
    {
        // The first dialog lives in its own block, so it is gone before the restore dialog is
        // made.
        TFormxtbf dlg(dm);
        dlg.show();
        dlg.BitBtn1->click();
    }
    // The second receipt is added after the backup, so a successful restore shows as the row count
    // falling from 2 to 1.
    addReceipt(dm.db(), QStringLiteral("00000002"));
    dm.P_OrderDADS->open(QStringLiteral("select * from P_ORDERD"));
    QCOMPARE(dm.P_OrderDADS->rowCount(), 2);

    const QString file = backup::backupFile(backup::defaultFolder(dir.path()));
    TFormxtbf dlg(dm);
    dlg.show();
    // Cancelled at the file chooser, then answered No: nothing happens.
    dlg.BitBtn2->click();
    ui.openNames << file;
    dlg.BitBtn2->click();
    QCOMPARE(ui.questions.size(), 1);
    QVERIFY(!dlg.restored());
    QCOMPARE(dm.P_OrderDADS->rowCount(), 2);
    // Yes.
    ui.openNames << file;
    ui.answers << true;
    dlg.BitBtn2->click();
    QVERIFY(dlg.restored());
    QVERIFY2(ui.messages.last().startsWith(QStringLiteral("数据恢复完毕")),
             qPrintable(ui.messages.last()));
    // P_OrderDADS now shows the restored data without being reopened by the test: one row, and it
    // is receipt 00000001.
    QCOMPARE(dm.P_OrderDADS->rowCount(), 1);
    QCOMPARE(dm.P_OrderDADS->text(0, QStringLiteral("sjxh")), QStringLiteral("00000001"));
    QVERIFY(!dlg.isVisible());
}

void TestBackupDialog::pickerTakesOnlyUsableFolders_data()
{
    QTest::addColumn<QString>("folder");
    // An empty message means the picker is expected to accept the folder.
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::newRow("a folder elsewhere") << "elsewhere"
                                        << "";
    QTest::newRow("program folder") << "program"
                                    << "备份路径不对，不能备份！";
}

void TestBackupDialog::pickerTakesOnlyUsableFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    FakeUi ui;
    TestProgramDir dir(m_template);
    QTemporaryDir elsewhere;
    // The "program" row points the picker at the program folder itself, which it must refuse; the
    // other row points it at a temporary folder.
    const QString path = folder == QLatin1String("program") ? dir.path() : elsewhere.path();
    Tqdljfm picker(dir.path(), path);
    QCOMPARE(picker.windowTitle(), QStringLiteral("确定路径"));
    QVERIFY(picker.BitBtn2->isDefault());
    picker.show();
    // Canonical paths resolve links and separator differences, so the shown folder and the
    // requested one compare equal however each path is spelt.
    QCOMPARE(QFileInfo(picker.shownFolder()).canonicalFilePath(),
             QFileInfo(path).canonicalFilePath());
    picker.BitBtn2->click();
    if (message.isEmpty()) {
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(QFileInfo(picker.folder()).canonicalFilePath(),
                 QFileInfo(path).canonicalFilePath());
    } else {
        QCOMPARE(ui.messages, QStringList{message});
        QVERIFY(picker.isVisible());
        // When a folder is refused, folder() stays empty and the picker stays open.
        QVERIFY(picker.folder().isEmpty());
    }
}

void TestBackupDialog::pickerMakesNewFolder()
{
    FakeUi ui;
    TestProgramDir dir(m_template);
    QTemporaryDir elsewhere;
    Tqdljfm picker(dir.path(), elsewhere.path());
    picker.show();
    // ui.inputs is still empty here, so the name prompt gets no answer and no folder is made.
    picker.BitBtn1->click(); // cancelled: nothing
    // The queued name is used for a new folder inside the shown folder, and the picker then shows
    // that new folder.
    ui.inputs << QStringLiteral("账本备份");
    picker.BitBtn1->click();
    const QString made = QDir(elsewhere.path()).filePath(QStringLiteral("账本备份"));
    QVERIFY(QFileInfo(made).isDir());
    QCOMPARE(picker.shownFolder(), made);
    picker.BitBtn2->click();
    // folder() gives the path with native separators, while shownFolder() matches made exactly as
    // built.
    QCOMPARE(picker.folder(), native(made));
}

QTEST_MAIN(TestBackupDialog)
#include "tst_backup_dialog.moc"
