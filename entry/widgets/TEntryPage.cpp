/*
 * Builds the receipt entry page: a grid of line edits and combos laid out like the paper receipt,
 * the command buttons beside it and the receipt list below. Each field widget sits at its
 * TEntryFields index in m_widgets; typing flows through fieldEdited into the model, and model
 * changes come back through showField. Every key, focus and input method event of a field passes
 * through eventFilter, which filters numeric fields, walks Enter along enterTarget and hands
 * entering and leaving to TEntryForm. Until bind() creates m_form, only the model-level handlers
 * act, and all handlers run under guarded, which turns exceptions into messages.
 */
#include "entry/widgets/TEntryPage.h"

#include "core/TUi.h"
#include "core/number_text.h"
#include "db/TDemoDM.h"
#include "entry/entry_form.h"
#include "entry/widgets/TOrvoExComboBox.h"
#include "util/widgets/TDateFieldPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Sets the Qt object name and returns the widget, so creating and naming fit in one expression;
// bindFields asserts that these names equal TEntryFields::fieldName, so a field's name here must
// match the model's.
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label is owned by parent; the colour and weight come from a style sheet, so they override
// the palette.
QLabel *redLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(bold ? QStringLiteral("color: red; font-weight: bold;")
                          : QStringLiteral("color: red;"));
    return l;
}

} // namespace

// Every widget is parented to GroupBox1, GroupBox2 or the page, so Qt deletes them with the page.
// Order matters: all field widgets must exist before m_fields and bindFields, which reads them by
// index and connects their signals.
TEntryPage::TEntryPage(QWidget *parent) : QWidget(parent)
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("电力缴费发票收据"), this), "GroupBox1");
    QWidget *g = GroupBox1;
    const auto edit = [g](const char *name) { return named(new QLineEdit(g), name); };

    Edit1 = edit("Edit1");
    BitBtn1 = named(new QPushButton(QStringLiteral(">>>"), g), "BitBtn1");
    BitBtn1->setFixedWidth(36);
    // BitBtn1 starts hidden here; it is handed, with Edit1 and edit2, to TDateFieldPicker at the
    // end of the constructor.
    BitBtn1->setVisible(false);
    Edit3 = edit("Edit3");
    // NO. is read-only, so its serial only ever comes from the model, never from typing.
    Edit3->setReadOnly(true);
    Edit4 = edit("Edit4");
    cbyf = named(new QComboBox(g), "cbyf");
    cbyf->setEditable(true);
    cbyf->setInsertPolicy(QComboBox::NoInsert);
    // Two-digit month texts, e.g. m = 3 gives "03"; NoInsert keeps typed text out of the list, and
    // a typed month is checked with monthTextOk as the focus leaves.
    for (int m = 1; m <= 12; ++m)
        cbyf->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    edit41 = named(new TOrvoExComboBox(g), "edit41");
    // The select field is what enterWalk passes back through SelectField() to edit41Lookup; edit2
    // gets its own below.
    edit41->setSelectField(QStringLiteral("hmpy"));
    Edit20 = edit("Edit20");
    Edit8 = edit("Edit8");
    Edit24 = edit("Edit24");
    Edit34 = edit("Edit34");
    edit2 = named(new TOrvoExComboBox(g), "edit2");
    edit2->setSelectField(QStringLiteral("cmcpy"));
    ComboBox5 = named(new QComboBox(g), "ComboBox5");
    ComboBox5->setEditable(true);
    ComboBox5->addItem(QStringLiteral("kWh"));
    ComboBox5->setEditText(QStringLiteral("kWh"));
    Edit35 = edit("Edit35");
    Edit21 = edit("Edit21");
    Edit22 = edit("Edit22");
    Edit28 = edit("Edit28");
    Edit9 = edit("Edit9");
    Edit40 = edit("Edit40");
    Edit48 = edit("Edit48");
    Edit49 = edit("Edit49");
    Edit50 = edit("Edit50");
    Edit48->setText(QStringLiteral("基础用电"));
    Edit49->setText(QStringLiteral("第二档"));
    Edit50->setText(QStringLiteral("第三档"));
    // The three tier names are fixed labels: read-only, and NoFocus keeps Tab and clicks from
    // entering them; enterTarget never names them either.
    for (QLineEdit *e : {Edit48, Edit49, Edit50}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    Edit52 = edit("Edit52");
    Edit32 = edit("Edit32");
    Edit59 = edit("Edit59");
    Edit53 = edit("Edit53");
    Edit54 = edit("Edit54");
    Edit55 = edit("Edit55");
    Edit56 = edit("Edit56");
    Edit57 = edit("Edit57");
    Edit58 = edit("Edit58");
    Edit33 = edit("Edit33");
    BitBtn2 = named(new QPushButton(QStringLiteral("计算电费"), g), "BitBtn2");
    Edit36 = edit("Edit36");
    Edit37 = edit("Edit37");
    Edit38 = edit("Edit38");

    cblb = named(new QComboBox(g), "cblb");
    cblb->setEditable(true);
    cblb->addItem(QStringLiteral("销售单"));
    cbfk = named(new QComboBox(g), "cbfk");
    cbfk->setEditable(true);
    cbfk->addItems({QStringLiteral("已付款"), QStringLiteral("未付款")});
    Edit27 = edit("Edit27");
    Edit27->setText(QStringLiteral("1"));
    Edit29 = edit("Edit29");
    Edit30 = edit("Edit30");
    Edit31 = edit("Edit31");
    // These six fields are never shown, but still bound in bindFields, since they count in
    // FieldCount and carry model values.
    for (QWidget *w : std::initializer_list<QWidget *>{cblb, cbfk, Edit27, Edit29, Edit30, Edit31})
        w->setVisible(false);

    // The receipt form, laid out like the paper receipt: header, customer, readings, tiers,
    // money.
    auto *grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const auto label = [g](const QString &t) { return new QLabel(t, g); };
    // r counts grid rows; each ++r starts the next line of the form, and within a line labels and
    // fields alternate by column.
    int r = 0;
    grid->addWidget(redLabel(QStringLiteral("提示：请先保存后，再打印"), g), r, 0, 1, 4);
    ++r;
    auto *date = new QHBoxLayout;
    date->setSpacing(0);
    date->addWidget(Edit1);
    date->addWidget(BitBtn1);
    grid->addWidget(label(QStringLiteral("日期")), r, 0);
    grid->addLayout(date, r, 1);
    grid->addWidget(label(QStringLiteral("NO.")), r, 2);
    grid->addWidget(Edit3, r, 3);
    grid->addWidget(label(QStringLiteral("电费年份")), r, 4);
    grid->addWidget(Edit4, r, 5);
    grid->addWidget(label(QStringLiteral("电费月份")), r, 6);
    grid->addWidget(cbyf, r, 7);
    ++r;
    grid->addWidget(
        redLabel(QStringLiteral("提示：输入户名或户名拼音后回车/也可输入户号回车(或直接回车)"), g),
        r, 0, 1, 8);
    ++r;
    grid->addWidget(label(QStringLiteral("户名")), r, 0);
    grid->addWidget(edit41, r, 1);
    grid->addWidget(label(QStringLiteral("户号")), r, 2);
    grid->addWidget(Edit20, r, 3);
    grid->addWidget(label(QStringLiteral("其它")), r, 4);
    grid->addWidget(Edit8, r, 5, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("地址")), r, 0);
    grid->addWidget(Edit24, r, 1);
    grid->addWidget(label(QStringLiteral("开户行")), r, 2);
    grid->addWidget(Edit34, r, 3);
    grid->addWidget(label(QStringLiteral("银行帐号")), r, 4);
    grid->addWidget(Edit35, r, 5, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("项目名称")), r, 0);
    grid->addWidget(edit2, r, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("计量单位")), r, 4);
    grid->addWidget(ComboBox5, r, 5);
    ++r;
    grid->addWidget(label(QStringLiteral("止码")), r, 0);
    grid->addWidget(Edit21, r, 1);
    grid->addWidget(label(QStringLiteral("起码")), r, 2);
    grid->addWidget(Edit22, r, 3);
    grid->addWidget(label(QStringLiteral("数量")), r, 4);
    grid->addWidget(Edit28, r, 5);
    grid->addWidget(redLabel(QStringLiteral("(输入数量\n自动分档)"), g), r, 6, 1, 2);
    ++r;
    grid->addWidget(label(QStringLiteral("抄表号段")), r, 0);
    grid->addWidget(Edit9, r, 1);
    grid->addWidget(label(QStringLiteral("抄表顺序号")), r, 2);
    grid->addWidget(Edit40, r, 3);
    ++r;
    const QStringList heads = {QStringLiteral("项目名称"), QStringLiteral("数量"),
                               QStringLiteral("单价"), QStringLiteral("金额")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *h = label(heads.at(c));
        h->setAlignment(Qt::AlignCenter);
        // Headings land in columns 1, 3, 5 and 7: c = 2 (单价) gives column 5, above the third field
        // of each tier row.
        grid->addWidget(h, r, 1 + c * 2);
    }
    ++r;
    // Each inner list is one tier row under the headings: name, quantity, unit price, amount,
    // placed like the headings at columns 1, 3, 5, 7.
    const QList<QList<QLineEdit *>> tiers = {{Edit48, Edit52, Edit32, Edit59},
                                             {Edit49, Edit53, Edit54, Edit55},
                                             {Edit50, Edit56, Edit57, Edit58}};
    for (const auto &line : tiers) {
        for (int c = 0; c < line.size(); ++c)
            grid->addWidget(line.at(c), r, 1 + c * 2);
        ++r;
    }
    grid->addWidget(label(QStringLiteral("合计金额")), r, 0);
    grid->addWidget(Edit33, r, 1);
    grid->addWidget(BitBtn2, r, 2);
    grid->addWidget(label(QStringLiteral("上次余额")), r, 4);
    grid->addWidget(Edit36, r, 5);
    ++r;
    grid->addWidget(redLabel(QStringLiteral("本次实收"), g, true), r, 0);
    grid->addWidget(Edit37, r, 1);
    grid->addWidget(label(QStringLiteral("本次余额")), r, 4);
    grid->addWidget(Edit38, r, 5);

    // Below the form: ticket writer, payee, and the command buttons.
    Edit39 = named(new QLineEdit(this), "Edit39");
    cbskr = named(new QComboBox(this), "cbskr");
    cbskr->setEditable(true);
    cbskr->setInsertPolicy(QComboBox::NoInsert);
    cbskr->setMinimumWidth(120);
    const auto button = [this](const QString &text, const char *name) {
        auto *b = named(new QPushButton(text, this), name);
        b->setFocusPolicy(Qt::NoFocus); // like the toolbar buttons: never take the field's focus
        return b;
    };
    SpeedButton1 = button(QStringLiteral("新增保存"), "SpeedButton1");
    SpeedButton5 = button(QStringLiteral("单据打印"), "SpeedButton5");
    SpeedButton10 = button(QStringLiteral("新增一张单据"), "SpeedButton10");
    SpeedButton3 = button(QStringLiteral("删除整张单据"), "SpeedButton3");
    SpeedButton4 = button(QStringLiteral("修改保存"), "SpeedButton4");
    // 修改保存 starts disabled; setModifyEnabled, driven by the form, switches it, and while it is on
    // the receipts feed no longer moves NO. on (see bind).
    SpeedButton4->setEnabled(false);
    SpeedButton20 = button(QStringLiteral("单据导出到历史表"), "SpeedButton20");

    auto *people = new QHBoxLayout;
    people->addWidget(new QLabel(QStringLiteral("填票人："), this));
    people->addWidget(Edit39);
    people->addSpacing(16);
    people->addWidget(new QLabel(QStringLiteral("收款人："), this));
    people->addWidget(cbskr);
    people->addStretch();

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b :
         {SpeedButton1, SpeedButton5, SpeedButton10, SpeedButton3, SpeedButton4, SpeedButton20})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *formColumn = new QVBoxLayout;
    formColumn->addWidget(GroupBox1);
    formColumn->addLayout(people);
    auto *upper = new QHBoxLayout;
    upper->addLayout(formColumn, 1);
    upper->addLayout(buttons);

    GroupBox2 = named(
        new QGroupBox(QStringLiteral("发票收据查询(双击下面列表中一行记录可以修改或重新打印单据)"),
                      this),
        "GroupBox2");
    // Whole rows, one at a time, never edited in place: the list is only for choosing a receipt.
    OrderDDbg = named(new QTableView(GroupBox2), "OrderDDbg");
    OrderDDbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    OrderDDbg->setSelectionMode(QAbstractItemView::SingleSelection);
    OrderDDbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OrderDDbg->verticalHeader()->setDefaultSectionSize(20);
    CheckBox2 = named(new QCheckBox(QStringLiteral("凭证样式金额栏"), GroupBox2), "CheckBox2");
    CheckBox3 = named(new QCheckBox(QStringLiteral("金额栏标题"), GroupBox2), "CheckBox3");
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(true);
    auto *checks = new QHBoxLayout;
    checks->addStretch();
    checks->addWidget(CheckBox2);
    checks->addWidget(CheckBox3);
    auto *listLayout = new QVBoxLayout(GroupBox2);
    listLayout->addLayout(checks);
    listLayout->addWidget(OrderDDbg);

    auto *top = new QVBoxLayout(this);
    top->addLayout(upper);
    top->addWidget(GroupBox2, 1);

    m_fields = new TEntryFields(this);
    bindFields();
    m_datePicker = new TDateFieldPicker(Edit1, BitBtn1, edit2, this);
    // The command buttons never take the focus from the fields; keys reach them instead, so
    // a receipt can be finished without the mouse.
    const struct {
        QPushButton *button;
        QKeySequence key;
    } keys[] = {{SpeedButton1, QKeySequence(Qt::CTRL | Qt::Key_S)},
                {SpeedButton4, QKeySequence(Qt::CTRL | Qt::Key_E)},
                {SpeedButton10, QKeySequence(Qt::CTRL | Qt::Key_N)},
                {SpeedButton5, QKeySequence(Qt::CTRL | Qt::Key_P)},
                {BitBtn2, QKeySequence(Qt::CTRL | Qt::Key_J)},
                {SpeedButton20, QKeySequence(Qt::CTRL | Qt::Key_G)}};
    // The tooltip shows the shortcut in the platform's own text, so the key can be found without
    // documentation.
    for (const auto &k : keys) {
        k.button->setShortcut(k.key);
        k.button->setToolTip(k.key.toString(QKeySequence::NativeText));
    }
    // Each click slot forwards to the form through guarded, so a failing command shows a message
    // instead of escaping the signal.
    connect(SpeedButton1, &QPushButton::clicked, this, &TEntryPage::SpeedButton1Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TEntryPage::SpeedButton4Click);
    connect(SpeedButton10, &QPushButton::clicked, this, &TEntryPage::SpeedButton10Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TEntryPage::BitBtn2Click);
}

// ------------------------------------------------------------------ binding to the model

namespace {

using F = TEntryFields;

// Where Enter moves the focus; -1: nowhere (or a lookup, for 户名 and 项目名称).
int enterTarget(int field)
{
    // Enter from a field goes to the field named here, e.g. Edit22 (起码) to Edit28 (数量); Edit58 and
    // Edit33 both lead to Edit36. Edit38, the lookups and every field not listed give -1, which
    // focusField ignores.
    switch (field) {
    case F::Edit1:
        return F::Edit3;
    case F::Edit3:
        return F::Edit4;
    case F::Edit4:
        return F::cbyf;
    case F::cbyf:
        return F::edit41;
    case F::Edit20:
        return F::Edit8;
    case F::Edit8:
        return F::Edit24;
    case F::Edit24:
        return F::Edit34;
    case F::Edit34:
        return F::Edit35;
    case F::Edit35:
        return F::edit2;
    case F::ComboBox5:
        return F::Edit21;
    case F::Edit21:
        return F::Edit22;
    case F::Edit22:
        return F::Edit28;
    case F::Edit28:
        return F::Edit9;
    case F::Edit9:
        return F::Edit40;
    case F::Edit40:
        return F::Edit52;
    case F::Edit52:
        return F::Edit32;
    case F::Edit32:
        return F::Edit59;
    case F::Edit59:
        return F::Edit53;
    case F::Edit53:
        return F::Edit54;
    case F::Edit54:
        return F::Edit55;
    case F::Edit55:
        return F::Edit56;
    case F::Edit56:
        return F::Edit57;
    case F::Edit57:
        return F::Edit58;
    case F::Edit58:
        return F::Edit36;
    case F::Edit33:
        return F::Edit36;
    case F::Edit36:
        return F::Edit37;
    case F::Edit37:
        return F::Edit38;
    default:
        return -1;
    }
}

// The numeric character filter: digits, the decimal point and Backspace.
bool numericText(const QString &text)
{
    // Only the characters are checked, not their count or order; empty text passes, and any one
    // other character refuses the whole text, e.g. "12.5" passes while "1a" fails.
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'\b'))
            return false;
    return true;
}

QString widgetText(QWidget *w)
{
    // Every field widget is a QLineEdit or a QComboBox; anything that is not a line edit is taken
    // as a combo.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return static_cast<QComboBox *>(w)->currentText();
}

} // namespace

void TEntryPage::bindFields()
{
    // The order of this list is the model's field order: the widget at i must be Field i, which
    // the two asserts check in debug builds. A new field needs its widget here at its enum
    // position.
    const QList<QWidget *> widgets = {
        Edit1,  Edit3,  Edit4,  cbyf,   edit41, Edit20, Edit8,  Edit24, Edit34, edit2,  ComboBox5,
        Edit35, Edit21, Edit22, Edit28, Edit9,  Edit40, Edit48, Edit52, Edit32, Edit59, Edit49,
        Edit53, Edit54, Edit55, Edit50, Edit56, Edit57, Edit58, Edit33, Edit36, Edit37, Edit38,
        Edit39, cbskr,  cblb,   cbfk,   Edit27, Edit29, Edit30, Edit31};
    Q_ASSERT(widgets.size() == F::FieldCount);
    for (int i = 0; i < F::FieldCount; ++i) {
        QWidget *w = widgets.at(i);
        Q_ASSERT(w->objectName() == F::fieldName(F::Field(i)));
        m_widgets[size_t(i)] = w;
        // Line edits report textChanged and combos editTextChanged; both reach fieldEdited with
        // the index, so text set from code reaches the model as well as typed text.
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            connect(e, &QLineEdit::textChanged, this,
                    [this, i](const QString &t) { fieldEdited(i, t); });
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            connect(c, &QComboBox::editTextChanged, this,
                    [this, i](const QString &t) { fieldEdited(i, t); });
        }
        // The page filters every field's events; eventFilter finds the field by its position in
        // m_widgets.
        w->installEventFilter(this);
    }
    // The model holds the truth from the start: the fields show its texts.
    for (int i = 0; i < F::FieldCount; ++i)
        showField(F::fieldName(F::Field(i)), m_fields->text(F::Field(i)));
    connect(m_fields, &TEntryFields::fieldChanged, this, &TEntryPage::showField);

    // m_filtered: fields that take only numeric characters, by key or input method. m_highlighted:
    // fields painted yellow while they hold the focus.
    m_filtered = {F::Edit4,  F::cbyf,   F::Edit21, F::Edit22, F::Edit28, F::Edit52,
                  F::Edit32, F::Edit59, F::Edit53, F::Edit54, F::Edit55, F::Edit56,
                  F::Edit57, F::Edit58, F::Edit33, F::Edit36, F::Edit37, F::Edit38};
    m_highlighted = {F::Edit1,  F::Edit3,  F::Edit4,  F::cbyf,   F::edit41, F::Edit20, F::Edit8,
                     F::Edit24, F::Edit34, F::edit2,  F::Edit35, F::Edit21, F::Edit22, F::Edit28,
                     F::Edit9,  F::Edit40, F::Edit32, F::Edit33, F::Edit36, F::Edit37, F::Edit38};

    edit41->setDataGridWidth(300);
    edit41->setDataGridHeight(300);
    // Each column is given as data field, heading and width in pixels.
    edit41->setColumns({{QStringLiteral("hh"), QStringLiteral("户号"), 100},
                        {QStringLiteral("hm"), QStringLiteral("户名"), 80},
                        {QStringLiteral("cmc"), QStringLiteral("社区名"), 80}});
    edit2->setDataGridWidth(300);
    edit2->setDataGridHeight(300);
    edit2->setColumns({{QStringLiteral("cmc"), QStringLiteral("项目名称"), 160}});
    for (TOrvoExComboBox *combo : {edit41, edit2}) {
        // Errors while choosing or closing are of no interest to the operator.
        connect(combo, &TOrvoExComboBox::rowSelected, this, [this](int row) {
            if (!m_form)
                return;
            try {
                m_form->lookupRowSelected(row);
            } catch (const std::exception &) {
            }
        });
        // When a lookup popup closes, the focus goes to the field the form names next; -1 leaves
        // it where it is.
        connect(combo, &TOrvoExComboBox::closedUp, this, [this] {
            if (m_form)
                focusField(m_form->lookupMoveOnField());
        });
    }
    // Before a drop-down the form refreshes the lookup's rows: true for 户名 (edit41), false for
    // 项目名称 (edit2).
    connect(edit41, &TOrvoExComboBox::aboutToDropDown, this, [this] {
        if (m_form)
            guarded([this] { m_form->refreshLookupSource(true); });
    });
    connect(edit2, &TOrvoExComboBox::aboutToDropDown, this, [this] {
        if (m_form)
            guarded([this] { m_form->refreshLookupSource(false); });
    });
}

// Can run again: the previous form is deleted first, and the new one is built on the same model,
// data module and settings. The lookup combos read their rows from the data module's queries.
void TEntryPage::bind(TGlobal &settings, TDemoDM &dm)
{
    delete m_form;
    m_form = new TEntryForm(*m_fields, dm, settings, this);
    edit41->setDataSource(dm.ADOQuery2);
    edit2->setDataSource(dm.ADOQuery1);
    connect(m_form, &TEntryForm::focusRequested, this, &TEntryPage::focusField);
    connect(m_form, &TEntryForm::modifyEnabledChanged, this, &TEntryPage::setModifyEnabled);
    connect(m_form, &TEntryForm::payeesReloaded, this, &TEntryPage::setPayees);
    connect(m_form, &TEntryForm::printSerialChanged, this, &TEntryPage::printSerialChanged);
    // Another counter took the number "NO." shows: it moves on, unless a receipt is loaded
    // for changing.
    connect(dm.changes, &TChangeFeed::receiptsChanged, this, [this] {
        if (!SpeedButton4->isEnabled())
            m_form->followOfferedSerial();
    });
}

// Finds the widget by the field's name and returns when it already shows the text, so an unchanged
// field keeps its cursor and selection and sends no change back into the model.
void TEntryPage::showField(const QString &field, const QString &text)
{
    QWidget *w = m_widgets.at(size_t(F::fieldIndex(field)));
    if (widgetText(w) == text)
        return;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else
        static_cast<QComboBox *>(w)->setEditText(text);
}

// Every edit goes to the model under guarded, so a TConvertError raised while the model converts
// the text is shown as a message.
void TEntryPage::fieldEdited(int field, const QString &text)
{
    guarded([&] { m_fields->setText(F::Field(field), text); });
}

// A TConvertError is shown as a plain error through TUi; any other std::exception goes to
// showUncaughtError. Exceptions of other types are not caught here.
void TEntryPage::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const numtext::TConvertError &e) {
        TUi::get().error(e.message());
    } catch (const std::exception &e) {
        showUncaughtError(e);
    }
}

void TEntryPage::setPayees(const QStringList &payees)
{
    // Filling the list must not pick a payee: the model's text stays what the combo shows.
    const QSignalBlocker block(cbskr);
    // clear, addItems and setCurrentIndex(-1) would each change the edit text; with signals
    // blocked and the model's text put back last, the model never sees those changes.
    cbskr->clear();
    cbskr->addItems(payees);
    cbskr->setCurrentIndex(-1);
    cbskr->setEditText(m_fields->text(F::cbskr));
}

// Any index outside 0..FieldCount-1, such as -1 from enterTarget or the form, is ignored.
void TEntryPage::focusField(int field)
{
    // As by Tab: a field entered from the keyboard has its text selected, so typing
    // replaces it.
    if (field >= 0 && field < F::FieldCount)
        m_widgets.at(size_t(field))->setFocus(Qt::TabFocusReason);
}

// Changes only the Base colour of the field's own palette: yellow when on, the page's Base colour
// otherwise.
void TEntryPage::setHighlight(QWidget *w, bool on)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, on ? QColor(Qt::yellow) : palette().color(QPalette::Base));
    w->setPalette(p);
}

// ------------------------------------------------------------------ events of the fields

bool TEntryPage::eventFilter(QObject *watched, QEvent *event)
{
    // Events of objects that are not fields, such as a lookup's popup grid, go to the base filter
    // untouched.
    const auto it = std::find(m_widgets.begin(), m_widgets.end(), watched);
    if (it == m_widgets.end())
        return QWidget::eventFilter(watched, event);
    const int field = int(it - m_widgets.begin());
    switch (event->type()) {
    case QEvent::KeyPress:
        return fieldKeyPress(field, static_cast<QKeyEvent *>(event));
    case QEvent::ShortcutOverride:
        if (commandKey(static_cast<QKeyEvent *>(event))) {
            event->ignore(); // not the field's: the window's shortcuts may have it
            return true;
        }
        break;
    case QEvent::InputMethod:
        // Text composed by an input method is typed text as well.
        if (m_filtered.contains(field) &&
            !numericText(static_cast<QInputMethodEvent *>(event)->commitString()))
            return true;
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // The drop-down grid taking the keyboard, or another window becoming active for a
        // while, is no move of the focus between fields: nothing is entered or left then.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The highlight is set on every FocusIn but removed only in focusOut, which runs on real
        // moves alone, so a field stays yellow while a popup or another window holds the focus.
        const bool moved = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        if (event->type() == QEvent::FocusIn) {
            if (m_highlighted.contains(field))
                setHighlight(m_widgets.at(size_t(field)), true);
            if (moved)
                focusIn(field);
        } else if (moved) {
            focusOut(field);
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true to swallow the key. Enter with Ctrl or Alt is not walked, and a numeric field
// swallows it; plain, Shift or keypad Enter walks. Other keys are filtered only in numeric fields,
// e.g. typing "a" in Edit28 returns true and is dropped, "5" passes.
bool TEntryPage::fieldKeyPress(int field, QKeyEvent *event)
{
    const bool filtered = m_filtered.contains(field);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return filtered;
        enterWalk(field);
        // The lookups have consumed the key; a numeric field discards it.
        return filtered || field == F::edit41 || field == F::edit2;
    }
    if (!filtered)
        return false;
    // Only typed characters are filtered: Tab, Backspace, shortcuts and editing keys (their
    // text is empty or a control character, or a command key is held) work as everywhere.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = event->text();
    if (typed.isEmpty() ||
        std::any_of(typed.begin(), typed.end(), [](QChar c) { return !c.isPrint(); }))
        return false;
    return !numericText(typed);
}

// Examples: Ctrl+E gives true and goes to 修改保存; Ctrl+C matches Copy and stays with the field;
// Ctrl+Left is no letter or digit and stays; S alone has no modifier and stays.
bool TEntryPage::commandKey(const QKeyEvent *event)
{
    // A command key (Ctrl+S 新增保存, Ctrl+E 修改保存, …) must reach its button from every field,
    // even where the field would take it for its own editing (Ctrl+E: end of line). The
    // standard editing keys stay with the field.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const int key = event->key();
    const bool letterOrDigit =
        (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    if (!letterOrDigit)
        return false;
    for (QKeySequence::StandardKey k :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::SelectAll})
        if (event->matches(k))
            return false;
    return true;
}

// For the lookups, the form searches with the combo's select field, and the popup opens only when
// it reports rows; every other field just moves the focus along enterTarget.
void TEntryPage::enterWalk(int field)
{
    if (field == F::edit41 || field == F::edit2) {
        guarded([&] {
            if (!m_form)
                return;
            TOrvoExComboBox *combo = field == F::edit41 ? edit41 : edit2;
            const bool rows = field == F::edit41 ? m_form->edit41Lookup(combo->SelectField())
                                                 : m_form->edit2Lookup(combo->SelectField());
            if (rows)
                combo->showPopup();
        });
        return;
    }
    focusField(enterTarget(field));
}

// While m_monthRefused is set, the field just entered runs none of its entry handlers, because the
// queued step in focusOut is about to send the focus back.
void TEntryPage::focusIn(int field)
{
    if (!m_form || m_monthRefused)
        return; // a month just refused: the field entered only hands the focus back
    if (field == F::edit41)
        m_form->edit41Enter();
    else if (field == F::edit2)
        m_form->edit2Enter();
    else if (field == F::Edit20)
        guarded([this] { m_form->Edit20Enter(); });
}

// A real leave always removes the highlight. A month text that monthTextOk refuses sets
// m_monthRefused and queues the form's cbyfExit.
void TEntryPage::focusOut(int field)
{
    if (m_highlighted.contains(field))
        setHighlight(m_widgets.at(size_t(field)), false);
    if (!m_form)
        return;
    if (field == F::edit41) {
        guarded([this] { m_form->edit41Exit(); });
    } else if (field == F::cbyf && !TEntryForm::monthTextOk(m_fields->text(F::cbyf))) {
        // Decided as the focus leaves, so the field entered next does not react (户号 would
        // fill 起码 and 上次余额 for the wrong month); the message and the way back follow once
        // the focus has arrived, so they do not fight the move itself.
        m_monthRefused = true;
        // Queued, it runs after the current focus move is done; the flag is cleared first, so
        // later focus moves react again, and then the form handles the refused month.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_monthRefused = false;
                guarded([this] { m_form->cbyfExit(); });
            },
            Qt::QueuedConnection);
    }
}

// ------------------------------------------------------------------ buttons

void TEntryPage::SpeedButton1Click()
{
    if (m_form)
        guarded([this] { m_form->SpeedButton1Click(); });
}

void TEntryPage::SpeedButton4Click()
{
    if (m_form)
        guarded([this] { m_form->SpeedButton4Click(); });
}

void TEntryPage::SpeedButton10Click()
{
    if (m_form)
        guarded([this] { m_form->SpeedButton10Click(); });
}

void TEntryPage::BitBtn2Click()
{
    // 计算电费 runs on the model alone and needs no form, so it works before bind.
    guarded([this] { m_fields->BitBtn2Click(); });
}

void TEntryPage::resetForm()
{
    // A reset is the same as 新增一张单据 and does nothing before bind.
    SpeedButton10Click();
}

void TEntryPage::setModifyEnabled(bool enabled)
{
    SpeedButton4->setEnabled(enabled);
}

void TEntryPage::clearLookupMode()
{
    if (m_form)
        m_form->clearLookupMode();
}

void TEntryPage::reloadPayees()
{
    if (m_form)
        guarded([this] { m_form->reloadPayees(); });
}
