// Operator login and password change, driven through the real dialogs with scripted prompts.
#include "app/widgets/TFormdl.h"
#include "app/widgets/TFormmmxg.h"
#include "db/TDemoDM.h"
#include "db/password_hash.h"
#include "master/operator_store.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <sodium.h>

namespace {

// Operators besides the initial "001": (number, password)
const QList<QPair<QString, QString>> kOperators = {
    {QStringLiteral("A01"), QStringLiteral("Secret")},
    {QStringLiteral("b02"), QString()},
    {QStringLiteral("dup"), QStringLiteral("x1")},
    {QStringLiteral("dup"), QStringLiteral("x2")},
    {QStringLiteral("王五"), QStringLiteral("密码")},
};

// Each pair in kOperators becomes one zgxxb row, with the number used as both zgxm and py and the
// password hashed by db::hashPassword; "dup" is inserted twice with different passwords so two
// rows share one number, and "b02" gets whatever hashPassword makes of an empty password.
void addOperators(db::Database &d)
{
    for (const auto &[py, mm] : kOperators)
        d.exec(QStringLiteral("insert into zgxxb(zgxm,py,mm,bz) values(:n,:py,:mm,'收款人')"),
               {{QStringLiteral("n"), py},
                {QStringLiteral("py"), py},
                {QStringLiteral("mm"), db::hashPassword(mm)}});
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void login_data();
    void login();
    void operatorListAndKeys();
    void retriesAndQuit();
    void passwordChange_data();
    void passwordChange();
    void passwordChangeUpdatesEveryRowOfTheNumber();
    void nothingStoresAPasswordInTheClear();
    void hashesOfEarlierSettingsStillVerify();

private:
    // Built once in initTestCase with the operators added; each test works on a copy, so a
    // password changed in one test never reaches the next.
    std::unique_ptr<TestProgramDir> m_template;
    std::unique_ptr<TestProgramDir> m_dir;
    std::unique_ptr<TDemoDM> m_dm;
    std::unique_ptr<FakeUi> m_ui;
};

void TestLogin::initTestCase()
{
    m_template = std::make_unique<TestProgramDir>();
    addOperators(*m_template->open());
}

void TestLogin::init()
{
    // Copying the template for each test keeps the tests independent; TDemoDM is built on the
    // copy's path, and a fresh FakeUi gives each test empty recorded lists.
    m_dir = std::make_unique<TestProgramDir>(*m_template);
    m_dm = std::make_unique<TDemoDM>(m_dir->path());
    m_ui = std::make_unique<FakeUi>();
}

void TestLogin::cleanup()
{
    // Released in the reverse order of init, so the UI recorder and TDemoDM are gone before the
    // folder object they were built on.
    m_ui.reset();
    m_dm.reset();
    m_dir.reset();
}

void TestLogin::login_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: admitted without a word
    const QString wrong = QStringLiteral("用户编号或密码不对！");
    // The initial operator "001" comes with every test database, and its password is taken from
    // db::initialOperatorPassword rather than written here.
    QTest::newRow("initial operator") << "001" << db::initialOperatorPassword() << "";
    QTest::newRow("exact") << "A01"
                           << "Secret"
                           << "";
    // Number and password both compare without regard to case: "a01" finds "A01" and "sECRET"
    // matches "Secret"; hashesOfEarlierSettingsStillVerify shows that the typed password is
    // case-folded before hashing.
    QTest::newRow("number in other case") << "a01"
                                          << "Secret"
                                          << "";
    QTest::newRow("password in other case") << "A01"
                                            << "sECRET"
                                            << "";
    QTest::newRow("chinese number and password") << "王五"
                                                 << "密码"
                                                 << "";
    QTest::newRow("wrong password") << "A01"
                                    << "secret1" << wrong;
    QTest::newRow("unknown number") << "Z99"
                                    << "Secret" << wrong;
    // An empty number is refused with its own message, whatever the password, and the refused rows
    // never reach the wrong-password text.
    QTest::newRow("empty number") << ""
                                  << "Secret"
                                  << "用户编号不能为空";
    QTest::newRow("empty number and password") << ""
                                               << ""
                                               << "用户编号不能为空";
    // "b02" was stored with an empty password, so only an empty typed password admits it, and
    // typing "B02" also shows that the number ignores case.
    QTest::newRow("stored empty, typed empty") << "B02"
                                               << ""
                                               << "";
    QTest::newRow("stored empty, typed some") << "b02"
                                              << "x" << wrong;
    QTest::newRow("stored some, typed empty") << "A01"
                                              << "" << wrong;
    // Both "dup" rows admit with their own passwords, so a login succeeds when any row of that
    // number matches.
    QTest::newRow("shared number, first password") << "dup"
                                                   << "x1"
                                                   << "";
    QTest::newRow("shared number, second password") << "DUP"
                                                    << "X2"
                                                    << "";
    // These rows expect a refusal: text that would widen an SQL condition, or a LIKE wildcard
    // typed as the number, must match no operator.
    QTest::newRow("sql in number") << "' or '1'='1"
                                   << "' or '1'='1" << wrong;
    QTest::newRow("like pattern as number") << "%"
                                            << "Secret" << wrong;
}

void TestLogin::login()
{
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // FormShow fills the operator list and must succeed before the fields are set; clicking
    // BitBtn1 is what submits the login here.
    TFormdl dlg(*m_dm);
    QVERIFY(dlg.FormShow());
    dlg.show();
    dlg.ComboBox1->setEditText(number);
    dlg.Edit1->setText(password);
    dlg.BitBtn1->click();
    // A refused login must record exactly one message with the expected text, and an admitted one
    // must record none.
    QCOMPARE(m_ui->messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dlg.result() == QDialog::Accepted, message.isEmpty());
    if (!message.isEmpty()) {
        QVERIFY(dlg.isVisible()); // stays open with both fields as typed
        QCOMPARE(dlg.ComboBox1->currentText(), number);
        QCOMPARE(dlg.Edit1->text(), password);
        // After an empty number the focus is expected back on the number box; the alternatives
        // cover a run with no active window, where focusWidget can be null.
        if (number.isEmpty())
            QVERIFY(dlg.ComboBox1->hasFocus() || QApplication::focusWidget() == nullptr ||
                    dlg.focusWidget() == dlg.ComboBox1);
    }
}

void TestLogin::operatorListAndKeys()
{
    TFormdl dlg(*m_dm);
    // FormShow must clear the stale edit text, and the list must keep insertion order, both "dup"
    // rows and the original case of each number.
    dlg.ComboBox1->setEditText(QStringLiteral("stale"));
    QVERIFY(dlg.FormShow());
    QCOMPARE(dlg.ComboBox1->currentText(), QString());
    QStringList listed;
    for (int i = 0; i < dlg.ComboBox1->count(); ++i)
        listed << dlg.ComboBox1->itemText(i);
    QCOMPARE(listed,
             (QStringList{QStringLiteral("001"), QStringLiteral("A01"), QStringLiteral("b02"),
                          QStringLiteral("dup"), QStringLiteral("dup"), QStringLiteral("王五")}));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    dlg.ComboBox1->setFocus();
    dlg.ComboBox1->setEditText(QStringLiteral("A01"));
    // Return in the number box only moves focus to the password field; it is Return in the
    // password field that submits.
    QTest::keyClick(dlg.ComboBox1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.Edit1);
    QTest::keyClicks(dlg.Edit1, QStringLiteral("Secret"));
    QTest::keyClick(dlg.Edit1, Qt::Key_Return); // Enter in the password acts as "确定"
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(m_ui->all().isEmpty());
}

void TestLogin::retriesAndQuit()
{
    TFormdl dlg(*m_dm);
    QVERIFY(dlg.FormShow());
    dlg.show();
    dlg.ComboBox1->setEditText(QStringLiteral("A01"));
    // Five wrong passwords in a row each give one message and leave the dialog open, and the
    // correct password afterwards still logs in.
    for (int i = 0; i < 5; ++i) {
        dlg.Edit1->setText(QStringLiteral("nope%1").arg(i));
        dlg.BitBtn1->click();
    }
    QCOMPARE(m_ui->messages.size(), 5);
    QVERIFY(dlg.isVisible()); // no lock-out
    dlg.Edit1->setText(QStringLiteral("Secret"));
    dlg.BitBtn1->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    TFormdl quit(*m_dm);
    QVERIFY(quit.FormShow());
    quit.show();
    // BitBtn2 quits with Rejected; close() is checked on its own below because it goes through the
    // window's close path rather than a button.
    quit.BitBtn2->click();
    QCOMPARE(quit.result(), int(QDialog::Rejected));
    TFormdl closed(*m_dm);
    QVERIFY(closed.FormShow());
    closed.show();
    closed.close(); // the window system's close never logs in
    QCOMPARE(closed.result(), int(QDialog::Rejected));
}

void TestLogin::passwordChange_data()
{
    QTest::addColumn<QString>("oldPw");
    QTest::addColumn<QString>("newPw");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    // changed says whether A01's stored password should now be newPw; message is the single
    // message box text expected in either case.
    QTest::addColumn<bool>("changed");
    QTest::newRow("old missing") << ""
                                 << "n"
                                 << "n"
                                 << "密码录入不全！" << false;
    QTest::newRow("new missing") << "Secret"
                                 << ""
                                 << "n"
                                 << "密码录入不全！" << false;
    QTest::newRow("confirmation missing") << "Secret"
                                          << "n"
                                          << ""
                                          << "密码录入不全！" << false;
    // The confirmation must match the new password exactly, case included, while the "old in other
    // case" row shows that the old password is checked without case.
    QTest::newRow("confirmation differs in case") << "Secret"
                                                  << "New1"
                                                  << "new1"
                                                  << "密码和确认密码不相同！" << false;
    QTest::newRow("old wrong") << "Secret2"
                               << "New1"
                               << "New1"
                               << "原密码输入不对！" << false;
    QTest::newRow("old in other case") << "SECRET"
                                       << "New1"
                                       << "New1"
                                       << "登录密码修改成功！" << true;
    QTest::newRow("exact") << "Secret"
                           << "新密码"
                           << "新密码"
                           << "登录密码修改成功！" << true;
}

void TestLogin::passwordChange()
{
    QFETCH(QString, oldPw);
    QFETCH(QString, newPw);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    // The database is opened first because TFormmmxg reads and writes it directly;
    // setOperatorNumber chooses whose rows are checked and changed.
    m_dm->open();
    TFormmmxg dlg(*m_dm);
    dlg.setOperatorNumber(QStringLiteral("A01"));
    dlg.show();
    dlg.Edit1->setText(oldPw);
    dlg.Edit2->setText(newPw);
    dlg.Edit3->setText(confirm);
    dlg.BitBtn1->click();
    QCOMPARE(m_ui->messages, QStringList{message});
    QCOMPARE(dlg.isVisible(), !changed);
    TOperatorStore store(m_dm->db());
    // Both directions are checked: after a change the new password matches and "Secret" no longer
    // does, and after a refusal the reverse holds.
    QCOMPARE(store.passwordMatches(QStringLiteral("A01"), newPw), changed);
    QCOMPARE(store.passwordMatches(QStringLiteral("A01"), QStringLiteral("Secret")), !changed);
    // Fields keep their text for the next showing.
    QCOMPARE(dlg.Edit1->text(), oldPw);
}

void TestLogin::passwordChangeUpdatesEveryRowOfTheNumber()
{
    m_dm->open();
    TFormmmxg dlg(*m_dm);
    // "dup" has two rows, with x1 and x2; giving x2 as the old password is enough, and the new
    // password must reach both rows, as the count of 2 below shows.
    dlg.setOperatorNumber(QStringLiteral("dup"));
    dlg.Edit1->setText(QStringLiteral("x2"));
    dlg.Edit2->setText(QStringLiteral("same"));
    dlg.Edit3->setText(QStringLiteral("same"));
    dlg.BitBtn1->click();
    QCOMPARE(m_ui->messages, QStringList{QStringLiteral("登录密码修改成功！")});
    db::Statement st(m_dm->db(), QStringLiteral("select mm from zgxxb where py='dup'"));
    int rows = 0;
    while (st.next()) {
        ++rows;
        // "SAME" verifies against the hash made from "same", which again shows that typed
        // passwords are case-folded.
        QVERIFY(db::verifyPassword(st.text(QStringLiteral("mm")), QStringLiteral("SAME")));
    }
    QCOMPARE(rows, 2);
}

void TestLogin::nothingStoresAPasswordInTheClear()
{
    m_dm->open();
    // Closing after setPassword puts the change in the file on disk before its raw bytes are
    // searched for the password in either case.
    TOperatorStore(m_dm->db()).setPassword(QStringLiteral("A01"), QStringLiteral("Plain123"));
    m_dm->close();
    QFile f(m_dir->dbPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    QVERIFY(!file.contains("Plain123"));
    QVERIFY(!file.contains("plain123"));
    auto d = m_dir->open();
    db::Statement st(*d, QStringLiteral("select mm from zgxxb"));
    while (st.next()) {
        const QString mm = st.text(QStringLiteral("mm"));
        // Each stored value is either empty or an argon2id encoded string, the form that
        // libsodium's crypto_pwhash_str produces.
        QVERIFY(mm.isEmpty() || mm.startsWith(QStringLiteral("$argon2id$")));
    }
}

void TestLogin::hashesOfEarlierSettingsStillVerify()
{
    // Databases keep hashes made with the settings of the day (libsodium's "interactive").
    QCOMPARE(sodium_init() >= 0, true);
    // The earlier hash is made from the case-folded UTF-8 text, the same input the program must
    // hash and verify.
    const QByteArray pw = QStringLiteral("Plain123").toCaseFolded().toUtf8();
    char earlier[crypto_pwhash_STRBYTES];
    QCOMPARE(crypto_pwhash_str(earlier, pw.constData(), pw.size(),
                               crypto_pwhash_OPSLIMIT_INTERACTIVE,
                               crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    // In the encoded string, m is memory in KiB and t is the number of passes: the interactive
    // limits give m=65536 (64 MiB) and t=2, while the current hashPassword gives m=32768 (32 MiB)
    // and t=3, so verifyPassword must take its parameters from each stored string.
    QVERIFY(QByteArray(earlier).contains("m=65536,t=2"));
    QVERIFY(db::verifyPassword(QString::fromLatin1(earlier), QStringLiteral("plain123")));
    QVERIFY(!db::verifyPassword(QString::fromLatin1(earlier), QStringLiteral("Plain124")));
    const QString now = db::hashPassword(QStringLiteral("Plain123"));
    QVERIFY(now.contains(QStringLiteral("m=32768,t=3")));
    QVERIFY(db::verifyPassword(now, QStringLiteral("PLAIN123")));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
