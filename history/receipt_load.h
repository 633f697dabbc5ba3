#pragma once

#include "entry/entry_fields.h"

#include <QList>
#include <QPair>
#include <QString>

namespace db {
class Database;
}
class TStoredReceipt;

// The texts a stored receipt puts into the entry form, in the order they are set: text
// columns as stored ("" for NULL), the receipt date as the program writes dates, number
// columns in the general format. Setting them in this order leaves the stored tier quantities,
// prices, amounts and received amount as the final texts, with total and new balance derived
// from them by the form's own reactions. Every value is converted before any field is set, so
// a damaged number column throws numtext::TConvertError with the form untouched.
QList<QPair<TEntryFields::Field, QString>> receiptFieldTexts(const TStoredReceipt &receipt);

// Loads receipt (sjxh, lbmc) of the current table into the entry form through its model, so
// every reaction runs as if typed. First empties 项目名称, 户名, 抄表号段, 合计金额 and 收款人
// and sets the category to "销售单" and the payment state to fkzt (the list row's). Returns
// false, leaving the form as that first step left it, when the receipt is no longer there.
bool loadReceipt(db::Database &db, TEntryFields &fields, const QString &sjxh, const QString &lbmc,
                 const QString &fkzt);
