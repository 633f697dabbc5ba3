// Program entry: the application object, the real prompts, then the program itself.
#include "app/widgets/THqApplication.h"
#include "app/widgets/TWidgetUi.h"
#include "app/widgets/app_setup.h"
#include "app/widgets/program.h"
#include "core/TUi.h"

int main(int argc, char **argv)
{
    THqApplication app(argc, argv);
    TWidgetUi ui;
    TUi::install(&ui);
    QCoreApplication::setApplicationName(applicationTitle());
    setupApplicationLook(app);
    const int rc = runProgram(QCoreApplication::applicationFilePath());
    TUi::install(nullptr);
    return rc;
}
