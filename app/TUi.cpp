/*
 * Keeps the one process-wide TUi that install() sets and get() returns, and the application title.
 */
#include "app/TUi.h"

#include <stdexcept>

namespace {
TUi *g_ui = nullptr;
}

TUi::~TUi() = default;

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
