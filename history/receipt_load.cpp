/*
 * Turns a receipt row read back from the current table into entry-form texts and puts them into
 * the form. receiptFieldTexts converts every column into a (field, text) pair in a fixed order,
 * using textOf for text columns and numberOf for number columns. loadReceipt first resets a few
 * fields, then checks and reads the receipt through TReceiptListStore. It then applies the pairs
 * one by one with setText, so the form reacts to each value as it arrives.
 */
#include "history/receipt_load.h"

#include "core/date_text.h"
#include "core/number_text.h"
#include "history/receipt_list_store.h"

using F = TEntryFields;

namespace {

// Text columns: NULL gives an empty text, a double goes through the same general number format as
// the number columns, and any other type is taken as its string.
QString textOf(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return numtext::general(v.toDouble());
    return v.toString();
}

// A number column as the form shows it. NULL reads as 0, as an empty number field would;
// a text stored in a number column must still be a number.
QString numberOf(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("0");
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
        v.typeId() == QMetaType::Int)
        return numtext::general(v.toDouble());
    return numtext::general(numtext::toDouble(v.toString()));
}

} // namespace

QList<QPair<TEntryFields::Field, QString>> receiptFieldTexts(const TStoredReceipt &r)
{
    const auto text = [&r](const char *column) { return textOf(r.value(QLatin1String(column))); };
    const auto number = [&r](const char *column) {
        return numberOf(r.value(QLatin1String(column)));
    };
    return {
        {F::Edit39, text("tpr")},
        {F::Edit8, text("qt")},
        {F::Edit24, text("addr")},
        {F::Edit34, text("khyh")},
        {F::Edit35, text("yhzh")},
        {F::ComboBox5, text("dw")},
        {F::Edit36, text("scye")},
        {F::Edit37, text("bcss")},
        {F::Edit38, text("bcye")},
        {F::Edit9, text("cbdh")},
        {F::Edit40, text("cpxsh")},
        {F::edit41, text("bhmc")},
        {F::Edit20, text("bhh")},
        {F::Edit1, dateTimeText(r.value(QStringLiteral("rq")))},
        {F::Edit4, text("nf")},
        {F::cbyf, text("yf")},
        {F::Edit3, text("sjxh")},
        {F::edit2, text("cmc")},
        {F::Edit21, number("bccjd")},
        {F::Edit22, number("sccjd")},
        {F::Edit27, number("bl")},
        {F::Edit28, number("cjdl")},
        {F::Edit29, number("bdl")},
        {F::Edit30, number("hbdl")},
        {F::Edit31, number("hjdl")},
        {F::Edit33, number("cost")},
        {F::Edit52, number("cjdl1")},
        {F::Edit53, number("cjdl2")},
        {F::Edit56, number("cjdl3")},
        {F::Edit32, number("dj1")},
        {F::Edit54, number("dj2")},
        {F::Edit57, number("dj3")},
        {F::Edit59, number("je1")},
        {F::Edit55, number("je2")},
        {F::Edit58, number("je3")},
        // Again: setting the quantity above zeroed the amount received.
        {F::Edit37, text("bcss")},
        {F::cbskr, text("skr")},
    };
}

bool loadReceipt(db::Database &db, TEntryFields &fields, const QString &sjxh, const QString &lbmc,
                 const QString &fkzt)
{
    // These fields are cleared before the existence check, so they stay empty even when the load
    // returns false.
    for (F::Field f : {F::edit2, F::edit41, F::Edit9, F::Edit33, F::cbskr})
        fields.setText(f, QString());
    fields.setText(F::cblb, QStringLiteral("销售单"));
    fields.setText(F::cbfk, fkzt);

    TReceiptListStore store(db);
    if (!store.exists(sjxh, lbmc))
        return false;
    const std::optional<TStoredReceipt> receipt = store.receipt(sjxh, lbmc);
    if (!receipt)
        return false; // gone between the two reads
    // The whole list is built before this loop starts, so a conversion error leaves every field as
    // the first step set it.
    for (const auto &[field, text] : receiptFieldTexts(*receipt))
        fields.setText(field, text);
    return true;
}
