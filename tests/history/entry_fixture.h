#pragma once

// An office on a fresh database: settings, data module, the entry fields model and the entry
// form logic, so receipts are stored exactly as "新增保存" stores them.

#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"
#include "entry/serial_store.h"
#include "history/receipt_list_store.h"
#include "support/test_db.h"

#include <QtTest>

namespace fixture {

// qs1, js1, dj1, qs2, js2, dj2, qs3, js3, dj3
inline TTierValues tiers(const QList<double> &v)
{
    TTierValues t;
    t.qs1 = v[0], t.js1 = v[1], t.dj1 = v[2];
    t.qs2 = v[3], t.js2 = v[4], t.dj2 = v[5];
    t.qs3 = v[6], t.js3 = v[7], t.dj3 = v[8];
    return t;
}

struct Office {
    TestProgramDir dir;
    TGlobal settings;
    TDemoDM dm;
    TEntryFields fields;
    TEntryForm form;

    explicit Office(const TestProgramDir &from)
        : dir(from), settings(dir.dir.filePath(QStringLiteral("heqi.ini"))), dm(dir.path()),
          form(fields, dm, settings)
    {
        settings.strdyf = QStringLiteral("N");
        dir.configure(dm);
        dm.open();
        dm.P_OrderDADS->open(TReceiptListStore::listSql());
        fields.setTiers(tiers({0, 200, 0.5, 200, 400, 0.05, 400, 999999, 0.3}));
        fields.setText(TEntryFields::Edit3,
                       TSerialStore(dm.db()).startupSerial(QStringLiteral("销售单")));
        fields.setText(TEntryFields::Edit1, QStringLiteral("2024-03-05"));
        fields.setText(TEntryFields::Edit4, QStringLiteral("2024"));
        fields.setText(TEntryFields::Edit39, QStringLiteral("李四"));
        form.SpeedButton10Click();
    }

    // Types one receipt into the form and stores it with "新增保存"; fails the test when it
    // is not stored.
    void save(const QString &account, const QString &month, const QString &start,
              const QString &end, const QString &previous, const QString &received)
    {
        using F = TEntryFields;
        fields.setText(F::cbyf, month);
        fields.setText(F::edit2, QStringLiteral("乡村居民生活用电"));
        fields.setText(F::edit41, QStringLiteral("王五") + account);
        fields.setText(F::Edit20, account);
        fields.setText(F::Edit8, QStringLiteral("备注") + account);
        fields.setText(F::Edit24, QStringLiteral("东街") + account + QStringLiteral("号"));
        fields.setText(F::Edit40, QStringLiteral("17"));
        fields.setText(F::Edit22, start);
        fields.setText(F::Edit21, end);
        fields.setText(F::Edit36, previous);
        fields.setText(F::Edit37, received);
        fields.setText(F::cbskr, QStringLiteral("张三"));
        QVERIFY2(form.SpeedButton1Click(), "the receipt was not stored");
    }
};

} // namespace fixture
