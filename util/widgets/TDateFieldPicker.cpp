#include "util/widgets/TDateFieldPicker.h"

#include "core/date_text.h"
#include "util/widgets/TBrDateForm.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

TDateFieldPicker::TDateFieldPicker(QLineEdit *field, QPushButton *button, QWidget *next,
                                   QObject *parent)
    : QObject(parent), m_field(field), m_button(button), m_next(next)
{
    // Its room stays reserved while it is hidden, so showing it shifts nothing in the row.
    QSizePolicy keep = m_button->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_button->setSizePolicy(keep);
    m_button->setVisible(false);
    m_field->installEventFilter(this);
    connect(m_button, &QPushButton::clicked, this, &TDateFieldPicker::pick);
}

void TDateFieldPicker::pick()
{
    const auto hide = qScopeGuard([this] { m_button->setVisible(false); });
    TBrDateForm picker(m_field->window());
    const int result = picker.exec();
    m_field->window()->activateWindow(); // back to the form the picker was opened from
    if (result != QDialog::Accepted)
        return;
    m_field->setText(datetext::dateText(picker.date()));
    if (m_next)
        m_next->setFocus(Qt::OtherFocusReason);
}

bool TDateFieldPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn) {
            m_button->setVisible(true);
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            // The focus is already on its way: when it goes to the button, keep it shown.
            if (QApplication::focusWidget() != m_button)
                m_button->setVisible(false);
        }
    }
    return QObject::eventFilter(watched, event);
}
