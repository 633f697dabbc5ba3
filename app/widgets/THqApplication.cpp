#include "app/widgets/THqApplication.h"

#include "app/TUi.h"
#include "app/ini_file.h"
#include "db/database.h"

THqApplication::THqApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void showUncaughtError(const std::exception &e)
{
    QString text;
    if (const auto *d = dynamic_cast<const db::DbError *>(&e))
        text = d->message();
    else if (const auto *w = dynamic_cast<const TIniWriteError *>(&e))
        text = w->message();
    else
        text = QString::fromUtf8(e.what());
    TUi::get().error(text);
}

bool THqApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showUncaughtError(e);
    }
    return false;
}
