#include "entry/entry_form.h"

#include "core/TGlobal.h"
#include "core/TUi.h"
#include "core/date_text.h"
#include "core/number_text.h"
#include "core/pinyin.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/db_errors.h"
#include "db/query_model.h"
#include "entry/entry_lookup.h"
#include "entry/receipt_store.h"
#include "entry/serial_store.h"
#include "master/operator_store.h"
#include "print/print_command.h"

#include <QDate>
#include <algorithm>
#include <optional>

using F = TEntryFields;

namespace {

const QString kCategory = QStringLiteral("销售单");
const QString kPaid = QStringLiteral("已付款");

bool isBusy(const db::DbError &e)
{
    const int primary = e.code() & 0xff;
    return primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */;
}

QString busyMessage(const db::DbError &e)
{
    return QStringLiteral("数据库正被其他程序占用，本张单据没有保存，请稍后再保存。（") +
           e.message() + QStringLiteral("）");
}

bool digitsOnly(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The receipt row of the form, every value read before anything is written. The order of
// reading is the order in which the row's values were always taken, so the zeros put into
// empty tier fields (which run their reactions) come where they always came.
TReceiptRow receiptRow(TEntryFields &f, bool rewrite, const QDateTime &rq, const QDateTime &now)
{
    const auto number = [&f](F::Field field) { return numtext::toDouble(f.text(field)); };
    // Balances are stored as typed; a text that is not a number must not reach them, and a
    // cleared one is stored as 0, never as an empty text in a number column.
    const auto numberText = [&f](F::Field field) -> QVariant {
        const QString t = f.text(field);
        if (t.isEmpty())
            return 0.0;
        numtext::toDouble(t);
        return t;
    };
    TReceiptRow r;
    for (const char *filler : {"BILLID", "ITEMNO", "GOODSID", "QTY", "PRICE", "TAXRATE", "DISC",
                               "EXEQTY", "STOPED", "CANCELED"})
        r.insert(QString::fromLatin1(filler), 1);
    r.insert(QStringLiteral("rq"), rq);
    r.insert(QStringLiteral("jkdw"), QStringLiteral("1"));
    r.insert(QStringLiteral("sjxh"), f.text(F::Edit3));
    r.insert(QStringLiteral("sppy"), QStringLiteral("    "));
    r.insert(QStringLiteral("Bzsm"), QStringLiteral("    "));
    const QString blank = rewrite ? QStringLiteral(" ") : QStringLiteral("  ");
    r.insert(QStringLiteral("zg"), blank);
    r.insert(QStringLiteral("kj"), blank);
    r.insert(QStringLiteral("skr"), f.text(F::cbskr));
    r.insert(QStringLiteral("cost"), number(F::Edit33));
    r.insert(QStringLiteral("pxxh"), 1);
    r.insert(QStringLiteral("lbmc"), f.text(F::cblb));
    r.insert(QStringLiteral("fkzt"), f.text(F::cbfk));
    r.insert(QStringLiteral("cmc"), f.text(F::edit2));
    r.insert(QStringLiteral("nf"), f.text(F::Edit4));
    r.insert(QStringLiteral("yf"), f.text(F::cbyf));
    r.insert(QStringLiteral("bzsm1"),
             f.text(F::Edit4) + QStringLiteral("年") + f.text(F::cbyf) + QStringLiteral("月电费"));
    r.insert(QStringLiteral("bhmc"), f.text(F::edit41));
    r.insert(QStringLiteral("bhh"), f.text(F::Edit20));
    r.insert(QStringLiteral("sccjd"), number(F::Edit22));
    r.insert(QStringLiteral("bccjd"), number(F::Edit21));
    r.insert(QStringLiteral("bl"), number(F::Edit27));
    r.insert(QStringLiteral("cjdl"), number(F::Edit28));
    r.insert(QStringLiteral("bdl"), number(F::Edit29));
    r.insert(QStringLiteral("hbdl"), number(F::Edit30));
    r.insert(QStringLiteral("dj"), number(F::Edit32));
    r.insert(QStringLiteral("hjdl"), number(F::Edit31));
    r.insert(QStringLiteral("tpr"), f.text(F::Edit39));
    r.insert(QStringLiteral("scye"), numberText(F::Edit36));
    r.insert(QStringLiteral("bcye"), numberText(F::Edit38));
    r.insert(QStringLiteral("bcss"), numberText(F::Edit37));
    r.insert(QStringLiteral("cbdh"), f.text(F::Edit9));
    r.insert(QStringLiteral("cpxsh"), f.text(F::Edit40));
    r.insert(QStringLiteral("dysj"), now);
    r.insert(QStringLiteral("addr"), f.text(F::Edit24));
    r.insert(QStringLiteral("khyh"), f.text(F::Edit34));
    r.insert(QStringLiteral("yhzh"), f.text(F::Edit35));
    r.insert(QStringLiteral("qt"), f.text(F::Edit8));
    const QString unit = f.text(F::ComboBox5);
    for (const char *dw : {"dw", "dw1", "dw2", "dw3"})
        r.insert(QString::fromLatin1(dw), unit);
    const struct {
        const char *column;
        F::Field field;
    } tiers[] = {{"cjdl1", F::Edit52}, {"dj1", F::Edit32}, {"je1", F::Edit59},
                 {"cjdl2", F::Edit53}, {"dj2", F::Edit54}, {"je2", F::Edit55},
                 {"cjdl3", F::Edit56}, {"dj3", F::Edit57}, {"je3", F::Edit58}};
    for (const auto &t : tiers) {
        if (f.text(t.field).isEmpty())
            f.setText(t.field, QStringLiteral("0"));
        r.insert(QString::fromLatin1(t.column), number(t.field));
    }
    return r;
}

} // namespace

TEntryForm::TEntryForm(TEntryFields &fields, TDemoDM &dm, TGlobal &settings, QObject *parent)
    : QObject(parent), m_fields(fields), m_dm(dm), m_settings(settings)
{
    connect(&m_fields, &TEntryFields::fieldChanged, this,
            [this](const QString &field, const QString &text) {
                // The payee typed or chosen is remembered for the next start.
                if (!text.isEmpty() && field == QLatin1String("cbskr"))
                    m_settings.str_skr = text;
            });
}

// ------------------------------------------------------------------ lookup mode

void TEntryForm::edit2Enter()
{
    m_projectLookup = true;
    m_customerLookup = false;
}

void TEntryForm::edit41Enter()
{
    m_customerLookup = true;
    m_projectLookup = false;
}

void TEntryForm::clearLookupMode()
{
    m_projectLookup = false;
    m_customerLookup = false;
}

// ------------------------------------------------------------------ lookups

bool TEntryForm::edit41Lookup(const QString &selectField)
{
    const TBoundSql q = entrylookup::customerLookup(text(F::edit41), selectField);
    m_dm.ADOQuery2->open(q.sql, q.params);
    m_customerSourceStale = false;
    if (m_dm.ADOQuery2->rowCount() > 0)
        return true;
    emit focusRequested(F::Edit20);
    return false;
}

bool TEntryForm::edit2Lookup(const QString &selectField)
{
    const TBoundSql q = entrylookup::projectLookup(text(F::edit2), selectField);
    m_dm.ADOQuery1->open(q.sql, q.params);
    m_projectSourceStale = false;
    if (m_dm.ADOQuery1->rowCount() > 0)
        return true;
    emit focusRequested(F::ComboBox5);
    return false;
}

void TEntryForm::lookupRowSelected(int row)
{
    if (m_projectLookup) {
        const TQueryModel *q = m_dm.ADOQuery1;
        if (row >= 0 && row < q->rowCount())
            setText(F::edit2, q->text(row, QStringLiteral("cmc")));
    } else if (m_customerLookup) {
        const TQueryModel *q = m_dm.ADOQuery2;
        if (row >= 0 && row < q->rowCount()) {
            setText(F::edit41, q->text(row, QStringLiteral("hm")));
            setText(F::Edit20, q->text(row, QStringLiteral("hh")));
        }
    }
}

int TEntryForm::lookupMoveOnField() const
{
    if (m_projectLookup)
        return F::ComboBox5;
    if (m_customerLookup)
        return F::Edit20;
    return -1;
}

void TEntryForm::refreshLookupSource(bool customer)
{
    if (customer && m_customerSourceStale) {
        m_dm.ADOQuery2->open(entrylookup::customerSourceSql());
        m_customerSourceStale = false;
    } else if (!customer && m_projectSourceStale) {
        m_dm.ADOQuery1->open(entrylookup::projectSourceSql());
        m_projectSourceStale = false;
    }
}

void TEntryForm::lookupSourceChanged(bool customer)
{
    (customer ? m_customerSourceStale : m_projectSourceStale) = true;
}

// ------------------------------------------------------------------ fillings

void TEntryForm::edit41Exit()
{
    const QString name = text(F::edit41);
    if (name.isEmpty())
        return;
    const std::optional<entrylookup::TCustomerDetails> d =
        entrylookup::customerDetails(m_dm.db(), name);
    const entrylookup::TCustomerDetails none;
    const entrylookup::TCustomerDetails &c = d ? *d : none;
    setText(F::Edit8, c.qt);
    setText(F::Edit24, c.addr);
    setText(F::Edit34, c.khyh);
    setText(F::Edit35, c.yhzh);
    setText(F::Edit9, c.cbdh);
    setText(F::Edit40, c.cpxsh);
}

void TEntryForm::Edit20Enter()
{
    if (text(F::Edit20).isEmpty() || text(F::edit41).isEmpty())
        return;
    const entrylookup::TStartReading s =
        entrylookup::startReading(m_dm.db(), text(F::Edit20), text(F::Edit4), text(F::cbyf));
    setText(F::Edit22, s.startReading);
    setText(F::Edit36, s.balance);
}

bool TEntryForm::cbyfExit()
{
    if (monthTextOk(text(F::cbyf)))
        return true;
    TUi::get().message(QStringLiteral("电费月份格式不对长度应为2位比如01"));
    emit focusRequested(F::cbyf);
    return false;
}

// ------------------------------------------------------------------ checks

TEntryForm::Check TEntryForm::checkNewSave(const TEntryFields &f)
{
    const auto empty = [&f](F::Field field) { return f.text(field).isEmpty(); };
    QDateTime date;
    if (empty(F::Edit1))
        return {QStringLiteral("单据日期不能为空！")};
    if (empty(F::Edit37))
        return {QStringLiteral("实收金额不能为空！")};
    if (numtext::toDouble(f.text(F::Edit37)) == 0)
        return {QStringLiteral("实收金额不能0！")};
    if (empty(F::edit2))
        return {QStringLiteral("项目名称不能为空！")};
    if (empty(F::Edit33))
        return {QStringLiteral("没有金额！")};
    if (empty(F::edit41))
        return {QStringLiteral("户名信息填写不完整！")};
    if (!datetext::parseDateTime(f.text(F::Edit1), &date))
        return {QStringLiteral("日期格式不对！")};
    if (empty(F::Edit21))
        return {QStringLiteral("止码不能为空！"), F::Edit21};
    if (empty(F::Edit22))
        return {QStringLiteral("起码不能为空！"), F::Edit22};
    if (empty(F::Edit28))
        return {QStringLiteral("抄见电量不能为空！"), F::Edit22};
    if (empty(F::Edit32))
        return {QStringLiteral("单价不能为空！"), F::Edit32};
    if (empty(F::cbyf))
        return {QStringLiteral("电费月份不能为空！")};
    if (f.text(F::cbyf).size() != 2)
        return {QStringLiteral("电费月份格式不对长度应为2位比如01")};
    // A month the calendar lacks would make a receipt no later period can follow.
    const int month = f.text(F::cbyf).toInt();
    if (!digitsOnly(f.text(F::cbyf)) || month < 1 || month > 12)
        return {QStringLiteral("电费月份不对，应为01到12！")};
    if (empty(F::Edit4))
        return {QStringLiteral("电费年份不能为空！")};
    if (f.text(F::Edit4).size() != 4 || !digitsOnly(f.text(F::Edit4)))
        return {QStringLiteral("电费年份格式不对长度应为4位比如2010")};
    return {};
}

TEntryForm::Check TEntryForm::checkModifySave(const TEntryFields &f)
{
    const auto empty = [&f](F::Field field) { return f.text(field).isEmpty(); };
    QDateTime date;
    if (empty(F::Edit1))
        return {QStringLiteral("单据日期不能为空！")};
    if (empty(F::edit2))
        return {QStringLiteral("社区名称不能为空！")};
    if (empty(F::Edit33))
        return {QStringLiteral("没有金额！")};
    if (empty(F::edit41))
        return {QStringLiteral("户名信息填写不完整！")};
    if (!datetext::parseDateTime(f.text(F::Edit1), &date))
        return {QStringLiteral("日期格式不对！")};
    if (empty(F::Edit21))
        return {QStringLiteral("止码不能为空！"), F::Edit21};
    if (empty(F::Edit22))
        return {QStringLiteral("起码不能为空！"), F::Edit22};
    if (empty(F::Edit28))
        return {QStringLiteral("抄见电量不能为空！"), F::Edit22};
    if (empty(F::Edit32))
        return {QStringLiteral("单价不能为空！"), F::Edit32};
    return {};
}

bool TEntryForm::refuse(const Check &check)
{
    if (check.message.isEmpty())
        return false;
    if (check.focus >= 0)
        emit focusRequested(check.focus);
    TUi::get().message(check.message);
    return true;
}

// ------------------------------------------------------------------ saves

bool TEntryForm::SpeedButton1Click()
{
    // Remembered before the checks, so even a refused receipt keeps them for the next one.
    setText(F::cblb, kCategory);
    m_settings.strsjlx = text(F::cblb);
    m_settings.str_tpr = text(F::Edit39);
    m_settings.str_cbhd = text(F::Edit9);
    for (F::Field h : {F::Edit29, F::Edit30, F::Edit31})
        setText(h, QStringLiteral("0"));
    m_settings.str_ydlx = text(F::edit2);
    return save(Kind::New);
}

bool TEntryForm::SpeedButton4Click()
{
    for (F::Field h : {F::Edit29, F::Edit30, F::Edit31})
        setText(h, QStringLiteral("0"));
    setText(F::cblb, kCategory);
    m_settings.strsjlx = text(F::cblb);
    return save(Kind::Modify);
}

bool TEntryForm::save(Kind kind)
{
    const bool isNew = kind == Kind::New;
    try {
        if (refuse(isNew ? checkNewSave(m_fields) : checkModifySave(m_fields)))
            return false;
    } catch (const numtext::TConvertError &e) {
        TUi::get().error(e.message());
        return false;
    }
    if (isNew)
        m_settings.str_dj = text(F::Edit32);
    m_settings.str_skr = text(F::cbskr);

    const QString nf = text(F::Edit4), yf = text(F::cbyf), bhh = text(F::Edit20);
    const QString serial = text(F::Edit3), category = text(F::cblb);
    QDateTime rq;
    datetext::parseDateTime(text(F::Edit1), &rq);

    // Everything below runs in one transaction; what it has to say is said after the
    // transaction has ended, so no message ever waits while the database is held.
    QString refusal;        // a plain message: nothing stored
    QString freeSerial;     // the number could not be used: "NO." gets this one
    QList<qint64> inserted; // the new receipt
    QList<qint64> changed;  // current receipts rewritten or renumbered
    QString nextSerial;
    QString number; // the number the receipt is stored under
    try {
        db::Database &db = m_dm.db();
        // Run again whole when the server aborts it for a clash with another counter: all
        // it decides is set afresh in each run.
        db::retrying(db, [&] {
            refusal.clear();
            freeSerial.clear();
            inserted.clear();
            changed.clear();
            nextSerial.clear();
            number.clear();
            TReceiptStore store(db);
            TSerialStore serials(db);
            db::Transaction t(db);
            // Only a new-save can number just its own receipt; taken before the first write.
            const db::ChangeMark atStart = isNew ? serials.sequenceMark() : db::ChangeMark{};
            serials.lockCounters();
            if (isNew && store.currentCount(nf, yf, bhh) > 0) {
                refusal = QStringLiteral("该用户的的电费数据，在本月已经录入了，请在列表框中找到此"
                                         "用户，双击可直接修改！");
            } else if (isNew && store.historyCount(nf, yf, bhh) > 0) {
                refusal =
                    QStringLiteral("历史数据表中已经存在此用户本月的记录了，请到历史单据查询界"
                                   "面，先删除本月用户记录,再重新录入！");
            } else if (!isNew && store.currentCount(nf, yf, bhh) == 0) {
                refusal = QStringLiteral("没有存在要修改的数据，请单击“新增保存”按钮！");
            } else {
                qint64 value = 0;
                number = serial;
                bool usable = isNew ? TSerialStore::serialValue(serial, &value) &&
                                          !serials.isUsed(serial, category)
                                    : serials.isUsed(serial, category);
                if (isNew && !usable && value > 0 && serial == m_offeredSerial &&
                    category == m_offeredCategory && serials.counter(category) >= value) {
                    // Another counter gave out the number this form offered after it was
                    // shown (the counter has passed it). The clerk cannot choose the number
                    // ("NO." is read-only), so the save takes the next free one, read under
                    // the counters' lock, instead of asking for a second press.
                    number = serials.freeSerialAfter(category, serial);
                    usable = true;
                }
                if (!usable) {
                    freeSerial = serials.freeSerialAfter(category, serial);
                } else {
                    TReceiptRow row =
                        receiptRow(m_fields, !isNew, rq, QDateTime::currentDateTime());
                    row.insert(QStringLiteral("sjxh"), number);
                    TCustomerRecord c;
                    c.hh = bhh;
                    c.hm = text(F::edit41);
                    c.cmc = text(F::edit2);
                    c.dd = row.value(QStringLiteral("bccjd")).toDouble();
                    c.addr = text(F::Edit24);
                    c.khyh = text(F::Edit34);
                    c.yhzh = text(F::Edit35);
                    c.qt = text(F::Edit8);
                    if (store.customerExists(bhh)) {
                        if (isNew)
                            store.updateCustomer(c);
                        else
                            store.updateCustomerReading(bhh, c.dd);
                    } else {
                        c.hmpy = PinyinInitials(c.hm);
                        c.cmcpy = PinyinInitials(c.cmc);
                        store.insertCustomer(c, isNew);
                    }
                    if (isNew) {
                        inserted << store.insertReceipt(row);
                        nextSerial = serials.commit(number, category);
                    } else {
                        changed << store.updateReceipt(row);
                        nextSerial = serials.nextSerial(category, serial);
                    }
                    m_renumbered.clear();
                    for (const TSerialStore::Renumbered &r :
                         serials.renumber(isNew ? inserted.value(0) : 0, atStart))
                        m_renumbered.append({r.iid, r.pxxh});
                    t.commit();
                    serials.sequenceCommitted();
                }
            }
        });
    } catch (const numtext::TConvertError &e) {
        TUi::get().error(e.message());
        return false;
    } catch (const db::DbError &e) {
        if (e.connectionLost()) {
            // A commit whose answer was lost the transaction has asked the server about
            // already: stored counts as saved; here only when it was not, or the server could
            // not be asked (08007).
            if (e.commitUnknown()) {
                TUi::get().message(
                    QStringLiteral("与数据库服务器的连接在保存时断开，不能确定本张单据是否已经"
                                   "保存。请在数据库服务器恢复后查看单据列表，列表中没有时再保存。"
                                   "（") +
                    e.sqliteText() + QStringLiteral("）"));
                return false;
            }
            // Nothing of the receipt is stored; the clerk keeps the typed form.
            TUi::get().message(QStringLiteral("与数据库服务器的连接已断开，本张单据没有保存。"
                                              "请检查网络和数据库服务器，恢复后再保存。（") +
                               e.sqliteText() + QStringLiteral("）"));
            return false;
        } else {
            const QString refused =
                db::writeFailureText(e.code(), e.sqliteText(), QStringLiteral("本张单据没有保存"),
                                     QStringLiteral("再保存"));
            if (!isBusy(e) && refused.isEmpty())
                throw;
            TUi::get().message(isBusy(e) ? busyMessage(e) : refused);
            return false;
        }
    }
    if (!refusal.isEmpty()) {
        TUi::get().message(refusal);
        return false;
    }
    if (!freeSerial.isEmpty()) {
        setText(F::Edit3, freeSerial);
        const QString shown = serial.isEmpty() ? QStringLiteral("（空）") : serial;
        if (isNew)
            TUi::get().message(QStringLiteral("收据号") + shown +
                               QStringLiteral("已经使用过或不是有效的号码，本张单据没有保存。"
                                              "“NO.”已改为可用的号码") +
                               freeSerial + QStringLiteral("，请再点“新增保存”。"));
        else
            TUi::get().message(QStringLiteral("收据号") + shown +
                               QStringLiteral("还没有使用过，没有可以修改的单据，本次没有保存。"
                                              "“NO.”已改为可用的号码") +
                               freeSerial + QStringLiteral("，可点“新增保存”把它保存为新单据。"));
        return false;
    }

    // The list shows what the database now holds before anything else can fail; should a
    // later step fail after all, the list is read again whole, and the error still shown.
    // With the server gone meanwhile, it is read again once the connection is back.
    const auto reopenList = [this] {
        try {
            m_dm.P_OrderDADS->open(currentListSql());
        } catch (const db::DbError &) {
        }
    };
    try {
        refreshCurrentList(inserted, changed);
    } catch (...) {
        reopenList();
    }
    try {
        emit printSerialChanged(number);
        offerSerial(nextSerial, category);
        afterSave(kind, number);
    } catch (const db::DbError &e) {
        reopenList();
        if (!e.connectionLost())
            throw;
        // Stored all the same: the clerk must not take it for lost and type it again.
        TUi::get().message(QStringLiteral("本张单据已经保存，收据号") + number +
                           QStringLiteral("。随后与数据库服务器的连接断开，后面的步骤（如打印）"
                                          "没有完成，请在服务器恢复后查看单据列表。（") +
                           e.sqliteText() + QStringLiteral("）"));
    } catch (...) {
        reopenList();
        throw;
    }
    return true;
}

void TEntryForm::afterSave(Kind kind, const QString &storedSerial)
{
    try {
        reloadPayees();
    } catch (const db::DbError &e) {
        // The receipt is stored; the payees shown stay until they are read again.
        if (!e.connectionLost())
            throw;
    }
    if (kind == Kind::New && m_settings.strdyf == QLatin1String("Y")) {
        // The print command as its button runs it, for the receipt just stored.
        for (F::Field h : {F::Edit29, F::Edit30, F::Edit31})
            setText(h, QStringLiteral("0"));
        setText(F::cblb, kCategory);
        m_settings.strsjlx = text(F::cblb);
        m_settings.str_skr = text(F::cbskr);
        const TPrintResult printed =
            printReceipt(m_dm, m_settings, storedSerial, text(F::ComboBox5));
        if (printed != TPrintResult::Printed)
            return; // told why; the receipt stays stored and the form as it is
        clearLookupMode();
    }
    clearAfterSave();
    if (kind == Kind::New) {
        // The lookups read their data sets again when they next drop down without a search:
        // reading every customer now would cost more than the whole save.
        m_customerSourceStale = true;
        m_projectSourceStale = true;
        setText(F::Edit9, m_settings.str_cbhd);
        emit focusRequested(F::edit2);
    } else {
        emit modifyEnabledChanged(false);
        setText(F::Edit32, m_settings.str_dj);
        setText(F::Edit9, m_settings.str_cbhd);
    }
    SpeedButton10Click();
}

void TEntryForm::clearAfterSave()
{
    for (F::Field f : {F::Edit20, F::Edit21, F::Edit22, F::Edit28, F::Edit29, F::Edit30, F::Edit31,
                       F::Edit32, F::Edit33})
        setText(f, QString());
    setText(F::Edit27, QStringLiteral("1"));
    setText(F::Edit30, QStringLiteral("0"));
    setText(F::Edit29, QStringLiteral("0"));
    for (F::Field f : {F::edit2, F::edit41, F::Edit36, F::Edit37, F::Edit38, F::Edit40, F::Edit9})
        setText(f, QString());
    setText(F::cbskr, m_settings.str_skr);
    clearLookupMode();
    for (F::Field f : {F::Edit8, F::Edit24, F::Edit34, F::Edit35})
        setText(f, QString());
    setText(F::cbfk, kPaid);
    setText(F::cblb, kCategory);
}

void TEntryForm::refreshCurrentList(const QList<qint64> &inserted, const QList<qint64> &changed)
{
    TQueryModel *list = m_dm.P_OrderDADS;
    if (!list->isActive() || list->sql() != currentListSql()) {
        list->open(currentListSql());
        return;
    }
    // Only the rows this save wrote are read again: the new one goes on top, where the
    // list's order (newest first) puts it; a rewritten one is replaced where it is shown.
    // Renumbered rows only change their sequence number, which is known without a read.
    const auto params = [](QList<qint64> iids) {
        std::sort(iids.begin(), iids.end(), std::greater<>());
        iids.erase(std::unique(iids.begin(), iids.end()), iids.end());
        QList<QVariantMap> out;
        for (qint64 iid : iids)
            out.append({{QStringLiteral("iid"), iid}});
        return out;
    };
    QList<qint64> shown;
    for (qint64 iid : changed)
        if (!inserted.contains(iid))
            shown << iid;
    QList<QPair<qint64, qint64>> renumbered;
    for (const auto &r : std::as_const(m_renumbered))
        if (!inserted.contains(r.first) && !shown.contains(r.first))
            renumbered << r;
    m_renumbered.clear();
    if (!renumbered.isEmpty())
        list->setIntegers(QStringLiteral("iid"), QStringLiteral("pxxh"), renumbered);
    if (!shown.isEmpty())
        list->mergeRows(QStringLiteral("iid"), currentListRowSql(), params(shown));
    if (!inserted.isEmpty())
        list->prependRows(currentListRowSql(), params(inserted));
}

void TEntryForm::offerSerial(const QString &serial, const QString &category)
{
    setText(F::Edit3, serial);
    m_offeredSerial = serial;
    m_offeredCategory = category;
}

void TEntryForm::followOfferedSerial()
{
    qint64 offered = 0;
    if (text(F::Edit3) != m_offeredSerial || !TSerialStore::serialValue(m_offeredSerial, &offered))
        return;
    try {
        TSerialStore serials(m_dm.db());
        if (!serials.isUsed(m_offeredSerial, m_offeredCategory))
            return;
        const QString next = serials.nextSerial(m_offeredCategory, m_offeredSerial);
        qint64 value = 0;
        if (TSerialStore::serialValue(next, &value) && value > offered)
            offerSerial(next, m_offeredCategory);
    } catch (const db::DbError &) {
        // The server is away: the save takes the next free number itself.
    }
}

void TEntryForm::reloadPayees()
{
    emit payeesReloaded(TOperatorStore(m_dm.db()).payees());
    setText(F::cbskr, m_settings.str_skr);
}

// ------------------------------------------------------------------ form reset

void TEntryForm::SpeedButton10Click()
{
    for (F::Field h : {F::Edit29, F::Edit30, F::Edit31})
        setText(h, QStringLiteral("0"));
    emit modifyEnabledChanged(false);
    setText(F::Edit9, m_settings.str_cbhd);
    offerSerial(TSerialStore(m_dm.db()).nextSerial(text(F::cblb), text(F::Edit3)), text(F::cblb));
    for (F::Field f : {F::edit2, F::edit41, F::Edit36, F::Edit37, F::Edit38, F::Edit9, F::Edit33})
        setText(f, QString());
    clearLookupMode();
    setText(F::cbfk, kPaid);
    for (F::Field f : {F::Edit20, F::Edit21, F::Edit22, F::Edit28, F::Edit29, F::Edit30, F::Edit31,
                       F::Edit32, F::Edit33})
        setText(f, QString());
    setText(F::Edit27, QStringLiteral("1"));
    setText(F::Edit30, QStringLiteral("0"));
    setText(F::Edit29, QStringLiteral("0"));
    for (F::Field f : {F::Edit8, F::Edit24, F::Edit34, F::Edit35})
        setText(f, QString());
    emit focusRequested(F::Edit1);
    setText(F::Edit9, m_settings.str_cbhd);
    setText(F::cbyf, QDate::currentDate().toString(QStringLiteral("MM")));
    setText(F::Edit28, QString());
    for (F::Field f : {F::Edit52, F::Edit32, F::Edit59, F::Edit53, F::Edit54, F::Edit55, F::Edit56,
                       F::Edit57, F::Edit58})
        setText(f, QStringLiteral("0"));
    setText(F::edit2, m_settings.str_ydlx);
}
