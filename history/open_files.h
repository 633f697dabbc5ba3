#pragma once

#include <QString>

// Closes every descriptor of this process that is open on a file inside folder, deleted files
// included, and returns how many it closed. For a library that leaves its files open on its
// error paths: their disk space would stay taken until the program ends. Only where the system
// lists a process's open files (Linux); elsewhere it closes nothing.
int closeFilesOpenUnder(const QString &folder);
