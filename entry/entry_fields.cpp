#include "entry/entry_fields.h"

#include "core/number_text.h"

#include <QHash>
#include <QMetaEnum>
#include <stdexcept>

using numtext::general;
using numtext::r2;

namespace {

const QStringList &names()
{
    static const QStringList list = [] {
        const QMetaEnum meta = QMetaEnum::fromType<TEntryFields::Field>();
        QStringList result;
        for (int i = 0; i < TEntryFields::FieldCount; ++i)
            result << QString::fromLatin1(meta.valueToKey(i));
        return result;
    }();
    return list;
}

const QHash<QString, int> &indexByName()
{
    static const QHash<QString, int> hash = [] {
        QHash<QString, int> result;
        for (int i = 0; i < names().size(); ++i)
            result.insert(names().at(i), i);
        return result;
    }();
    return hash;
}

// One tier line on the form: its three fields and where its price comes from.
struct Line {
    TEntryFields::Field quantity, price, amount;
    double TTierValues::*tierPrice;
};

constexpr Line kLines[3] = {
    {TEntryFields::Edit52, TEntryFields::Edit32, TEntryFields::Edit59, &TTierValues::dj1},
    {TEntryFields::Edit53, TEntryFields::Edit54, TEntryFields::Edit55, &TTierValues::dj2},
    {TEntryFields::Edit56, TEntryFields::Edit57, TEntryFields::Edit58, &TTierValues::dj3},
};

} // namespace

TEntryFields::TEntryFields(QObject *parent) : QObject(parent)
{
    // The texts the form carries before anything is loaded into it.
    m_texts[Edit48] = QStringLiteral("基础用电");
    m_texts[Edit49] = QStringLiteral("第二档");
    m_texts[Edit50] = QStringLiteral("第三档");
    m_texts[ComboBox5] = QStringLiteral("kWh");
    m_texts[cblb] = QStringLiteral("销售单");
    m_texts[cbfk] = QStringLiteral("已付款");
    m_texts[Edit27] = QStringLiteral("1");
}

const QStringList &TEntryFields::fieldNames()
{
    return names();
}

QString TEntryFields::fieldName(Field field)
{
    return names().at(field);
}

int TEntryFields::fieldIndex(const QString &name)
{
    return indexByName().value(name, -1);
}

TEntryFields::Field TEntryFields::checkedField(const QString &name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw std::invalid_argument("unknown entry field: " + name.toStdString());
    return Field(index);
}

QString TEntryFields::text(const QString &field) const
{
    return m_texts[checkedField(field)];
}

void TEntryFields::setText(const QString &field, const QString &text)
{
    setText(checkedField(field), text);
}

void TEntryFields::setText(Field field, const QString &text)
{
    if (m_texts[field] == text)
        return;
    m_texts[field] = text;
    emit fieldChanged(fieldName(field), text);
    react(field);
}

void TEntryFields::setTiers(const TTierValues &tiers)
{
    m_tiers = tiers;
}

void TEntryFields::BitBtn2Click()
{
    totalAndBalance();
}

double TEntryFields::number(Field field) const
{
    return numtext::toDouble(m_texts[field]);
}

void TEntryFields::react(Field field)
{
    switch (field) {
    case Edit21:
    case Edit22:
        readingsToQuantity();
        break;
    case Edit28:
        splitQuantity();
        break;
    case Edit52:
        lineAmount(0);
        break;
    case Edit53:
        lineAmount(1);
        break;
    case Edit56:
        lineAmount(2);
        break;
    case Edit59:
    case Edit55:
    case Edit58:
    case Edit36:
    case Edit31:
        if (!isEmpty(field))
            totalAndBalance();
        break;
    case Edit37:
        receivedToBalance();
        break;
    case Edit27:
        multiplierChanged();
        break;
    case Edit29:
    case Edit30:
        hiddenQuantity();
        break;
    default:
        break;
    }
}

// Conversion errors leave this reaction to the caller: typing a bad reading shows it.
void TEntryFields::readingsToQuantity()
{
    if (isEmpty(Edit21) || isEmpty(Edit22))
        return;
    const double end = number(Edit21);
    const double start = number(Edit22);
    setText(Edit28, general(end - start));
}

void TEntryFields::splitQuantity()
{
    if (isEmpty(Edit28))
        return;
    // A quantity that is not a number, here or in a line reaction below, ends the split
    // quietly with whatever it had written so far.
    try {
        // Each zero runs its field's reaction; the price zeros after each quantity undo the
        // prices those reactions just loaded.
        for (Field f :
             {Edit52, Edit32, Edit59, Edit53, Edit54, Edit55, Edit56, Edit57, Edit58, Edit37})
            setText(f, QStringLiteral("0"));

        const QString typed = m_texts[Edit28];
        const double q = numtext::toDouble(typed);
        const TTierValues t = m_tiers;

        // Three independent tests: overlapping ranges run several, the later writes win.
        if (t.qs1 <= q && q < t.js1) {
            setText(Edit52, typed);
            setText(Edit32, general(t.dj1));
        }
        if (t.qs2 <= q && q < t.js2) {
            setText(Edit52, general(q));
            setText(Edit32, general(t.dj1));
            setText(Edit53, general(q - t.js1));
            setText(Edit54, general(t.dj2));
        }
        if (q >= t.qs3) {
            setText(Edit52, typed);
            setText(Edit32, general(t.dj1));
            setText(Edit53, general(t.js2 - t.js1));
            setText(Edit54, general(t.dj2));
            setText(Edit56, general(q - t.js2));
            setText(Edit57, general(t.dj3));
        }
    } catch (const numtext::TConvertError &) {
    }
}

// Conversion errors leave this reaction to the caller (the split catches them itself).
void TEntryFields::lineAmount(int line)
{
    const Line &l = kLines[line];
    if (!isEmpty(l.quantity)) {
        setText(l.price, general(m_tiers.*l.tierPrice));
        const double quantity = number(l.quantity);
        const double price = number(l.price);
        setText(l.amount, general(r2(quantity * price)));
    } else if (line < 2) {
        setText(l.price, QStringLiteral("0"));
    } else {
        // An emptied third line is put back to zero, which prices it again.
        setText(l.quantity, QStringLiteral("0"));
    }
}

void TEntryFields::totalAndBalance()
{
    try {
        for (Field f : {Edit59, Edit55, Edit58}) {
            if (isEmpty(f))
                setText(f, QStringLiteral("0"));
        }
        const double a1 = number(Edit59);
        const double a2 = number(Edit55);
        const double a3 = number(Edit58);
        setText(Edit33, general(a1 + a2 + a3)); // the total is not rounded
        for (Field f : {Edit33, Edit37, Edit36}) {
            if (isEmpty(f))
                setText(f, QStringLiteral("0"));
        }
        const double received = number(Edit37);
        const double total = number(Edit33);
        const double previous = number(Edit36);
        setText(Edit38, general(r2(received - (total - previous))));
    } catch (const numtext::TConvertError &) {
    }
}

void TEntryFields::receivedToBalance()
{
    if (isEmpty(Edit37))
        return;
    try {
        for (Field f : {Edit59, Edit55, Edit58, Edit33, Edit37, Edit36}) {
            if (isEmpty(f))
                setText(f, QStringLiteral("0"));
        }
        const double received = number(Edit37);
        const double total = number(Edit33);
        const double previous = number(Edit36);
        setText(Edit38, general(r2(received - (total - previous))));
    } catch (const numtext::TConvertError &) {
    }
}

// The hidden fields are only ever set by the program (reset, saves, loading a receipt), so a
// bad number met here must not abort those operations: it stops quietly, like the other
// reactions nobody types into.
void TEntryFields::multiplierChanged()
{
    try {
        if (isEmpty(Edit29))
            setText(Edit29, QStringLiteral("0"));
        if (isEmpty(Edit30))
            setText(Edit30, QStringLiteral("0"));
        if (isEmpty(Edit21))
            return;
        if (!isEmpty(Edit22)) {
            const double end = number(Edit21);
            const double start = number(Edit22);
            if (end - start < 0)
                return;
            if (isEmpty(Edit27))
                setText(Edit27, QStringLiteral("1"));
            const double multiplier = number(Edit27);
            setText(Edit28, general((end - start) * multiplier));
        }
        totalAndBalance();
    } catch (const numtext::TConvertError &) {
    }
}

void TEntryFields::hiddenQuantity()
{
    if (isEmpty(Edit28))
        return;
    try {
        if (!isEmpty(Edit29) && !isEmpty(Edit30)) {
            const double quantity = number(Edit28);
            const double supplementary = number(Edit29);
            const double meterChange = number(Edit30);
            setText(Edit31, general(quantity + supplementary + meterChange));
        }
        totalAndBalance();
    } catch (const numtext::TConvertError &) {
    }
}
