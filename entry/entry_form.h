#pragma once

#include "entry/entry_fields.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TDemoDM;
class TGlobal;

// What the entry page does besides the field reactions, without widgets: the lookups and the
// fillings that follow them, the month check, new-save, modify-save and the form reset. It
// works on the fields model; whatever a widget must do (move the focus, enable "修改保存",
// refill the payee list) it asks for through its signals, synchronously, at the point where
// it happens. Messages go through TUi.
//
// Contract of the saves:
// - The checks run in their fixed order; the first failure is shown (after the focus moved
//   to its field, where it names one) and nothing is written.
// - Everything a save writes is written in one transaction, after every number of the receipt
//   has been read: a text that is not a number shows the conversion message and writes
//   nothing, and so does a database that another program holds locked.
// - A number in "NO." that cannot be used (already given out for a new-save, never given out
//   for a modify-save, or not a number at all) stores nothing, says so naming the number,
//   keeps every typed field and puts a number into "NO." that the next "新增保存" can use.
class TEntryForm : public QObject {
    Q_OBJECT
public:
    TEntryForm(TEntryFields &fields, TDemoDM &dm, TGlobal &settings, QObject *parent = nullptr);

    TEntryFields &fields() { return m_fields; }

    // ---- lookup mode: what a drop-down selection fills
    bool projectLookup() const { return m_projectLookup; }
    bool customerLookup() const { return m_customerLookup; }
    void edit2Enter();  // entering 项目名称
    void edit41Enter(); // entering 户名
    void clearLookupMode();

    // ---- lookups. Enter in 户名 / 项目名称: fills the data set (ADOQuery2 / ADOQuery1) with
    // the matches of the typed text. True when there are rows to drop down; otherwise the
    // focus is moved on (户号 / 计量单位) and false returned.
    bool edit41Lookup(const QString &selectField);
    bool edit2Lookup(const QString &selectField);
    // Row `row` of the data set was chosen in the drop-down of the active lookup: the project
    // name, or the customer's name and account number, go into the fields.
    void lookupRowSelected(int row);
    // The field the focus moves to when the drop-down closes: 计量单位 for the project lookup,
    // 户号 for the customer lookup, -1 for none.
    int lookupMoveOnField() const;
    // Before a drop-down of 户名 (customer true) or 项目名称: its data set is read again
    // with every customer or project when a save has changed them since it was last read.
    void refreshLookupSource(bool customer);
    // Customers (true) or projects were changed elsewhere: read again at the next drop-down,
    // not now (every customer is a long read for one changed row).
    void lookupSourceChanged(bool customer);

    // ---- fillings
    void edit41Exit();  // leaving 户名: the customer's details
    void Edit20Enter(); // entering 户号: start reading and previous balance
    // Leaving 电费月份: false (after the message, the focus asked back) when the month is not
    // empty and not two characters long.
    bool cbyfExit();
    // The month check's rule: empty, or two characters.
    static bool monthTextOk(const QString &month) { return month.isEmpty() || month.size() == 2; }

    // ---- the buttons
    bool SpeedButton1Click();  // 新增保存: true when the receipt was stored
    bool SpeedButton4Click();  // 修改保存: true when the receipt was rewritten
    void SpeedButton10Click(); // 新增一张单据: the form reset

    // The start-up step that fills the payee list (and then shows the remembered payee).
    void reloadPayees();
    // Shows serial in "NO." as the next number of category to give out (at start-up): should
    // another counter take it before this form saves a receipt of that category, the save
    // takes the next free one itself.
    void offerSerial(const QString &serial, const QString &category);
    // Another counter has stored a receipt under the number "NO." offers: offer the next free
    // one. Only the form's own offer moves ("NO." of a loaded receipt stays).
    void followOfferedSerial();

    // The first failing check of a save, in the fixed order: message and focus field (-1 for
    // none); an empty message when every check passes. checkNewSave throws
    // numtext::TConvertError when the amount received is not a number.
    struct Check {
        QString message;
        int focus = -1;
    };
    static Check checkNewSave(const TEntryFields &f);
    static Check checkModifySave(const TEntryFields &f);

signals:
    void focusRequested(int field);
    void modifyEnabledChanged(bool enabled);
    // The payee list was read again; the field cbskr follows right after.
    void payeesReloaded(const QStringList &payees);
    // The current print serial: the number of the receipt just stored or rewritten.
    void printSerialChanged(const QString &serial);

private:
    enum class Kind { New, Modify };
    bool save(Kind kind);
    bool refuse(const Check &check);
    void afterSave(Kind kind, const QString &storedSerial);
    void clearAfterSave();
    void refreshCurrentList(const QList<qint64> &inserted, const QList<qint64> &changed);
    void setText(TEntryFields::Field f, const QString &text) { m_fields.setText(f, text); }
    QString text(TEntryFields::Field f) const { return m_fields.text(f); }

    TEntryFields &m_fields;
    TDemoDM &m_dm;
    TGlobal &m_settings;
    bool m_projectLookup = false;
    bool m_customerLookup = false;
    bool m_customerSourceStale = false;
    bool m_projectSourceStale = false;
    // (iid, pxxh) of the current receipts the last save renumbered, for the shown list.
    QList<QPair<qint64, qint64>> m_renumbered;
    // The number this form itself put into "NO." as the next one (not a loaded receipt's).
    QString m_offeredSerial;
    QString m_offeredCategory;
};
