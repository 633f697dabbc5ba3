#pragma once

#include <QString>

// The first failing input check of a master-data operation: the message to show and the
// objectName of the field that gets the cursor (empty for none). An empty message: all passed.
struct TMasterCheck {
    QString message;
    QString field;
    bool ok() const { return message.isEmpty(); }
};
