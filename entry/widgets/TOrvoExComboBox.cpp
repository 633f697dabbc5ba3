#include "entry/widgets/TOrvoExComboBox.h"

#include <QLineEdit>

TOrvoExComboBox::TOrvoExComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}
