#pragma once

#include <QString>
#include <QtGlobal>

// Progress of a long operation that the operator may cancel (batch print, export). Logic
// reports through it; the page shows a progress dialog, tests script a fake that cancels.
class TProgress {
public:
    virtual ~TProgress();
    // A new phase of total steps, described by label.
    virtual void begin(const QString &label, qint64 total) = 0;
    // done steps of the phase are finished. False once the operator has asked to cancel.
    virtual bool advance(qint64 done) = 0;
    // The operation is over (finished or cancelled): the display goes away.
    virtual void end() = 0;
};

// Reports to progress when there is one; never cancels without one.
inline bool advanceProgress(TProgress *progress, qint64 done)
{
    return !progress || progress->advance(done);
}
