// Program entry: settings, data module, main window (which logs in), message loop, and the
// settings written on the way out, also after quitting at the login dialog.
#include "app/TGlobal.h"
#include "app/TUi.h"
#include "app/widgets/THqApplication.h"
#include "app/widgets/TOrderForm.h"
#include "app/widgets/TWidgetUi.h"
#include "app/widgets/app_setup.h"
#include "db/TDemoDM.h"

int main(int argc, char **argv)
{
    THqApplication app(argc, argv);
    TWidgetUi ui;
    TUi::install(&ui);
    TGlobal settings(TGlobal::iniPathFor(QCoreApplication::applicationFilePath()));
    TGlobal::setInstance(&settings);
    QCoreApplication::setApplicationName(applicationTitle());
    setupApplicationLook(app);

    int rc = 0;
    {
        TDemoDM dm(QCoreApplication::applicationDirPath());
        TOrderForm form(settings, dm);
        if (form.FormShow()) {
            form.show();
            rc = app.exec();
        }
    }
    try {
        settings.save();
    } catch (const std::exception &e) {
        showUncaughtError(e);
    }
    TGlobal::setInstance(nullptr);
    TUi::install(nullptr);
    return rc;
}
