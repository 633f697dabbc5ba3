// Program entry: the application object, the real prompts, then the program itself.
#include "app/widgets/THqApplication.h"
#include "app/widgets/TWidgetUi.h"
#include "app/widgets/app_setup.h"
#include "app/widgets/program.h"
#include "core/TUi.h"
#include "core/office_folder.h"

#include <QIcon>

int main(int argc, char **argv)
{
    THqApplication app(argc, argv);
    TWidgetUi ui;
    TUi::install(&ui);
    // Known to the system by its package name (the user's data folder, the desktop entry);
    // every window shows the title and the icon of the menu entry.
    QCoreApplication::setApplicationName(programName());
    QGuiApplication::setApplicationDisplayName(applicationTitle());
    QGuiApplication::setDesktopFileName(programName());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/heqi-receipt.png")));
    setupApplicationLook(app);
    const int rc = runProgram(QCoreApplication::applicationFilePath());
    TUi::install(nullptr);
    return rc;
}
