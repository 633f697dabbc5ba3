#pragma once

#include "db/database.h"

#include <QList>
#include <QString>

// All SQL of the receipt-number tables: the counter per category (sjxhb), the numbers given
// out (bciidb), and the display sequence pxxh of the current receipts that every save renews.
class TSerialStore {
public:
    explicit TSerialStore(db::Database &db) : m_db(db) {}

    // Makes numbering this transaction's alone until it ends (on a server, other counters'
    // saves, deletes and archiving wait for it): run first in each of them, so that the
    // numbers read and given out, the used numbers checked and pxxh are those of every
    // committed save, and no two counters number at once. Needs no counter row to exist.
    void lockCounters();

    // The last number given out in the category; 0 when the category has no counter row.
    qint64 counter(const QString &category) const;
    // The number shown in "NO." at start-up: the serial text of counter + 1, or "00000001"
    // when the category has no counter yet.
    QString startupSerial(const QString &category) const;
    // The number "NO." shows after a reset or a save: the serial text of counter + 1, or
    // current unchanged when the category has no counter row.
    QString nextSerial(const QString &category, const QString &current) const;

    // True when the pair (serial, category) has been given out.
    bool isUsed(const QString &serial, const QString &category) const;

    // Marks serial as given out and moves the category's counter to it; returns what "NO."
    // shows next (the serial text of the new counter + 1, or serial itself when the category
    // has no counter row, which is then left alone). serial must be a number text.
    QString commit(const QString &serial, const QString &category);

    // A number for a receipt whose shown number could not be used: the first number not yet
    // given out above both the counter and current (when current is a number).
    QString freeSerialAfter(const QString &category, const QString &current) const;

    // The integer value of a serial text: digits only, at least one; false otherwise.
    static bool serialValue(const QString &serial, qint64 *value);

    // A current receipt whose display sequence number changed.
    struct Renumbered {
        qint64 iid;
        qint64 pxxh;
    };
    // Numbers the current receipts 1..n in insertion (iid) order. Only rows whose number
    // changes are written; they are returned so a shown list can follow without a re-read.
    // A save that only appended the receipt `appended` to what this connection last numbered
    // and committed (`atStart`: sequenceMark() when its transaction began, before its first
    // write) numbers just that receipt; anything else reads every current receipt.
    QList<Renumbered> renumber(qint64 appended = 0, const db::ChangeMark &atStart = {});
    db::ChangeMark sequenceMark();
    // The transaction that ran renumber() has committed: its numbering is known from now on.
    void sequenceCommitted();
    // A current receipt is being deleted in this transaction: the sequence has a gap now
    // (on the server, where other counters number too, every program says so to the others).
    void sequenceBroken();

private:
    QList<Renumbered> renumberOnServer(qint64 appended);
    QList<Renumbered> renumberAll();
    // The new receipt appended gets position in the sequence.
    QList<Renumbered> numberAppended(qint64 appended, qint64 position);

    db::Database &m_db;
};
