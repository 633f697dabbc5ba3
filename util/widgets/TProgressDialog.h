#pragma once

#include "core/TProgress.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;
class QWidget;

// TProgress as a modal progress dialog with a "取消" button. It appears only when a phase
// lasts (short operations show nothing) and is redrawn a few times a second, not per step.
class TProgressDialog : public TProgress {
public:
    explicit TProgressDialog(QWidget *parent);
    ~TProgressDialog() override;

    void begin(const QString &label, qint64 total) override;
    bool advance(qint64 done) override;
    void end() override;

private:
    QWidget *m_parent;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceDraw;
    qint64 m_total = 0;
};
