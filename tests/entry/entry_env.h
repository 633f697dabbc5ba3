#pragma once

// A program folder with its database open, the settings object and the entry form without
// widgets, started the way the main window starts the entry page.
#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/query_model.h"
#include "entry/entry_fields.h"
#include "entry/entry_form.h"
#include "entry/entry_lookup.h"
#include "entry/receipt_store.h"
#include "entry/serial_store.h"
#include "master/tier_store.h"
#include "support/test_db.h"

#include <QDate>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

struct EntryEnv {
    TestProgramDir dir;
    std::unique_ptr<TGlobal> settings;
    std::unique_ptr<TDemoDM> dm;
    std::unique_ptr<TEntryFields> fields;
    std::unique_ptr<TEntryForm> form;
    QList<int> focus; // every focus move the form asked for, in order
    QStringList payeeLists;

    explicit EntryEnv(const TestProgramDir &from) : dir(from)
    {
        QFile::copy(from.dir.filePath(QStringLiteral("heqi.ini")),
                    dir.dir.filePath(QStringLiteral("heqi.ini")));
        settings = std::make_unique<TGlobal>(dir.dir.filePath(QStringLiteral("heqi.ini")));
        dm = dir.dataModule();
        dm->open();
        fields = std::make_unique<TEntryFields>();
        form = std::make_unique<TEntryForm>(*fields, *dm, *settings);
        QObject::connect(form.get(), &TEntryForm::focusRequested, [this](int f) { focus << f; });
        QObject::connect(form.get(), &TEntryForm::payeesReloaded,
                         [this](const QStringList &p) { payeeLists << p.join(u','); });
    }

    db::Database &db() { return dm->db(); }

    // The start-up steps that concern the entry page.
    void start()
    {
        using F = TEntryFields;
        fields->setTiers(TTierStore(db()).load());
        dm->ADOQuery2->open(entrylookup::customerSourceSql());
        dm->ADOQuery1->open(entrylookup::projectSourceSql());
        fields->setText(F::Edit39, settings->str_tpr);
        fields->setText(F::Edit27, QStringLiteral("1"));
        fields->setText(F::Edit29, QStringLiteral("0"));
        fields->setText(F::Edit30, QStringLiteral("0"));
        fields->setText(F::Edit4, QDate::currentDate().toString(QStringLiteral("yyyy")));
        fields->setText(F::cbyf, QDate::currentDate().toString(QStringLiteral("MM")));
        dm->P_OrderDADS->open(currentListSql());
        if (!settings->strsjlx.isEmpty())
            fields->setText(F::Edit3, TSerialStore(db()).startupSerial(settings->strsjlx));
        fields->setText(F::cblb, QStringLiteral("销售单"));
        form->reloadPayees();
        fields->setText(F::Edit1, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        fields->setText(F::Edit9, settings->str_cbhd);
        fields->setText(F::edit2, settings->str_ydlx);
    }

    // Sets fields as "Field=text" steps, the way typing would (conversion errors of the
    // reactions are what the page would show; here they only leave the text in place).
    void type(const QStringList &steps)
    {
        for (const QString &s : steps) {
            const qsizetype eq = s.indexOf(u'=');
            try {
                fields->setText(s.left(eq), s.mid(eq + 1));
            } catch (const std::exception &) {
            }
        }
    }

    QString text(TEntryFields::Field f) const { return fields->text(f); }

    qint64 count(const QString &sql, const QVariantMap &params = {})
    {
        return db().scalar(sql, params).toLongLong();
    }
};
