#include "app/widgets/app_setup.h"

#include "print/report_renderer.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

void setupApplicationLook(QApplication &app)
{
    // Calendars, number texts of Qt's dialogs and day names in Chinese (日 一 二 …), whatever
    // the system's own locale is.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installReportFonts();
    QFont ui(QStringLiteral("WenQuanYi Micro Hei"), 9);
    app.setFont(ui);
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}
