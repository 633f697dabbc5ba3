#include "app/widgets/program.h"

#include "app/widgets/THqApplication.h"
#include "app/widgets/TOrderForm.h"
#include "core/TGlobal.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "util/widgets/TFormxtbf.h"

#include <QApplication>
#include <QFileInfo>

int runProgram(const QString &programFile)
{
    TGlobal settings(TGlobal::iniPathFor(programFile));
    TGlobal::setInstance(&settings);
    int rc = 0;
    {
        TDemoDM dm(QFileInfo(programFile).absolutePath());
        TOrderForm form(settings, dm);
        if (form.FormShow()) {
            form.show();
            rc = QApplication::exec();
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
