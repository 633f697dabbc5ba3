/*
 * Routes every event through QApplication::notify, passes any escaping std::exception to
 * showUncaughtError, and then reports the event unhandled.
 */
#include "app/widgets/THqApplication.h"

#include "core/TUi.h"

THqApplication::THqApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool THqApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showUncaughtError(e);
    }
    return false;
}
