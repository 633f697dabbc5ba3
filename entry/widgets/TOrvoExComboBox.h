#pragma once

#include <QComboBox>

// An editable combo whose drop-down shows rows of a lookup data set. SelectField names the
// column that the typed text is matched against (e.g. "hmpy", the pinyin initials).
class TOrvoExComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString SelectField READ SelectField WRITE setSelectField)
public:
    explicit TOrvoExComboBox(QWidget *parent = nullptr);

    QString SelectField() const { return m_selectField; }
    void setSelectField(const QString &f) { m_selectField = f; }

private:
    QString m_selectField;
};
