#include "util/widgets/TProgressDialog.h"

#include "core/TUi.h"

#include <QProgressDialog>

namespace {
// The dialog's range is an int: long phases are shown in thousandths.
constexpr int kScale = 1000;
} // namespace

TProgressDialog::TProgressDialog(QWidget *parent) : m_parent(parent) {}

TProgressDialog::~TProgressDialog()
{
    end();
}

void TProgressDialog::begin(const QString &label, qint64 total)
{
    end();
    m_total = std::max<qint64>(total, 1);
    m_dialog = new QProgressDialog(label, QStringLiteral("取消"), 0, kScale, m_parent);
    m_dialog->setWindowTitle(applicationTitle());
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(400);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
    m_sinceDraw.start();
}

bool TProgressDialog::advance(qint64 done)
{
    if (!m_dialog)
        return true;
    // setValue() also lets the dialog take the operator's click on "取消".
    if (done >= m_total || m_sinceDraw.elapsed() >= 50) {
        m_dialog->setValue(int(std::min<qint64>(done, m_total) * kScale / m_total));
        m_sinceDraw.restart();
    }
    return !m_dialog->wasCanceled();
}

void TProgressDialog::end()
{
    delete m_dialog.data();
}
