/*
 * Installs itself as an event filter on each given field and turns a plain Return or Enter press
 * there into a click of one button; parented to the button, it is deleted with it.
 */
#include "util/widgets/TEnterClicks.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

TEnterClicks::TEnterClicks(QAbstractButton *button, std::initializer_list<QWidget *> fields)
    : QObject(button), m_button(button)
{
    for (QWidget *w : fields)
        w->installEventFilter(this);
}

bool TEnterClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            m_button->click();
            // Consumed, so the field never sees the key.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
