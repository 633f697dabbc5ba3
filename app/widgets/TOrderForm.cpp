#include "app/widgets/TOrderForm.h"

#include "app/help_document.h"
#include "app/widgets/TDatabaseDialog.h"
#include "app/widgets/TFormdl.h"
#include "app/widgets/TFormmmxg.h"
#include "app/widgets/THelpPage.h"
#include "app/widgets/THelpWindow.h"
#include "app/widgets/THqApplication.h"
#include "core/TGlobal.h"
#include "core/TUi.h"
#include "core/number_text.h"
#include "db/TDemoDM.h"
#include "db/schema_upgrade.h"
#include "db/widgets/TDBGrid.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"
#include "entry/entry_lookup.h"
#include "entry/receipt_store.h"
#include "entry/serial_store.h"
#include "entry/widgets/TEntryPage.h"
#include "entry/widgets/TOrvoExComboBox.h"
#include "history/widgets/THistoryPage.h"
#include "history/widgets/TReceiptList.h"
#include "master/operator_store.h"
#include "master/tier_store.h"
#include "master/widgets/TMasterPage.h"
#include "print/print_command.h"
#include "print/print_options.h"
#include "print/widgets/TTemplateDesigner.h"
#include "stats/widgets/TStatsPage.h"
#include "util/widgets/TFormxtbf.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

TOrderForm::TOrderForm(TGlobal &settings, TDemoDM &dm, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_dm(dm)
{
    setObjectName(QStringLiteral("OrderForm"));
    setWindowTitle(applicationTitle());
    resize(969, 717);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true); // flat tabs
    TabSheet1 = new TEntryPage(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new TMasterPage(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new THistoryPage(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet5 = new TStatsPage(PageControl1);
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    TabSheet4 = new THelpPage(PageControl1);
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet1, QStringLiteral("单据录入打印"));
    PageControl1->addTab(TabSheet2, QStringLiteral("基础数据维护"));
    PageControl1->addTab(TabSheet3, QStringLiteral("历史单据查询"));
    PageControl1->addTab(TabSheet5, QStringLiteral("统计报表"));
    PageControl1->addTab(TabSheet4, QStringLiteral("在线帮助"));
    // Ctrl+T opens the reports from any page, the cursor in their first condition.
    auto *toStats = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    connect(toStats, &QShortcut::activated, this, [this] {
        PageControl1->setCurrentWidget(TabSheet5);
        TabSheet5->edRq0->setFocus(Qt::ShortcutFocusReason);
        TabSheet5->edRq0->selectAll();
    });
    PageControl1->setTabToolTip(
        PageControl1->indexOf(TabSheet5),
        QKeySequence(Qt::CTRL | Qt::Key_T).toString(QKeySequence::NativeText));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(PageControl1);

    Formdl = new TFormdl(dm, this);
    connect(Formdl->BitBtn3, &QPushButton::clicked, this, [this] {
        if (!chooseDatabase(Formdl))
            return;
        if (!Formdl->FormShow())
            TUi::get().message(QStringLiteral("data error\n") + m_dm.openFailure());
    });
    Formmmxg = new TFormmmxg(dm, this);
    TabSheet1->bind(settings, dm);
    connect(TabSheet1, &TEntryPage::printSerialChanged, this,
            [this](const QString &serial) { m_printSerial = serial; });

    // The current receipt list: columns, footer, voucher column, load, delete and archive.
    TReceiptList::attach(dm, TabSheet1,
                         {[this]() -> TEntryFields & { return *TabSheet1->fields(); },
                          [this] { TabSheet1->clearLookupMode(); },
                          [this] { TabSheet1->resetForm(); },
                          [this](bool on) { TabSheet1->setModifyEnabled(on); },
                          [this](const QString &serial) { m_printSerial = serial; }});
    const auto col = [](const char *name, const char *title, int width) {
        return TGridColumn{QString::fromLatin1(name), QString::fromUtf8(title), width};
    };
    dm.qsp->setDisplayColumns(
        {col("hm", "户名", 90), col("hh", "户号", 90), col("hmpy", "户名拼音助记符", 111),
         col("addr", "地址", 142), col("khyh", "开户银行", 80), col("yhzh", "银行账号", 80),
         col("qt", "其它", 80), col("cbdh", "抄表段编号", 80), col("cpxsh", "抄表顺序号", 80)});
    // Never the password column: the operator list shows name and number only.
    dm.qzg->setDisplayColumns({col("zgxm", "姓名", 129), col("py", "编号", 77)});
    dm.qxm->setDisplayColumns({col("cmc", "项目名称", 100), col("cmcpy", "拼音助记符", 100)});
    TabSheet2->DBGrid1->setModel(dm.qsp);
    TabSheet2->DBGrid4->setModel(dm.qzg);
    TabSheet2->DBGrid2->setModel(dm.qxm);
    TabSheet3->bind(settings, dm, [this] { return TabSheet1->ComboBox5->currentText(); });
    TabSheet5->bind(dm);

    // Master data changes reach the entry page at once: payees, lookups, tier prices.
    TabSheet2->bind(dm);
    connect(TabSheet2, &TMasterPage::operatorsChanged, this, &TOrderForm::reloadPayees);
    connect(TabSheet2, &TMasterPage::customersChanged, this,
            [this] { TabSheet1->form()->lookupSourceChanged(true); });
    connect(TabSheet2, &TMasterPage::projectsChanged, this,
            [this] { TabSheet1->form()->lookupSourceChanged(false); });
    connect(TabSheet2, &TMasterPage::tiersStored, this, &TOrderForm::loadTiers);
    // The same when another counter changed them on the server: used from the next lookup
    // or split on.
    connect(dm.changes, &TChangeFeed::tableChanged, this, [this](const QString &table) {
        try {
            if (table == QLatin1String("hhb")) {
                TabSheet1->form()->lookupSourceChanged(true);
            } else if (table == QLatin1String("cmcb")) {
                TabSheet1->form()->lookupSourceChanged(false);
            } else if (table == QLatin1String("csszb")) {
                loadTiers();
            } else if (table == QLatin1String("zgxxb")) {
                reloadPayees();
            }
        } catch (const db::DbError &) {
            // The connection went away; everything counts as changed once it is back.
        }
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, &TOrderForm::PageControl1Change);
    connect(TabSheet2->SpeedButton25, &QPushButton::clicked, this, &TOrderForm::SpeedButton25Click);
    connect(TabSheet2->cbdy, &QCheckBox::clicked, this,
            [this](bool checked) { cbdyClick(m_settings, checked); });
    connect(TabSheet2->rrb1, &QRadioButton::clicked, this,
            [this](bool checked) { rrb1Click(m_settings, checked); });
    connect(TabSheet2->rrb2, &QRadioButton::clicked, this,
            [this](bool checked) { rrb2Click(m_settings, checked); });
    connect(TabSheet1->SpeedButton5, &QPushButton::clicked, this, &TOrderForm::SpeedButton5Click);
    connect(TabSheet4->SpeedButton27, &QPushButton::clicked, this, &TOrderForm::SpeedButton27Click);
    connect(TabSheet4->SpeedButton28, &QPushButton::clicked, this, &TOrderForm::SpeedButton28Click);
    connect(TabSheet4->SpeedButton35, &QPushButton::clicked, this,
            [this] { SpeedButton35Click(this, m_dm, m_settings); });
    connect(TabSheet4->SpeedButton36, &QPushButton::clicked, this, &TOrderForm::SpeedButton36Click);
}

bool TOrderForm::chooseDatabase(QWidget *parent)
{
    TDatabaseDialog dialog(m_settings, m_dm, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool TOrderForm::FormShow()
{
    // "data error", and beneath it why, so an office can tell what happened.
    const auto dataError = [this] {
        TUi::get().message(QStringLiteral("data error\n") + m_dm.openFailure());
    };
    while (!Formdl->FormShow()) {
        dataError();
        // Books on a server: the settings may be what is wrong (or the server is stopped);
        // the clerk may correct them and try again.
        if (!m_dm.onServer() || !chooseDatabase(this))
            return false;
    }
    if (Formdl->exec() != QDialog::Accepted)
        return false;
    if (!m_dm.isOpen()) {
        try {
            m_dm.open();
        } catch (const std::exception &) {
            dataError();
            return false;
        }
    }
    try {
        // A database of an earlier version gets the indexes added since, once (seconds on a
        // large history: the wait cursor says so).
        if (db::schemaVersion(m_dm.db()) < db::kSchemaVersion) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            db::upgradeSchema(m_dm.db());
        }
    } catch (const db::DbError &) {
        // Without them queries are only slower; tried again at the next login.
    }
    // A failing step ends the loading there; the window shows what was loaded so far.
    try {
        loadWindow();
    } catch (const std::exception &e) {
        showUncaughtError(e);
    }
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    return true;
}

void TOrderForm::loadWindow()
{
    // The entry page's fields are set through its model, so every reaction runs.
    using F = TEntryFields;
    TEntryPage *p = TabSheet1;
    TEntryFields &f = *p->fields();
    f.setText(F::Edit39, m_settings.str_tpr);
    loadTiers();
    m_dm.ADOQuery2->open(entrylookup::customerSourceSql());
    m_dm.ADOQuery1->open(entrylookup::projectSourceSql());
    for (F::Field e :
         {F::Edit20, F::Edit21, F::Edit22, F::Edit28, F::Edit32, F::Edit33, F::Edit9, F::Edit31})
        f.setText(e, QString());
    f.setText(F::Edit27, QStringLiteral("1"));
    f.setText(F::Edit29, QStringLiteral("0"));
    f.setText(F::Edit30, QStringLiteral("0"));
    p->edit41->setCompleter(nullptr);
    p->edit2->setCompleter(nullptr);
    const QDate today = QDate::currentDate();
    f.setText(F::Edit4, today.toString(QStringLiteral("yyyy")));
    f.setText(F::cbyf, today.toString(QStringLiteral("MM")));
    m_dm.P_OrderDADS->open(currentListSql());
    if (!m_settings.strsjlx.isEmpty()) {
        f.setText(F::cblb, m_settings.strsjlx);
        // Saves store under "销售单" whatever category the number was computed for: a number
        // still free there is the program's offer for the first save, which another counter
        // may take first. One already used at start stays refused at that save.
        TSerialStore serials(m_dm.db());
        const QString serial = serials.startupSerial(m_settings.strsjlx);
        const QString saved = QStringLiteral("销售单");
        p->form()->offerSerial(serial,
                               serials.isUsed(serial, saved) ? m_settings.strsjlx : saved);
    }
    f.setText(F::cblb, QStringLiteral("销售单"));
    f.setText(F::cbfk, QStringLiteral("已付款"));
    p->form()->reloadPayees(); // the payees, then the remembered one
    f.setText(F::Edit1, today.toString(QStringLiteral("yyyy-MM-dd")));
    f.setText(F::edit2, QString());
    f.setText(F::edit41, QString());
    TabSheet3->Edit17->setText(today.addDays(-20).toString(QStringLiteral("yyyy-MM-dd")));
    TabSheet3->Edit18->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    f.setText(F::Edit9, m_settings.str_cbhd);
    f.setText(F::edit2, m_settings.str_ydlx);
    p->Edit1->setFocus();
}

void TOrderForm::reloadPayees()
{
    const QString payee = TabSheet1->fields()->text(TEntryFields::cbskr);
    TabSheet1->reloadPayees();
    TabSheet1->fields()->setText(TEntryFields::cbskr, payee); // the clerk's choice stays
}

void TOrderForm::loadTiers()
{
    m_tiers = TTierStore(m_dm.db()).load();
    TabSheet1->fields()->setTiers(m_tiers);
}

void TOrderForm::PageControl1Change(int index)
{
    QWidget *page = PageControl1->widget(index);
    if (page == TabSheet2) {
        showMasterPage();
    } else if (page == TabSheet3) {
        TabSheet3->Edit23->setText(QDate::currentDate().toString(QStringLiteral("yyyy")));
        TabSheet3->cbbyf->setEditText(QString());
    } else if (page == TabSheet5) {
        TabSheet5->prepare(QDate::currentDate());
    }
}

void TOrderForm::showMasterPage()
{
    m_dm.qsp->open(QStringLiteral("select * from hhb  order by iid "));
    m_dm.qzg->open(QStringLiteral("select * from zgxxb  order by iid "));
    m_dm.qxm->open(QStringLiteral("select * from cmcb order by iid "));
    TMasterPage *m = TabSheet2;
    bool dy = m->cbdy->isChecked();
    bool table = m->rrb1->isChecked();
    syncPrintOptions(m_settings, dy, table); // may write the settings file (a state changed)
    m->cbdy->setChecked(dy);
    (table ? m->rrb1 : m->rrb2)->setChecked(true);
    const QList<QList<QLineEdit *>> edits = {{m->Edit60, m->Edit62, m->Edit63},
                                             {m->Edit64, m->Edit65, m->Edit66},
                                             {m->Edit67, m->Edit68, m->Edit69}};
    TTierStore store(m_dm.db());
    for (int i = 0; i < 3; ++i) {
        const TTierStore::Tier t = store.tier(TTierStore::tierNames().at(i));
        edits[i][0]->setText(numtext::general(t.qs));
        edits[i][1]->setText(numtext::general(t.js));
        edits[i][2]->setText(numtext::general(t.dj));
    }
    m_tiers = store.load();
    TabSheet1->fields()->setTiers(m_tiers);
}

bool TOrderForm::SpeedButton5Click()
{
    TEntryPage *p = TabSheet1;
    p->Edit29->setText(QStringLiteral("0"));
    p->Edit30->setText(QStringLiteral("0"));
    p->Edit31->setText(QStringLiteral("0"));
    p->cblb->setEditText(QStringLiteral("销售单"));
    m_settings.strsjlx = p->cblb->currentText();
    m_settings.str_skr = p->cbskr->currentText();
    if (printReceipt(m_dm, m_settings, m_printSerial, p->ComboBox5->currentText()) !=
        TPrintResult::Printed)
        return false;
    TabSheet1->clearLookupMode();
    return true;
}

void TOrderForm::SpeedButton25Click()
{
    TDBGrid *grid = TabSheet2->DBGrid4;
    TQueryModel *qzg = m_dm.qzg;
    if (!qzg->isActive() || qzg->rowCount() == 0)
        return;
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    const QString name = qzg->text(row, QStringLiteral("zgxm"));
    if (!TUi::get().question(QStringLiteral("您确定要修改姓名为：") + name +
                             QStringLiteral("的密码吗？")))
        return;
    Formmmxg->setOperatorNumber(qzg->text(row, QStringLiteral("py")));
    Formmmxg->exec();
}

void TOrderForm::SpeedButton27Click()
{
    showSupportDialog(this, m_dm.programDir(), m_settings.path());
}

void TOrderForm::SpeedButton28Click()
{
    const QString help = QDir(m_shippedFolder.isEmpty() ? m_dm.programDir() : m_shippedFolder)
                             .filePath(QStringLiteral("禾启电费发票收据打印操作说明.mht"));
    // Shown by the program itself: few desktops open a web archive. Only a document the
    // program cannot read goes to the desktop's own program.
    if (!m_helpWindow)
        m_helpWindow = new THelpWindow(this);
    if (!m_helpWindow->setHtml(htmlOfWebArchive(help))) {
        TUi::get().openDocument(QUrl::fromLocalFile(help));
        return;
    }
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

void TOrderForm::SpeedButton36Click()
{
    TFormxtbf dlg(m_dm, this);
    dlg.exec();
    if (dlg.restored())
        reloadAfterRestore();
}

// The database was replaced: the window shows the restored data as after a start.
void TOrderForm::reloadAfterRestore()
{
    m_printSerial.clear();
    TabSheet1->resetForm(); // the next number of the restored books, no receipt loaded
    loadWindow();
    if (PageControl1->currentWidget() == TabSheet2)
        showMasterPage();
}

void TOrderForm::FormClose()
{
    QFile::remove(QDir(m_dm.programDir()).filePath(QStringLiteral("3.xls")));
}

void TOrderForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
