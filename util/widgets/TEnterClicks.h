#pragma once

#include <QObject>
#include <initializer_list>

class QAbstractButton;
class QWidget;

// Enter (without modifiers) in any of the watched fields clicks the button: a condition row
// whose query or report runs from the keyboard. Owned by the button.
class TEnterClicks : public QObject {
public:
    TEnterClicks(QAbstractButton *button, std::initializer_list<QWidget *> fields);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *m_button;
};
