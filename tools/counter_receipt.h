#pragma once

// The receipt a counter of the several-counters drill and of the counters test types: a new
// customer (account hh) with the end reading `end`, typed field by field as the clerk types
// it, so that every reaction of the form runs.
#include "entry/entry_fields.h"
#include "entry/entry_form.h"

#include <QStringList>
#include <stdexcept>

inline void fillCounterReceipt(TEntryFields &fields, TEntryForm &form, const QString &hh,
                               const QString &end)
{
    const auto type = [&fields](const QStringList &steps) {
        for (const QString &s : steps) {
            const qsizetype eq = s.indexOf(u'=');
            try {
                fields.setText(s.left(eq), s.mid(eq + 1));
            } catch (const std::exception &) {
                // a reaction's conversion error: the text stays, as on the page
            }
        }
    };
    type({QStringLiteral("Edit1=2015-09-20"), QStringLiteral("Edit4=2015"),
          QStringLiteral("cbyf=09"), QStringLiteral("edit41=户") + hh});
    form.edit41Exit();
    type({QStringLiteral("Edit20=") + hh});
    form.Edit20Enter();
    type({QStringLiteral("edit2=幸福小区"), QStringLiteral("ComboBox5=kWh"),
          QStringLiteral("Edit21=") + end, QStringLiteral("Edit37=300"),
          QStringLiteral("Edit39=王五"), QStringLiteral("cbskr=李四")});
}
