/*
 * Drives the current receipt list on the entry page. It puts a model over dm.P_OrderDADS into the
 * grid OrderDDbg, gives the Cost column a voucher-style header and delegate, and wraps the grid
 * with a totals footer. The data set is kept current from dm.changes, row by row through follow or
 * whole through followAll, and each reset or refresh recomputes the footer total and makes the
 * first row current. Clicks, double clicks and the delete and archive buttons reach the entry form
 * only through the TReceiptListHost callbacks, and the two check boxes switch the voucher style
 * and the headings.
 */
#include "history/widgets/TReceiptList.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/change_feed.h"
#include "db/database.h"
#include "db/query_model.h"
#include "entry/entry_fields.h"
#include "history/receipt_list_model.h"
#include "history/receipt_list_store.h"
#include "history/receipt_load.h"
#include "history/widgets/TReceiptFooter.h"
#include "history/widgets/TVoucherDelegate.h"
#include "history/widgets/TVoucherHeader.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

TReceiptList::TReceiptList(TDemoDM &dm, QTableView *OrderDDbg, QCheckBox *CheckBox2,
                           QCheckBox *CheckBox3, QPushButton *SpeedButton3,
                           QPushButton *SpeedButton20, TReceiptListHost host, QObject *parent)
    : QObject(parent), m_dm(dm), m_grid(OrderDDbg), m_voucherBox(CheckBox2),
      m_headingsBox(CheckBox3), m_host(std::move(host))
{
    QTableView *grid = OrderDDbg;
    m_model = new TReceiptListModel(dm.P_OrderDADS, this);
    m_header = new TVoucherHeader(grid);
    m_header->setObjectName(QStringLiteral("OrderDDbgHeader"));
    grid->setHorizontalHeader(m_header);
    grid->setModel(m_model);
    m_header->setMinimumSectionSize(8);
    for (int c = 0; c < TReceiptListModel::ColumnCount; ++c)
        m_header->resizeSection(c, TReceiptListModel::columnWidth(c));
    // The Cost column is the one drawn digit by digit, both in the header and by its own delegate.
    m_header->setVoucherSection(TReceiptListModel::Cost);
    m_delegate = new TVoucherDelegate(this);
    grid->setItemDelegateForColumn(TReceiptListModel::Cost, m_delegate);

    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(true);
    grid->verticalHeader()->hide(); // 序号 already numbers the rows
    grid->setToolTip(QStringLiteral("双击一条记录可以显示收据明细"));
    grid->installEventFilter(this);

    // The footer sits right under the grid, with no gap, wherever the grid is laid out.
    QWidget *holder = grid->parentWidget();
    m_footer = new TReceiptFooter(grid, holder);
    // The grid's place in a box layout is taken by a panel that holds the grid and the footer,
    // with the grid's stretch. The panel is inserted before the grid is removed, so the index
    // still points at the grid's slot. Without a box layout, or with the grid outside it, the
    // footer is only a child of the holder and nothing here places it.
    if (auto *box = holder ? qobject_cast<QBoxLayout *>(holder->layout()) : nullptr) {
        const int at = box->indexOf(grid);
        if (at >= 0) {
            auto *panel = new QWidget(holder);
            panel->setObjectName(QStringLiteral("OrderDDbgPanel"));
            const int stretch = box->stretch(at);
            box->insertWidget(at, panel, stretch);
            box->removeWidget(grid);
            auto *column = new QVBoxLayout(panel);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(grid, 1);
            column->addWidget(m_footer);
        }
    }
    m_footer->setLabel(TReceiptListModel::Cmc, QStringLiteral("合计："));

    connect(grid, &QAbstractItemView::clicked, this, &TReceiptList::OrderDDbgCellClick);
    connect(grid, &QAbstractItemView::doubleClicked, this, &TReceiptList::OrderDDbgDblClick);
    if (SpeedButton3)
        connect(SpeedButton3, &QPushButton::clicked, this, &TReceiptList::SpeedButton3Click);
    if (SpeedButton20)
        connect(SpeedButton20, &QPushButton::clicked, this, &TReceiptList::SpeedButton20Click);
    if (CheckBox2)
        connect(CheckBox2, &QCheckBox::toggled, this, &TReceiptList::CheckBox2Click);
    if (CheckBox3)
        connect(CheckBox3, &QCheckBox::toggled, this, &TReceiptList::CheckBox3Click);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TReceiptList::listReset);
    // A save puts its rows into the list in place; the list then stands as after a reopen.
    connect(m_model, &TReceiptListModel::refreshed, this, &TReceiptList::listReset);

    // Other counters' receipts come in where they belong; the clerk's row stays current.
    connect(m_model, &TReceiptListModel::followed, this, [this] {
        m_footer->setAmount(TReceiptListModel::Cost, m_model->costTotal());
    });
    connect(dm.changes, &TChangeFeed::receiptsChanged, this, &TReceiptList::follow);
    // Rows coming in above what the clerk looks at do not push it down the screen (at the top
    // of the list the newest rows show, as they should).
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                if (!m_grid)
                    return;
                QScrollBar *bar = m_grid->verticalScrollBar();
                const int top = m_grid->rowAt(0);
                // Nothing moves when the view is at the top or the rows went in below the top
                // visible row.
                if (bar->value() == 0 || top < 0 || first > top)
                    return;
                // The scroll bar is pushed down by the inserted rows, counted in items or in
                // pixels by scroll mode: 3 rows of 20 pixels in pixel mode add 60.
                const int rows = last - first + 1;
                bar->setValue(bar->value() +
                              (m_grid->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                                   ? rows
                                   : rows * m_grid->rowHeight(top)));
            });
    connect(dm.changes, &TChangeFeed::receiptsReplaced, this, &TReceiptList::followAll);

    // These calls apply the starting check box states and the footer total, since the signals
    // connected above fire only on later changes.
    CheckBox2Click();
    CheckBox3Click();
    listReset();
}

TReceiptList *TReceiptList::attach(TDemoDM &dm, QWidget *page, TReceiptListHost host,
                                   QObject *parent)
{
    auto *grid = page->findChild<QTableView *>(QStringLiteral("OrderDDbg"));
    // Only the grid is required: a missing check box or button is passed as null and left
    // unconnected, and the page owns the object unless a parent is given.
    if (!grid)
        return nullptr;
    return new TReceiptList(dm, grid, page->findChild<QCheckBox *>(QStringLiteral("CheckBox2")),
                            page->findChild<QCheckBox *>(QStringLiteral("CheckBox3")),
                            page->findChild<QPushButton *>(QStringLiteral("SpeedButton3")),
                            page->findChild<QPushButton *>(QStringLiteral("SpeedButton20")),
                            std::move(host), parent ? parent : page);
}

void TReceiptList::reopen()
{
    // follow and followAll act only while the data set holds exactly this query.
    m_dm.P_OrderDADS->open(TReceiptListStore::listSql());
}

void TReceiptList::follow(const QList<qint64> &written, const QList<qint64> &removed)
{
    TQueryModel *list = m_dm.P_OrderDADS;
    // Changes are ignored while the data set is closed or holds another query.
    if (!list->isActive() || list->sql() != TReceiptListStore::listSql())
        return;
    try {
        list->followRows(QStringLiteral("iid"), TReceiptListStore::rowSql(), written, removed);
    } catch (const db::DbError &) {
        // The connection went away meanwhile: the list is read whole once it is back.
    }
}

void TReceiptList::followAll()
{
    TQueryModel *list = m_dm.P_OrderDADS;
    if (!list->isActive() || list->sql() != TReceiptListStore::listSql())
        return;
    // The current row's iid and column are kept before the reopen so the cursor can return to the
    // same receipt; a column of -1 is taken as 0.
    const int row = m_grid ? m_grid->currentIndex().row() : -1;
    const int column = m_grid ? std::max(m_grid->currentIndex().column(), 0) : 0;
    const QVariant iid = row >= 0 ? list->value(row, QStringLiteral("iid")) : QVariant();
    try {
        list->reopen();
    } catch (const db::DbError &) {
        // A failed reopen ends here without moving the cursor.
        return;
    }
    if (!m_grid || iid.isNull())
        return;
    // A receipt no longer in the list leaves the current row where the reopen put it.
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->value(r, QStringLiteral("iid")) == iid) {
            m_grid->setCurrentIndex(m_model->index(r, column));
            break;
        }
}

int TReceiptList::currentRow() const
{
    // An empty list gives -1; with no current index, row 0 counts as current.
    if (m_model->rowCount() == 0)
        return -1;
    const QModelIndex current = m_grid ? m_grid->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : 0;
}

QString TReceiptList::rowText(int row, const QString &column) const
{
    return m_model->source()->text(row, column);
}

void TReceiptList::listReset()
{
    m_footer->setAmount(TReceiptListModel::Cost, m_model->costTotal());
    // As after opening a data set, the first (newest) receipt is the current row.
    if (m_grid && m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void TReceiptList::OrderDDbgCellClick(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    // A single click passes the row's receipt number to the host as the print serial.
    m_host.setPrintSerial(rowText(index.row(), QStringLiteral("sjxh")));
}

void TReceiptList::OrderDDbgDblClick(const QModelIndex &index)
{
    if (m_model->rowCount() == 0)
        return;
    // An invalid or out-of-range index falls back to the current row.
    const int row =
        index.isValid() && index.row() < m_model->rowCount() ? index.row() : currentRow();
    const QString sjxh = rowText(row, QStringLiteral("sjxh"));
    const QString lbmc = rowText(row, QStringLiteral("lbmc"));
    const QString fkzt = rowText(row, QStringLiteral("fkzt"));
    // Lookup modes are cleared before the form is filled.
    m_host.clearLookupModes();
    // A receipt removed meanwhile (another instance) stops the load quietly.
    if (!loadReceipt(m_dm.db(), m_host.entryFields(), sjxh, lbmc, fkzt))
        return;
    // Modify is enabled only after a receipt has been loaded.
    m_host.setModifyEnabled(true);
}

void TReceiptList::SpeedButton3Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString sjxh = rowText(row, QStringLiteral("sjxh"));
    const QString lbmc = rowText(row, QStringLiteral("lbmc"));
    // The delete is confirmed first; declining changes nothing.
    if (!TUi::get().question(QStringLiteral("您确定要删除单据号为：") + sjxh +
                             QStringLiteral("的数据吗？")))
        return;
    // Errors reach the default error display; the store has undone the whole delete.
    TReceiptListStore(m_dm.db()).deleteReceipt(sjxh, lbmc);
    // After the delete the list is read again, Edit40 is emptied, the form is reset and modify is
    // disabled.
    reopen();
    m_host.entryFields().setText(TEntryFields::Edit40, QString());
    m_host.resetForm();
    m_host.setModifyEnabled(false);
}

void TReceiptList::SpeedButton20Click()
{
    // An empty list gets a message instead of the confirmation.
    if (m_model->rowCount() == 0) {
        TUi::get().message(QStringLiteral("当前没有需要导出的单据！"));
        return;
    }
    if (!TUi::get().question(QStringLiteral("您确定要导出当前所有单据数据到历史表吗？")))
        return;
    try {
        TReceiptListStore(m_dm.db()).archiveAll();
    } catch (const std::exception &) {
        // Nothing moved: the copy and the delete stand or fall together.
        TUi::get().message(QStringLiteral("单据导出到历史表失败！"));
        return;
    }
    // The list is read again and modify is disabled only after a successful archive.
    reopen();
    m_host.setModifyEnabled(false);
    TUi::get().message(QStringLiteral("单据导出到历史表成功！"));
}

void TReceiptList::CheckBox2Click()
{
    // A missing check box counts as checked, so the voucher style is on.
    const bool on = !m_voucherBox || m_voucherBox->isChecked();
    m_delegate->setVoucher(on);
    m_header->setVoucher(on);
    m_footer->setVoucher(on);
    // The viewport is repainted so the Cost cells redraw in the delegate's new mode.
    if (m_grid)
        m_grid->viewport()->update();
}

void TReceiptList::CheckBox3Click()
{
    // Headings are on when the check box is missing or checked.
    m_header->setHeadings(!m_headingsBox || m_headingsBox->isChecked());
}

bool TReceiptList::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on like Tab.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift+Enter becomes Backtab, and the keypad flag is dropped from the synthetic key.
            const bool back = key->modifiers() & Qt::ShiftModifier;
            QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                          key->modifiers() & ~Qt::KeypadModifier);
            QCoreApplication::sendEvent(m_grid, &tab);
            // The Enter itself is consumed, so the grid never sees it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
