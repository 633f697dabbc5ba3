/*
 * Runs the program once the application object exists: it prepares the office folder, reads
 * settings, publishes them process-wide, builds the data module and main window, runs the message
 * loop and finally saves settings.
 */
#include "app/widgets/program.h"

#include "app/office_setup.h"
#include "app/widgets/TFormdl.h"
#include "app/widgets/THqApplication.h"
#include "app/widgets/TOrderForm.h"
#include "core/TGlobal.h"
#include "core/TUi.h"
#include "core/office_folder.h"
#include "db/TDemoDM.h"
#include "db/db_config.h"
#include "util/widgets/TFormxtbf.h"

#include <QApplication>

int runProgram(const QString &programFile)
{
    const TOfficeFolder folder = officeFolderFor(programFile, db::databaseFileName());
    // The settings first: they say whether the books are a file here or on a server.
    TGlobal settings(folder.iniFile);
    bool firstStart = false;
    try {
        // True on the first start in this folder; a failure here ends with code 1 before any
        // window exists.
        firstStart = prepareOfficeFolder(folder, settings.onServer());
    } catch (const std::exception &e) {
        showUncaughtError(e);
        return 1;
    }
    TGlobal::setInstance(&settings);
    int rc = 0;
    {
        TDemoDM dm(folder.office);
        if (settings.onServer())
            dm.setServer(settings.databaseServer());
        TOrderForm form(settings, dm);
        form.setShippedFolder(folder.shipped);
        form.Formdl->setFirstStart(firstStart);
        if (form.FormShow()) {
            form.show();
            rc = QApplication::exec();
            // Only reached after a successful login; quitting at login leaves rc at 0.
            runExitBackup(dm);
        }
    }
    try {
        settings.save();
    } catch (const std::exception &e) {
        showUncaughtError(e);
    }
    TGlobal::setInstance(nullptr);
    return rc;
}
