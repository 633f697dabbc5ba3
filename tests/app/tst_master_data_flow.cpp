// Master data set up by keyboard in the main window reaches the entry page at once: a new payee
// is in the payee list, a new customer is found by its initials, stored tier prices split the
// next receipt, and a new operator can log in.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "app/widgets/TFormdl.h"
#include "app/widgets/TOrderForm.h"
#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "entry/entry_fields.h"
#include "entry/widgets/TEntryPage.h"
#include "entry/widgets/TOrvoExComboBox.h"
#include "master/widgets/TMasterPage.h"
#include "support/fake_ui.h"
#include "support/gui_steps.h"
#include "support/test_db.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using F = TEntryFields;

namespace {

// Types into the focused widget, then presses Enter there.
void typeEnter(const QString &text)
{
    QWidget *w = QApplication::focusWidget();
    typeText(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

class TestMasterDataFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { engineRows(); }
    void freshOfficeSetsItselfUp();
};

void TestMasterDataFlow::freshOfficeSetsItselfUp()
{
    HQ_ENGINE_INIT();
    FakeUi ui;
    TestProgramDir dir(currentEngine());
    TGlobal settings(dir.dir.filePath("heqi.ini"));
    TDemoDM dm(dir.path());
    dir.configure(dm);
    TOrderForm form(settings, dm);
    QVERIFY(showLoggedIn(form));
    TEntryPage *entry = form.TabSheet1;
    TMasterPage *m = form.TabSheet2;
    QCOMPARE(items(entry->cbskr), QStringList()); // a fresh office has no payee

    // A receipt line typed with the delivered tier prices stays as it is.
    entry->Edit28->setFocus();
    typeText(entry->Edit28, "250");
    QCOMPARE(entry->fields()->text(F::Edit32), "0.52");
    QCOMPARE(entry->fields()->text(F::Edit54), "0.05");

    form.PageControl1->setCurrentWidget(m);

    // Operators: 李丽, then 王芳 while 李丽 is the chosen payee.
    m->Edit10->setFocus();
    typeEnter("李丽");
    typeEnter("LL02");
    typeEnter("Pw9");
    typeEnter("Pw9");
    QCOMPARE(items(entry->cbskr), QStringList{"李丽"});
    entry->fields()->setText(F::cbskr, "李丽");
    typeEnter("王芳");
    typeEnter("WF03");
    typeEnter("x");
    typeEnter("x");
    QCOMPARE(items(entry->cbskr), QStringList({"李丽", "王芳"}));
    QCOMPARE(entry->cbskr->currentText(), "李丽"); // the clerk's choice stays

    // A customer.
    m->Edit6->setFocus();
    typeEnter("王建国");
    typeEnter("9001");
    for (int i = 0; i < 6; ++i) // 地址 … 抄表顺序号, then 保存
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m->SpeedButton11);
    QTest::keyClick(m->SpeedButton11, Qt::Key_Return);

    // Tier prices: 0–100 at 0.5, 100–200 at 0.6, above 200 at 0.8.
    const QList<QLineEdit *> tiers = {m->Edit60, m->Edit62, m->Edit63, m->Edit64,
                                      m->Edit65, m->Edit66, m->Edit67, m->Edit69};
    const QStringList values = {"0", "100", "0.5", "100", "200", "0.6", "200", "0.8"};
    m->Edit60->setFocus();
    for (int i = 0; i < tiers.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), tiers[i]);
        tiers[i]->selectAll();
        typeEnter(values[i]);
    }
    QCOMPARE(QApplication::focusWidget(), m->BitBtn6);
    QTest::keyClick(m->BitBtn6, Qt::Key_Return);
    QCOMPARE(ui.messages, QStringList{"保存成功！"});

    form.PageControl1->setCurrentWidget(entry);
    // The line on screen keeps its prices until its quantity changes.
    QCOMPARE(entry->fields()->text(F::Edit32), "0.52");
    entry->Edit28->setFocus();
    entry->Edit28->selectAll();
    typeText(entry->Edit28, "250");
    QCOMPARE(entry->fields()->text(F::Edit32), "0.5");
    QCOMPARE(entry->fields()->text(F::Edit53), "100");
    QCOMPARE(entry->fields()->text(F::Edit54), "0.6");
    QCOMPARE(entry->fields()->text(F::Edit56), "50");
    QCOMPARE(entry->fields()->text(F::Edit57), "0.8");

    // The drop-down without a search lists the new customer; the search finds it by the
    // initials of the name.
    emit entry->edit41->aboutToDropDown();
    bool listed = false;
    for (int r = 0; r < dm.ADOQuery2->rowCount(); ++r)
        listed = listed || dm.ADOQuery2->text(r, "hm") == "王建国";
    QVERIFY(listed);
    entry->edit41->setFocus();
    QTest::keyClicks(entry->edit41, "wjg");
    QTest::keyClick(entry->edit41, Qt::Key_Return);
    QCOMPARE(dm.ADOQuery2->rowCount(), 1);
    QCOMPARE(dm.ADOQuery2->text(0, "hm"), "王建国");
    QCOMPARE(dm.ADOQuery2->text(0, "hh"), "9001");
    QCOMPARE(ui.messages.size(), 1);

    // The new operator logs in, the password in another letter case.
    TFormdl login(dm);
    QVERIFY(login.FormShow());
    QVERIFY(items(login.ComboBox1).contains("LL02"));
    login.ComboBox1->setEditText("ll02");
    login.Edit1->setText("PW9");
    login.BitBtn1->click();
    QCOMPARE(login.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestMasterDataFlow)
#include "tst_master_data_flow.moc"
