#pragma once

#include "core/TProgress.h"

#include <QStringList>

// Scripted progress: records the phases and cancels once a phase reaches cancelAt steps.
class FakeProgress : public TProgress {
public:
    QStringList labels;   // begin() labels, in order
    QList<qint64> totals; // begin() totals
    qint64 last = 0;      // the last advance() value
    int ends = 0;
    qint64 cancelAt = -1; // cancel when advance() reaches this many steps (-1: never)

    void begin(const QString &label, qint64 total) override
    {
        labels << label;
        totals << total;
    }
    bool advance(qint64 done) override
    {
        last = done;
        return cancelAt < 0 || done < cancelAt;
    }
    void end() override { ++ends; }
};
