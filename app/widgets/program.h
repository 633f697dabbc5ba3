#pragma once

#include <QString>

// The program's life after the application object exists: the office folder decided and
// made ready, settings read, data module and main window created, login, message loop,
// settings written on the way out (also after quitting at the login dialog). programFile
// decides the office folder (officeFolderFor) and the INI file's name. Returns the exit code.
int runProgram(const QString &programFile);
