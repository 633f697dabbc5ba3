/*
 * Holds the one process-wide TUi pointer that install() sets and get() reads. It gives default
 * bodies to the optional TUi methods, which either fall back on the required ones or return empty
 * text. showUncaughtError() sends escaped exceptions through get().
 */
#include "core/TUi.h"

#include <stdexcept>

namespace {
// Not owned and null until install() runs, so calling get() before that throws std::logic_error.
TUi *g_ui = nullptr;
}

TUserError::TUserError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TUi::~TUi() = default;

TUi::Answer TUi::questionOrCancel(const QString &text)
{
    return question(text) ? Answer::Yes : Answer::No;
}

void TUi::messageBox(const QString &, const QString &text, Icon)
{
    message(text);
}

QString TUi::inputText(const QString &, const QString &)
{
    return {};
}

QString TUi::openFileName(const QString &, const QString &, const QString &)
{
    return {};
}

QString TUi::saveFileNameAndFilter(const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter)
{
    if (selectedFilter)
        *selectedFilter = filter.section(QStringLiteral(";;"), 0, 0);
    return saveFileName(caption, dir, filter);
}

bool TUi::tryOpenDocument(const QUrl &url)
{
    openDocument(url);
    return true;
}

TUi &TUi::get()
{
    if (!g_ui)
        throw std::logic_error("no TUi installed");
    return *g_ui;
}

void TUi::install(TUi *ui)
{
    g_ui = ui;
}

QString applicationTitle()
{
    return QStringLiteral("禾启阶梯电费收款收据打印");
}

void showUncaughtError(const std::exception &e)
{
    // A TUserError shows its own QString message; any other exception shows what() read as UTF-8.
    if (const auto *u = dynamic_cast<const TUserError *>(&e))
        TUi::get().error(u->message());
    else
        TUi::get().error(QString::fromUtf8(e.what()));
}
