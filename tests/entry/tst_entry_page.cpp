// The entry page in a real main window: typing by keyboard alone, the Enter walk, the numeric
// character filter, highlight and ">>>", the month check, the drop-down grid, the payee.
#undef QT_NO_CAST_FROM_ASCII // the cases spell their texts as plain literals
#include "app/widgets/TFormdl.h"
#include "app/widgets/TOrderForm.h"
#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "db/widgets/TDBGrid.h"
#include "entry/entry_form.h"
#include "entry/widgets/TEntryPage.h"
#include "entry/widgets/TOrvoExComboBox.h"
#include "support/fake_ui.h"
#include "support/gui_steps.h"
#include "support/test_db.h"
#include "util/widgets/TBrDateForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QtTest>

using F = TEntryFields;

namespace {

// Runs `act` on the modal dialog as soon as it is up.
template <typename D> void whenModal(std::function<void(D *)> act)
{
    // The action is scheduled on a zero timer; while no modal widget of type D is up yet it
    // schedules itself again, so it runs once the dialog's own event loop is turning, and it has
    // to be set up before the step that opens the dialog.
    QTimer::singleShot(0, [act] {
        auto *dlg = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dlg) {
            whenModal<D>(act);
            return;
        }
        act(dlg);
    });
}

// Builds a real main window over a copy of the template's program directory, with its own
// settings, data module and form.
struct Window {
    TestProgramDir dir;
    std::unique_ptr<TGlobal> settings;
    std::unique_ptr<TDemoDM> dm;
    std::unique_ptr<TOrderForm> form;
    TEntryPage *p = nullptr;

    explicit Window(const TestProgramDir &from) : dir(from)
    {
        // The template's heqi.ini is copied into this window's directory before TGlobal reads it.
        QFile::copy(from.dir.filePath("heqi.ini"), dir.dir.filePath("heqi.ini"));
        settings = std::make_unique<TGlobal>(dir.dir.filePath("heqi.ini"));
        dm = dir.dataModule();
        form = std::make_unique<TOrderForm>(*settings, *dm);
        // The login dialog is answered before FormShow; if FormShow fails, p stays null and
        // active() reports false.
        answerLogin();
        if (!form->FormShow())
            return;
        form->show();
        p = form->TabSheet1;
    }
    // The login dialog has gone and the main window has the keyboard.
    bool active() const
    {
        // A null page gives false straight away; otherwise it waits for the main window to become
        // the active window.
        return p && QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); });
    }
    QWidget *w(int field) const { return p->fieldWidget(field); }
    QWidget *focus() const { return QApplication::focusWidget(); }
    QString text(int field) const { return p->fields()->text(F::Field(field)); }
    // Reads the first value of a query as a number, used for counts and for the receipt counter.
    qint64 count(const QString &sql) { return dm->db().scalar(sql).toLongLong(); }
};

void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

// A field counts as highlighted when its palette's Base colour is yellow.
bool yellow(QWidget *w)
{
    return w->palette().color(QPalette::Base) == QColor(Qt::yellow);
}

} // namespace

class TestEntryPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { engineRows(); }
    void initTestCase();
    void init()
    {
        HQ_ENGINE_INIT();
        m_ui = std::make_unique<FakeUi>();
    }
    void cleanup() { m_ui.reset(); }

    void receiptTypedByKeyboardAlone();
    void customerChosenInTheDropDown();
    void dropDownClosesAndMovesOn_data();
    void dropDownClosesAndMovesOn();
    void enterWalk_data();
    void enterWalk();
    void numericFilter_data();
    void numericFilter();
    void pastedTextIsNotFiltered();
    void highlightAndDateButton();
    void datePicker();
    void monthCheck();
    void monthCheckComesBeforeTheNextFieldReacts();
    void tabAndEditingKeysInFilteredFields_data();
    void tabAndEditingKeysInFilteredFields();
    void commandKeysFromEveryField_data();
    void commandKeysFromEveryField();
    void payeeIsRemembered();
    // The shared Enter-walk window is only destroyed at the end of the whole test case.
    void cleanupTestCase() { m_walkWindow.reset(); }

private:
    std::unique_ptr<Window> m_walkWindow; // one window serves every row of the Enter walk
    EngineTemplates m_template;
    std::unique_ptr<FakeUi> m_ui;
};

void TestEntryPage::initTestCase()
{
    // Adds two payees (bz 收款人), a project, two customers sharing the initials "zs", and sets the
    // receipt counter sjxh to 57, so a new window proposes 00000058.
    m_template.setup([](TestProgramDir &t) {
        auto d = t.open();
        d->exec("insert into zgxxb(zgxm,py,mm,bz) values('李四','002','','收款人')");
        d->exec("insert into zgxxb(zgxm,py,mm,bz) values('赵六','003','','收款人')");
        d->exec("insert into cmcb(cmc,cmcpy) values('幸福小区','xfxq')");
        d->exec("insert into hhb(hh,hm,hmpy,cmc,dd,addr,cbdh) values('1001','张三','zs','幸福小区',"
                "50,'一街','A段')");
        d->exec("insert into hhb(hh,hm,hmpy,cmc,dd,addr,cbdh) values('2001','张思','zs','和平小区',"
                "60,'二街','B段')");
        d->exec("update sjxhb set sjxh=57");
        QFile ini(t.dir.filePath("heqi.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The ini file is written in GBK with CRLF line ends; it sets the receipt type 销售单, the
        // payee 李四 and 王五 as tpr.
        ini.write(QStringEncoder("GBK")(
            QStringLiteral("[Judge]\r\nstrsjlx=销售单\r\nstr_skr=李四\r\nstr_tpr=王五\r\n")));
    });
}

// Types a whole receipt for a new customer with keys only, saves it with Ctrl+S, then checks the
// saved row, the new customer, the counter and the state of the page afterwards.
void TestEntryPage::receiptTypedByKeyboardAlone()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    QCOMPARE(win.focus(), p->Edit1);
    // The counter stands at 57, so the proposed number is 00000058.
    QCOMPARE(p->Edit3->text(), "00000058");

    // Date, number, year, month: accepted as shown.
    for (QWidget *from : {(QWidget *)p->Edit1, (QWidget *)p->Edit3, (QWidget *)p->Edit4})
        enter(from);
    QCOMPARE(win.focus(), p->cbyf);
    enter(p->cbyf);
    QCOMPARE(win.focus(), p->edit41);
    // A new customer: the lookup finds nobody, the focus goes on to the account number.
    typeText(p->edit41, "王小二");
    enter(p->edit41);
    QCOMPARE(win.focus(), p->Edit20);
    QVERIFY(!p->edit41->isDroppedDown());
    QTest::keyClicks(p->Edit20, "8001");
    enter(p->Edit20);
    typeText(p->Edit8, "表在门口");
    enter(p->Edit8);
    typeText(p->Edit24, "新街1号");
    enter(p->Edit24);
    enter(p->Edit34);
    enter(p->Edit35);
    QCOMPARE(win.focus(), p->edit2);
    // The project through its drop-down: initials, Enter, Enter on the row.
    QTest::keyClick(p->edit2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p->edit2, "xf");
    enter(p->edit2);
    QVERIFY(p->edit2->isDroppedDown());
    // After the drop-down opens, the focus is in its grid, and Enter there takes the current row.
    enter(win.focus());
    QVERIFY(!p->edit2->isDroppedDown());
    QCOMPARE(p->edit2->currentText(), "幸福小区");
    QCOMPARE(win.focus(), p->ComboBox5);
    enter(p->ComboBox5);
    QTest::keyClicks(p->Edit21, "120");
    enter(p->Edit21);
    QTest::keyClicks(p->Edit22, "0");
    enter(p->Edit22);
    // The quantity Edit28 is filled as end reading minus start reading: 120 − 0 = 120.
    QCOMPARE(p->Edit28->text(), "120");
    enter(p->Edit28);
    typeText(p->Edit9, "C段");
    enter(p->Edit9);
    QTest::keyClicks(p->Edit40, "7");
    enter(p->Edit40);
    for (int i = 0; i < 9; ++i)
        enter(win.focus()); // through the three tier lines
    QCOMPARE(win.focus(), p->Edit36);
    enter(p->Edit36);
    QTest::keyClicks(p->Edit37, "100");
    enter(p->Edit37);
    QCOMPARE(win.focus(), p->Edit38);
    // With 120 at 0.52 the cost is 62.4, and 0 + 100 − 62.4 = 37.6.
    QCOMPARE(p->Edit38->text(), "37.6");
    QTest::keyClick(p->Edit38, Qt::Key_S, Qt::ControlModifier); // 新增保存
    QTRY_COMPARE(p->Edit3->text(), "00000059");                 // the button's click comes animated
    QVERIFY2(m_ui->all().isEmpty(), qPrintable(m_ui->all().join(u'\n')));

    // p_orderd must hold exactly this one row; each expected "column=value" is rebuilt from the
    // row so a failure names the column.
    db::Statement st(win.dm->db(), "select * from p_orderd");
    QVERIFY(st.next());
    // The dates are the current date because the date, year and month were accepted as shown.
    const QStringList expected = {"sjxh=00000058",
                                  "bhmc=王小二",
                                  "bhh=8001",
                                  "cmc=幸福小区",
                                  "nf=" + QDate::currentDate().toString("yyyy"),
                                  "yf=" + QDate::currentDate().toString("MM"),
                                  "rq=" + QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00",
                                  "bccjd=120",
                                  "sccjd=0",
                                  "cjdl=120",
                                  "cjdl1=120",
                                  "dj1=0.52",
                                  "je1=62.4",
                                  "cost=62.4",
                                  "scye=0",
                                  "bcss=100",
                                  "bcye=37.6",
                                  "qt=表在门口",
                                  "addr=新街1号",
                                  "cbdh=C段",
                                  "cpxsh=7",
                                  "skr=李四",
                                  "tpr=王五",
                                  "dw=kWh",
                                  "pxxh=1",
                                  "lbmc=销售单",
                                  "fkzt=已付款"};
    for (const QString &kv : expected) {
        const QString column = kv.section(u'=', 0, 0);
        QCOMPARE(column + "=" + st.text(column), kv);
    }
    QVERIFY(!st.next());
    // The new customer is added to hhb with initials derived from the name, the project's initials
    // and the reading 120 as dd.
    QCOMPARE(win.count("select count(*) from hhb where hh='8001' and hm='王小二' and "
                       "hmpy='wxe' and cmcpy='xfxq' and dd=120"),
             1);
    // The counter for 销售单 has moved on to 58, the number just used.
    QCOMPARE(win.count("select sjxh from sjxhb where lbmc='销售单'"), 58);
    // The saved receipt number also gets exactly one row in bciidb.
    QCOMPARE(win.count("select count(*) from bciidb where sjxh='00000058'"), 1);

    // Ready for the next receipt, the focus in the date.
    QCOMPARE(p->Edit3->text(), "00000059");
    QCOMPARE(win.focus(), p->Edit1);
    // Its focus back in the date field shows the ">>>" button again.
    QVERIFY(p->BitBtn1->isVisible());
    QCOMPARE(p->edit41->currentText(), "");
    QCOMPARE(p->Edit20->text(), "");
    QCOMPARE(p->Edit52->text(), "0");
    QCOMPARE(p->edit2->currentText(), "幸福小区");
    QCOMPARE(p->Edit9->text(), "C段");
    QCOMPARE(p->cbskr->currentText(), "李四");
    // Modification stays off for a receipt that has only just been started.
    QVERIFY(!p->SpeedButton4->isEnabled());
    // The grid on the page shows the one receipt saved.
    QCOMPARE(p->OrderDDbg->model()->rowCount(), 1);
}

// "zs" matches two customers, so the lookup opens the drop-down grid rather than filling anything.
void TestEntryPage::customerChosenInTheDropDown()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    p->edit41->setFocus();
    QTest::keyClicks(p->edit41, "zs");
    enter(p->edit41);
    TOrvoExComboBox *c = p->edit41;
    QVERIFY(c->isDroppedDown());
    // Under the combo, 300 by 300, the grid's columns as the lookup defines them.
    QCOMPARE(c->popup()->geometry(),
             QRect(c->mapToGlobal(QPoint(0, c->height())), QSize(300, 300)));
    QAbstractItemModel *m = c->grid()->model();
    QCOMPARE(m->columnCount(), 3);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), "户号");
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), "户名");
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), "社区名");
    QCOMPARE(c->grid()->columnWidth(0), 100);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(win.focus(), c->grid());

    // Down moves the current row and keeps the grid open; Enter takes that row.
    QTest::keyClick(c->grid(), Qt::Key_Down);
    QVERIFY(c->isDroppedDown());
    QCOMPARE(c->grid()->currentIndex().row(), 1);
    // The order of the two rows is not fixed, so the chosen account and name are read from the
    // model, and the checks below branch on which customer was taken.
    const QString hh = m->index(1, 0).data().toString();
    const QString hm = m->index(1, 1).data().toString();
    enter(c->grid());
    QVERIFY(!c->isDroppedDown());
    QCOMPARE(p->edit41->currentText(), hm);
    QCOMPARE(p->Edit20->text(), hh);
    QCOMPARE(win.focus(), p->Edit20);
    // Leaving the name filled the details, entering the number the start reading.
    const bool first = hh == "1001";
    // The address, section and reading come from the chosen customer's hhb row; without receipts,
    // the balance is 0.
    QCOMPARE(p->Edit24->text(), first ? "一街" : "二街");
    QCOMPARE(p->Edit9->text(), first ? "A段" : "B段");
    QCOMPARE(p->Edit22->text(), first ? "50" : "60");
    QCOMPARE(p->Edit36->text(), "0");
    QVERIFY(m_ui->all().isEmpty());
}

void TestEntryPage::dropDownClosesAndMovesOn_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click elsewhere") << "click";
    QTest::newRow("another key") << "key";
    QTest::newRow("escape") << "escape";
    QTest::newRow("double click on a row") << "double";
}

// Opens the customer drop-down with two hits and closes it in one of four ways; every way moves
// the focus on to Edit20, but only the double click chooses a row.
void TestEntryPage::dropDownClosesAndMovesOn()
{
    QFETCH(QString, how);
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    p->edit41->setFocus();
    QTest::keyClicks(p->edit41, "zs");
    enter(p->edit41);
    TOrvoExComboBox *c = p->edit41;
    QVERIFY(c->isDroppedDown());
    if (how == "click") {
        // A press on the main window, away from the pop-up.
        const QPoint far = p->OrderDDbg->mapTo(win.form.get(), QPoint(5, 5));
        QTest::mouseClick(win.form->windowHandle(), Qt::LeftButton, {}, far);
    } else if (how == "key") {
        QTest::keyClick(c->grid(), Qt::Key_X);
    } else if (how == "escape") {
        QTest::keyClick(c->grid(), Qt::Key_Escape);
    } else {
        // Column 1 of the grid holds the name.
        const QRect cell = c->grid()->visualRect(c->grid()->model()->index(0, 1));
        // As a mouse does it: the first click, then the second as a double click.
        QTest::mouseClick(c->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(c->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Closing and moving the focus can happen after the event, hence the waiting checks.
    QTRY_VERIFY(!c->isDroppedDown());
    QTRY_COMPARE(win.focus(), p->Edit20);
    if (how == "double") {
        QCOMPARE(p->edit41->currentText(), c->grid()->model()->index(0, 1).data().toString());
        QVERIFY(!p->Edit20->text().isEmpty());
    } else {
        // The typed "zs" stays and the account stays empty, as nothing was chosen.
        QCOMPARE(p->edit41->currentText(), "zs"); // nothing chosen, nothing typed into it
        QCOMPARE(p->Edit20->text(), "");
    }
}

void TestEntryPage::enterWalk_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to"); // "" stays
    // Each entry is "from>to"; the fields whose Enter runs a lookup are not listed, and the last
    // three stay where they are.
    const QStringList walk = {
        "Edit1>Edit3",   "Edit3>Edit4",   "Edit4>cbyf",    "cbyf>edit41",   "Edit20>Edit8",
        "Edit8>Edit24",  "Edit24>Edit34", "Edit34>Edit35", "Edit35>edit2",  "ComboBox5>Edit21",
        "Edit21>Edit22", "Edit22>Edit28", "Edit28>Edit9",  "Edit9>Edit40",  "Edit40>Edit52",
        "Edit52>Edit32", "Edit32>Edit59", "Edit59>Edit53", "Edit53>Edit54", "Edit54>Edit55",
        "Edit55>Edit56", "Edit56>Edit57", "Edit57>Edit58", "Edit58>Edit36", "Edit33>Edit36",
        "Edit36>Edit37", "Edit37>Edit38", "Edit38>",       "Edit39>",       "cbskr>"};
    // The row name is the entry itself; the parts before and after '>' become from and to.
    for (const QString &s : walk)
        QTest::newRow(qPrintable(s)) << s.section(u'>', 0, 0) << s.section(u'>', 1, 1);
}

void TestEntryPage::enterWalk()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // Only the first row builds the window; later rows reuse it, so each row starts from whatever
    // the earlier rows left behind.
    if (!m_walkWindow) {
        m_walkWindow = std::make_unique<Window>(*m_template);
        QVERIFY(m_walkWindow->active());
    }
    Window *win = m_walkWindow.get();
    QWidget *source = win->w(F::fieldIndex(from));
    source->setFocus();
    QCOMPARE(win->focus(), source);
    // The text is read before Enter to show that Enter did not type into the field.
    const QString before = win->text(F::fieldIndex(from));
    enter(source);
    QCOMPARE(win->focus(), to.isEmpty() ? source : win->w(F::fieldIndex(to)));
    QCOMPARE(win->text(F::fieldIndex(from)), before); // the Enter typed nothing
}

void TestEntryPage::numericFilter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    // Only digits and the decimal point get through in the filtered fields.
    QTest::newRow("reading: letters, minus and blanks dropped") << "Edit21"
                                                                << "1a2-3 .5x"
                                                                << "123.5";
    // Full-width digits are not accepted as digits.
    QTest::newRow("quantity: full-width digits dropped") << "Edit28"
                                                         << "１2３"
                                                         << "2";
    // The filter looks at single characters, so a second point is let in.
    QTest::newRow("received: two points pass (the number check comes later)") << "Edit37"
                                                                              << "1.2.3"
                                                                              << "1.2.3";
    QTest::newRow("year") << "Edit4"
                          << "20-15"
                          << "2015";
    // The account number and the name are not filtered at all.
    QTest::newRow("unfiltered account number") << "Edit20"
                                               << "a-1"
                                               << "a-1";
    QTest::newRow("unfiltered name") << "edit41"
                                     << "王-1"
                                     << "王-1";
}

void TestEntryPage::numericFilter()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    Window win(*m_template);
    QVERIFY(win.active());
    QWidget *w = win.w(F::fieldIndex(field));
    // The field is emptied first so the result holds only the typed keys.
    win.p->fields()->setText(field, "");
    w->setFocus();
    typeText(w, keys);
    QCOMPARE(win.text(F::fieldIndex(field)), result);
    // Backspace and Delete still edit; an input method's text obeys the filter too.
    QTest::keyClick(w, Qt::Key_Backspace);
    QCOMPARE(win.text(F::fieldIndex(field)), result.chopped(1));
    QInputMethodEvent composed;
    composed.setCommitString("电");
    // A committed input-method text goes through the same filter: the filtered fields reject "电",
    // the unfiltered ones append it.
    QApplication::sendEvent(w, &composed);
    const bool filtered = field != "Edit20" && field != "edit41";
    QCOMPARE(win.text(F::fieldIndex(field)), result.chopped(1) + (filtered ? "" : "电"));
}

void TestEntryPage::pastedTextIsNotFiltered()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    // The clipboard holds "7x", which the filter would not let through if it were typed.
    QApplication::clipboard()->setText("7x");
    p->Edit21->setFocus();
    QTest::keyClicks(p->Edit22, "5");
    // Pasting (by its key as by the context menu) is editing, not typing: not filtered.
    QTest::keyClick(p->Edit21, Qt::Key_V, Qt::ControlModifier);
    // The paste keeps the letter, since only typed keys are filtered.
    QCOMPARE(win.text(F::Edit21), "7x");
    // The reading that is no number is reported as the reaction meets it.
    QCOMPARE(m_ui->errors, QStringList{"'7x' is not a valid floating point value"});
    // A lone point, typed, likewise.
    p->Edit21->clear();
    m_ui->errors.clear();
    p->Edit21->setFocus();
    // A lone point passes the filter but is no number, so the same kind of error follows.
    QTest::keyClicks(p->Edit21, ".");
    QCOMPARE(m_ui->errors, QStringList{"'.' is not a valid floating point value"});
}

// Only the focused field of the marked set turns yellow, and the ">>>" button is shown only while
// the date field or the button itself has the focus.
void TestEntryPage::highlightAndDateButton()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    QCOMPARE(win.focus(), p->Edit1);
    QVERIFY(yellow(p->Edit1));
    QVERIFY(p->BitBtn1->isVisible());
    const QRect dateField = p->Edit1->geometry();
    const QRect number = p->Edit3->geometry();
    p->Edit3->setFocus();
    QVERIFY(!yellow(p->Edit1));
    QVERIFY(yellow(p->Edit3));
    QVERIFY(!p->BitBtn1->isVisible());
    // Hiding and showing the button moves nothing in its row.
    QApplication::processEvents();
    QCOMPARE(p->Edit1->geometry(), dateField);
    QCOMPARE(p->Edit3->geometry(), number);
    // Moving onto the button itself keeps it.
    p->Edit1->setFocus();
    // Moving the focus by mouse onto the button must not hide it.
    p->BitBtn1->setFocus(Qt::MouseFocusReason);
    QVERIFY(p->BitBtn1->isVisible());
    // Only the marked fields turn yellow.
    for (QWidget *w :
         {(QWidget *)p->Edit32, (QWidget *)p->edit41, (QWidget *)p->cbyf, (QWidget *)p->Edit37}) {
        w->setFocus();
        QVERIFY2(yellow(w), qPrintable(w->objectName()));
    }
    for (QWidget *w : {(QWidget *)p->Edit52, (QWidget *)p->ComboBox5, (QWidget *)p->Edit39,
                       (QWidget *)p->cbskr}) {
        w->setFocus();
        QVERIFY2(!yellow(w), qPrintable(w->objectName()));
    }
}

// Opens the date dialog from the ">>>" button with the keyboard, first cancelling it and then
// confirming a date one month back.
void TestEntryPage::datePicker()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    p->Edit1->setText("2023-01-15");
    p->Edit1->setFocus();
    // Cancelled: the field keeps its text, the button goes.
    QDate shownAt;
    // The handler is registered before the Space press, because the press opens the modal dialog
    // and does not return until it closes.
    whenModal<TBrDateForm>([&shownAt](TBrDateForm *d) {
        shownAt = d->date();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::keyClick(p->Edit1, Qt::Key_Tab); // onto ">>>"
    QCOMPARE(win.focus(), p->BitBtn1);
    QTest::keyClick(p->BitBtn1, Qt::Key_Space);
    // The dialog opens at today's date, not at the 2023 date in the field.
    QCOMPARE(shownAt, QDate::currentDate()); // whatever the field held
    QCOMPARE(p->Edit1->text(), "2023-01-15");
    QVERIFY(!p->BitBtn1->isVisible());
    QVERIFY(win.active());

    // Confirmed with Enter after a month back: the date goes in, the focus to the project.
    p->Edit1->setFocus();
    QVERIFY(p->BitBtn1->isVisible());
    whenModal<TBrDateForm>([](TBrDateForm *d) {
        (void)QTest::qWaitFor([d] { return QApplication::activeWindow() == d; });
        QTest::keyClick(d, Qt::Key_S, Qt::AltModifier); // 上月&S
        QTest::qWait(300);                              // the button's animated click
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QTest::keyClick(p->Edit1, Qt::Key_Tab);
    QTest::keyClick(p->BitBtn1, Qt::Key_Space);
    // The confirmed date goes into both the widget and the page's field store, and the focus jumps
    // to the project field.
    QCOMPARE(p->Edit1->text(), QDate::currentDate().addMonths(-1).toString("yyyy-MM-dd"));
    QCOMPARE(win.text(F::Edit1), p->Edit1->text());
    QTRY_COMPARE(win.focus(), p->edit2);
    QVERIFY(!p->BitBtn1->isVisible());
}

// A one-digit month is refused when Enter is pressed: a message is shown and the focus comes back;
// "03" is then accepted.
void TestEntryPage::monthCheck()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    p->cbyf->setFocus();
    QTest::keyClick(p->cbyf, Qt::Key_A,
                    Qt::ControlModifier); // selects the month: typing replaces it
    QTest::keyClicks(p->cbyf, "3x");
    // The filter drops the "x", leaving "3".
    QCOMPARE(win.text(F::cbyf), "3");
    enter(p->cbyf);
    QTRY_COMPARE(m_ui->messages, QStringList{"电费月份格式不对长度应为2位比如01"});
    QTRY_COMPARE(win.focus(), p->cbyf);
    QTest::keyClick(p->cbyf, Qt::Key_Home);
    QTest::keyClicks(p->cbyf, "0");
    QCOMPARE(win.text(F::cbyf), "03");
    enter(p->cbyf);
    QCOMPARE(win.focus(), p->edit41);
    // A short wait gives a late second message the time to appear before the count is checked.
    QTest::qWait(20);
    QCOMPARE(m_ui->messages.size(), 1);
}

// Presets a name and the account 8001, with an empty start reading and balance, so that entering
// the account field would fill them.
void TestEntryPage::monthCheckComesBeforeTheNextFieldReacts()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    win.p->fields()->setText(F::edit41, "张三");
    win.p->fields()->setText(F::Edit20, "8001");
    win.p->fields()->setText(F::Edit22, "");
    win.p->fields()->setText(F::Edit36, "");
    p->cbyf->setFocus();
    QTest::keyClick(p->cbyf, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p->cbyf, "3");
    // Straight from the month into 户号 (a click or Shift+Tab): 户号 does not fill the start
    // reading and balance for a month that is refused.
    p->Edit20->setFocus(Qt::MouseFocusReason);
    QCOMPARE(win.text(F::Edit22), "");
    QCOMPARE(win.text(F::Edit36), "");
    QTRY_COMPARE(m_ui->messages, QStringList{"电费月份格式不对长度应为2位比如01"});
    QTRY_COMPARE(win.focus(), p->cbyf);
    QCOMPARE(win.text(F::Edit22), "");
    // With the month mended, entering 户号 fills them.
    QTest::keyClick(p->cbyf, Qt::Key_Home);
    QTest::keyClicks(p->cbyf, "0");
    p->Edit20->setFocus(Qt::MouseFocusReason);
    // Account 8001 has no customer and no receipt, so both fields are filled with 0.
    QCOMPARE(win.text(F::Edit22), "0");
    QCOMPARE(win.text(F::Edit36), "0");
    QTest::qWait(20);
    QCOMPARE(m_ui->messages.size(), 1);
}

void TestEntryPage::tabAndEditingKeysInFilteredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("本次实收") << "Edit37";
    QTest::newRow("止码") << "Edit21";
    QTest::newRow("电费月份") << "cbyf";
}

// In the filtered fields Ctrl+A, Tab and Shift+Tab keep working, and the field keeps its text when
// the focus leaves and comes back.
void TestEntryPage::tabAndEditingKeysInFilteredFields()
{
    QFETCH(QString, field);
    Window win(*m_template);
    QVERIFY(win.active());
    const int f = F::fieldIndex(field);
    QWidget *w = win.w(f);
    // The field is preset to "12" so that the replacement by "9" can be seen.
    win.p->fields()->setText(F::Field(f), "12");
    w->setFocus();
    // Ctrl+A selects the text, so the digit typed next replaces it.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, "9");
    QCOMPARE(win.text(f), "9");
    // Tab moves on; Shift+Tab comes back.
    QTest::keyClick(w, Qt::Key_Tab);
    QVERIFY(win.focus() != w);
    QTest::keyClick(win.focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(win.focus(), w);
    QCOMPARE(win.text(f), "9");
}

void TestEntryPage::commandKeysFromEveryField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("修改保存 from 地址") << "Edit24" << int(Qt::Key_E) << "SpeedButton4";
    QTest::newRow("修改保存 from 止码") << "Edit21" << int(Qt::Key_E) << "SpeedButton4";
    QTest::newRow("修改保存 from 户名") << "edit41" << int(Qt::Key_E) << "SpeedButton4";
    QTest::newRow("修改保存 from 电费月份") << "cbyf" << int(Qt::Key_E) << "SpeedButton4";
    QTest::newRow("新增一张单据 from 户号") << "Edit20" << int(Qt::Key_N) << "SpeedButton10";
    QTest::newRow("计算电费 from 本次实收") << "Edit37" << int(Qt::Key_J) << "BitBtn2";
}

// Presses a Ctrl shortcut in one field and expects the named button to emit clicked exactly once.
void TestEntryPage::commandKeysFromEveryField()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(QString, button);
    Window win(*m_template);
    QVERIFY(win.active());
    // Modification is enabled first, since a disabled button emits no clicked.
    win.p->setModifyEnabled(true);
    auto *b = win.p->findChild<QPushButton *>(button);
    QVERIFY(b);
    QSignalSpy clicked(b, &QPushButton::clicked);
    QWidget *w = win.w(F::fieldIndex(field));
    w->setFocus();
    QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier);
    QTRY_COMPARE(clicked.size(), 1); // a shortcut clicks the button a moment later
}

// The payees in the combo come from the two zgxxb rows, the current one from the ini; a chosen or
// typed payee is stored in the settings' str_skr, but an empty one is not.
void TestEntryPage::payeeIsRemembered()
{
    Window win(*m_template);
    QVERIFY(win.active());
    TEntryPage *p = win.p;
    QCOMPARE(p->cbskr->count(), 2);
    QCOMPARE(p->cbskr->currentText(), "李四");
    // Index 1 is the second payee, 赵六.
    p->cbskr->setCurrentIndex(1);
    QCOMPARE(win.settings->str_skr, "赵六");
    p->cbskr->setEditText("");
    QCOMPARE(win.settings->str_skr, "赵六"); // an empty payee is not remembered
    p->cbskr->setFocus();
    // A name that is not in the list is stored as it is typed.
    typeText(p->cbskr, "钱七");
    QCOMPARE(win.settings->str_skr, "钱七");
}

QTEST_MAIN(TestEntryPage)
#include "tst_entry_page.moc"
