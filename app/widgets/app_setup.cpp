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
    // One face for hanzi and digits alike: a Song face's Latin digits come out much smaller
    // than the hanzi beside them (account numbers, readings, amounts). The windows take their
    // size and weight from this font and never name another face.
    QFont ui(QStringLiteral("WenQuanYi Micro Hei"), 10);
    ui.setStyleHint(QFont::SansSerif);
    app.setFont(ui);
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}
