#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QWidget;

// A date field with its ">>>" button: the button shows while the field has the focus (and
// stays while the focus moves onto it); its click opens the date picker TBrDateForm and, when
// the operator confirms, writes the chosen date into the field as "yyyy-MM-dd" and moves the
// focus to next (none: the focus stays). The button is hidden afterwards in every case; its
// room in the layout stays reserved while it is hidden.
class TDateFieldPicker : public QObject {
    Q_OBJECT
public:
    TDateFieldPicker(QLineEdit *field, QPushButton *button, QWidget *next,
                     QObject *parent = nullptr);

    // The button's click.
    void pick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    QPushButton *m_button;
    QPointer<QWidget> m_next;
};
