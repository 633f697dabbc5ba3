#pragma once

#include <QString>

// The program's life after the application object exists: settings read, data module and
// main window created, login, message loop, settings written on the way out (also after
// quitting at the login dialog). programFile decides the program folder and the INI file.
// Returns the exit code.
int runProgram(const QString &programFile);
